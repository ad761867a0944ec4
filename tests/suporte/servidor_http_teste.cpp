/*
 * Listens on a port of the loopback address that the system picks, and takes ownership of each
 * accepted socket. ler collects each socket's bytes in m_recebido until the head and the
 * Content-Length body are complete, then records the request and answers it with the next Roteiro.
 * The answer is either a fixed reply, built from status, type and body or given as raw bytes and
 * optionally delayed, or a stream that is refilled as the socket drains.
 */
#include "suporte/servidor_http_teste.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

QByteArray ServidorHttpTeste::Requisicao::cabecalho(const QByteArray &nome) const
{
    // Header names are compared without case; the first match wins, and an absent header gives an
    // empty array.
    for (const auto &[n, v] : cabecalhos) {
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            return v;
    }
    return QByteArray();
}

ServidorHttpTeste::ServidorHttpTeste()
{
    m_servidor.listen(QHostAddress::LocalHost, 0);
    connect(&m_servidor, &QTcpServer::newConnection, this, [this] {
        // All pending connections are taken at once, since a single signal may stand for several.
        while (QTcpSocket *s = m_servidor.nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { ler(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                // The partial request of a closed connection is discarded together with its
                // socket.
                m_recebido.remove(s);
                s->deleteLater();
            });
        }
    });
}

QString ServidorHttpTeste::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(porta());
}

void ServidorHttpTeste::ler(QTcpSocket *socket)
{
    QByteArray &dados = m_recebido[socket];
    dados += socket->readAll();
    const qsizetype fim = dados.indexOf("\r\n\r\n");
    // The head is not complete yet, so ler waits for the next readyRead.
    if (fim < 0)
        return;
    Requisicao r;
    const QList<QByteArray> linhas = dados.left(fim).split('\n');
    const QList<QByteArray> primeira = linhas.value(0).trimmed().split(' ');
    r.metodo = primeira.value(0);
    r.caminho = primeira.value(1);
    qsizetype tamanho = 0;
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QByteArray linha = linhas.at(i).trimmed();
        const qsizetype doisPontos = linha.indexOf(':');
        if (doisPontos <= 0)
            continue;
        const QByteArray nome = linha.left(doisPontos).trimmed();
        const QByteArray valor = linha.mid(doisPontos + 1).trimmed();
        r.cabecalhos.append({nome, valor});
        if (nome.compare("Content-Length", Qt::CaseInsensitive) == 0)
            tamanho = valor.toLongLong();
    }
    // The body must be complete as well: with the head ending at 100 and Content-Length 20, 124
    // bytes are needed.
    if (dados.size() < fim + 4 + tamanho)
        return;
    r.corpo = dados.mid(fim + 4, tamanho);
    r.bruta = dados.left(fim + 4 + tamanho);
    // The buffer is cleared so that the next request on this connection starts fresh.
    dados.clear();
    requisicoes.append(r);
    // Replies queued in proximos are used up one per request before roteiro answers.
    const Roteiro atual = proximos.isEmpty() ? roteiro : proximos.takeFirst();
    if (!atual.responder)
        return;

    if (!atual.repetir.isEmpty()) {
        socket->write(atual.bruta);
        // Pieces of about 64 kB of the repeated bytes, while less than 1 MB waits to be sent.
        const qint64 porBloco = qMax<qint64>(1, (64 * 1024) / atual.repetir.size());
        // The counter is shared so that every call of the copied lambda counts down the same
        // total.
        auto restantes = std::make_shared<qint64>(atual.repeticoes);
        const auto alimentar = [socket, atual, porBloco, restantes] {
            // Writing stops once 1 MB is queued; each bytesWritten signal calls alimentar again to
            // top the queue up.
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < (1 << 20)) {
                if (*restantes == 0) {
                    socket->write(atual.fim);
                    socket->disconnectFromHost();
                    return;
                }
                // A negative count never reaches zero, so the stream goes on until the client
                // disconnects.
                const qint64 n = *restantes < 0 ? porBloco : qMin(porBloco, *restantes);
                socket->write(atual.repetir.repeated(qsizetype(n)));
                if (*restantes > 0)
                    *restantes -= n;
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, alimentar);
        alimentar();
        return;
    }
    QByteArray resposta = atual.bruta;
    if (resposta.isEmpty()) {
        resposta = "HTTP/1.1 " + QByteArray::number(atual.status) + " Teste\r\n";
        if (!atual.contentType.isEmpty())
            resposta += "Content-Type: " + atual.contentType + "\r\n";
        resposta +=
            "Content-Length: " + QByteArray::number(atual.corpo.size()) + "\r\nConnection: close\r\n\r\n";
        resposta += atual.corpo;
    }
    const auto enviar = [socket, resposta] {
        socket->write(resposta);
        socket->disconnectFromHost();
    };
    // The timer is bound to the socket, so a socket deleted before the delay ends receives
    // nothing.
    if (atual.atrasoMs > 0)
        QTimer::singleShot(atual.atrasoMs, socket, enviar);
    else
        enviar();
}
