#include "suporte/pedidos_servico.h"

namespace teste {

QJsonObject pedidoAssinatura(const QString &xml, const CertificadoTeste &certificado,
                             const QString &caminhoArquivo)
{
    return {{QStringLiteral("xmlOriginal"), xml},
            {QStringLiteral("certificadoTipo"), 1},
            {QStringLiteral("certificadoA3ID"), QString()},
            {QStringLiteral("caminhoCertificado"), certificado.pfx},
            {QStringLiteral("senhaCertificado"), certificado.senha},
            {QStringLiteral("csc"), cscHomologacao},
            {QStringLiteral("idToken"), idTokenHomologacao},
            {QStringLiteral("ambiente"), QStringLiteral("2")},
            {QStringLiteral("urlBaseQRCode"), urlQrCodeHomologacao},
            {QStringLiteral("urlConsulta"), urlConsultaHomologacao},
            {QStringLiteral("caminhoArquivoXml"), caminhoArquivo}};
}

QJsonObject pedidoTransmissao(const QString &xmlAssinado, const QString &caminho,
                              const CertificadoTeste &certificado, int tpAmb, const QString &csc)
{
    return {
        {QStringLiteral("xmlAssinado"), xmlAssinado},    {QStringLiteral("certificadoPath"), certificado.pfx},
        {QStringLiteral("senha"), certificado.senha},    {QStringLiteral("tpAmb"), tpAmb},
        {QStringLiteral("idToken"), idTokenHomologacao}, {QStringLiteral("csc"), csc},
        {QStringLiteral("caminhoXml"), caminho}};
}

} // namespace teste
