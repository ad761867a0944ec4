#pragma once

#include "modules/sefaz_transmitter.h"

// Transmission of a signed NF-e ("/api/TransmissaoNfe/enviarNFe"); the NFC-e transmitter's twin,
// whose body also carries the certificate kind and the A3 certificate id. Never throws.
class SefazTransmitterNfe
{
public:
    static QCoro::Task<RetornoTransmissao>
    transmitir(QNetworkAccessManager &rede, QString xmlAssinado, int certificadoTipo, QString certificadoA3ID,
               QString certificadoPath, QString senha, int tpAmb, QString idToken, QString csc,
               QString caminhoXml, QString ipServer, QString portaServer,
               std::chrono::milliseconds tempoLimite = SefazTransmitter::tempoLimitePadrao);
};
