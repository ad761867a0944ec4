#include "plataforma/gravacao.h"

#include <QSaveFile>

namespace arquivos {

std::optional<QString> gravarUtf8(const QString &caminho, const QString &texto)
{
    QSaveFile arquivo(caminho);
    const auto falha = [&] { return QStringLiteral("%1: %2").arg(caminho, arquivo.errorString()); };
    if (!arquivo.open(QIODevice::WriteOnly))
        return falha();
    // A short text stays in the write buffer until the file is committed, and commit() does not
    // report a flush that failed: the bytes must be on disk before it replaces the file.
    const QByteArray bytes = texto.toUtf8();
    if (arquivo.write(bytes) != bytes.size() || !arquivo.flush() || !arquivo.commit())
        return falha();
    return std::nullopt;
}

} // namespace arquivos
