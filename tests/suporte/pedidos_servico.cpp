#include "suporte/pedidos_servico.h"

#include <QHostAddress>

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

std::vector<CorpoRetido> reterCorpos(quint16 porta, int quantos, qint64 tamanho)
{
    const QByteArray cabeca =
        "POST /api/TransmissaoNfe/enviarNFe HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(porta) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(tamanho) + "\r\n\r\n";
    const QByteArray pedaco(1024 * 1024, 'x');
    std::vector<CorpoRetido> retidos;
    for (int i = 0; i < quantos; ++i) {
        CorpoRetido c{std::make_unique<QTcpSocket>()};
        c.conexao->connectToHost(QHostAddress::LocalHost, porta);
        if (!c.conexao->waitForConnected(5000))
            continue;
        c.conexao->write(cabeca);
        c.conexao->waitForBytesWritten(5000);
        c.respondeuNaCabeca = c.conexao->waitForReadyRead(300);
        for (qint64 enviado = 0; !c.respondeuNaCabeca && enviado + pedaco.size() < tamanho;
             enviado += pedaco.size()) {
            c.conexao->write(pedaco);
            c.conexao->waitForBytesWritten(5000);
        }
        retidos.push_back(std::move(c));
    }
    return retidos;
}

} // namespace teste
