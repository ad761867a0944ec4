#pragma once

#include "modules/tela_assinatura.h"

// "Assinatura NFe": the NFC-e signing screen's twin for the current NF-e. It sends the CSC and
// token of the environment without checking them, keeps no QR-code text, and before transmission
// compares the payments with the note total within one cent.
class XmlSignerNfePage : public TelaAssinatura
{
    Q_OBJECT
public:
    explicit XmlSignerNfePage(Contexto &ctx, QWidget *parent = nullptr);
};
