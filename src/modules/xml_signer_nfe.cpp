/*
 * Picks the NF-e signing path and, by environment, the NF-e consultation and portal addresses,
 * then hands the request to the shared assinatura_api::assinar.
 */
#include "modules/xml_signer_nfe.h"

#include "plataforma/instalacao.h"

QCoro::Task<ResultadoAssinatura> XmlSignerNfe::assinarViaApi(QNetworkAccessManager &rede,
                                                             const Instalacao &instalacao,
                                                             PedidoAssinatura pedido)
{
    // Any ambiente other than 1 uses the homologation addresses.
    const bool producao = pedido.ambiente == 1;
    assinatura_api::Destino destino{
        instalacao.urlServicoLocal(), QStringLiteral("/api/AssinaturaNfe/assinar"),
        producao ? instalacao.urlConsultaNfeProducao : instalacao.urlConsultaNfeHomologacao,
        producao ? instalacao.urlPortalNfeProducao : instalacao.urlPortalNfeHomologacao};
    co_return co_await assinatura_api::assinar(rede, std::move(destino), std::move(pedido));
}
