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

// Appends the text as a JSON string, in UTF-8, escaped as Qt's own JSON writer escapes it: the
// quote, the backslash and the control characters (b, t, n, f and r after a backslash, the others
// and a lone surrogate as a backslash, "u" and four hexadecimal digits). One pass over the text,
// straight into the body.
void acrescentarJson(QByteArray &saida, QStringView texto)
{
    static const char hexa[] = "0123456789abcdef";
    const auto escapar = [&saida](char16_t c) {
        const char u[] = {
            '\\', 'u', hexa[(c >> 12) & 0xF], hexa[(c >> 8) & 0xF], hexa[(c >> 4) & 0xF], hexa[c & 0xF]};
        saida.append(u, sizeof u);
    };
    saida.reserve(saida.size() + texto.size() + 2);
    saida.append('"');
    const char16_t *p = texto.utf16();
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            switch (c) {
            case u'"':
                saida.append("\\\"", 2);
                break;
            case u'\\':
                saida.append("\\\\", 2);
                break;
            case u'\b':
                saida.append("\\b", 2);
                break;
            case u'\t':
                saida.append("\\t", 2);
                break;
            case u'\n':
                saida.append("\\n", 2);
                break;
            case u'\f':
                saida.append("\\f", 2);
                break;
            case u'\r':
                saida.append("\\r", 2);
                break;
            default:
                if (c < 0x20)
                    escapar(c);
                else
                    saida.append(char(c));
            }
        } else if (c < 0x800) {
            saida.append(char(0xC0 | (c >> 6)));
            saida.append(char(0x80 | (c & 0x3F)));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            const char32_t u = QChar::surrogateToUcs4(c, p[++i]);
            saida.append(char(0xF0 | (u >> 18)));
            saida.append(char(0x80 | ((u >> 12) & 0x3F)));
            saida.append(char(0x80 | ((u >> 6) & 0x3F)));
            saida.append(char(0x80 | (u & 0x3F)));
        } else if (QChar::isSurrogate(c)) {
            escapar(c);
        } else {
            saida.append(char(0xE0 | (c >> 12)));
            saida.append(char(0x80 | ((c >> 6) & 0x3F)));
            saida.append(char(0x80 | (c & 0x3F)));
        }
    }
    saida.append('"');
}

// The encoding by which a reply of this Content-Type is read (textoPorCharset).
QStringConverter::Encoding codificacaoPorCharset(const QString &contentType)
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
            return *codificacao;
        break;
    }
    if (tipo == QLatin1String("application/json") &&
        !contentType.contains(QLatin1String("charset="), Qt::CaseInsensitive))
        return QStringConverter::Utf8;
    return QStringConverter::Latin1;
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

void CorpoJson::chave(const QString &nome)
{
    m_json.chop(1); // the closing brace, written again after the member
    if (m_json.size() > 1)
        m_json.append(',');
    acrescentarJson(m_json, nome);
    m_json.append(':');
}

CorpoJson &CorpoJson::texto(const QString &nome, QStringView valor)
{
    chave(nome);
    acrescentarJson(m_json, valor);
    m_json.append('}');
    return *this;
}

CorpoJson &CorpoJson::textoOuNulo(const QString &nome, const std::optional<QString> &valor)
{
    if (valor)
        return texto(nome, *valor);
    chave(nome);
    m_json.append("null}");
    return *this;
}

CorpoJson &CorpoJson::numero(const QString &nome, qint64 valor)
{
    chave(nome);
    m_json.append(QByteArray::number(valor)).append('}');
    return *this;
}

QByteArray CorpoJson::bytes() const
{
    return m_json;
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
    const QStringConverter::Encoding codificacao = codificacaoPorCharset(contentType);
    if (codificacao == QStringConverter::Latin1)
        return QString::fromLatin1(corpo);
    return decodificar(corpo, codificacao);
}

std::optional<QByteArray> utf8Valido(const QByteArray &corpo)
{
    if (!corpo.isValidUtf8())
        return std::nullopt;
    // The decoder of textoUtf8 leaves one leading byte-order mark out; so does this.
    if (corpo.startsWith("\xEF\xBB\xBF"))
        return corpo.sliced(3);
    return corpo;
}

std::optional<QByteArray> utf8PorCharset(const QByteArray &corpo, const QString &contentType)
{
    const QStringConverter::Encoding codificacao = codificacaoPorCharset(contentType);
    if (codificacao == QStringConverter::Utf8)
        return utf8Valido(corpo);
    if (codificacao == QStringConverter::Latin1)
        return QString::fromLatin1(corpo).toUtf8();
    const std::optional<QString> texto = decodificar(corpo, codificacao);
    if (!texto)
        return std::nullopt;
    return texto->toUtf8();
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
