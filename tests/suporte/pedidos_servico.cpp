/*
 * Builds the JSON bodies of the signing and transmission requests and rewrites a document's access
 * key from its own fields. comChaveDosCampos joins cUF, the year and month of dhEmi, the emitter
 * and the padded mod, serie, nNF, tpEmis and cNF into the key without its check digit, then writes
 * that key and digit into every Id and cDV. emitidoAgora first puts the present moment into dhEmi
 * and then has the key rebuilt from it. reterCorpos opens raw TCP connections that send a
 * transmission head and then hold back the end of the body.
 */
#include "suporte/pedidos_servico.h"

#include "fiscal/chave_acesso.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace teste {

QString comChaveDosCampos(const QString &xml)
{
    // Returns the text of the first `<nome>` element found from offset `de`, or an empty string
    // when there is none.
    const auto campo = [&xml](const QString &nome, qsizetype de = 0) {
        const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
        return re.match(xml, de).captured(1);
    };
    const qsizetype inicioEmit = xml.indexOf(QLatin1String("<emit>"));
    // The first CNPJ from `<emit>` on may belong to a later party when the emitter has a CPF, so a
    // CPF inside `<emit>` replaces it.
    QString emitente = campo(QStringLiteral("CNPJ"), inicioEmit);
    // Only a CPF that starts before `</emit>` counts, so a CPF of a party further down cannot
    // become the emitter.
    if (xml.indexOf(QLatin1String("<CPF>"), inicioEmit) >= 0 &&
        xml.indexOf(QLatin1String("<CPF>"), inicioEmit) < xml.indexOf(QLatin1String("</emit>")))
        emitente = campo(QStringLiteral("CPF"), inicioEmit);
    const QString dhEmi = campo(QStringLiteral("dhEmi"));
    // With a two-digit cUF and mod and a one-digit tpEmis this gives 43 digits. For example, dhEmi
    // "2025-06-10T..." gives "25" and "06", and CPF "12345678901" padded to 14 gives
    // "00012345678901".
    const QString semDv = campo(QStringLiteral("cUF")) + dhEmi.mid(2, 2) + dhEmi.mid(5, 2) +
                          emitente.rightJustified(14, QLatin1Char('0')) + campo(QStringLiteral("mod")) +
                          campo(QStringLiteral("serie")).rightJustified(3, QLatin1Char('0')) +
                          campo(QStringLiteral("nNF")).rightJustified(9, QLatin1Char('0')) +
                          campo(QStringLiteral("tpEmis")) +
                          campo(QStringLiteral("cNF")).rightJustified(8, QLatin1Char('0'));
    const QString dv = QString::number(fiscal::_calcularDV(semDv));
    static const QRegularExpression id(QStringLiteral("Id=\"NFe[0-9]*\""));
    static const QRegularExpression cDV(QStringLiteral("<cDV>[0-9]</cDV>"));
    QString texto = xml;
    // replace changes every match, and `[0-9]*` also matches an empty key, so any Id="NFe…" gets
    // the new 44 characters.
    texto.replace(id, QStringLiteral("Id=\"NFe%1%2\"").arg(semDv, dv));
    texto.replace(cDV, QStringLiteral("<cDV>%1</cDV>").arg(dv));
    return texto;
}

QString emitidoAgora(const QString &xml)
{
    static const QRegularExpression dhEmi(QStringLiteral("<dhEmi>[^<]*</dhEmi>"));
    QString texto = xml;
    // dhEmi must be replaced before the key is rebuilt, because comChaveDosCampos reads the year
    // and month from the new dhEmi.
    texto.replace(dhEmi, QStringLiteral("<dhEmi>%1</dhEmi>").arg(fiscal::_formatDhEmiSpNow()));
    return comChaveDosCampos(texto);
}

QJsonObject pedidoAssinatura(const QString &xml, const CertificadoTeste &certificado,
                             const QString &caminhoArquivo)
{
    // ambiente goes as the string "2" here, while pedidoTransmissao sends tpAmb as a number.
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
    // Sending in pieces of 1 MiB (1048576 bytes) keeps each write bounded.
    const QByteArray pedaco(1024 * 1024, 'x');
    std::vector<CorpoRetido> retidos;
    for (int i = 0; i < quantos; ++i) {
        CorpoRetido c{std::make_unique<QTcpSocket>()};
        c.conexao->connectToHost(QHostAddress::LocalHost, porta);
        // A connection that cannot be made is dropped along with its socket, so the result may
        // hold fewer than `quantos` entries.
        if (!c.conexao->waitForConnected(5000))
            continue;
        c.conexao->write(cabeca);
        c.conexao->waitForBytesWritten(5000);
        // A refusal comes right after the head; on a loaded machine it may take a while, and a
        // connection taken for accepted would then be sent its body and miscounted.
        c.respondeuNaCabeca = c.conexao->waitForReadyRead(2000);
        // Whole pieces go out only while the total stays below `tamanho`, so the body is never
        // completed. For example, with tamanho 3145729 three pieces go out (3145728 bytes, one
        // short), and with exactly 3145728 only two go out.
        for (qint64 enviado = 0; !c.respondeuNaCabeca && enviado + pedaco.size() < tamanho;
             enviado += pedaco.size()) {
            c.conexao->write(pedaco);
            c.conexao->waitForBytesWritten(5000);
        }
        // The socket stays open inside the returned vector, so the server keeps waiting on the
        // body until the caller drops it.
        retidos.push_back(std::move(c));
    }
    return retidos;
}

} // namespace teste
