/*
 * Builds document paths with the native separator and, outside Windows, finds an existing file
 * whose name differs from the given one only in letter case.
 */
#include "plataforma/caminhos.h"

#include <QDir>
#include <QFileInfo>

namespace caminhos {

QString juntar(const QString &pasta, const QString &nome)
{
    // A folder that already ends in the separator does not get a second one, so "a/" and "b" give
    // "a/b".
    if (pasta.endsWith(QDir::separator()))
        return pasta + nome;
    return pasta + QDir::separator() + nome;
}

QString arquivoDocumento(const QString &pasta, const QString &chave, const QString &prefixo)
{
    return juntar(pasta, prefixo + chave + QStringLiteral(".xml"));
}

QString resolverSemCaixa(const QString &caminho)
{
#ifdef Q_OS_WIN
    return caminho;
#else
    const QFileInfo info(caminho);
    if (info.exists())
        return caminho;
    const QDir pasta = info.dir();
    if (!pasta.exists())
        return caminho;
    const QString nome = info.fileName();
    const QStringList entradas = pasta.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entrada : entradas) {
        if (entrada.compare(nome, Qt::CaseInsensitive) == 0)
            return QDir::toNativeSeparators(pasta.filePath(entrada));
    }
    return caminho;
#endif
}

} // namespace caminhos
