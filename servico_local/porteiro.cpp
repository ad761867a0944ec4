#include "porteiro.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <optional>

namespace servico {

namespace {

struct Recusa
{
    int status;
    QByteArray frase; // the reason phrase of the status line
    QString motivo;
};

Recusa malformada()
{
    return {400, "Bad Request", QStringLiteral("Requisição HTTP malformada.")};
}

// A header name is a token of RFC 9110: no blank, no separator, nothing another parser could read
// as part of something else.
bool ehToken(QByteArrayView nome)
{
    static constexpr QByteArrayView especiais("!#$%&'*+-.^_`|~");
    return !nome.isEmpty() && std::all_of(nome.begin(), nome.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               especiais.contains(c);
    });
}

QByteArray nomeDoMetodo(QHttpServerRequest::Method metodo)
{
    switch (metodo) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return QByteArray();
    }
}

} // namespace

// Follows the one request of a connection: its head is checked as soon as it is whole, its body
// only counted; then the connection waits for its answer and is closed.
class Porteiro : public QObject
{
public:
    Porteiro(QTcpSocket *socket, ServidorLocal *servidor)
        : QObject(socket), m_socket(socket), m_servidor(servidor), m_porta(servidor->serverPort()),
          m_prazoRequisicao(servidor->prazo())
    {
        connect(socket, &QTcpSocket::readyRead, this, &Porteiro::inspecionar);
        // An answer that is going out is never cut: each piece the client takes gives it the
        // deadline again.
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            if (m_fase == Fase::Atendida)
                m_prazo.start(m_prazoRequisicao);
        });
        connect(socket, &QTcpSocket::disconnected, this, &Porteiro::largar);
        m_prazo.setSingleShot(true);
        connect(&m_prazo, &QTimer::timeout, this, [this] {
            // Answered, but the client does not take the answer: the connection is dropped.
            if (m_fase == Fase::Atendida)
                return encerrar();
            recusar({408, "Request Timeout",
                     QStringLiteral("Requisição recusada: não chegou inteira em %1 s.")
                         .arg(std::chrono::duration_cast<std::chrono::seconds>(m_prazoRequisicao).count())});
        });
        m_prazo.start(m_prazoRequisicao);
    }

    ~Porteiro() override { largar(); }

    QTcpSocket *socket() const { return m_socket; }
    // Its request has not come whole yet.
    bool incompleto() const { return m_fase == Fase::Cabeca || m_fase == Fase::Corpo; }

    bool atender(const QHttpServerRequest &r)
    {
        if (m_fase != Fase::Completa || nomeDoMetodo(r.method()) != m_metodo ||
            r.url().path() != QUrl::fromEncoded(m_alvo).path() || r.value("host").toLower() != m_host ||
            !r.value("origin").isEmpty() || r.body().size() != m_tamanho) {
            recusar(malformada());
            return false;
        }
        m_fase = Fase::Atendida;
        // However long the route works, the deadline runs only once its answer is written.
        m_prazo.stop();
        pararDeEntregar();
        // The answer is written by the route that asked; once it has returned, the connection is
        // closed as soon as the answer went out.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_prazo.start(m_prazoRequisicao);
                m_socket->disconnectFromHost();
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    enum class Fase {
        Cabeca,   // the head is coming
        Corpo,    // the head passed; the body is coming
        Completa, // the whole request came: it is QHttpServer's
        Atendida, // a route took it
        Recusada, // answered by the gatekeeper
    };

    void inspecionar()
    {
        // Once the request is answered or refused, this is no longer connected: the gatekeeper alone
        // reads the socket then, and drops what it reads.
        // What QHttpServer has not read yet: the bytes that just arrived (until the request is
        // whole it reads all there is each time, right after this).
        const QByteArray novos = m_socket->peek(m_socket->bytesAvailable());
        QByteArrayView resto(novos);
        while (!resto.isEmpty()) {
            if (m_fase == Fase::Completa)
                return recusar(
                    {400, "Bad Request",
                     QStringLiteral("Requisição recusada: o serviço atende uma requisição por "
                                    "conexão; envie a próxima em outra conexão, depois da resposta.")});
            if (m_fase == Fase::Corpo) {
                const qsizetype corpo = qsizetype(qMin<qint64>(m_restante, resto.size()));
                m_restante -= corpo;
                resto = resto.sliced(corpo);
                if (m_restante == 0)
                    m_fase = Fase::Completa;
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
            m_fase = m_restante > 0 ? Fase::Corpo : Fase::Completa;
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

    std::optional<Recusa> conferir(QByteArray cabeca)
    {
        // Empty lines before the request line are allowed, as QHttpServer skips them.
        while (cabeca.startsWith('\r') || cabeca.startsWith('\n'))
            cabeca.remove(0, 1);
        QList<QByteArray> linhas = cabeca.split('\n');
        for (QByteArray &linha : linhas) {
            if (linha.endsWith('\r'))
                linha.chop(1);
            // A CR inside a line is an end of line to some parsers and not to others.
            if (linha.contains('\r'))
                return malformada();
        }
        while (!linhas.isEmpty() && linhas.last().isEmpty())
            linhas.removeLast();
        const QList<QByteArray> requisicao = linhas.value(0).split(' ');
        const auto visivel = [](char c) { return c > ' ' && c < 0x7f; };
        if (requisicao.size() != 3 || !ehToken(requisicao.at(0)) || requisicao.at(1).isEmpty() ||
            !std::all_of(requisicao.at(1).begin(), requisicao.at(1).end(), visivel) ||
            (requisicao.at(2) != "HTTP/1.1" && requisicao.at(2) != "HTTP/1.0"))
            return malformada();
        QList<QByteArray> hosts;
        bool origem = false;
        bool transferencia = false;
        std::optional<qint64> tamanho;
        for (qsizetype i = 1; i < linhas.size(); ++i) {
            const QByteArray &linha = linhas.at(i);
            const qsizetype doisPontos = linha.indexOf(':');
            // A line that starts with a blank continues the one before to some parsers (a folded
            // line): the head is refused rather than read one way here and another in QHttpServer.
            if (doisPontos <= 0 || !ehToken(QByteArrayView(linha).first(doisPontos)))
                return malformada();
            const QByteArray nome = linha.left(doisPontos).toLower();
            const QByteArray valor = linha.mid(doisPontos + 1).trimmed();
            if (std::any_of(valor.begin(), valor.end(),
                            [](char c) { return (c >= 0 && c < ' ' && c != '\t') || c == 0x7f; }))
                return malformada();
            if (nome == "host") {
                hosts.append(valor.toLower());
            } else if (nome == "origin") {
                origem = true;
            } else if (nome == "transfer-encoding") {
                transferencia = true;
            } else if (nome == "content-length") {
                const bool digitos =
                    !valor.isEmpty() && valor.size() <= 18 &&
                    std::all_of(valor.begin(), valor.end(), [](char c) { return c >= '0' && c <= '9'; });
                if (!digitos || tamanho)
                    return Recusa{400, "Bad Request",
                                  QStringLiteral("Requisição recusada: Content-Length inválido.")};
                tamanho = valor.toLongLong();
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
        if (!m_servidor || !m_servidor->reservar(tamanho.value_or(0)))
            return Recusa{
                503, "Service Unavailable",
                QStringLiteral("Requisição recusada: o serviço já recebe outros corpos, até %1 MB ao "
                               "todo; tente de novo em instantes.")
                    .arg(limiteCorposEmCurso / (1024 * 1024))};
        m_reserva = tamanho.value_or(0);
        m_restante = m_reserva;
        m_tamanho = m_reserva;
        m_metodo = requisicao.at(0);
        m_alvo = requisicao.at(1);
        m_host = hosts.first();
        return std::nullopt;
    }

    // Cuts QHttpServer off the socket: from now on the gatekeeper alone reads it, and drops what it
    // reads.
    void pararDeEntregar()
    {
        disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
        // QHttpServer keeps what it read in a transaction of the socket; ending it lets the bytes go.
        if (m_socket->isTransactionStarted())
            m_socket->commitTransaction();
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { m_socket->readAll(); });
        m_socket->readAll();
    }

    // Answers the refusal in the service's JSON shape and closes the connection. What the client
    // still sends is read and dropped for a moment, so that it gets the answer instead of a reset.
    void recusar(const Recusa &r)
    {
        if (m_fase == Fase::Recusada)
            return;
        m_fase = Fase::Recusada;
        m_prazo.stop();
        pararDeEntregar();
        liberarReserva();
        const QByteArray corpo =
            QJsonDocument(QJsonObject{{QStringLiteral("motivo"), r.motivo}}).toJson(QJsonDocument::Compact);
        m_socket->write("HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.frase +
                        "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                        QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo);
        QTimer::singleShot(2000, this, &Porteiro::encerrar);
    }

    // Drops the connection. QHttpServer lets go of the socket when it disconnects, unless it cut
    // itself off the socket's signals (a request it could not parse): then it is deleted here.
    void encerrar()
    {
        m_socket->abort();
        m_socket->deleteLater();
    }

    void liberarReserva()
    {
        if (m_servidor)
            m_servidor->liberar(m_reserva);
        m_reserva = 0;
    }

    // The connection is gone: its place and its share of the bodies in flight are given back.
    void largar()
    {
        liberarReserva();
        if (m_servidor)
            m_servidor->fechar(this);
        m_servidor = nullptr;
    }

    QTcpSocket *m_socket;
    QPointer<ServidorLocal> m_servidor;
    quint16 m_porta;
    std::chrono::milliseconds m_prazoRequisicao;
    QTimer m_prazo;
    Fase m_fase = Fase::Cabeca;
    QByteArray m_cabeca;   // the head, as far as it came
    qint64 m_restante = 0; // bytes of the body still to come
    qint64 m_reserva = 0;  // bytes set aside for the body
    // The request that was let through.
    QByteArray m_metodo, m_alvo, m_host;
    qint64 m_tamanho = 0;
};

ServidorLocal::ServidorLocal(QObject *parent, std::chrono::milliseconds prazo)
    : QTcpServer(parent), m_prazo(prazo)
{
    // Should the process run out of descriptors all the same, QTcpServer stops accepting: it is
    // taken up again a moment later.
    connect(this, &QTcpServer::acceptError, this,
            [this] { QTimer::singleShot(100, this, [this] { resumeAccepting(); }); });
}

ServidorLocal::~ServidorLocal() = default;

QTcpSocket *ServidorLocal::nextPendingConnection()
{
    QTcpSocket *socket = QTcpServer::nextPendingConnection();
    if (socket)
        abrir(new Porteiro(socket, this));
    return socket;
}

bool ServidorLocal::atender(QTcpSocket *socket, const QHttpServerRequest &requisicao)
{
    auto *servidor = socket ? qobject_cast<ServidorLocal *>(socket->parent()) : nullptr;
    if (!servidor)
        return false;
    for (Porteiro *p : std::as_const(servidor->m_porteiros)) {
        if (p->socket() == socket)
            return p->atender(requisicao);
    }
    return false;
}

bool ServidorLocal::reservar(qint64 bytes)
{
    if (m_corposEmCurso + bytes > limiteCorposEmCurso)
        return false;
    m_corposEmCurso += bytes;
    return true;
}

void ServidorLocal::liberar(qint64 bytes)
{
    m_corposEmCurso -= bytes;
}

void ServidorLocal::abrir(Porteiro *porteiro)
{
    m_porteiros.append(porteiro);
    if (m_porteiros.size() <= maximoConexoes)
        return;
    // The oldest connection still waiting for its request gives way. When none is, the new one
    // does, once QHttpServer has taken it (so that it also lets it go).
    const auto antiga = std::find_if(m_porteiros.cbegin(), m_porteiros.cend(),
                                     [](const Porteiro *p) { return p->incompleto(); });
    if (antiga != m_porteiros.cend() && *antiga != porteiro)
        (*antiga)->socket()->abort();
    else
        QMetaObject::invokeMethod(porteiro->socket(), &QTcpSocket::abort, Qt::QueuedConnection);
}

void ServidorLocal::fechar(Porteiro *porteiro)
{
    m_porteiros.removeOne(porteiro);
}

} // namespace servico
