#include "regras_sefaz.h"

#include "xml.h"

#include <QList>
#include <algorithm>
#include <optional>

namespace servico {

namespace {

// A non-negative decimal as the schema admits it ("137.50", "0.3333333333"): its digits without
// the point, least significant first, and how many of them are decimals.
struct Decimal
{
    QList<int> digitos;
    int casas = 0;
};

Decimal lerDecimal(const QString &texto)
{
    Decimal d;
    const qsizetype ponto = texto.indexOf(QLatin1Char('.'));
    d.casas = ponto < 0 ? 0 : int(texto.size() - ponto - 1);
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        if (texto.at(i).isDigit())
            d.digitos.append(texto.at(i).digitValue());
    }
    return d;
}

// The exact product, digit by digit: a quantity of 15 digits times a unit price of 21 is beyond
// 64-bit integers, and a double misplaces a product that falls on a half cent (it holds 1.005 as
// 1.00499…).
Decimal produto(const Decimal &a, const Decimal &b)
{
    Decimal p;
    p.casas = a.casas + b.casas;
    p.digitos.fill(0, a.digitos.size() + b.digitos.size());
    for (qsizetype i = 0; i < a.digitos.size(); ++i) {
        for (qsizetype j = 0; j < b.digitos.size(); ++j)
            p.digitos[i + j] += a.digitos.at(i) * b.digitos.at(j);
    }
    for (qsizetype k = 0; k + 1 < p.digitos.size(); ++k) {
        p.digitos[k + 1] += p.digitos.at(k) / 10;
        p.digitos[k] %= 10;
    }
    return p;
}

// The decimal in cents, rounded half up; nothing when it is beyond every amount of the layout.
std::optional<qint64> emCentavos(const Decimal &d)
{
    constexpr qint64 limite = 10'000'000'000'000'000; // TDec_1302 holds 13 digits before the point
    const int descartados = d.casas - 2;
    qint64 centavos = 0;
    for (qsizetype i = d.digitos.size() - 1; i >= std::max(descartados, 0); --i) {
        centavos = centavos * 10 + d.digitos.at(i);
        if (centavos > limite)
            return std::nullopt;
    }
    for (int i = descartados; i < 0; ++i)
        centavos *= 10;
    if (descartados > 0 && d.digitos.value(descartados - 1) >= 5)
        ++centavos;
    return centavos;
}

// An amount of the document in cents; an element that is absent counts 0. The schema has already
// bounded every amount, so none is beyond the limit.
qint64 centavos(const xmlNode *pai, const char *caminho)
{
    return emCentavos(lerDecimal(xml::textoEm(pai, caminho))).value_or(0);
}

QString reais(qint64 centavos)
{
    const qint64 absoluto = qAbs(centavos);
    return QStringLiteral("%1%2.%3")
        .arg(centavos < 0 ? QStringLiteral("-") : QString())
        .arg(absoluto / 100)
        .arg(absoluto % 100, 2, 10, QLatin1Char('0'));
}

QList<const xmlNode *> filhos(const xmlNode *pai, const char *nome)
{
    QList<const xmlNode *> lista;
    for (const xmlNode *c = pai ? pai->children : nullptr; c; c = c->next) {
        if (xml::eh(c, nome))
            lista.append(c);
    }
    return lista;
}

// The item's amount against each quantity times its unit price.
Conferencia conferirItem(const xmlNode *det)
{
    struct Multiplicacao
    {
        const char *quantidade, *unitario;
        int cStat;
        QString motivo;
    };
    static const Multiplicacao multiplicacoes[] = {
        {"qCom", "vUnCom", 629,
         QStringLiteral("Rejeição: Valor do Produto difere do produto Valor Unitário de Comercialização e "
                        "Quantidade Comercial")},
        {"qTrib", "vUnTrib", 630,
         QStringLiteral(
             "Rejeição: Valor do Produto difere do produto Valor Unitário de Tributação e Quantidade "
             "Tributável")},
    };
    const xmlNode *prod = xml::filho(det, "prod");
    const qint64 vProd = centavos(prod, "vProd");
    for (const Multiplicacao &m : multiplicacoes) {
        const std::optional<qint64> calculado = emCentavos(produto(
            lerDecimal(xml::textoEm(prod, m.quantidade)), lerDecimal(xml::textoEm(prod, m.unitario))));
        if (!calculado || qAbs(*calculado - vProd) > 1)
            return {m.cStat, QStringLiteral("%1 [nItem: %2] (vProd %3, %4 × %5 %6)")
                                 .arg(m.motivo, xml::atributo(det, "nItem"), reais(vProd),
                                      QLatin1String(m.quantidade), QLatin1String(m.unitario),
                                      calculado ? reais(*calculado) : QStringLiteral("fora do limite"))};
    }
    return {};
}

// Each ICMSTot total against the sum of its items.
Conferencia conferirTotais(const xmlNode *icmsTot, const QList<const xmlNode *> &itens)
{
    struct Total
    {
        const char *total, *noItem;
        bool soIndTot1; // only the items whose amount makes up the total (indTot 1)
        int cStat;
        QString motivo;
    };
    static const Total totais[] = {
        {"vBC", "imposto/ICMS/*/vBC", false, 531,
         QStringLiteral("Rejeição: Total da BC ICMS difere do somatório dos itens")},
        {"vICMS", "imposto/ICMS/*/vICMS", false, 532,
         QStringLiteral("Rejeição: Total do ICMS difere do somatório dos itens")},
        {"vProd", "prod/vProd", true, 564,
         QStringLiteral("Rejeição: Total do Produto / Serviço difere do somatório dos itens")},
        {"vFrete", "prod/vFrete", false, 535,
         QStringLiteral("Rejeição: Total do Frete difere do somatório dos itens")},
        {"vSeg", "prod/vSeg", false, 536,
         QStringLiteral("Rejeição: Total do Seguro difere do somatório dos itens")},
        {"vDesc", "prod/vDesc", false, 537,
         QStringLiteral("Rejeição: Total do Desconto difere do somatório dos itens")},
        {"vII", "imposto/II/vII", false, 601,
         QStringLiteral("Rejeição: Total do II difere do somatório dos itens")},
        {"vIPI", "imposto/IPI/IPITrib/vIPI", false, 538,
         QStringLiteral("Rejeição: Total do IPI difere do somatório dos itens")},
        {"vPIS", "imposto/PIS/*/vPIS", false, 602,
         QStringLiteral("Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS")},
        {"vCOFINS", "imposto/COFINS/*/vCOFINS", false, 603,
         QStringLiteral("Rejeição: Total do COFINS difere do somatório dos itens sujeitos ao ICMS")},
        {"vOutro", "prod/vOutro", false, 604,
         QStringLiteral("Rejeição: Total do vOutro difere do somatório dos itens")},
    };
    for (const Total &t : totais) {
        qint64 soma = 0;
        for (const xmlNode *det : itens) {
            if (t.soIndTot1 && xml::textoEm(det, "prod/indTot") != QLatin1String("1"))
                continue;
            soma += centavos(det, t.noItem);
        }
        const qint64 total = centavos(icmsTot, t.total);
        if (total != soma)
            return {t.cStat, QStringLiteral("%1 (ICMSTot/%2 %3, soma dos itens %4)")
                                 .arg(t.motivo, QLatin1String(t.total), reais(total), reais(soma))};
    }
    return {};
}

// vNF against the totals that make it up.
Conferencia conferirTotalDaNota(const xmlNode *icmsTot)
{
    const auto v = [icmsTot](const char *campo) { return centavos(icmsTot, campo); };
    const qint64 parcelas = v("vProd") - v("vDesc") - v("vICMSDeson") + v("vST") + v("vFCPST") + v("vFrete") +
                            v("vSeg") + v("vOutro") + v("vII") + v("vIPI") + v("vIPIDevol");
    if (v("vNF") != parcelas)
        return {610,
                QStringLiteral("Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total "
                               "da NF. (vNF %1, soma das parcelas %2)")
                    .arg(reais(v("vNF")), reais(parcelas))};
    return {};
}

// The payments and the change against vNF.
Conferencia conferirPagamentos(const xmlNode *infNFe, qint64 vNF)
{
    const xmlNode *pag = xml::filho(infNFe, "pag");
    qint64 pagos = 0;
    bool semPagamento = false;
    for (const xmlNode *detPag : filhos(pag, "detPag")) {
        pagos += centavos(detPag, "vPag");
        const QString tPag = xml::textoEm(detPag, "tPag");
        semPagamento = semPagamento || tPag == QLatin1String("90") || tPag == QLatin1String("91");
    }
    const QString finNFe = xml::textoEm(infNFe, "ide/finNFe");
    const bool ajusteOuDevolucao = finNFe == QLatin1String("3") || finNFe == QLatin1String("4");
    if (xml::textoEm(infNFe, "ide/mod") == QLatin1String("65") && !ajusteOuDevolucao && !semPagamento &&
        pagos < vNF)
        return {865,
                QStringLiteral("Rejeição: Total dos pagamentos menor que o total da nota (pagamentos %1, "
                               "vNF %2)")
                    .arg(reais(pagos), reais(vNF))};
    const bool comTroco = xml::filho(pag, "vTroco") != nullptr;
    if (!comTroco && pagos > vNF)
        return {866,
                QStringLiteral("Rejeição: Ausência de troco quando o valor dos pagamentos informados for "
                               "maior que o total da nota (pagamentos %1, vNF %2)")
                    .arg(reais(pagos), reais(vNF))};
    const qint64 vTroco = centavos(pag, "vTroco");
    if (comTroco && vTroco != pagos - vNF)
        return {869,
                QStringLiteral("Rejeição: Valor do troco incorreto (vTroco %1, pagamentos %2 menos vNF %3)")
                    .arg(reais(vTroco), reais(pagos), reais(vNF))};
    return {};
}

} // namespace

Conferencia conferirValores(const xmlNode *infNFe)
{
    const QList<const xmlNode *> itens = filhos(infNFe, "det");
    if (xml::textoEm(infNFe, "ide/finNFe") == QLatin1String("1")) {
        for (const xmlNode *det : itens) {
            if (const Conferencia c = conferirItem(det); c.cStat)
                return c;
        }
    }
    const xmlNode *icmsTot = xml::caminho(infNFe, "total/ICMSTot");
    if (const Conferencia c = conferirTotais(icmsTot, itens); c.cStat)
        return c;
    if (const Conferencia c = conferirTotalDaNota(icmsTot); c.cStat)
        return c;
    return conferirPagamentos(infNFe, centavos(icmsTot, "vNF"));
}

} // namespace servico
