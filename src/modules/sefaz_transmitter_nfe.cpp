/*
 * Sends a signed NF-e: it fills in the NF-e route, hands the request to the shared transmission
 * routine, and returns that routine's result unchanged.
 */
#include "modules/sefaz_transmitter_nfe.h"

QCoro::Task<RetornoTransmissao> SefazTransmitterNfe::transmitir(QNetworkAccessManager &rede,
                                                                PedidoTransmissao pedido,
                                                                std::chrono::milliseconds tempoLimite)
{
    // enviaCertificadoTipo set to true makes the shared body also carry certificadoTipo and
    // certificadoA3ID.
    transmissao_api::Rota rota{.documento = QStringLiteral("NFe"),
                               .caminhoEndpoint = QStringLiteral("/api/TransmissaoNfe/enviarNFe"),
                               .enviaCertificadoTipo = true};
    co_return co_await transmissao_api::transmitir(rede, std::move(rota), std::move(pedido), tempoLimite);
}
