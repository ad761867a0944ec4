/*
 * Keeps the simulator's records in a JSON object mirrored to one file, guarded by an exclusive
 * lock that the constructor takes before it reads anything. Each change builds a new copy of
 * m_dados and hands it to salvar, which writes the file first and replaces the copy in memory only
 * afterwards. registrar raises the sequence, stores the record under its key and adds a pending
 * step keyed by its nProt. concluirPasso and desfazerPasso remove that step, and desfazerPasso
 * also drops the record while it still carries that protocol. Every write is refused while the
 * lock is missing or the file was unreadable.
 */
#include "estado.h"

#include "arquivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace servico {

namespace {

// These are the file's top-level keys. The pendentes key maps each nProt to its lista, chave and
// caminho.
constexpr QLatin1StringView kAutorizacoes("autorizacoes");
constexpr QLatin1StringView kCancelamentos("cancelamentos");
constexpr QLatin1StringView kSequencia("sequencia");
constexpr QLatin1StringView kPendentes("pendentes");

qint64 sequencia(const QJsonObject &dados)
{
    // The sequence is stored as a JSON number (a double), and a missing value counts as 0.
    return qint64(dados.value(kSequencia).toDouble(0));
}

QString protocolo(int ano, qint64 sequencia)
{
    // Example: a year ending in 7 and sequence 42 give "13507" followed by "0000000042".
    return QStringLiteral("135") + QString::number(ano % 100).rightJustified(2, QLatin1Char('0')) +
           QString::number(sequencia).rightJustified(10, QLatin1Char('0'));
}

} // namespace

EstadoSimulador::EstadoSimulador(QString arquivo) : m_arquivo(std::move(arquivo))
{
    // When the lock fails, the file is not read and m_dados stays empty; salvar later returns this
    // same failure.
    m_bloqueio = bloquear();
    if (!m_bloqueio)
        return;
    QFile f(m_arquivo);
    // A missing file keeps m_legivel true, so the first save creates it.
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        m_legivel = false;
        return;
    }
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &erro);
    // Valid JSON that is not an object, such as an array, counts as unreadable too.
    if (erro.error != QJsonParseError::NoError || !doc.isObject()) {
        m_legivel = false;
        return;
    }
    m_dados = doc.object();
}

EstadoSimulador::~EstadoSimulador()
{
#ifdef Q_OS_UNIX
    // Closing the descriptor also releases the flock taken on it.
    if (m_trava >= 0)
        ::close(m_trava);
#endif
}

Resultado<void> EstadoSimulador::bloquear()
{
    const QString arquivo = m_arquivo + QStringLiteral(".lock");
    const auto emUso = [&](const QString &detalhe) {
        return Falha{
            QStringLiteral(
                "outra instância do serviço local já usa o estado %1 (trava %2%3); encerre-a antes "
                "de iniciar esta.")
                .arg(QDir::toNativeSeparators(m_arquivo), QDir::toNativeSeparators(arquivo), detalhe)};
    };
    // The folder is created first, so that the lock file can be made even before the state's
    // folder exists.
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
#ifdef Q_OS_UNIX
    // flock: held by this open file for the life of the process and let go by the system however it
    // ends. The file stays empty, so it can be made on a full disk too.
    m_trava = ::open(QFile::encodeName(arquivo).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_trava < 0)
        return Falha{
            QStringLiteral("não foi possível criar a trava %1 do estado: %2")
                .arg(QDir::toNativeSeparators(arquivo), QString::fromLocal8Bit(std::strerror(errno)))};
    // LOCK_NB makes a lock held elsewhere fail at once instead of blocking start-up. EWOULDBLOCK
    // means another holder and adds no detail; any other error appends its text.
    if (::flock(m_trava, LOCK_EX | LOCK_NB) != 0) {
        const int erro = errno;
        ::close(m_trava);
        // Reset so that the destructor does not close the descriptor a second time.
        m_trava = -1;
        return emUso(erro == EWOULDBLOCK
                         ? QString()
                         : QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(erro)));
    }
    return {};
#else
    // A lock file that names its process: one whose process is gone is taken over.
    m_bloqueioQt = std::make_unique<QLockFile>(arquivo);
    m_bloqueioQt->setStaleLockTime(0);
    if (!m_bloqueioQt->tryLock())
        return emUso(QString());
    return {};
#endif
}

std::optional<Autorizacao> EstadoSimulador::autorizacao(const QString &chave) const
{
    const QJsonValue v = m_dados.value(kAutorizacoes).toObject().value(chave);
    // A missing list, a missing key or a non-object entry all give nullopt.
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    return Autorizacao{o.value(QLatin1String("nProt")).toString(),
                       o.value(QLatin1String("dhRecbto")).toString(),
                       o.value(QLatin1String("digVal")).toString()};
}

std::optional<Cancelamento> EstadoSimulador::cancelamento(const QString &chave) const
{
    const QJsonValue v = m_dados.value(kCancelamentos).toObject().value(chave);
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    return Cancelamento{o.value(QLatin1String("nProt")).toString(),
                        o.value(QLatin1String("dhRegEvento")).toString()};
}

