#pragma once

#include "modules/gerador_xml.h"

// "Gerador de XML NFC-e": builds the NFC-e of whatever the NFC-e state holds when the screen
// opens, as the entry form writes it, shows it and saves it as the document file on request. The
// XML is not put into the state: the NFC-e validation screen does that.
class XmlGeradorPage : public TelaGeradorXml
{
    Q_OBJECT
public:
    explicit XmlGeradorPage(Contexto &ctx, QWidget *parent = nullptr);
};
