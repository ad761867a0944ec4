#pragma once

#include "plataforma/resultado.h"

#include <QString>

namespace arquivos {

// Writes the text as UTF-8 into `caminho`, replacing the file only once the whole text is on disk
// (written, flushed and synced); then syncs the folder, so that the new name stays too. A failed
// sync of the file leaves the old file; a failed sync of the folder is reported although the file
// was replaced. A path that is a symbolic link is refused, whatever it points to. A failure's text
// begins with the path.
Resultado<void> gravarUtf8(const QString &caminho, const QString &texto);

} // namespace arquivos
