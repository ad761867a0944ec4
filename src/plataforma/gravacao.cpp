#include "plataforma/gravacao.h"

#include <QSaveFile>

namespace arquivos {

std::optional<QString> gravarUtf8(const QString &caminho, const QString &texto)
{
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        return QStringLiteral("%1: %2").arg(caminho, arquivo.errorString());
    const QByteArray bytes = texto.toUtf8();
    if (arquivo.write(bytes) != bytes.size() || !arquivo.commit())
        return QStringLiteral("%1: %2").arg(caminho, arquivo.errorString());
    return std::nullopt;
}

} // namespace arquivos
