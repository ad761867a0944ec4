#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace servico {

// Writes `bytes` into `caminho`, replacing the file only once every byte is on disk (written,
// flushed and synced before the rename); on any failure the old file stays exactly as it was.
// Nothing on success; the failure's text otherwise.
std::optional<QString> gravarArquivo(const QString &caminho, const QByteArray &bytes);

} // namespace servico
