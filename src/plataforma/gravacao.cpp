#include "plataforma/gravacao.h"

#include <QFileInfo>
#include <QSaveFile>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace arquivos {

namespace {

#ifdef Q_OS_UNIX
QString textoDoErro(int erro)
{
    return QString::fromLocal8Bit(std::strerror(erro));
}

// The rename that put the file in place lives in its folder: only once the folder is synced does
// the new name survive a power cut.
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

Resultado<void> gravarUtf8(const QString &caminho, const QString &texto)
{
    QSaveFile arquivo(caminho);
    const auto falha = [&](const QString &motivo) {
        return Falha{QStringLiteral("%1: %2").arg(caminho, motivo)};
    };
    // QSaveFile writes through a symbolic link into the file it points to, which may lie anywhere:
    // only the file the path names is ever written.
    if (QFileInfo(caminho).isSymLink())
        return falha(QStringLiteral("é um vínculo simbólico, e o aplicativo não grava através de vínculos"));
    if (!arquivo.open(QIODevice::WriteOnly))
        return falha(arquivo.errorString());
    // A short text stays in the write buffer until the file is committed, and commit() does not
    // report a flush that failed: the bytes must be on disk before it replaces the file.
    const QByteArray bytes = texto.toUtf8();
    if (arquivo.write(bytes) != bytes.size() || !arquivo.flush())
        return falha(arquivo.errorString());
#ifdef Q_OS_UNIX
    // commit() syncs too but ignores the outcome: a disk that lost the bytes must not replace the
    // old file.
    if (::fsync(arquivo.handle()) != 0) {
        const QString motivo = textoDoErro(errno);
        arquivo.cancelWriting();
        return falha(motivo);
    }
#endif
    if (!arquivo.commit())
        return falha(arquivo.errorString());
#ifdef Q_OS_UNIX
    if (const Resultado<void> pasta = sincronizarPasta(caminho); !pasta)
        return falha(QStringLiteral("o arquivo foi gravado, mas a pasta não foi sincronizada: ") +
                     pasta.erro());
#endif
    return {};
}

} // namespace arquivos
