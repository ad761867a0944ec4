#pragma once

#include "modules/tela_assinatura.h"

// "Assinatura NFC-e": signs the current NFC-e through the local service, keeps the signed XML
// (and the QR-code text it carries) in the state and in the document file, and leads on to the
// transmission once the document's payments add up to its total.
class XmlSignerPage : public TelaAssinatura
{
    Q_OBJECT
public:
    explicit XmlSignerPage(Contexto &ctx, QWidget *parent = nullptr);
};
