#pragma once

#include <QString>
#include <optional>

namespace arquivos {

// Writes the text as UTF-8 into `caminho`, replacing the file only once the whole text is on disk.
// Nothing on success; the failure's text otherwise.
std::optional<QString> gravarUtf8(const QString &caminho, const QString &texto);

} // namespace arquivos
