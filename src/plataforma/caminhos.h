#pragma once

#include <QString>

// Document paths. The program's paths are Windows paths; here they are joined with the native
// separator. Windows compares file names without regard to case, and the screens spell the
// prefix "Nfe" or "NFe": on a case-sensitive file system an existing file of the same name in any
// case is used, so both spellings reach one file.
namespace caminhos {

// folder, the native separator, name.
QString juntar(const QString &pasta, const QString &nome);

// folder, separator, prefix ("NFe" or "Nfe"), key, ".xml".
QString arquivoDocumento(const QString &pasta, const QString &chave,
                         const QString &prefixo = QStringLiteral("NFe"));

// The existing file whose name equals the last part of `caminho` in any letter case (the exact
// spelling first); `caminho` itself when there is none. Folders are taken as given.
QString resolverSemCaixa(const QString &caminho);

} // namespace caminhos
