#include "plataforma/http.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <cmath>
#include <memory>

namespace http {

namespace {

QByteArray jsonTexto(const QString &valor)
{
    // A one-element array is written by Qt with the JSON escaping; the brackets are cut off.
    const QByteArray arr = QJsonDocument(QJsonArray{valor}).toJson(QJsonDocument::Compact);
    return arr.mid(1, arr.size() - 2);
}

std::optional<QString> decodificar(const QByteArray &corpo, QStringConverter::Encoding codificacao)
{
    QStringDecoder decodificador(codificacao, QStringConverter::Flag::Stateless);
    const QString texto = decodificador(corpo);
    if (decodificador.hasError())
        return std::nullopt;
    return texto;
}

// A failure of the connection itself, as opposed to an HTTP error status that came with a reply.
bool erroDeRede(QNetworkReply::NetworkError e)
{
    return e != QNetworkReply::NoError &&
           (e < QNetworkReply::ContentAccessDenied || e == QNetworkReply::ProtocolUnknownError ||
            e == QNetworkReply::ProtocolFailure);
}

struct LiberaReply
{
    void operator()(QNetworkReply *r) const { r->deleteLater(); }
};

} // namespace

void CorpoJson::membro(const QString &chave, const QByteArray &valorJson)
{
    if (!m_membros.isEmpty())
        m_membros += ',';
    m_membros += jsonTexto(chave) + ':' + valorJson;
}

CorpoJson &CorpoJson::texto(const QString &chave, const QString &valor)
{
    membro(chave, jsonTexto(valor));
    return *this;
}

CorpoJson &CorpoJson::textoOuNulo(const QString &chave, const std::optional<QString> &valor)
{
    membro(chave, valor ? jsonTexto(*valor) : QByteArrayLiteral("null"));
    return *this;
}

CorpoJson &CorpoJson::numero(const QString &chave, qint64 valor)
{
    membro(chave, QByteArray::number(valor));
    return *this;
}

QByteArray CorpoJson::bytes() const
{
    return '{' + m_membros + '}';
}

QCoro::Task<Resposta> postar(QNetworkAccessManager &rede, QUrl url, QByteArray corpo, QByteArray contentType,
                             std::optional<std::chrono::milliseconds> tempoLimite)
{
    QNetworkRequest requisicao(url);
    requisicao.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, LiberaReply> reply(rede.post(requisicao, corpo));

    bool esgotado = false;
    QTimer relogio;
    if (tempoLimite) {
        relogio.setSingleShot(true);
        QObject::connect(&relogio, &QTimer::timeout, reply.get(), [&esgotado, r = reply.get()] {
            esgotado = true;
            r->abort();
        });
        relogio.start(*tempoLimite);
    }
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();
    relogio.stop();

    Resposta resposta;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (esgotado) {
        const auto segundos = std::chrono::duration<double>(*tempoLimite).count();
        resposta.falha =
            QStringLiteral("Tempo limite de %1 s esgotado sem a resposta completa do serviço (%2).")
                .arg(segundos)
                .arg(url.toString());
    } else if (!status.isValid() || erroDeRede(reply->error())) {
        resposta.falha = reply->errorString();
    } else {
        resposta.respondeu = true;
        resposta.status = status.toInt();
        resposta.corpo = reply->readAll();
        resposta.contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    }
    co_return resposta;
}

std::optional<QString> textoUtf8(const QByteArray &corpo)
{
    return decodificar(corpo, QStringConverter::Utf8);
}

std::optional<QString> textoPorCharset(const QByteArray &corpo, const QString &contentType)
{
    const QStringList partes = contentType.split(QLatin1Char(';'));
    const QString tipo = partes.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < partes.size(); ++i) {
        const QString parametro = partes.at(i).trimmed();
        if (!parametro.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
            continue;
        QString nome = parametro.mid(8).trimmed();
        if (nome.size() >= 2 && nome.startsWith(QLatin1Char('"')) && nome.endsWith(QLatin1Char('"')))
            nome = nome.mid(1, nome.size() - 2);
        if (const auto codificacao = QStringConverter::encodingForName(nome.toLatin1().constData()))
            return decodificar(corpo, *codificacao);
        break;
    }
    if (tipo == QLatin1String("application/json") &&
        !contentType.contains(QLatin1String("charset="), Qt::CaseInsensitive))
        return decodificar(corpo, QStringConverter::Utf8);
    return QString::fromLatin1(corpo);
}

std::optional<QString> textoJson(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        // Whole numbers in full (a protocol number must not turn into 1.35e+14).
        const double d = v.toDouble();
        if (d == std::trunc(d) && std::abs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    default:
        return std::nullopt;
    }
}

} // namespace http
