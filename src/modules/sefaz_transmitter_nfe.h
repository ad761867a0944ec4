#pragma once

#include "modules/sefaz_transmitter.h"

// Transmission of a signed NF-e ("/api/TransmissaoNfe/enviarNFe"); the NFC-e transmitter's twin,
// whose body also carries the certificate kind and the A3 certificate id. Never throws.
class SefazTransmitterNfe
{
public:
    static QCoro::Task<RetornoTransmissao>
    transmitir(QNetworkAccessManager &rede, PedidoTransmissao pedido,
               std::chrono::milliseconds tempoLimite = SefazTransmitter::tempoLimitePadrao);
};
