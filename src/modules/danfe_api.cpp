/*
 * Builds the local service's DANFE request from a document file or the shown XML, and turns its
 * reply into PDF bytes. caminhoDocumentoDanfe picks the file and xmlParaImpressao reads it.
 * corpoRequisicaoDanfe and enderecoDanfe give the body and the address, and solicitarPdfDanfe
 * posts them. Failures surface as thrown ErroTexto or ErroAplicacao for the caller to catch.
 */
#include "modules/danfe_api.h"

#include "fiscal/danfe_leitura.h"
#include "fiscal/erros.h"
#include "modules/documento_state.h"
#include "plataforma/caminhos.h"
#include "plataforma/http.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

QString caminhoDocumentoDanfe(const QString &caminhoXml, const QString &pastaNotas, const QString &chave,
                              const QString &pastaSemNotas)
{
    // An explicit path wins even if the file does not exist; xmlParaImpressao then falls back to
    // the shown XML.
    if (!caminhoXml.isEmpty())
        return caminhoXml;
    return caminhos::resolverSemCaixa(
        caminhos::arquivoDocumento(pastaNotas.isEmpty() ? pastaSemNotas : pastaNotas, chave));
}

QString xmlParaImpressao(const QString &caminho, const QString &xmlExibido)
{
    // A missing file and a read that throws both yield the in-memory XML, so printing does not
    // stop for want of the file.
    if (!QFileInfo(caminho).isFile())
        return xmlExibido;
    try {
        const QString texto = fiscal::danfe::lerArquivoUtf8(caminho);
        qDebug().noquote() << QStringLiteral("Lendo XML atualizado do disco para impressão.");
        return texto;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral(
                                  "Não foi possível ler o arquivo do disco, usando XML da memória: ") +
                                  textoDoErro(e);
        return xmlExibido;
    }
}

QByteArray corpoRequisicaoDanfe(const PedidoDanfe &pedido)
{
    return http::CorpoJson()
        .texto(QStringLiteral("xml"), pedido.xml)
        .numero(QStringLiteral("tpImp"), pedido.tpImp)
        .numero(QStringLiteral("tpAmb"), pedido.tpAmb)
        .texto(QStringLiteral("path"), pedido.path)
        .bytes();
}

QUrl enderecoDanfe(const DocumentoState &estado)
{
    if (!estado.ipServer || !estado.portaServer)
        throw ErroTexto(QStringLiteral("endereço ou porta do serviço local não configurados"));
    // Plain concatenation, so ipServer must carry its scheme. "servidor" with "8080" gives
    // "servidor:8080/api/...", which parses with scheme "servidor" and no host and is rejected
    // below.
    const QString texto = *estado.ipServer + QLatin1Char(':') + *estado.portaServer +
                          QStringLiteral("/api/DanfeNF/enviarDanfeNF");
    const QUrl url(texto, QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
        throw ErroTexto(QStringLiteral("endereço do serviço local inválido: ") + texto);
    return url;
}

QCoro::Task<QByteArray> solicitarPdfDanfe(QNetworkAccessManager &rede, QUrl endereco, QByteArray corpo,
                                          QString prefixoStatus, std::chrono::milliseconds tempoLimite)
{
    const http::Resposta resposta = co_await http::postar(rede.proxy(), endereco, corpo,
                                                          QByteArrayLiteral("application/json"), tempoLimite);
    if (!resposta.respondeu)
        throw ErroTexto(resposta.falha);
    // Decoded before the status check, so a non-200 reply's text can go into the ErroAplicacao
    // message.
    const std::optional<QString> texto = http::textoPorCharset(resposta.corpo, resposta.contentType);
    if (!texto)
        throw ErroTexto(QStringLiteral("a resposta do serviço local não é texto válido"));
    if (resposta.status != 200)
        throw ErroAplicacao(prefixoStatus + http::trecho(*texto));

    QJsonParseError erroJson;
    const QJsonDocument json = QJsonDocument::fromJson(texto->toUtf8(), &erroJson);
    // A parse error is reported by its description; valid JSON that is not an object is reported
    // by an excerpt of the body.
    if (!json.isObject())
        throw ErroTexto(
            QStringLiteral("a resposta do serviço local não é um objeto JSON: ") +
            (erroJson.error != QJsonParseError::NoError ? erroJson.errorString() : http::trecho(*texto)));
    const QJsonValue base64 = json.object().value(QStringLiteral("pdfBase64"));
    if (!base64.isString())
        throw ErroTexto(QStringLiteral("a resposta do serviço local não traz \"pdfBase64\""));
    // Strict decoding: any character outside Base64 fails instead of being skipped.
    const auto pdf =
        QByteArray::fromBase64Encoding(base64.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!pdf)
        throw ErroTexto(QStringLiteral("\"pdfBase64\" não é Base64 válido"));
    co_return *pdf;
}
