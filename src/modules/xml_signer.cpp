/*
 * Sends an NFC-e or NF-e to the local signing service and turns every outcome into a
 * ResultadoAssinatura. The JSON body is built from the request and the destination and posted, and
 * the reply is checked step by step: no answer, a status other than 200, bytes that are not UTF-8,
 * invalid JSON and a non-object each end as a failure with its own message.
 * XmlSigner::assinarViaApi only picks the NFC-e path and the addresses for the environment before
 * calling the shared assinar.
 */
#include "modules/xml_signer.h"

#include "plataforma/http.h"
#include "plataforma/instalacao.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

namespace assinatura_api {

namespace {

// A result carrying only a message; success is set only on the path that reaches a parsed JSON
// object.
ResultadoAssinatura falha(const QString &mensagem)
{
    ResultadoAssinatura r;
    r.mensagem = mensagem;
    return r;
}

ResultadoAssinatura falhaDeConexao(const QString &texto)
{
    return falha(QStringLiteral("Falha na conexão com o assinador: ") + texto);
}

QByteArray corpoRequisicao(const Destino &destino, const PedidoAssinatura &pedido)
{
    // Every BOM character is removed, not only a leading one, and the text is trimmed before
    // sending; ambiente goes as a string while certificadoTipo goes as a number.
    QString original = pedido.xml;
    original.remove(QChar(0xFEFF));
    return http::CorpoJson()
        .texto(QStringLiteral("xmlOriginal"), original.trimmed())
        .numero(QStringLiteral("certificadoTipo"), pedido.certificadoTipo)
        .texto(QStringLiteral("certificadoA3ID"), pedido.certificadoA3ID)
        .texto(QStringLiteral("caminhoCertificado"), pedido.caminhoCertificado)
        .texto(QStringLiteral("senhaCertificado"), pedido.senhaCertificado)
        .texto(QStringLiteral("csc"), pedido.csc)
        .texto(QStringLiteral("idToken"), pedido.idToken)
        .texto(QStringLiteral("ambiente"), QString::number(pedido.ambiente))
        .texto(QStringLiteral("urlBaseQRCode"), destino.urlBaseQRCode)
        .texto(QStringLiteral("urlConsulta"), destino.urlConsulta)
        .texto(QStringLiteral("caminhoArquivoXml"), pedido.caminhoArquivoXml)
        .bytes();
}

} // namespace

QCoro::Task<ResultadoAssinatura> assinar(QNetworkAccessManager &rede, Destino destino,
                                         PedidoAssinatura pedido)
{
    const QByteArray corpo = corpoRequisicao(destino, pedido);
    // With StrictMode a malformed base or path gives an invalid URL instead of being corrected.
    const QUrl url(destino.urlServico + destino.caminho, QUrl::StrictMode);
    const http::Resposta resposta =
        co_await http::postar(rede.proxy(), url, corpo, QByteArrayLiteral("application/json; charset=utf-8"));
    if (!resposta.respondeu)
        co_return falhaDeConexao(resposta.falha);

    // A non-200 body is decoded by its declared charset only to quote an excerpt in the message;
    // bytes that do not decode are reported as a connection failure.
    if (resposta.status != 200) {
        const std::optional<QString> texto = http::textoPorCharset(resposta.corpo, resposta.contentType);
        if (!texto)
            co_return falhaDeConexao(QStringLiteral("resposta com caracteres inválidos para o conjunto de "
                                                    "caracteres declarado"));
        co_return falha(QStringLiteral("Erro na API (%1): ").arg(resposta.status) + http::trecho(*texto));
    }

    // The reply's bytes go to the parser as they came, once checked to be UTF-8.
    const std::optional<QByteArray> utf8 = http::utf8Valido(resposta.corpo);
    if (!utf8)
        co_return falhaDeConexao(QStringLiteral("resposta com bytes que não são UTF-8 válido"));
    QJsonParseError erro;
    const QJsonDocument json = QJsonDocument::fromJson(*utf8, &erro);
    if (erro.error != QJsonParseError::NoError)
        co_return falhaDeConexao(QStringLiteral("resposta não é JSON válido (%1)").arg(erro.errorString()));
    if (!json.isObject())
        co_return falhaDeConexao(QStringLiteral("resposta JSON não é um objeto"));

    // A 200 reply holding a JSON object is a success even when xmlAssinado is missing or not a
    // string, which leaves xmlAssinado empty. caminhoGravado echoes the requested path and is not
    // read from the reply.
    ResultadoAssinatura r;
    r.sucesso = true;
    const QJsonValue assinado = json.object().value(QLatin1String("xmlAssinado"));
    if (assinado.isString())
        r.xmlAssinado = assinado.toString();
    r.caminhoGravado = pedido.caminhoArquivoXml;
    co_return r;
}

} // namespace assinatura_api

QCoro::Task<ResultadoAssinatura>
XmlSigner::assinarViaApi(QNetworkAccessManager &rede, const Instalacao &instalacao, PedidoAssinatura pedido)
{
    // Any ambiente other than 1 gets the homologation addresses.
    const bool producao = pedido.ambiente == 1;
    assinatura_api::Destino destino{
        instalacao.urlServicoLocal(), QStringLiteral("/api/Assinatura/assinar"),
        producao ? instalacao.urlConsultaQrCodeNfceProducao : instalacao.urlConsultaQrCodeNfceHomologacao,
        producao ? instalacao.urlConsultaNfceProducao : instalacao.urlConsultaNfceHomologacao};
    co_return co_await assinatura_api::assinar(rede, std::move(destino), std::move(pedido));
}
