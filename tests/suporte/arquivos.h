#pragma once

#include <QByteArray>
#include <QString>

// Small file helpers for fixtures.
namespace teste {

void escrever(const QString &caminho, const QByteArray &conteudo);
QByteArray ler(const QString &caminho);
// The folder of the committed fixtures (tests/data).
QString dados(const QString &nome = QString());
// The first fenced block of the repository's README.md below the heading that begins with
// `titulo`, as written between its fences; a missing heading or block fails the test at once.
QString blocoDoReadme(const QString &titulo);

} // namespace teste
