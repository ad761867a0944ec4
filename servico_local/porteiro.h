#pragma once

#include "limites.h"

#include <QList>
#include <QTcpServer>
#include <chrono>

class QHttpServerRequest;

// The listening socket of the service, with a gatekeeper on every connection that reads the head
// of its request before QHttpServer reads anything of its body, and answers a refusal itself:
// - a Host other than this service's own address (127.0.0.1 or localhost, and its port), so that
//   a web page cannot reach it under a name of its own (DNS rebinding);
// - an Origin header: browsers send it with the requests of web pages, the application never;
// - a body above limiteCorpo, or of a length not given up front (Transfer-Encoding), which could
//   not be bounded before it is buffered; a head above limiteCabecalhos; a head that another
//   parser could frame otherwise (a folded line, a name with blanks, a length that is not digits);
// - a body that would take the bodies arriving on all connections together beyond
//   limiteCorposEmCurso (503: the client may try again).
// QHttpServer 6.4 reads a whole body before any handler sees the request and has no limit of its
// own, so the check sits under it: QHttpServer takes each connection through
// nextPendingConnection(), where the gatekeeper connects to the socket ahead of it and sees every
// byte first (peek).
//
// A connection carries one request. QHttpServer 6.4 leaves what follows a request in the socket
// and comes back to it later, when the gatekeeper can no longer tell which bytes it has seen;
// so every answer says "Connection: close", the connection is closed once it is answered, and
// nothing after its first request is ever handed on (bytes that come with it are refused).
// Besides, the routes ask atender() before they act, so that whatever QHttpServer parsed is served
// only when it is the very request that the gatekeeper let through.
//
// Connections are bounded: one whose request is not whole within prazoRequisicao is closed, and so
// is one whose client does not take its answer for as long (the deadline starts again when the
// route has written its answer, and at each piece of it that goes out, so that neither slow work
// nor a long answer is ever cut), and beyond maximoConexoes the oldest unfinished one is closed to
// make room, so that connections that never finish cannot use up the process's file descriptors.
namespace servico {

inline constexpr qint64 limiteCorposEmCurso = 2 * limiteCorpo;
inline constexpr int maximoConexoes = 128;
inline constexpr std::chrono::milliseconds prazoRequisicao = std::chrono::seconds(15);

class Porteiro;

class ServidorLocal : public QTcpServer
{
    Q_OBJECT
public:
    // `prazo`: the deadline of each connection (prazoRequisicao; tests shorten it).
    explicit ServidorLocal(QObject *parent = nullptr, std::chrono::milliseconds prazo = prazoRequisicao);
    ~ServidorLocal() override;

    QTcpSocket *nextPendingConnection() override;
    std::chrono::milliseconds prazo() const { return m_prazo; }

    // For the routes: whether `requisicao`, as QHttpServer parsed it off `socket`, is the request
    // that the gatekeeper let through on that connection (the same method, path, Host and body
    // length, and not served yet). When it is not, the gatekeeper has answered the refusal and the
    // route must write nothing.
    static bool atender(QTcpSocket *socket, const QHttpServerRequest &requisicao);

private:
    friend class Porteiro;
    // Sets aside `bytes` of the bodies in flight; false when they would go beyond the limit.
    bool reservar(qint64 bytes);
    void liberar(qint64 bytes);
    void abrir(Porteiro *porteiro);
    void fechar(Porteiro *porteiro);

    QList<Porteiro *> m_porteiros; // the open connections, oldest first
    qint64 m_corposEmCurso = 0;
    std::chrono::milliseconds m_prazo;
};

} // namespace servico
