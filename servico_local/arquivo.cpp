#include "arquivo.h"

#include <QFileInfo>
#include <QSaveFile>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace servico {

namespace {

// The rename that replaced the file lives in its folder: syncing the folder keeps it across a
// power cut, not only across a crash of this process.
void sincronizarPasta(const QString &caminho)
{
#ifdef Q_OS_UNIX
    const int pasta = ::open(QFile::encodeName(QFileInfo(caminho).absolutePath()).constData(), O_RDONLY);
    if (pasta >= 0) {
        ::fsync(pasta);
        ::close(pasta);
    }
#else
    Q_UNUSED(caminho);
#endif
}

} // namespace

std::optional<QString> gravarArquivo(const QString &caminho, const QByteArray &bytes)
{
    QSaveFile arquivo(caminho);
    // A short text stays in the write buffer until commit(), which does not report a flush that
    // failed (a full disk): every byte must have gone out before the file is replaced.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() || !arquivo.flush() ||
        !arquivo.commit())
        return arquivo.errorString();
    sincronizarPasta(caminho);
    return std::nullopt;
}

} // namespace servico
