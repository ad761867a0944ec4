#pragma once

#include <QTcpServer>

// The listening socket of the service, with a gatekeeper on every connection that reads the head
// of each request before QHttpServer reads anything of its body, and answers a refusal itself:
// - a Host other than this service's own address (127.0.0.1 or localhost, and its port), so that
//   a web page cannot reach it under a name of its own (DNS rebinding);
// - an Origin header: browsers send it with the requests of web pages, the application never;
// - a body above limiteCorpo, or of a length not given up front (Transfer-Encoding), which could
//   not be bounded before it is buffered; a head above limiteCabecalhos.
// QHttpServer 6.4 reads a whole body before any handler sees the request and has no limit of its
// own, so the check sits under it: QHttpServer takes each connection through
// nextPendingConnection(), where the gatekeeper connects to the socket ahead of it, sees every
// byte first (peek) and, on a refusal, cuts QHttpServer off that socket.
namespace servico {

inline constexpr qint64 limiteCorpo = 32 * 1024 * 1024;
inline constexpr qsizetype limiteCabecalhos = 64 * 1024;

class ServidorLocal : public QTcpServer
{
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

    QTcpSocket *nextPendingConnection() override;
};

} // namespace servico
