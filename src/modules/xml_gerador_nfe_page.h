#pragma once

#include "modules/gerador_xml.h"

// "Gerador de XML NFe": builds the NF-e of whatever the NF-e state holds when the screen opens,
// puts it into the state as the generated XML (for the signing screen), shows it, and saves it as
// the document file on request.
class XmlGeradorNfePage : public TelaGeradorXml
{
    Q_OBJECT
public:
    explicit XmlGeradorNfePage(Contexto &ctx, QWidget *parent = nullptr);
};
