#pragma once

#include "modules/tela_assinatura.h"

#include <optional>

// "Assinatura NFC-e": signs the current NFC-e through the local service, keeps the signed XML
// (and the QR-code text it carries) in the state and in the document file, and leads on to the
// transmission once the payments add up to the document total.
class XmlSignerPage : public TelaAssinatura
{
    Q_OBJECT
public:
    explicit XmlSignerPage(Contexto &ctx, QWidget *parent = nullptr);

    // The text of the first element named "qrCode" (any prefix) of the XML; nothing when there is
    // none. A failure when the XML cannot be parsed, with the parser's reason.
    static Resultado<std::optional<QString>> _extrairQrCodeDoXml(const QString &xml);
};
