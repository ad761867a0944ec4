#include "modules/xml_signer_nfe.h"

#include "modules/xml_signer.h"
#include "plataforma/instalacao.h"

QCoro::Task<ResultadoAssinatura>
XmlSignerNfe::assinarViaApi(QNetworkAccessManager &rede, const Instalacao &instalacao,
                            QString caminhoArquivoXml, QString certificadoA3ID, QString caminhoCertificado,
                            int certificadoTipo, QString csc, QString idToken, QString senhaCertificado,
                            int ambiente, QString xml)
{
    const bool producao = ambiente == 1;
    const assinatura_api::Destino destino{
        instalacao.urlServicoLocal(), QStringLiteral("/api/AssinaturaNfe/assinar"),
        producao ? instalacao.urlConsultaNfeProducao : instalacao.urlConsultaNfeHomologacao,
        producao ? instalacao.urlPortalNfeProducao : instalacao.urlPortalNfeHomologacao};
    co_return co_await assinatura_api::assinar(rede, destino, caminhoArquivoXml, certificadoA3ID,
                                               caminhoCertificado, certificadoTipo, csc, idToken,
                                               senhaCertificado, ambiente, xml);
}
