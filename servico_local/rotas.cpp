/*
 * Wires the local-service protocol onto a QHttpServer. Each path is registered for POST with a
 * handler that first asks ServidorLocal::atender whether the connection may be served, then parses
 * the body as one JSON object and hands it to the matching Servico method, writing back that
 * method's status and JSON body. The registered paths are also collected in a shared list, which
 * the missing-route handler reads to tell a known path reached by another method (405 with Allow:
 * POST) from an unknown one (404). Every answer goes through responder, so each carries the JSON
 * content type and Connection: close.
 */
#include "rotas.h"

#include "porteiro.h"
#include "servico.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <functional>
#include <memory>

namespace servico {

namespace {

// Compact form writes the answer on one line with no indentation or spacing between members.
QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Shared by every answer; the charset is named because the bodies carry Portuguese reasons with
// accented letters.
const QByteArray tipoJson = QByteArrayLiteral("application/json; charset=utf-8");

// Every answer closes its connection: a connection carries one request (see porteiro.h). `allow`:
// the route is known but takes POST only.
void responder(QHttpServerResponder &responder, const QByteArray &corpo,
               QHttpServerResponder::StatusCode status, bool allow = false)
{
    const std::pair<QByteArray, QByteArray> tipo{QByteArrayLiteral("Content-Type"), tipoJson};
    const std::pair<QByteArray, QByteArray> fechar{QByteArrayLiteral("Connection"),
                                                   QByteArrayLiteral("close")};
    // The Allow header goes only on the 405 answer, naming POST, the one method every registered
    // path accepts.
    if (allow)
        responder.write(corpo, {tipo, fechar, {QByteArrayLiteral("Allow"), QByteArrayLiteral("POST")}},
                        status);
    else
        responder.write(corpo, {tipo, fechar}, status);
}

} // namespace

void registrarRotas(QHttpServer &servidor, Servico &servico)
{
    using Operacao = std::function<Resposta(const QJsonObject &)>;
    // Shared by pointer between each route registration, which appends to it, and the missing
    // handler, which reads it on later requests. The shared_ptr keeps the list alive after
    // registrarRotas returns, for as long as the handler that captured it.
    auto caminhos = std::make_shared<QStringList>();
    // servidor is captured by reference only for the registration calls below, all made before
    // registrarRotas returns.
    const auto rota = [&servidor, caminhos](const char *caminho, Operacao operacao) {
        caminhos->append(QString::fromLatin1(caminho));
        servidor.route(QString::fromLatin1(caminho), QHttpServerRequest::Method::Post,
                       [operacao](const QHttpServerRequest &requisicao, QHttpServerResponder &&resposta) {
                           // When atender returns false the handler returns without writing any
                           // answer of its own.
                           if (!ServidorLocal::atender(resposta.socket(), requisicao))
                               return;
                           // A body that is not JSON, or is JSON but not an object, never reaches
                           // the operation and is answered 400 with a reason; e.g. the body [1]
                           // parses without error but isObject() is false.
                           QJsonParseError erro;
                           const QJsonDocument corpo = QJsonDocument::fromJson(requisicao.body(), &erro);
                           const Resposta r =
                               erro.error != QJsonParseError::NoError || !corpo.isObject()
                                   ? Resposta{400,
                                              QJsonObject{{QStringLiteral("motivo"),
                                                           QStringLiteral("O corpo da requisição não é um "
                                                                          "objeto JSON válido.")}}}
                                   : operacao(corpo.object());
                           // Resposta::status is a plain int and is cast as is to the responder's
                           // status enum.
                           responder(resposta, json(r.corpo), QHttpServerResponder::StatusCode(r.status));
                       });
    };
    // The route lambdas keep this raw pointer, so servico must stay alive for as long as the
    // server can route requests.
    Servico *s = &servico;
    // NFC-e and NF-e signing and transmission share one method each and differ only in the Modelo
    // passed; the two event-signing paths and the two event-sending paths call the same method
    // with no model.
    rota("/api/Assinatura/assinar", [s](const QJsonObject &r) { return s->assinar(r, Modelo::Nfce); });
    rota("/api/AssinaturaNfe/assinar", [s](const QJsonObject &r) { return s->assinar(r, Modelo::Nfe); });
    rota("/Transmissao/enviar", [s](const QJsonObject &r) { return s->transmitir(r, Modelo::Nfce); });
    rota("/api/TransmissaoNfe/enviarNFe",
         [s](const QJsonObject &r) { return s->transmitir(r, Modelo::Nfe); });
    rota("/api/AssinaturaEventoNfce/assinarEventoNFce",
         [s](const QJsonObject &r) { return s->assinarEvento(r); });
    rota("/api/AssinaturaEventoNfe/assinarEventoNFe",
         [s](const QJsonObject &r) { return s->assinarEvento(r); });
    rota("/api/TransmissaoEventoNfce/enviarEventoNFce",
         [s](const QJsonObject &r) { return s->enviarEvento(r); });
    rota("/api/TransmissaoEventoNfe/enviarEventoNFe",
         [s](const QJsonObject &r) { return s->enviarEvento(r); });
    rota("/api/DanfeNF/enviarDanfeNF", [s](const QJsonObject &r) { return s->danfe(r); });

    // Runs for every request no route matched, which includes a registered path reached with a
    // method other than POST; it goes through the gatekeeper first, like the routes.
    servidor.setMissingHandler([caminhos](const QHttpServerRequest &requisicao,
                                          QHttpServerResponder &&resposta) {
        if (!ServidorLocal::atender(resposta.socket(), requisicao))
            return;
        const QString caminho = requisicao.url().path();
        // An exact, case-sensitive match: a trailing slash or another letter case makes the path
        // unknown and gets 404.
        const bool conhecido = caminhos->contains(caminho);
        const QJsonObject corpo{{QStringLiteral("motivo"),
                                 conhecido ? QStringLiteral("Método não aceito em %1: use POST.").arg(caminho)
                                           : QStringLiteral("Rota desconhecida: %1").arg(caminho)}};
        if (conhecido)
            responder(resposta, json(corpo), QHttpServerResponder::StatusCode::MethodNotAllowed, true);
        else
            responder(resposta, json(corpo), QHttpServerResponder::StatusCode::NotFound);
    });
}

} // namespace servico
