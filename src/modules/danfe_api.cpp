#include "modules/danfe_api.h"

#include "fiscal/danfe_leitura.h"
#include "fiscal/erros.h"
#include "modules/documento_state.h"
#include "plataforma/caminhos.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <qcoro/qcoronetworkreply.h>

QString caminhoDocumentoDanfe(const QString &caminhoXml, const DocumentoState &estado,
                              const QString &pastaSemNotas)
{
    if (!caminhoXml.isEmpty())
        return caminhoXml;
    const QString pasta = estado.notasFiscaisPath.value_or(QString());
    return caminhos::resolverSemCaixa(caminhos::arquivoDocumento(pasta.isEmpty() ? pastaSemNotas : pasta,
                                                                 estado.chaveAcesso.value_or(QString())));
}

QString xmlParaImpressao(const QString &caminho, const QString &xmlExibido)
{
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

namespace {

QByteArray textoJson(const QString &texto)
{
    // A one-element array written compactly is ["..."]: its inside is the escaped JSON string.
    const QByteArray arranjo = QJsonDocument(QJsonArray{texto}).toJson(QJsonDocument::Compact);
    return arranjo.mid(1, arranjo.size() - 2);
}

// The reply body as text: by the charset its Content-Type names; "application/json" without one
// as UTF-8, anything else without one as Latin-1. Nothing when the bytes do not decode.
std::optional<QString> textoDaResposta(const QByteArray &corpo, const QString &contentType)
{
    QString charset;
    const QStringList partes = contentType.split(QLatin1Char(';'));
    for (qsizetype i = 1; i < partes.size(); ++i) {
        const QString parte = partes.at(i).trimmed();
        if (parte.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
            charset = parte.mid(8).remove(QLatin1Char('"')).trimmed();
    }
    if (charset.isEmpty())
        charset =
            partes.constFirst().trimmed().compare(QLatin1String("application/json"), Qt::CaseInsensitive) == 0
                ? QStringLiteral("UTF-8")
                : QStringLiteral("ISO-8859-1");
    QStringDecoder decodificador(charset.toLatin1().constData(), QStringDecoder::Flag::Stateless);
    if (!decodificador.isValid())
        return std::nullopt;
    const QString texto = decodificador.decode(corpo);
    if (decodificador.hasError())
        return std::nullopt;
    return texto;
}

} // namespace

QByteArray corpoRequisicaoDanfe(const PedidoDanfe &pedido)
{
    return "{\"xml\":" + textoJson(pedido.xml) + ",\"tpImp\":" + QByteArray::number(pedido.tpImp) +
           ",\"tpAmb\":" + QByteArray::number(pedido.tpAmb) + ",\"path\":" + textoJson(pedido.path) + "}";
}

QUrl enderecoDanfe(const DocumentoState &estado)
{
    if (!estado.ipServer || !estado.portaServer)
        throw ErroTexto(QStringLiteral("endereço ou porta do serviço local não configurados"));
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
                                          QString prefixoStatus)
{
    QNetworkRequest pedido(endereco);
    pedido.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    pedido.setTransferTimeout(int(tempoLimiteDanfe.count()));
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QPointer<QNetworkReply> resposta = rede.post(pedido, corpo);
    co_await resposta.data();
    if (!resposta)
        throw ErroTexto(QStringLiteral("a conexão com o serviço local foi encerrada"));
    resposta->deleteLater();

    const QVariant status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (resposta->error() == QNetworkReply::OperationCanceledError)
            throw ErroTexto(QStringLiteral("o serviço local não respondeu em %1 segundos")
                                .arg(tempoLimiteDanfe.count() / 1000));
        throw ErroTexto(resposta->errorString());
    }
    const std::optional<QString> texto =
        textoDaResposta(resposta->readAll(), QString::fromLatin1(resposta->rawHeader("Content-Type")));
    if (!texto)
        throw ErroTexto(QStringLiteral("a resposta do serviço local não é texto válido"));
    if (status.toInt() != 200)
        throw ErroAplicacao(prefixoStatus + *texto);

    QJsonParseError erroJson;
    const QJsonDocument json = QJsonDocument::fromJson(texto->toUtf8(), &erroJson);
    if (!json.isObject())
        throw ErroTexto(QStringLiteral("a resposta do serviço local não é um objeto JSON: ") +
                        (erroJson.error != QJsonParseError::NoError ? erroJson.errorString() : *texto));
    const QJsonValue base64 = json.object().value(QStringLiteral("pdfBase64"));
    if (!base64.isString())
        throw ErroTexto(QStringLiteral("a resposta do serviço local não traz \"pdfBase64\""));
    const auto pdf =
        QByteArray::fromBase64Encoding(base64.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!pdf)
        throw ErroTexto(QStringLiteral("\"pdfBase64\" não é Base64 válido"));
    co_return *pdf;
}
