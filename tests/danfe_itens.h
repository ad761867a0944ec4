#pragma once

#include <QString>

// A copy of a document fixture whose items are `n` copies of its first item, described as
// "PRODUTO 001", "PRODUTO 002", ...; every `longaCada`-th item gets a description long enough
// to wrap on the printout (0: none).
inline QString documentoComItens(const QString &xml, int n, int longaCada = 0)
{
    const qsizetype inicio = xml.indexOf(QLatin1String("<det "));
    const qsizetype fimPrimeiro = xml.indexOf(QLatin1String("</det>"), inicio) + 6;
    const qsizetype fimUltimo = xml.lastIndexOf(QLatin1String("</det>")) + 6;
    if (inicio < 0 || fimPrimeiro < 6)
        return xml;
    const QString modelo = xml.mid(inicio, fimPrimeiro - inicio);
    const qsizetype abre = modelo.indexOf(QLatin1String("<xProd>")) + 7;
    const qsizetype fecha = modelo.indexOf(QLatin1String("</xProd>"));
    QString itens;
    for (int i = 1; i <= n; ++i) {
        QString descricao = QStringLiteral("PRODUTO %1").arg(i, 3, 10, QLatin1Char('0'));
        if (longaCada > 0 && i % longaCada == 0)
            descricao += QStringLiteral(" COM UMA DESCRIÇÃO LONGA QUE OCUPA MAIS DE UMA LINHA NA COLUNA");
        QString item = modelo.left(abre) + descricao + modelo.mid(fecha);
        item.replace(QLatin1String("nItem=\"1\""), QStringLiteral("nItem=\"%1\"").arg(i));
        itens += item;
    }
    return xml.left(inicio) + itens + xml.mid(fimUltimo);
}
