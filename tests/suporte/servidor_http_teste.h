#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A tiny HTTP/1.1 server on a free port of the loopback address that answers every request with
// the scripted reply and records what it received, bytes as they came.
class ServidorHttpTeste : public QObject
{
    Q_OBJECT
public:
    struct Requisicao
    {
        QByteArray metodo;
        QByteArray caminho;
        QList<QPair<QByteArray, QByteArray>> cabecalhos; // as sent, in order
        QByteArray corpo;
        QByteArray bruta; // the whole request, bytes as they arrived
        QByteArray cabecalho(const QByteArray &nome) const;
    };
    struct Roteiro
    {
        int status = 200;
        QByteArray contentType = "application/json"; // empty: no Content-Type header
        QByteArray corpo;
        bool responder = true; // false: keep the connection open and never answer
        int atrasoMs = 0;      // answer only after this long
        QByteArray bruta;      // when set: these bytes are the whole reply, then the server closes
        // A reply that streams: after `bruta`, `repetir` again and again, `repeticoes` times (-1:
        // until the client goes away), written as fast as the client takes them; then `fim`, and
        // the server closes.
        QByteArray repetir;
        qint64 repeticoes = 0;
        QByteArray fim;
    };

    ServidorHttpTeste();
    quint16 porta() const { return m_servidor.serverPort(); }
    QString url() const; // "http://127.0.0.1:port"

    Roteiro roteiro;
    // Replies for the next requests, one each in order; once they are used up `roteiro` answers.
    QList<Roteiro> proximos;
    QList<Requisicao> requisicoes;

private:
    void ler(QTcpSocket *socket);

    QTcpServer m_servidor;
    QHash<QTcpSocket *, QByteArray> m_recebido;
};

// Scripted replies travel in the data tables of the tests.
Q_DECLARE_METATYPE(ServidorHttpTeste::Roteiro)
