/*
 * Sends a signed document to the transmission API and turns every outcome into a
 * RetornoTransmissao text map. transmitir builds a JSON body from the request and checks the
 * address made of server, port and route. It then posts the body and validates the reply's charset
 * and JSON before mapping it. Each local or network failure goes through falha, which reports
 * status 999 and httpStatus 500. An HTTP status other than 200 or 400 keeps its own code;
 * otherwise respostaSefaz copies the reply's members, filling in defaults.
 */
#include "modules/sefaz_transmitter.h"

#include "plataforma/http.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrl>
#include <QtDebug>

namespace transmissao_api {

namespace {

// A present, non-null reply member as text (objects and arrays as compact JSON).
std::optional<QString> textoDoMembro(const QJsonObject &o, const char *nome)
{
    return http::textoJson(o.value(QLatin1String(nome)));
}

RetornoTransmissao falha(const QString &texto)
{
    // The reason is logged as a warning before it is returned, so it reaches the console whatever
    // the caller does with the map.
    qWarning().noquote() << "Erro crítico na transmissão" << texto;
    // httpStatus reads 500 even when no HTTP reply came at all, as with a timeout or an address
    // refused before sending.
    return {{QStringLiteral("status"), QStringLiteral("999")},
            {QStringLiteral("motivo"), QStringLiteral("Falha de conexão com a API de Transmissão: ") + texto},
            {QStringLiteral("sucesso"), QStringLiteral("false")},
            {QStringLiteral("httpStatus"), QStringLiteral("500")}};
}

// A failure raised with the program's own message reads "Exception: " and the message.
RetornoTransmissao falhaPropria(const QString &mensagem)
{
    return falha(QStringLiteral("Exception: ") + mensagem);
}

RetornoTransmissao respostaSefaz(const QJsonObject &o, int httpStatus)
{
    const auto membro = [&o](const char *nome, const QString &padrao) {
        return textoDoMembro(o, nome).value_or(padrao);
    };
    const std::optional<QString> status = textoDoMembro(o, "status");
    // Only status 100, 104 and 150 set sucesso to true; any other code, or none, gives false while
    // the rest of the reply is still copied.
    const bool autorizado = status && (*status == QLatin1String("100") || *status == QLatin1String("104") ||
                                       *status == QLatin1String("150"));
    // A reply without a status gets 999, the same status that a local failure reports.
    return {{QStringLiteral("status"), status.value_or(QStringLiteral("999"))},
            {QStringLiteral("motivo"), membro("motivo", QStringLiteral("Erro de resposta da API"))},
            {QStringLiteral("protocolo"), membro("protocolo", QStringLiteral("Pendente"))},
            {QStringLiteral("chaveNFe"), membro("chaveNFe", QString())},
            {QStringLiteral("dataRecebimento"), membro("dataRecebimento", QString())},
            {QStringLiteral("verAplic"), membro("verAplic", QString())},
            {QStringLiteral("digVal"), membro("digVal", QString())},
            {QStringLiteral("soapResponse"), membro("soapResponse", QString())},
            {QStringLiteral("xmlAutorizado"), membro("xmlAutorizado", QString())},
            {QStringLiteral("httpStatus"), QString::number(httpStatus)},
            {QStringLiteral("endpoint"), membro("endpoint", QString())},
            {QStringLiteral("caminhoGravado"), membro("caminhoGravado", QString())},
            {QStringLiteral("sucesso"), autorizado ? QStringLiteral("true") : QStringLiteral("false")},
            {QStringLiteral("debugHash"), membro("debugHash", QString())},
            {QStringLiteral("cscUtilizado"), membro("cscUtilizado", QStringLiteral("Em Branco"))},
            {QStringLiteral("idTokenUtilizado"), membro("idTokenUtilizado", QStringLiteral("Em Branco X"))}};
}

} // namespace

QCoro::Task<RetornoTransmissao> transmitir(QNetworkAccessManager &rede, Rota rota, PedidoTransmissao pedido,
                                           std::chrono::milliseconds tempoLimite)
{
    qDebug().noquote()
        << QStringLiteral("Iniciando transmissão %1 para ambiente: %2").arg(rota.documento).arg(pedido.tpAmb);
    http::CorpoJson corpo;
    corpo.texto(QStringLiteral("xmlAssinado"), pedido.xmlAssinado);
    // The certificate type and A3 id are sent only on routes that ask for them; the other fields
    // go on every request.
    if (rota.enviaCertificadoTipo) {
        corpo.numero(QStringLiteral("certificadoTipo"), pedido.certificadoTipo);
        corpo.texto(QStringLiteral("certificadoA3ID"), pedido.certificadoA3ID);
    }
    corpo.texto(QStringLiteral("certificadoPath"), pedido.certificadoPath)
        .texto(QStringLiteral("senha"), pedido.senha)
        .numero(QStringLiteral("tpAmb"), pedido.tpAmb)
        .texto(QStringLiteral("idToken"), pedido.idToken)
        .texto(QStringLiteral("csc"), pedido.csc)
        .texto(QStringLiteral("caminhoXml"), pedido.caminhoXml);

    const QString endereco = pedido.ipServer + QLatin1Char(':') + pedido.portaServer + rota.caminhoEndpoint;
    const QUrl url(endereco, QUrl::StrictMode);
    // An ipServer without a scheme, such as "localhost", parses with "localhost" as its scheme and
    // no host, so it fails here before any request is made.
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        co_return falha(QStringLiteral("endereço do serviço inválido: %1").arg(endereco));

    const http::Resposta resposta = co_await http::postar(
        rede.proxy(), url, corpo.bytes(), QByteArrayLiteral("application/json; charset=utf-8"), tempoLimite);
    // When no reply arrives, as on a connection error or the time limit, the transport's own
    // reason is reported.
    if (!resposta.respondeu)
        co_return falha(resposta.falha);
    // A UTF-8 reply goes to the parser as it came, once checked; another charset is re-encoded.
    const std::optional<QByteArray> utf8 = http::utf8PorCharset(resposta.corpo, resposta.contentType);
    // Bytes that are invalid for the declared charset are refused here instead of being parsed.
    if (!utf8)
        co_return falha(
            QStringLiteral("resposta com caracteres inválidos para o conjunto de caracteres declarado "
                           "(%1)")
                .arg(resposta.contentType));
    // An empty body is reported with its own message before parsing is tried.
    if (utf8->isEmpty())
        co_return falhaPropria(QStringLiteral("Resposta vazia da API."));
    QJsonParseError erro;
    const QJsonDocument json = QJsonDocument::fromJson(*utf8, &erro);
    // Valid JSON that is an array or a scalar is refused too, because the mapping needs an object.
    if (erro.error != QJsonParseError::NoError || !json.isObject())
        co_return falhaPropria(QStringLiteral("Resposta não é JSON válido: ") +
                               http::trecho(QString::fromUtf8(*utf8)));
    const QJsonObject objeto = json.object();

    // The JSON checks come first, so a 500 with an HTML body reports invalid JSON rather than the
    // server status. A 400 is mapped like a 200, and any other code, such as 503, becomes status
    // 999 with the reply's motivo after the line break.
    if (resposta.status != 200 && resposta.status != 400) {
        co_return RetornoTransmissao{
            {QStringLiteral("status"), QStringLiteral("999")},
            {QStringLiteral("motivo"), QStringLiteral("Erro no Servidor: Status %1\n").arg(resposta.status) +
                                           textoDoMembro(objeto, "motivo").value_or(QString())},
            {QStringLiteral("httpStatus"), QString::number(resposta.status)},
            {QStringLiteral("sucesso"), QStringLiteral("false")}};
    }
    qDebug().noquote() << QStringLiteral("Resposta da API recebida. Status SEFAZ: ") +
                              textoDoMembro(objeto, "status").value_or(QStringLiteral("null"));
    co_return respostaSefaz(objeto, resposta.status);
}

} // namespace transmissao_api

QCoro::Task<RetornoTransmissao> SefazTransmitter::transmitir(QNetworkAccessManager &rede,
                                                             PedidoTransmissao pedido,
                                                             std::chrono::milliseconds tempoLimite)
{
    // The route names the document for the log and gives the path that is appended to server and
    // port.
    transmissao_api::Rota rota{.documento = QStringLiteral("NFC-e"),
                               .caminhoEndpoint = QStringLiteral("/Transmissao/enviar")};
    // Route and request are moved into the shared coroutine, whose frame holds them across its
    // suspensions.
    co_return co_await transmissao_api::transmitir(rede, std::move(rota), std::move(pedido), tempoLimite);
}
