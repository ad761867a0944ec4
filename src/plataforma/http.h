#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QNetworkProxy>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

// What every call to the local service shares: a request body whose JSON keys keep the order in
// which they are written, one POST with one Content-Type header, and the character-set rule for
// reading a reply as text.
namespace http {

// The JSON object of a request body, its keys in the order they are added (QJsonObject would
// sort them). Texts are escaped as JSON asks, as Qt's own writer escapes them, and written in
// UTF-8 straight into the body, so a document of megabytes is gone over once.
class CorpoJson
{
public:
    CorpoJson &texto(const QString &chave, QStringView valor);
    // JSON null when `valor` is absent.
    CorpoJson &textoOuNulo(const QString &chave, const std::optional<QString> &valor);
    CorpoJson &numero(const QString &chave, qint64 valor);
    // The object as it stands (shares the buffer, no copy).
    QByteArray bytes() const;

private:
    void chave(const QString &nome);
    QByteArray m_json = QByteArrayLiteral("{}");
};

// What a reply may hold: far above the largest answer of the local service (a document of its
// request limit, quoted in JSON, and its protocol). A reply beyond them ends the call with a failure.
inline constexpr qsizetype limiteCabecalhos = 64 * 1024; // one head
inline constexpr qint64 limiteCorpo = 64 * 1024 * 1024;  // the body
inline constexpr int maximoInterinas = 32;               // interim (1xx) replies before the reply

// The outcome of one POST: an HTTP reply of any status, or a failure on the way.
struct Resposta
{
    bool respondeu = false; // an HTTP reply came in whole
    int status = 0;         // its status code
    QByteArray corpo;       // its body
    QString contentType;    // its "Content-Type" header, as sent
    QString falha;          // without a reply: the failure's text (refused, time-out, ...)
};

// POSTs `corpo` to `url` (http or https) with the one header "Content-Type: `contentType`" and
// what HTTP/1.1 itself asks for (Host, Content-Length), nothing added, through `proxy` (the
// application's network manager's, so that the calls go the way its own requests would). With `tempoLimite`
// the call fails when the whole reply has not arrived within it, counted from the start; without it the call
// waits as long as the connection lasts. Redirects are not followed. A reply past the bounds above
// is a failure. The reply is read in bounded steps, each queued behind the event loop's other
// events, so that however fast or oddly framed a reply comes, the loop (its timers, the time-out,
// the window) keeps running.
QCoro::Task<Resposta> postar(QNetworkProxy proxy, QUrl url, QByteArray corpo, QByteArray contentType,
                             std::optional<std::chrono::milliseconds> tempoLimite = std::nullopt);

// A reply's text as a message quotes it: whole up to limiteTrecho characters, otherwise its
// beginning and how many characters were left out.
inline constexpr qsizetype limiteTrecho = 2000;
QString trecho(const QString &texto);

// A reply body read as text by the charset of its Content-Type: a known charset as named;
// "application/json" without one as UTF-8; anything else as Latin-1. Nothing when the bytes are
// not valid in that charset.
std::optional<QString> textoPorCharset(const QByteArray &corpo, const QString &contentType);

// The bytes as strict UTF-8; nothing when they are not valid UTF-8.
std::optional<QString> textoUtf8(const QByteArray &corpo);

// The bytes for a JSON parser when they are strict UTF-8 (the body itself, without one leading
// byte-order mark, as textoUtf8 reads it); nothing otherwise. Checks, does not decode.
std::optional<QByteArray> utf8Valido(const QByteArray &corpo);

// The body in UTF-8 for a JSON parser, read by the charset rule of textoPorCharset: the body itself
// (checked, as utf8Valido) when that rule reads it as UTF-8, re-encoded from its charset otherwise;
// nothing when the bytes are not valid in that charset.
std::optional<QByteArray> utf8PorCharset(const QByteArray &corpo, const QString &contentType);

// A reply member as text: a string as it is, a whole number in full, true/false, an object or an
// array as compact JSON; nothing for null or a missing member.
std::optional<QString> textoJson(const QJsonValue &valor);

} // namespace http
