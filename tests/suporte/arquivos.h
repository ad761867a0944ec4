#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// Small file helpers for fixtures.
namespace teste {

void escrever(const QString &caminho, const QByteArray &conteudo);
QByteArray ler(const QString &caminho);
// The folder of the committed fixtures (tests/data).
QString dados(const QString &nome = QString());
// The first fenced block of the repository's README.md below the heading that begins with
// `titulo`, as written between its fences; a missing heading or block fails the test at once.
QString blocoDoReadme(const QString &titulo);
// A file of the source tree, by its path from the tree's root.
QByteArray lerDasFontes(const QString &caminho);
// A fixture's text with each pair replaced in turn; a text the fixture does not hold fails the
// test at once.
QString comTrocas(QString texto, const QList<std::pair<QString, QString>> &trocas);

} // namespace teste
