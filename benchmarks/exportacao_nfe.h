#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// A TXT export of an NF-e of `itens` items: the header and closing records of the sale of the
// tests' fixture, with its two item blocks repeated under new codes.
inline QString exportacaoNfe(int itens)
{
    QFile f(QDir(QStringLiteral(EMISSOR_DADOS_TESTE)).filePath(QStringLiteral("importacao/nfe_venda.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList linhas = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    QStringList cabecalho, item, fim;
    for (const QString &linha : linhas) {
        const QString registro = linha.section(QLatin1Char('|'), 0, 0);
        if (registro == QLatin1String("I") || registro == QLatin1String("I05c") ||
            registro.startsWith(QLatin1String("N10")))
            item << linha;
        else if (item.isEmpty())
            cabecalho << linha;
        else
            fim << linha;
    }
    QStringList saida = cabecalho;
    int numero = 0;
    while (numero < itens) {
        for (QString linha : item) {
            if (linha.startsWith(QLatin1String("I|"))) {
                if (++numero > itens)
                    break;
                linha.replace(2, 4, QString::number(numero).rightJustified(4, QLatin1Char('0')));
            }
            saida << linha;
        }
    }
    saida << fim;
    return saida.join(QLatin1Char('\n'));
}
