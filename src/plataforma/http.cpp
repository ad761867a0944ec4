#include "plataforma/http.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkProxy>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>
#include <cmath>
#include <memory>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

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

// One POST over a socket of its own, written by hand: Qt's network access manager adds headers of
// its own (Connection, Accept-Encoding, Accept-Language, User-Agent) that no request may carry.
namespace detalhe {

// The bounds of one step of the reading: bytes taken off the socket, steps of the reader.
constexpr qint64 bytesPorVez = 64 * 1024;
constexpr int passosPorVez = 4096;

// The request: the POST line, Host and Content-Length (HTTP/1.1 asks for both) and the one
// Content-Type of the call; nothing else.
QByteArray requisicaoPost(const QUrl &url, const QByteArray &corpo, const QByteArray &contentType)
{
    QByteArray alvo = url.path(QUrl::FullyEncoded).toLatin1();
    if (alvo.isEmpty())
        alvo = "/";
    if (url.hasQuery())
        alvo += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return "POST " + alvo + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo;
}

// Reads an HTTP/1.1 reply as its bytes arrive: the status line, the headers, then a body framed by
// Content-Length, by chunks, or by the end of the connection. Interim 1xx replies are skipped, up
// to maximoInterinas of them. It works in bounded steps: the bytes not read yet start at an offset
// (consumed bytes are dropped from the front only once they are the larger part), the search for
// the end of a head or a line resumes where it stopped, and avancar() does at most a given number
// of steps, so that a caller can return to its event loop between them whatever the peer sends.
// The head, each framing line and the body are bounded (limiteCabecalhos, limiteCorpo): past a
// bound the reply is invalid, with the reason in motivo().
class LeitorResposta
{
public:
    enum class Estado {
        Cabecalhos,
        Corpo,
        TamanhoPedaco,
        Pedaco,
        FimPedaco,
        Trailer,
        AteOFim,
        Pronta,
        Invalida
    };

    void acrescentar(QByteArrayView dados)
    {
        if (m_inicio > 0 && m_inicio >= m_pendente.size() / 2) {
            m_pendente.remove(0, m_inicio);
            m_busca -= m_inicio;
            m_inicio = 0;
        }
        m_pendente.append(dados.data(), dados.size());
    }

    // Takes at most `passos` steps on what has arrived; true when it stopped with steps left to
    // take, false when it needs more bytes or has ended.
    bool avancar(int passos)
    {
        for (int i = 0; i < passos; ++i) {
            if (!passo())
                return false;
        }
        return true;
    }

    // The server closed the connection: a body read to the end is complete, anything else is cut.
    void fimDaConexao()
    {
        if (m_estado == Estado::AteOFim) {
            tirarCorpo(disponivel());
            if (m_estado == Estado::AteOFim)
                m_estado = Estado::Pronta;
        } else if (m_estado != Estado::Pronta && m_estado != Estado::Invalida) {
            m_estado = Estado::Invalida;
            m_cortada = true;
        }
    }

    Estado estado() const { return m_estado; }
    bool cortada() const { return m_cortada; }
    // Why the reply is invalid, when a bound was passed; empty otherwise.
    const QString &motivo() const { return m_motivo; }
    int status() const { return m_status; }
    const QByteArray &contentType() const { return m_contentType; }
    const QByteArray &corpo() const { return m_corpo; }

private:
    qsizetype disponivel() const { return m_pendente.size() - m_inicio; }

    // One step on what has arrived; false when it needs more bytes or has ended.
    bool passo()
    {
        switch (m_estado) {
        case Estado::Cabecalhos:
            return lerCabecalhos();
        case Estado::Corpo:
            if (tirarCorpo(qMin<qint64>(m_restante, disponivel())) && m_restante == 0)
                m_estado = Estado::Pronta;
            return false;
        case Estado::Pedaco:
            if (!tirarCorpo(qMin<qint64>(m_restante, disponivel())) || m_restante > 0)
                return false;
            m_estado = Estado::FimPedaco;
            return true;
        case Estado::AteOFim:
            tirarCorpo(disponivel());
            return false;
        case Estado::Pronta:
        case Estado::Invalida:
            return false;
        case Estado::TamanhoPedaco:
        case Estado::FimPedaco:
        case Estado::Trailer:
            break;
        }
        const std::optional<QByteArrayView> linha = tirarLinha();
        return linha && lerLinhaDePedacos(*linha);
    }

