#include "modules/sefaz_transmitter_nfe.h"

QCoro::Task<RetornoTransmissao>
SefazTransmitterNfe::transmitir(QNetworkAccessManager &rede, QString xmlAssinado, int certificadoTipo,
                                QString certificadoA3ID, QString certificadoPath, QString senha, int tpAmb,
                                QString idToken, QString csc, QString caminhoXml, QString ipServer,
                                QString portaServer, std::chrono::milliseconds tempoLimite)
{
    // A named request: GCC 12 destroys a braced temporary handed to a coroutine too early.
    transmissao_api::Pedido pedido{.documento = QStringLiteral("NFe"),
                                   .caminhoEndpoint = QStringLiteral("/api/TransmissaoNfe/enviarNFe"),
                                   .xmlAssinado = xmlAssinado,
                                   .certificadoTipo = certificadoTipo,
                                   .certificadoA3ID = certificadoA3ID,
                                   .certificadoPath = certificadoPath,
                                   .senha = senha,
                                   .tpAmb = tpAmb,
                                   .idToken = idToken,
                                   .csc = csc,
                                   .caminhoXml = caminhoXml,
                                   .ipServer = ipServer,
                                   .portaServer = portaServer};
    co_return co_await transmissao_api::transmitir(rede, std::move(pedido), tempoLimite);
}