QString EstadoSimulador::proximoProtocolo(int ano) const
{
    // Reads without changing anything, so two calls with no save in between give the same number.
    return protocolo(ano, sequencia(m_dados) + 1);
}

Resultado<void> EstadoSimulador::registrarAutorizacao(const QString &chave, const Autorizacao &a,
                                                      const QString &caminho)
{
    return registrar(kAutorizacoes, chave,
                     QJsonObject{{QLatin1String("nProt"), a.nProt},
                                 {QLatin1String("dhRecbto"), a.dhRecbto},
                                 {QLatin1String("digVal"), a.digVal}},
                     caminho);
}

Resultado<void> EstadoSimulador::registrarCancelamento(const QString &chave, const Cancelamento &c,
                                                       const QString &caminho)
{
    return registrar(
        kCancelamentos, chave,
        QJsonObject{{QLatin1String("nProt"), c.nProt}, {QLatin1String("dhRegEvento"), c.dhRegEvento}},
        caminho);
}

Resultado<void> EstadoSimulador::registrar(QLatin1StringView lista, const QString &chave,
                                           const QJsonObject &registro, const QString &caminho)
{
    const QString nProt = registro.value(QLatin1String("nProt")).toString();
    QJsonObject dados = m_dados;
    // The sequence is raised in the same write as the record. Example: at 41, proximoProtocolo
    // gave ...0042 and the file now holds 42, so that number is spent only if this save succeeds.
    dados.insert(kSequencia, double(sequencia(m_dados) + 1));
    QJsonObject registros = dados.value(lista).toObject();
    // A record already stored under the same key is replaced.
    registros.insert(chave, registro);
    dados.insert(lista, registros);
    QJsonObject pendentes = dados.value(kPendentes).toObject();
    // A second step with the same nProt replaces the first one.
    pendentes.insert(nProt, QJsonObject{{QLatin1String("lista"), QString(lista)},
                                        {QLatin1String("chave"), chave},
                                        {QLatin1String("caminho"), caminho}});
    dados.insert(kPendentes, pendentes);
    return salvar(dados);
}

Resultado<void> EstadoSimulador::concluirPasso(const QString &nProt)
{
    QJsonObject dados = m_dados;
    QJsonObject pendentes = dados.value(kPendentes).toObject();
    // Removing an nProt that is not pending still rewrites the file unchanged.
    pendentes.remove(nProt);
    dados.insert(kPendentes, pendentes);
    return salvar(dados);
}

Resultado<void> EstadoSimulador::desfazerPasso(const QString &nProt)
{
    QJsonObject dados = m_dados;
    QJsonObject pendentes = dados.value(kPendentes).toObject();
    const QJsonObject passo = pendentes.take(nProt).toObject();
    dados.insert(kPendentes, pendentes);
    const QString lista = passo.value(QLatin1String("lista")).toString();
    QJsonObject registros = dados.value(lista).toObject();
    const QString chave = passo.value(QLatin1String("chave")).toString();
    // The record is removed only while it still holds this protocol, so a later record for the
    // same key under another protocol survives. The sequence is left as it is.
    if (registros.value(chave).toObject().value(QLatin1String("nProt")).toString() == nProt)
        registros.remove(chave);
    dados.insert(lista, registros);
    return salvar(dados);
}

QList<PassoPendente> EstadoSimulador::passosPendentes(const QString &chave) const
{
    QList<PassoPendente> passos = passosPendentes();
    passos.removeIf([&chave](const PassoPendente &p) { return p.chave != chave; });
    return passos;
}

QList<PassoPendente> EstadoSimulador::passosPendentes() const
{
    QList<PassoPendente> passos;
    const QJsonObject pendentes = m_dados.value(kPendentes).toObject();
    // QJsonObject iterates its keys in sorted order, so the steps come out ordered by protocol
    // text.
    for (auto it = pendentes.constBegin(); it != pendentes.constEnd(); ++it) {
        const QJsonObject p = it.value().toObject();
        passos.append({it.key(), p.value(QLatin1String("chave")).toString(),
                       p.value(QLatin1String("caminho")).toString()});
    }
    return passos;
}

Resultado<void> EstadoSimulador::salvar(const QJsonObject &dados)
{
    // Returns the lock failure itself, so the caller sees why the state cannot be used.
    if (!m_bloqueio)
        return m_bloqueio;
    if (!m_legivel)
        return Falha{
            QStringLiteral("O arquivo de estado %1 está ilegível; corrija-o ou apague-o.").arg(m_arquivo)};
    // Whatever the failure, memory keeps what it had: a file that did get the new text (its folder
    // not synced) holds at most a step that is settled like any other.
    if (const auto gravado = gravarArquivo(m_arquivo, QJsonDocument(dados).toJson(QJsonDocument::Indented));
        !gravado)
        return Falha{
            QStringLiteral("Não foi possível gravar o estado em %1: %2").arg(m_arquivo, gravado.erro())};
    // Memory changes only after the write succeeded, which keeps m_dados equal to the last text
    // saved by this object.
    m_dados = dados;
    return {};
}

} // namespace servico