    // A line of the chunked framing: a chunk's size, the end of its data, or a trailer.
    bool lerLinhaDePedacos(QByteArrayView linha)
    {
        if (m_estado == Estado::FimPedaco) {
            if (!linha.isEmpty())
                return invalida();
            m_estado = Estado::TamanhoPedaco;
        } else if (m_estado == Estado::Trailer) {
            if (linha.isEmpty())
                m_estado = Estado::Pronta;
            else if ((m_trailer += linha.size()) > limiteCabecalhos)
                return invalida(
                    QStringLiteral("cabeçalhos finais acima de %1 kB").arg(limiteCabecalhos / 1024));
        } else {
            bool ok = false;
            const qsizetype extensao = linha.indexOf(';');
            const QByteArray tamanho = (extensao < 0 ? linha : linha.first(extensao)).trimmed().toByteArray();
            m_restante = tamanho.toLongLong(&ok, 16);
            if (!ok || tamanho.isEmpty() || m_restante < 0)
                return invalida();
            if (m_restante > limiteCorpo - m_corpo.size())
                return corpoGrandeDemais();
            m_estado = m_restante == 0 ? Estado::Trailer : Estado::Pedaco;
        }
        return true;
    }

    // Moves `n` of the bytes that arrived into the body; false when that takes the body beyond its
    // bound (the reply is invalid then).
    bool tirarCorpo(qint64 n)
    {
        if (n > limiteCorpo - m_corpo.size())
            return corpoGrandeDemais();
        m_corpo.append(m_pendente.constData() + m_inicio, qsizetype(n));
        m_inicio += qsizetype(n);
        m_restante -= n;
        return true;
    }

    // The next line of what has arrived, without its end; nothing while it is not whole (or, past
    // the bound of a head, never: the reply is invalid).
    std::optional<QByteArrayView> tirarLinha()
    {
        const qsizetype fim = m_pendente.indexOf('\n', qMax(m_inicio, m_busca));
        if (fim < 0) {
            m_busca = m_pendente.size();
            if (disponivel() > limiteCabecalhos)
                invalida(QStringLiteral("linha acima de %1 kB").arg(limiteCabecalhos / 1024));
            return std::nullopt;
        }
        QByteArrayView linha(m_pendente.constData() + m_inicio, fim - m_inicio);
        m_inicio = fim + 1;
        if (linha.endsWith('\r'))
            linha.chop(1);
        return linha;
    }

    bool invalida(const QString &motivo = QString())
    {
        m_estado = Estado::Invalida;
        m_motivo = motivo;
        return false;
    }

    bool corpoGrandeDemais()
    {
        return invalida(QStringLiteral("corpo acima do limite de %1 MB").arg(limiteCorpo / (1024 * 1024)));
    }

    // Where the head that starts at m_inicio ends: past the end of its blank line (lines may end in
    // CRLF or LF). The search resumes where the last one stopped.
    std::optional<qsizetype> fimDosCabecalhos()
    {
        const char *p = m_pendente.constData();
        for (qsizetype i = m_pendente.indexOf('\n', qMax(m_inicio, m_busca)); i >= 0;
             i = m_pendente.indexOf('\n', i + 1)) {
            if ((i - 1 >= m_inicio && p[i - 1] == '\n') ||
                (i - 2 >= m_inicio && p[i - 1] == '\r' && p[i - 2] == '\n'))
                return i + 1;
        }
        m_busca = m_pendente.size();
        return std::nullopt;
    }

    bool lerCabecalhos()
    {
        const std::optional<qsizetype> fim = fimDosCabecalhos();
        if (fim.value_or(m_pendente.size()) - m_inicio > limiteCabecalhos)
            return invalida(QStringLiteral("cabeçalhos acima de %1 kB").arg(limiteCabecalhos / 1024));
        if (!fim)
            return false;
        QList<QByteArray> linhas = QByteArray(m_pendente.constData() + m_inicio, *fim - m_inicio).split('\n');
        m_inicio = *fim;
        m_busca = m_inicio;
        while (!linhas.isEmpty() && linhas.last().trimmed().isEmpty())
            linhas.removeLast();
        if (linhas.isEmpty())
            return invalida();

        const QByteArray primeira = linhas.first().trimmed();
        const QList<QByteArray> partes = primeira.split(' ');
        bool ok = false;
        m_status = partes.value(1).toInt(&ok);
        if (!primeira.startsWith("HTTP/1.") || !ok || partes.value(1).size() != 3 || m_status < 100)
            return invalida();

        std::optional<qint64> tamanho;
        bool emPedacos = false;
        m_contentType.clear();
        for (qsizetype i = 1; i < linhas.size(); ++i) {
            const QByteArray linha = linhas.at(i).trimmed();
            const qsizetype doisPontos = linha.indexOf(':');
            if (doisPontos <= 0)
                return invalida();
            const QByteArray nome = linha.left(doisPontos).trimmed().toLower();
            const QByteArray valor = linha.mid(doisPontos + 1).trimmed();
            if (nome == "content-type") {
                m_contentType = valor;
            } else if (nome == "content-length") {
                const qint64 n = valor.toLongLong(&ok);
                if (!ok || n < 0 || (tamanho && *tamanho != n))
                    return invalida();
                tamanho = n;
            } else if (nome == "transfer-encoding") {
                emPedacos = valor.toLower().endsWith("chunked");
            }
        }
        if (m_status < 200) { // an interim reply: the real one follows
            if (++m_interinas > maximoInterinas)
                return invalida(
                    QStringLiteral("mais de %1 respostas provisórias (1xx)").arg(maximoInterinas));
            return true;
        }
        m_restante = tamanho.value_or(0);
        if (m_status == 204 || m_status == 304 || (!emPedacos && tamanho == 0))
            m_estado = Estado::Pronta;
        else if (emPedacos)
            m_estado = Estado::TamanhoPedaco;
        else if (tamanho && *tamanho > limiteCorpo)
            return corpoGrandeDemais();
        else if (tamanho)
            m_estado = Estado::Corpo;
        else
            m_estado = Estado::AteOFim;
        return true;
    }

