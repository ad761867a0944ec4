/*
 * File helpers for fixtures. Writing stops the test process through qFatal when the file cannot be
 * opened, and reading returns empty bytes on failure. The README and substitution helpers also
 * stop with qFatal when the expected text is absent.
 */
#include "suporte/arquivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace teste {

void escrever(const QString &caminho, const QByteArray &conteudo)
{
    // Missing parent folders are created first; existing content is truncated.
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
    // An empty name returns the EMISSOR_DADOS_TESTE folder itself.
    return nome.isEmpty() ? pasta : QDir(pasta).filePath(nome);
}

QByteArray lerDasFontes(const QString &caminho)
{
    return ler(QStringLiteral(EMISSOR_FONTES "/") + caminho);
}

QString blocoDoReadme(const QString &titulo)
{
    const QString readme = QString::fromUtf8(ler(QStringLiteral(EMISSOR_FONTES "/README.md")));
    const QStringList linhas = readme.split(QLatin1Char('\n'));
    qsizetype i = 0;
    // A heading line starts with '#', and its text after the first space begins with the title;
    // for "## Como testar", titulo "Como" matches.
    while (i < linhas.size() && !(linhas.at(i).startsWith(QLatin1Char('#')) &&
                                  linhas.at(i).section(QLatin1Char(' '), 1).startsWith(titulo)))
        ++i;
    while (i < linhas.size() && !linhas.at(i).startsWith(QLatin1String("```")))
        ++i;
    QStringList bloco;
    for (++i; i < linhas.size() && !linhas.at(i).startsWith(QLatin1String("```")); ++i)
        bloco << linhas.at(i);
    // Reaching the end of the file without a closing fence, or finding an empty block, is fatal.
    if (i >= linhas.size() || bloco.isEmpty())
        qFatal("README.md: nenhum bloco abaixo de \"%s\"", qPrintable(titulo));
    return bloco.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString comTrocas(QString texto, const QList<std::pair<QString, QString>> &trocas)
{
    for (const auto &[de, para] : trocas) {
        if (!texto.contains(de))
            qFatal("fixture sem %s", qPrintable(de));
        texto.replace(de, para);
    }
    return texto;
}

} // namespace teste
