/*
 * Rebuilds the sale of the TXT export fixture with a chosen number of items. The fixture's lines
 * are sorted by record name into header, item records and closing records. The item block is then
 * repeated under renumbered codes while the amounts of the items written are summed in cents. The
 * W02 totals and the YA01 payment are rewritten from those sums.
 */
#include "suporte/exportacao_txt.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cmath>

namespace teste {

namespace {

// The record name is the text before the first '|', or the whole line when it has none.
QString registro(const QString &linha)
{
    return linha.section(QLatin1Char('|'), 0, 0);
}

qint64 centavos(const QStringList &campos, int posicao)
{
    // A missing field reads as 0; whole cents keep the sums exact, e.g. "49.80" gives 4980.
    return std::llround(campos.value(posicao).toDouble() * 100);
}

QString reais(qint64 centavos)
{
    // 4980 cents gives "49.80".
    return QString::number(double(centavos) / 100, 'f', 2);
}

} // namespace

QString exportacaoNfe(int itens)
{
    QFile f(QStringLiteral(EMISSOR_FONTES "/tests/data/importacao/nfe_venda.txt"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture ausente: %s", qPrintable(f.fileName()));
    const QStringList linhas = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    QStringList cabecalho, item, fim;
    for (const QString &linha : linhas) {
        const QString r = registro(linha);
        // Every line after the first item record that is not itself an item record counts as
        // closing, even if it sits between item blocks.
        if (r == QLatin1String("I") || r == QLatin1String("I05c") || r.startsWith(QLatin1String("N10")))
            item << linha;
        else if (item.isEmpty())
            cabecalho << linha;
        else
            fim << linha;
    }

    // The sums of what the items written carry, in cents.
    qint64 vProd = 0, vFrete = 0, vDesc = 0, vBC = 0, vICMS = 0;
    QStringList saida = cabecalho;
    int numero = 0;
    while (numero < itens) {
        for (QString linha : item) {
            const QString r = registro(linha);
            if (r == QLatin1String("I")) {
                if (++numero > itens)
                    break;
                // Overwrites the four characters after "I|" with the zero-padded count, e.g. 3
                // gives 0003.
                linha.replace(2, 4, QString::number(numero).rightJustified(4, QLatin1Char('0')));
                const QStringList c = linha.split(QLatin1Char('|'));
                vProd += centavos(c, 11);
                vFrete += centavos(c, 17);
                vDesc += centavos(c, 18);
            } else if (r == QLatin1String("N10g")) {
                const QStringList c = linha.split(QLatin1Char('|'));
                vBC += centavos(c, 4);
                vICMS += centavos(c, 6);
            }
            saida << linha;
        }
    }

    qint64 vNF = 0;
    for (QString linha : fim) {
        QStringList c = linha.split(QLatin1Char('|'));
        if (registro(linha) == QLatin1String("W02") && c.size() > 20) {
            // The fixture's own fields 11 and 18 of W02 are kept and added to the item sums.
            vNF = vProd + vFrete - vDesc + centavos(c, 11) + centavos(c, 18);
            c[1] = reais(vBC);
            c[2] = reais(vICMS);
            c[9] = reais(vProd);
            c[10] = reais(vFrete);
            c[12] = reais(vDesc);
            c[20] = reais(vNF);
            linha = c.join(QLatin1Char('|'));
        } else if (registro(linha) == QLatin1String("YA01") && c.size() > 4) {
            c[4] = reais(vNF);
            linha = c.join(QLatin1Char('|'));
        }
        saida << linha;
    }
    return saida.join(QLatin1Char('\n'));
}

} // namespace teste
