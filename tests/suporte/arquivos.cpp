#include "suporte/arquivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace teste {

void escrever(const QString &caminho, const QByteArray &conteudo)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("não foi possível escrever %s", qPrintable(caminho));
    f.write(conteudo);
}

QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString dados(const QString &nome)
{
    const QString pasta = qEnvironmentVariable("EMISSOR_DADOS_TESTE");
    return nome.isEmpty() ? pasta : QDir(pasta).filePath(nome);
}

} // namespace teste
