#include "porteiro.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <optional>

namespace servico {

namespace {

struct Recusa
{
    int status;
    QByteArray frase; // the reason phrase of the status line
    QString motivo;
};

// Follows the stream of one connection request by request: the head of each is checked as soon
// as it is whole, its body is only counted.
class Porteiro : public QObject
{
public:
    Porteiro(QTcpSocket *socket, quint16 porta) : QObject(socket), m_socket(socket), m_porta(porta)
    {
        connect(socket, &QTcpSocket::readyRead, this, &Porteiro::inspecionar);
    }

private:
    void inspecionar()
    {
        if (m_recusado)
            return;
        // What QHttpServer has not read yet: the bytes that just arrived (it reads all there is each
        // time, right after this).
        const QByteArray novos = m_socket->peek(m_socket->bytesAvailable());
        QByteArrayView resto(novos);
        while (!resto.isEmpty()) {
            if (m_restante > 0) {
                const qsizetype corpo = qsizetype(qMin<qint64>(m_restante, resto.size()));
                m_restante -= corpo;
                resto = resto.sliced(corpo);
                continue;
            }
            const qsizetype antes = m_cabeca.size();
            m_cabeca += resto;
            const std::optional<qsizetype> fim = fimDaCabeca();
            if (fim.value_or(m_cabeca.size()) > limiteCabecalhos)
                return recusar({431, "Request Header Fields Too Large",
                                QStringLiteral("Requisição recusada: cabeçalhos acima de %1 kB.")
                                    .arg(limiteCabecalhos / 1024)});
            if (!fim)
                return;
            resto = resto.sliced(*fim - antes);
            const QByteArray cabeca = m_cabeca.left(*fim);
            m_cabeca.clear();
            if (const std::optional<Recusa> recusa = conferir(cabeca))
                return recusar(*recusa);
        }
    }

    // Where the head ends (after its blank line), counted in m_cabeca; lines may end in CRLF or LF.
    std::optional<qsizetype> fimDaCabeca() const
    {
        for (qsizetype i = m_cabeca.indexOf('\n'); i >= 0; i = m_cabeca.indexOf('\n', i + 1)) {
            if (i + 1 < m_cabeca.size() && m_cabeca.at(i + 1) == '\n')
                return i + 2;
            if (i + 2 < m_cabeca.size() && m_cabeca.at(i + 1) == '\r' && m_cabeca.at(i + 2) == '\n')
                return i + 3;
        }
        return std::nullopt;
    }

    std::optional<Recusa> conferir(const QByteArray &cabeca)
    {
        const QList<QByteArray> linhas = cabeca.trimmed().split('\n');
        QList<QByteArray> hosts;
        bool origem = false;
        bool transferencia = false;
        std::optional<qint64> tamanho;
        for (qsizetype i = 1; i < linhas.size(); ++i) {
            const QByteArray linha = linhas.at(i).trimmed();
            const qsizetype doisPontos = linha.indexOf(':');
            if (doisPontos <= 0)
                return Recusa{400, "Bad Request", QStringLiteral("Requisição HTTP malformada.")};
            const QByteArray nome = linha.left(doisPontos).trimmed().toLower();
            const QByteArray valor = linha.mid(doisPontos + 1).trimmed();
            if (nome == "host") {
                hosts.append(valor.toLower());
            } else if (nome == "origin") {
                origem = true;
            } else if (nome == "transfer-encoding") {
                transferencia = true;
            } else if (nome == "content-length") {
                bool ok = false;
                const qint64 n = valor.toLongLong(&ok);
                if (!ok || n < 0 || (tamanho && *tamanho != n))
                    return Recusa{400, "Bad Request",
                                  QStringLiteral("Requisição recusada: Content-Length inválido.")};
                tamanho = n;
            }
        }
        const QByteArray porta = QByteArray::number(m_porta);
        const QList<QByteArray> aceitos{"127.0.0.1:" + porta, "localhost:" + porta};
        if (hosts.size() != 1 || !aceitos.contains(hosts.first()))
            return Recusa{
                403, "Forbidden",
                QStringLiteral("Requisição recusada: o cabeçalho Host deve ser o endereço deste serviço "
                               "(127.0.0.1:%1).")
                    .arg(m_porta)};
        if (origem)
            return Recusa{
                403, "Forbidden",
                QStringLiteral("Requisição recusada: o serviço não atende páginas da web (cabeçalho "
                               "Origin).")};
        if (transferencia)
            return Recusa{411, "Length Required",
                          QStringLiteral("Requisição recusada: o corpo deve vir com Content-Length.")};
        if (tamanho.value_or(0) > limiteCorpo)
            return Recusa{413, "Payload Too Large",
                          QStringLiteral("Requisição recusada: corpo de %1 bytes acima do limite de %2 MB.")
                              .arg(*tamanho)
                              .arg(limiteCorpo / (1024 * 1024))};
        m_restante = tamanho.value_or(0);
        return std::nullopt;
    }

    // Answers the refusal in the service's JSON shape and closes the connection. QHttpServer no
    // longer reads it; what the client still sends is read and dropped for a moment, so that it
    // gets the answer instead of a reset.
    void recusar(const Recusa &r)
    {
        m_recusado = true;
        disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
        // QHttpServer keeps what it read in a transaction of the socket; ending it lets the bytes go.
        if (m_socket->isTransactionStarted())
            m_socket->commitTransaction();
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { m_socket->readAll(); });
        m_socket->readAll();
        const QByteArray corpo =
            QJsonDocument(QJsonObject{{QStringLiteral("motivo"), r.motivo}}).toJson(QJsonDocument::Compact);
        m_socket->write("HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.frase +
                        "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                        QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo);
        QTimer::singleShot(2000, m_socket, [s = m_socket] { s->abort(); });
    }

    QTcpSocket *m_socket;
    quint16 m_porta;
    QByteArray m_cabeca;   // the head of the current request, as far as it came
    qint64 m_restante = 0; // bytes of the current body still to come
    bool m_recusado = false;
};

} // namespace

QTcpSocket *ServidorLocal::nextPendingConnection()
{
    QTcpSocket *socket = QTcpServer::nextPendingConnection();
    if (socket)
        new Porteiro(socket, serverPort());
    return socket;
}

} // namespace servico