    Estado m_estado = Estado::Cabecalhos;
    QByteArray m_pendente;
    qsizetype m_inicio = 0; // the first byte of m_pendente not read yet
    qsizetype m_busca = 0;  // where the search for the end of a head or a line goes on
    qint64 m_restante = 0;
    qsizetype m_trailer = 0;
    int m_interinas = 0;
    bool m_cortada = false;
    QString m_motivo;
    int m_status = 0;
    QByteArray m_contentType;
    QByteArray m_corpo;
};

// The exchange of one request: connects, writes, reads the whole reply, and emits terminou() once,
// with a reply or with the failure's text.
class TrocaHttp : public QObject
{
    Q_OBJECT
public:
    TrocaHttp(QUrl url, std::optional<std::chrono::milliseconds> tempoLimite)
        : m_url(std::move(url)), m_tempoLimite(tempoLimite)
    {}

    void iniciar(const QNetworkProxy &proxy, QByteArray requisicao)
    {
        const QString esquema = m_url.scheme().toLower();
        if (!m_url.isValid() || m_url.host().isEmpty() ||
            (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
            return falhar(QStringLiteral("Endereço do serviço inválido: %1").arg(m_url.toString()));
        const bool seguro = esquema == QLatin1String("https");
#if QT_CONFIG(ssl)
        if (seguro && !QSslSocket::supportsSsl())
#else
        if (seguro)
#endif
            return falhar(QStringLiteral("HTTPS indisponível nesta instalação: %1").arg(m_url.toString()));

        m_requisicao = std::move(requisicao);
#if QT_CONFIG(ssl)
        m_socket.reset(seguro ? new QSslSocket : new QTcpSocket);
#else
        m_socket.reset(new QTcpSocket);
#endif
        m_socket->setProxy(proxy);
        m_socket->setReadBufferSize(bytesPorVez);
        connect(m_socket.get(), &QAbstractSocket::readyRead, this, &TrocaHttp::ler);
        connect(m_socket.get(), &QAbstractSocket::disconnected, this, &TrocaHttp::encerrada);
        connect(m_socket.get(), &QAbstractSocket::errorOccurred, this, &TrocaHttp::erro);
        if (m_tempoLimite) {
            m_relogio.setSingleShot(true);
            connect(&m_relogio, &QTimer::timeout, this, &TrocaHttp::esgotado);
            m_relogio.start(*m_tempoLimite);
        }
        const quint16 porta = quint16(m_url.port(seguro ? 443 : 80));
#if QT_CONFIG(ssl)
        if (seguro) {
            auto *ssl = static_cast<QSslSocket *>(m_socket.get());
            connect(ssl, &QSslSocket::encrypted, this, [this] { m_socket->write(m_requisicao); });
            ssl->connectToHostEncrypted(m_url.host(), porta);
            return;
        }
#endif
        connect(m_socket.get(), &QAbstractSocket::connected, this, [this] { m_socket->write(m_requisicao); });
        m_socket->connectToHost(m_url.host(), porta);
    }

    bool terminada() const
    {
        return m_terminada;
    }
    const Resposta &resultado() const
    {
        return m_resposta;
    }

signals:
    void terminou();

private:
    // The socket has bytes, or the connection ended: a step is taken unless one is due already.
    void ler()
    {
        if (!m_terminada && !m_passoAgendado)
            passo();
    }

    void encerrada()
    {
        m_encerrada = true;
        ler();
    }

    // One bounded step: the reader works on what it holds, and only when it needs more bytes is a
    // bounded read taken off the socket (whose own buffer is bounded too, so that a peer faster
    // than the reader waits on the connection). While there is work left the next step is queued
    // behind the window's other events: the time-out and the window stay live whatever arrives.
    void passo()
    {
        m_passoAgendado = false;
        if (m_terminada)
            return;
        bool resta = m_leitor.avancar(passosPorVez);
        if (!resta) {
            const QByteArray dados = m_socket->read(bytesPorVez);
            if (!dados.isEmpty()) {
                m_leitor.acrescentar(dados);
                resta = true;
            }
        }
        verificar();
        if (m_terminada)
            return;
        if (resta) {
            m_passoAgendado = true;
            QTimer::singleShot(0, this, &TrocaHttp::passo);
        } else if (m_encerrada) {
            m_leitor.fimDaConexao();
            verificar();
        }
    }

    void erro(QAbstractSocket::SocketError e)
    {
        if (m_terminada)
            return;
        // The server closing the connection ends a reply read to the end of it.
        if (e == QAbstractSocket::RemoteHostClosedError)
            return encerrada();
        falhar(m_socket->errorString());
    }

    void esgotado()
    {
        const auto segundos = std::chrono::duration<double>(*m_tempoLimite).count();
        falhar(QStringLiteral("Tempo limite de %1 s esgotado sem a resposta completa do serviço (%2).")
                   .arg(segundos)
                   .arg(m_url.toString()));
    }

    void verificar()
    {
        if (m_leitor.estado() == LeitorResposta::Estado::Pronta) {
            m_resposta.respondeu = true;
            m_resposta.status = m_leitor.status();
            m_resposta.corpo = m_leitor.corpo();
            m_resposta.contentType = QString::fromLatin1(m_leitor.contentType());
            concluir();
        } else if (m_leitor.estado() == LeitorResposta::Estado::Invalida) {
            falhar(m_leitor.cortada()
                       ? QStringLiteral("O serviço encerrou a conexão antes da resposta completa (%1).")
                             .arg(m_url.toString())
                   : m_leitor.motivo().isEmpty()
                       ? QStringLiteral("Resposta HTTP inválida do serviço (%1).").arg(m_url.toString())
                       : QStringLiteral("Resposta do serviço recusada: %1 (%2).")
                             .arg(m_leitor.motivo(), m_url.toString()));
        }
    }

    void falhar(const QString &texto)
    {
        if (m_terminada)
            return;
        m_resposta = Resposta{};
        m_resposta.falha = texto;
        concluir();
    }

    void concluir()
    {
        m_terminada = true;
        m_relogio.stop();
        if (m_socket) {
            m_socket->disconnect(this);
            m_socket->abort();
        }
        emit terminou();
    }

    struct LiberaSocket
    {
        void operator()(QTcpSocket *s) const { s->deleteLater(); }
    };

    QUrl m_url;
    std::optional<std::chrono::milliseconds> m_tempoLimite;
    QByteArray m_requisicao;
    std::unique_ptr<QTcpSocket, LiberaSocket> m_socket;
    QTimer m_relogio;
    LeitorResposta m_leitor;
    Resposta m_resposta;
    bool m_terminada = false;
    bool m_encerrada = false;     // the server closed the connection
    bool m_passoAgendado = false; // a step is queued
};

struct LiberaObjeto
{
    void operator()(QObject *o) const { o->deleteLater(); }
};

} // namespace detalhe

QCoro::Task<Resposta> postar(QNetworkProxy proxy, QUrl url, QByteArray corpo, QByteArray contentType,
                             std::optional<std::chrono::milliseconds> tempoLimite)
{
    using namespace detalhe;
    std::unique_ptr<TrocaHttp, LiberaObjeto> troca(new TrocaHttp(url, tempoLimite));
    troca->iniciar(proxy, requisicaoPost(url, corpo, contentType));
    if (!troca->terminada())
        co_await qCoro(troca.get(), &TrocaHttp::terminou);
    co_return troca->resultado();
}

QString trecho(const QString &texto)
{
    if (texto.size() <= limiteTrecho)
        return texto;
    qsizetype corte = limiteTrecho;
    if (texto.at(corte - 1).isHighSurrogate())
        --corte;
    return texto.left(corte) +
           QStringLiteral("… (mais %1 caracteres não mostrados)").arg(texto.size() - corte);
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

#include "http.moc"
