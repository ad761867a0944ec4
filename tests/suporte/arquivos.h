#pragma once

#include <QByteArray>
#include <QString>

// Small file helpers for fixtures.
namespace teste {

void escrever(const QString &caminho, const QByteArray &conteudo);
QByteArray ler(const QString &caminho);
// The folder of the committed fixtures (tests/data).
QString dados(const QString &nome = QString());

} // namespace teste
