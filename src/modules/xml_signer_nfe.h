#pragma once

#include "modules/xml_signer.h"

#include <QCoroTask>
#include <QString>

// Signing of an NF-e by the local service ("/api/AssinaturaNfe/assinar"); the NFC-e signer's
// twin, sending the NF-e consultation addresses. Never throws.
class XmlSignerNfe
{
public:
    // Arguments and result as XmlSigner::assinarViaApi.
    static QCoro::Task<ResultadoAssinatura>
    assinarViaApi(QNetworkAccessManager &rede, const Instalacao &instalacao, PedidoAssinatura pedido);
};
