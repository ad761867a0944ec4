#include "arquivo.h"

#include <QFileInfo>
#include <QSaveFile>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace servico {

namespace {

#ifdef Q_OS_UNIX
QString textoDoErro(int erro)
{
    return QString::fromLocal8Bit(std::strerror(erro));
}

// The rename that replaced the file lives in its folder: syncing the folder keeps it across a
// power cut, not only across a crash of this process.
Resultado<void> sincronizarPasta(const QString &caminho)
{
    const int pasta =
        ::open(QFile::encodeName(QFileInfo(caminho).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (pasta < 0)
        return Falha{textoDoErro(errno)};
    const int r = ::fsync(pasta);
    const int erro = errno;
    ::close(pasta);
    if (r != 0)
        return Falha{textoDoErro(erro)};
    return {};
}
#endif

} // namespace

Resultado<void, FalhaGravacao> gravarArquivo(const QString &caminho, const QByteArray &bytes)
{
    QSaveFile arquivo(caminho);
    // A short text stays in the write buffer until commit(), which does not report a flush that
    // failed (a full disk), nor a sync that failed: every byte must be on disk before the file is
    // replaced.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() || !arquivo.flush())
        return FalhaGravacao{arquivo.errorString()};
#ifdef Q_OS_UNIX
    if (::fsync(arquivo.handle()) != 0) {
        const QString motivo = textoDoErro(errno);
        arquivo.cancelWriting();
        return FalhaGravacao{motivo};
    }
#endif
    if (!arquivo.commit())
        return FalhaGravacao{arquivo.errorString()};
#ifdef Q_OS_UNIX
    if (const Resultado<void> pasta = sincronizarPasta(caminho); !pasta)
        return FalhaGravacao{QStringLiteral("a pasta não foi sincronizada (%1)").arg(pasta.erro()), true};
#endif
    return {};
}

Leitura lerArquivo(const QString &caminho, qint64 limite)
{
    Leitura l;
#ifdef Q_OS_UNIX
    // Opened without waiting (a FIFO would wait for a writer) and without following a link; only
    // then is it known what it is.
    const int fd = ::open(QFile::encodeName(caminho).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        l.situacao =
            errno == ENOENT || errno == ENOTDIR ? Leitura::Situacao::Ausente : Leitura::Situacao::Ilegivel;
        return l;
    }
    l.situacao = Leitura::Situacao::Ilegivel;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limite) {
        QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
        qsizetype lidos = 0;
        bool falhou = false;
        // A file that grows meanwhile is read only up to the size it had, plus one byte to see it grew.
        char extra;
        while (lidos < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + lidos, size_t(bytes.size() - lidos));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                falhou = n < 0;
                break;
            }
            lidos += n;
        }
        if (!falhou && lidos == bytes.size() && ::read(fd, &extra, 1) == 0) {
            l.situacao = Leitura::Situacao::Lido;
            l.bytes = std::move(bytes);
        }
    }
    ::close(fd);
#else
    const QFileInfo info(caminho);
    if (!info.exists() && !info.isSymLink())
        return l;
    l.situacao = Leitura::Situacao::Ilegivel;
    QFile f(caminho);
    if (info.isSymLink() || !info.isFile() || info.size() > limite || !f.open(QIODevice::ReadOnly))
        return l;
    l.bytes = f.read(limite + 1);
    if (f.error() == QFileDevice::NoError && l.bytes.size() <= limite)
        l.situacao = Leitura::Situacao::Lido;
    else
        l.bytes.clear();
#endif
    return l;
}

} // namespace servico
