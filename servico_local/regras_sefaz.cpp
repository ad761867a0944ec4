/*
 * Checks a received NF-e or NFC-e document, or an event on one, against a table of SEFAZ rejection
 * rules, and answers the first rule it breaks as that rule's cStat with its text plus a detail of
 * the values at fault. conferirDocumento and conferirEvento wrap the reception in a Contexto and
 * hand it to conferir. conferir walks the static table from regras() in order, skips rules of the
 * other target, and stops at the first rule whose check answers a detail, so the table's order
 * decides which rejection wins when several apply. The checks read the parsed XML through the xml
 * helpers and turn amounts into whole cents with exact decimal arithmetic, so totals and products
 * are compared without floating point. Check-digit helpers cover CNPJ, CPF, SP state registration,
 * GTIN and IBGE municipality codes; inscricaoEstadualValida is the one helper outside the
 * anonymous namespace.
 */
#include "regras_sefaz.h"

#include "xml.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <functional>
#include <optional>

namespace servico {

namespace {

// A non-negative decimal as the schema admits it ("137.50", "0.3333333333"): its digits without
// the point, least significant first, and how many of them are decimals.
struct Decimal
{
    // Index i holds the digit i places from the right of the text. The point itself is not stored.
    QList<int> digitos;
    // Digits after the point: "137.50" gives digitos {0,5,7,3,1} and casas 2.
    int casas = 0;
};

// Reads right to left and keeps only digit characters, so the point is skipped and casas comes
// from its position alone. An empty text gives no digits, which emCentavos turns into 0.
Decimal lerDecimal(const QString &texto)
{
    Decimal d;
    const qsizetype ponto = texto.indexOf(QLatin1Char('.'));
    // Characters after the point: in "0.335" the point is at 1 and the size is 5, so there are 3
    // decimals.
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
    // Decimal places add under multiplication.
    p.casas = a.casas + b.casas;
    // A product of an n-digit and an m-digit number has at most n+m digits, so every column has
    // room. The columns first collect raw sums of digit products, which may exceed 9.
    p.digitos.fill(0, a.digitos.size() + b.digitos.size());
    for (qsizetype i = 0; i < a.digitos.size(); ++i) {
        for (qsizetype j = 0; j < b.digitos.size(); ++j)
            p.digitos[i + j] += a.digitos.at(i) * b.digitos.at(j);
    }
    // Carries from the lowest column upward; the top column needs no carry, since the product
    // never exceeds n+m digits. For 1.5 × 2.5 the columns {25,15,2,0} become {5,7,3,0} with casas
    // 2, which is 3.75.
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
    // The number of digits below the cent. It is negative when the text has fewer than two
    // decimals, and the missing places are made up by the multiplications by 10 below.
    const int descartados = d.casas - 2;
    qint64 centavos = 0;
    // Builds whole cents from the most significant digit down to the cent digit. It gives up as
    // soon as the running value passes the limit, before it can overflow.
    for (qsizetype i = d.digitos.size() - 1; i >= std::max(descartados, 0); --i) {
        centavos = centavos * 10 + d.digitos.at(i);
        if (centavos > limite)
            return std::nullopt;
    }
    for (int i = descartados; i < 0; ++i)
        centavos *= 10;
    // Rounds half up on the first discarded digit only. For 1.005 (digits {5,0,0,1}, casas 3) the
    // loop yields 100 and the discarded 5 lifts it to 101. For "12" the loop yields 12 and two
    // multiplications give 1200.
    if (descartados > 0 && d.digitos.value(descartados - 1) >= 5)
        ++centavos;
    return centavos;
}

// An amount of the document in cents; an element that is absent counts 0. The schema has already
// bounded every amount, so none is beyond the limit.
qint64 centavos(const xmlNode *pai, const char *caminho)
{
    // A value the conversion cannot hold also falls back to 0 here.
    return emCentavos(lerDecimal(xml::textoEm(pai, caminho))).value_or(0);
}

// Formats cents as reais with a point and two decimals. The sign is written apart from the
// magnitude, so the remainder is never negative: -1505 gives "-15.05" and 7 gives "0.07".
QString reais(qint64 centavos)
{
    const qint64 absoluto = qAbs(centavos);
    return QStringLiteral("%1%2.%3")
        .arg(centavos < 0 ? QStringLiteral("-") : QString())
        .arg(absoluto / 100)
        .arg(absoluto % 100, 2, 10, QLatin1Char('0'));
}

// Returns the direct children of pai that xml::eh matches, in document order. A null parent gives
// an empty list, so callers may pass the result of a lookup that found nothing.
QList<const xmlNode *> filhos(const xmlNode *pai, const char *nome)
{
    QList<const xmlNode *> lista;
    for (const xmlNode *c = pai ? pai->children : nullptr; c; c = c->next) {
        if (xml::eh(c, nome))
            lista.append(c);
    }
    return lista;
}

// Tests the exact length before the digits, so the fixed positions read by the check-digit code
// exist.
bool soDigitos(const QString &t, qsizetype tamanho)
{
    return t.size() == tamanho && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); });
}

// Modulo 11 of the digits against the weights, as CNPJ and CPF use it: 0 for a remainder below 2.
int dvModulo11(QStringView digitos, std::initializer_list<int> pesos)
{
    int soma = 0;
    qsizetype i = 0;
    // Reads only as many leading digits as there are weights, so one text serves both check
    // digits. For the second digit one more weight covers the first check digit. A sum of 101
    // leaves 2 and gives 9; a sum of 100 leaves 1 and gives 0.
    for (const int peso : pesos)
        soma += digitos.at(i++).digitValue() * peso;
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

// Needs a non-empty text; the callers test soDigitos first, which ensures that.
bool repetido(const QString &t)
{
    return t.count(t.at(0)) == t.size();
}

bool cnpjValido(const QString &cnpj)
{
    // A run of one repeated digit is refused before the check digits are computed. All zeros would
    // otherwise pass: every sum is 0, so both check digits come out 0.
    if (!soDigitos(cnpj, 14) || repetido(cnpj))
        return false;
    // d1 weighs the first 12 digits; d2 weighs the first 13, which include d1 itself.
    const int d1 = dvModulo11(cnpj, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
    const int d2 = dvModulo11(cnpj, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
    return cnpj.at(12).digitValue() == d1 && cnpj.at(13).digitValue() == d2;
}

bool cpfValido(const QString &cpf)
{
    if (!soDigitos(cpf, 11) || repetido(cpf))
        return false;
    // The same scheme over 9 and then 10 digits.
    const int d1 = dvModulo11(cpf, {10, 9, 8, 7, 6, 5, 4, 3, 2});
    const int d2 = dvModulo11(cpf, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
    return cpf.at(9).digitValue() == d1 && cpf.at(10).digitValue() == d2;
}

// SEFAZ-SP's IE of industry and trade: 12 digits, the 9th and the 12th check digits (the last digit
// of the remainder of 11).
bool ieSpValida(const QString &ie)
{
    if (!soDigitos(ie, 12))
        return false;
    // Weighted sum of the leading digits, one per weight. A remainder of 10 becomes 0 through the
    // final % 10.
    const auto dv = [&ie](std::initializer_list<int> pesos) {
        int soma = 0;
        qsizetype i = 0;
        for (const int peso : pesos)
            soma += ie.at(i++).digitValue() * peso;
        return soma % 11 % 10;
    };
    // The 9th digit checks the first 8; the 12th checks the first 11, which include the 9th.
    return ie.at(8).digitValue() == dv({1, 3, 4, 5, 6, 7, 8, 10}) &&
           ie.at(11).digitValue() == dv({3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2});
}

// GTIN-8, 12, 13 or 14: the last digit is the modulo-10 check of the others, weighted 3 and 1 from
// the right.
bool gtinValido(const QString &gtin)
{
    if (!(soDigitos(gtin, 8) || soDigitos(gtin, 12) || soDigitos(gtin, 13) || soDigitos(gtin, 14)))
        return false;
    int soma = 0;
    // Starts at the digit left of the check digit with weight 3 and alternates 3, 1 leftwards (4 -
    // 3 = 1, 4 - 1 = 3), so every accepted length is weighed alike. A weighted sum of 57 requires
    // check digit 3; a sum of 60 requires 0.
    for (qsizetype i = gtin.size() - 2, peso = 3; i >= 0; --i, peso = 4 - peso)
        soma += gtin.at(i).digitValue() * int(peso);
    return (10 - soma % 10) % 10 == gtin.back().digitValue();
}

// The IBGE code of a municipality: 7 digits, the last the modulo-10 check of the others (weights 1
// and 2, the digits of each product summed).
bool municipioValido(const QString &cMun)
{
    if (!soDigitos(cMun, 7))
        return false;
    int soma = 0;
    // Weights are 1 at even positions and 2 at odd ones, counted from the left. A product such as
    // 7 × 2 = 14 adds 1 + 4 = 5.
    for (qsizetype i = 0; i < 6; ++i) {
        const int p = cMun.at(i).digitValue() * (i % 2 == 0 ? 1 : 2);
        soma += p / 10 + p % 10;
    }
    return (10 - soma % 10) % 10 == cMun.at(6).digitValue();
}

// The IBGE code of a state by its letters; empty for "EX" and anything else.
QString codigoUf(const QString &uf)
{
    // The table is built on the first call. QHash::value gives an empty string for letters not in
    // it, and callers read that as "skip the test".
    static const QHash<QString, QString> codigos{
        {"RO", "11"}, {"AC", "12"}, {"AM", "13"}, {"RR", "14"}, {"PA", "15"}, {"AP", "16"}, {"TO", "17"},
        {"MA", "21"}, {"PI", "22"}, {"CE", "23"}, {"RN", "24"}, {"PB", "25"}, {"PE", "26"}, {"AL", "27"},
        {"SE", "28"}, {"BA", "29"}, {"MG", "31"}, {"ES", "32"}, {"RJ", "33"}, {"SP", "35"}, {"PR", "41"},
        {"SC", "42"}, {"RS", "43"}, {"MS", "50"}, {"MT", "51"}, {"GO", "52"}, {"DF", "53"}};
    return codigos.value(uf);
}

bool nfce(const xmlNode *infNFe)
{
    // The rules specific to NFC-e test this first.
    return xml::textoEm(infNFe, "ide/mod") == QLatin1String("65");
}

// What a rule of the table looks at: a document or an event.
struct Contexto
{
    // Exactly one of these two is set, by conferirDocumento or by conferirEvento.
    const RecepcaoDocumento *documento = nullptr;
    const RecepcaoEvento *evento = nullptr;
    // Dereferences documento, so only rules aimed at documents may call it.
    const xmlNode *infNFe() const { return documento->infNFe; }
};

// A rule is broken when it answers a detail (appended to its text, empty when there is nothing to
// add).
using Violacao = std::optional<QString>;

// The child `campo` (CNPJ or CPF) of `no` when its check digits fail.
Violacao identificacaoInvalida(const xmlNode *no, const char *campo, bool (*valido)(const QString &))
{
    // An absent child is no violation, so each party's CNPJ and CPF rules apply only when that
    // field is present.
    const xmlNode *c = xml::filho(no, campo);
    if (!c || valido(xml::texto(c)))
        return std::nullopt;
    return QStringLiteral(" (%1 %2)").arg(QLatin1String(campo), xml::texto(c));
}

Violacao ieInvalida(const xmlNode *pai, const char *endereco)
{
    const QString ie = xml::textoEm(pai, "IE");
    const QString uf = xml::textoEm(xml::filho(pai, endereco), "UF");
    // An empty IE passes. Otherwise inscricaoEstadualValida decides, and it tests only SP.
    if (ie.isEmpty() || inscricaoEstadualValida(uf, ie))
        return std::nullopt;
    return QStringLiteral(" (IE %1, UF %2)").arg(ie, uf);
}

Violacao municipioComDigitoInvalido(const QString &cMun, const char *campo)
{
    // Empty codes and 9999999 pass without a check-digit test.
    if (cMun.isEmpty() || cMun == QLatin1String("9999999") || municipioValido(cMun))
        return std::nullopt;
    return QStringLiteral(" (%1 %2)").arg(QLatin1String(campo), cMun);
}

Violacao municipioDeOutraUf(const QString &cMun, const QString &cUF, const char *campo)
{
    // The first two digits of the municipality must equal the state code: 3512345 holds against 35
    // and breaks against 33. An empty cUF, which codigoUf gives for EX or unknown letters, skips
    // the test.
    if (cMun.isEmpty() || cMun == QLatin1String("9999999") || cUF.isEmpty() || cMun.left(2) == cUF)
        return std::nullopt;
    return QStringLiteral(" (%1 %2, código da UF %3)").arg(QLatin1String(campo), cMun, cUF);
}

// The first item for which `violada` answers a detail, with its number.
Violacao emAlgumItem(const xmlNode *infNFe, const std::function<Violacao(const xmlNode *det)> &violada)
{
    // Goes through the items in document order, so only the first failing item is reported,
    // prefixed with its nItem attribute.
    for (const xmlNode *det : filhos(infNFe, "det")) {
        if (const Violacao v = violada(det))
            return QStringLiteral(" [nItem: %1]%2").arg(xml::atributo(det, "nItem"), *v);
    }
    return std::nullopt;
}

Violacao gtinInvalido(const xmlNode *det, const char *campo)
{
    const QString gtin = xml::textoEm(xml::filho(det, "prod"), campo);
    // An empty field and the literal "SEM GTIN" are accepted without a check digit.
    if (gtin.isEmpty() || gtin == QLatin1String("SEM GTIN") || gtinValido(gtin))
        return std::nullopt;
    return QStringLiteral(" (%1 %2)").arg(QLatin1String(campo), gtin);
}

// The name of the item's ICMS group when it is of the kind asked: ICMSSN… (CSOSN) for the Simples
// Nacional, any other (CST) for the normal regime.
std::optional<QString> grupoIcms(const xmlNode *det, bool doSimples)
{
    const xmlNode *icms = xml::caminho(det, "imposto/ICMS");
    for (const xmlNode *g = icms ? icms->children : nullptr; g; g = g->next) {
        // Skips non-element children such as whitespace text; the first group of the asked kind
        // wins.
        if (g->type != XML_ELEMENT_NODE)
            continue;
        const QString nome = QString::fromUtf8(reinterpret_cast<const char *>(g->name));
        // ICMSSN102 counts as Simples and ICMS00 as normal, by name prefix alone.
        if (nome.startsWith(QLatin1String("ICMSSN")) == doSimples)
            return nome;
    }
    return std::nullopt;
}

// An item whose ICMS group is not of the emitter's regime: a CST group under CRT 1 or 4 (the
// Simples Nacional) when `simples`, a CSOSN group under CRT 2 or 3 otherwise.
Violacao grupoForaDoRegime(const xmlNode *infNFe, bool simples)
{
    const QString crt = xml::textoEm(infNFe, "emit/CRT");
    const bool doSimples = crt == QLatin1String("1") || crt == QLatin1String("4");
    // The rule applies only to its own regime: 590 (simples true) under CRT 1 or 4, and 591 under
    // any other CRT, including an absent one.
    if (doSimples != simples)
        return std::nullopt;
    return emAlgumItem(infNFe, [simples, &crt](const xmlNode *det) -> Violacao {
        // Looks for a group belonging to the other regime.
        const std::optional<QString> grupo = grupoIcms(det, !simples);
        if (!grupo)
            return std::nullopt;
        return QStringLiteral(" (%1 com CRT %2)").arg(*grupo, crt);
    });
}

// The item's amount against one of its quantities times its unit price.
Violacao multiplicacao(const xmlNode *infNFe, const char *quantidade, const char *unitario)
{
    // Only purpose 1 is tested; any other finNFe passes.
    if (xml::textoEm(infNFe, "ide/finNFe") != QLatin1String("1"))
        return std::nullopt;
    return emAlgumItem(infNFe, [=](const xmlNode *det) -> Violacao {
        const xmlNode *prod = xml::filho(det, "prod");
        const qint64 vProd = centavos(prod, "vProd");
        const std::optional<qint64> calculado = emCentavos(
            produto(lerDecimal(xml::textoEm(prod, quantidade)), lerDecimal(xml::textoEm(prod, unitario))));
        // One cent either way is tolerated. 3 × 0.335 = 1.005, which rounds to 101 cents, so vProd
        // 1.00 or 1.02 passes. A product beyond the limit always breaks the rule.
        if (calculado && qAbs(*calculado - vProd) <= 1)
            return std::nullopt;
        return QStringLiteral(" (vProd %1, %2 × %3 %4)")
            .arg(reais(vProd), QLatin1String(quantidade), QLatin1String(unitario),
                 calculado ? reais(*calculado) : QStringLiteral("fora do limite"));
    });
}

// An ICMSTot total against the sum of its items (only those with indTot 1 when `soIndTot1`).
Violacao totalDosItens(const xmlNode *infNFe, const char *total, const char *noItem, bool soIndTot1 = false)
{
    qint64 soma = 0;
    for (const xmlNode *det : filhos(infNFe, "det")) {
        // With soIndTot1, items whose indTot is not 1, or is absent, stay out of the sum.
        if (soIndTot1 && xml::textoEm(det, "prod/indTot") != QLatin1String("1"))
            continue;
        soma += centavos(det, noItem);
    }
    const qint64 valor = centavos(xml::caminho(infNFe, "total/ICMSTot"), total);
    // Demands exact equality, unlike the one-cent tolerance of the item products.
    if (valor == soma)
        return std::nullopt;
    return QStringLiteral(" (ICMSTot/%1 %2, soma dos itens %3)")
        .arg(QLatin1String(total), reais(valor), reais(soma));
}

// vNF against the totals that make it up.
Violacao totalDaNota(const xmlNode *infNFe)
{
    const xmlNode *icmsTot = xml::caminho(infNFe, "total/ICMSTot");
    const auto v = [icmsTot](const char *campo) { return centavos(icmsTot, campo); };
    // Discount and relieved ICMS subtract and the rest add. Absent totals count 0, and the
    // comparison is exact to the cent.
    const qint64 parcelas = v("vProd") - v("vDesc") - v("vICMSDeson") + v("vST") + v("vFCPST") + v("vFrete") +
                            v("vSeg") + v("vOutro") + v("vII") + v("vIPI") + v("vIPIDevol");
    if (v("vNF") == parcelas)
        return std::nullopt;
    return QStringLiteral(" (vNF %1, soma das parcelas %2)").arg(reais(v("vNF")), reais(parcelas));
}

struct Pagamentos
{
    // pagos is the sum of every detPag/vPag. vTroco reads 0 both when absent and when zero, which
    // is why comTroco is kept apart.
    qint64 pagos = 0, vNF = 0, vTroco = 0;
    bool semPagamento = false; // a payment of kind 90 or 91
    // True whenever a vTroco element exists, whatever its value.
    bool comTroco = false;
    bool ajusteOuDevolucao = false; // finNFe 3 or 4
};

Pagamentos pagamentos(const xmlNode *infNFe)
{
    Pagamentos p;
    const xmlNode *pag = xml::filho(infNFe, "pag");
    for (const xmlNode *detPag : filhos(pag, "detPag")) {
        p.pagos += centavos(detPag, "vPag");
        const QString tPag = xml::textoEm(detPag, "tPag");
        // One payment of kind 90 or 91 anywhere marks the whole document.
        p.semPagamento = p.semPagamento || tPag == QLatin1String("90") || tPag == QLatin1String("91");
    }
    p.vNF = centavos(xml::caminho(infNFe, "total/ICMSTot"), "vNF");
    p.comTroco = xml::filho(pag, "vTroco") != nullptr;
    p.vTroco = centavos(pag, "vTroco");
    const QString finNFe = xml::textoEm(infNFe, "ide/finNFe");
    p.ajusteOuDevolucao = finNFe == QLatin1String("3") || finNFe == QLatin1String("4");
    return p;
}

// An absent or unparsable dhEmi gives an invalid QDateTime, which rules 703 and 704 treat as
// passing.
QDateTime dhEmi(const xmlNode *infNFe)
{
    return QDateTime::fromString(xml::textoEm(infNFe, "ide/dhEmi"), Qt::ISODate);
}

QString hora(const QDateTime &momento)
{
    // Shows the moment at a fixed offset of three hours behind UTC, for the rejection texts.
    return momento.toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

// SEFAZ-SP's NFC-e consultation pages by QR code, of production (tpAmb 1) and homologation.
const QString qrCodeProducao =
    QStringLiteral("https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx");
const QString qrCodeHomologacao = QStringLiteral(
    "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx");

// Says which Contexto field a rule reads; conferir runs only the rules of the target asked for.
enum class Alvo { Documento, Evento };

struct Regra
{
    Alvo alvo;
    // The rejection code returned when this rule is broken.
    int cStat;
    // Fixed text; the violation's detail is appended to it.
    QString motivo;
    // Answers nullopt when the rule holds.
    std::function<Violacao(const Contexto &)> violada;
};

using D = const Contexto &;
constexpr Alvo doc = Alvo::Documento;

// Every rule, in the order the service checks them.
const QList<Regra> &regras()
{
    // Built once, on the first call. Order matters, because conferir returns the first broken
    // rule: an invalid emitter CNPJ (207) is reported ahead of any total.
    static const QList<Regra> tabela{
        {doc, 207, QStringLiteral("Rejeição: CNPJ do emitente inválido"),
         [](D c) { return identificacaoInvalida(xml::filho(c.infNFe(), "emit"), "CNPJ", cnpjValido); }},
        {doc, 407, QStringLiteral("Rejeição: CPF do emitente inválido"),
         [](D c) { return identificacaoInvalida(xml::filho(c.infNFe(), "emit"), "CPF", cpfValido); }},
        {doc, 213,
         QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"),
         [](D c) -> Violacao {
             const QString emitente = xml::textoEm(c.infNFe(), "emit/CNPJ");
             const QString certificado = c.documento->cnpjCertificado;
             // Compares the 8-digit base only. An emitter without a CNPJ passes, and a certificate
             // without one fails any emitter CNPJ.
             if (emitente.isEmpty() || (!certificado.isEmpty() && certificado.left(8) == emitente.left(8)))
                 return std::nullopt;
             return QStringLiteral(" (emitente %1, certificado %2)")
                 .arg(emitente, certificado.isEmpty() ? QStringLiteral("sem CNPJ") : certificado);
         }},
        {doc, 209, QStringLiteral("Rejeição: IE do emitente inválida"),
         [](D c) { return ieInvalida(xml::filho(c.infNFe(), "emit"), "enderEmit"); }},
        {doc, 703, QStringLiteral("Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"),
         [](D c) -> Violacao {
             const QDateTime emissao = dhEmi(c.infNFe());
             // Allows dhEmi up to 5 minutes after reception: received at 10:00:00, dhEmi 10:05:00
             // passes and 10:05:01 is rejected.
             if (!emissao.isValid() || emissao <= c.documento->recebimento.addSecs(5 * 60))
                 return std::nullopt;
             return QStringLiteral(" (dhEmi %1, recebimento %2)")
                 .arg(xml::textoEm(c.infNFe(), "ide/dhEmi"), hora(c.documento->recebimento));
         }},
        {doc, 704, QStringLiteral("Rejeição: NFC-e com Data-Hora de emissão atrasada"),
         [](D c) -> Violacao {
             const QDateTime emissao = dhEmi(c.infNFe());
             // Applies only to NFC-e with tpEmis 1: received at 10:00:00, dhEmi 09:55:00 passes
             // and 09:54:59 is rejected.
             if (!nfce(c.infNFe()) || xml::textoEm(c.infNFe(), "ide/tpEmis") != QLatin1String("1") ||
                 !emissao.isValid() || emissao.addSecs(5 * 60) >= c.documento->recebimento)
                 return std::nullopt;
             return QStringLiteral(" (dhEmi %1, recebimento %2: mais de 5 minutos)")
                 .arg(xml::textoEm(c.infNFe(), "ide/dhEmi"), hora(c.documento->recebimento));
         }},
        {doc, 270, QStringLiteral("Rejeição: Código Município do Fato Gerador: dígito inválido"),
         [](D c) { return municipioComDigitoInvalido(xml::textoEm(c.infNFe(), "ide/cMunFG"), "cMunFG"); }},
        {doc, 271, QStringLiteral("Rejeição: Código Município do Fato Gerador: difere da UF do emitente"),
         [](D c) {
             return municipioDeOutraUf(xml::textoEm(c.infNFe(), "ide/cMunFG"),
                                       xml::textoEm(c.infNFe(), "ide/cUF"), "cMunFG");
         }},
        {doc, 272, QStringLiteral("Rejeição: Código Município do Emitente: dígito inválido"),
         [](D c) {
             return municipioComDigitoInvalido(xml::textoEm(c.infNFe(), "emit/enderEmit/cMun"), "cMun");
         }},
        {doc, 273, QStringLiteral("Rejeição: Código Município do Emitente: difere da UF do emitente"),
         [](D c) {
             return municipioDeOutraUf(xml::textoEm(c.infNFe(), "emit/enderEmit/cMun"),
                                       codigoUf(xml::textoEm(c.infNFe(), "emit/enderEmit/UF")), "cMun");
         }},
        {doc, 208, QStringLiteral("Rejeição: CNPJ do destinatário inválido"),
         [](D c) { return identificacaoInvalida(xml::filho(c.infNFe(), "dest"), "CNPJ", cnpjValido); }},
        {doc, 237, QStringLiteral("Rejeição: CPF do destinatário inválido"),
         [](D c) { return identificacaoInvalida(xml::filho(c.infNFe(), "dest"), "CPF", cpfValido); }},
        {doc, 729, QStringLiteral("Rejeição: NFC-e com informação da IE do destinatário"),
         [](D c) -> Violacao {
             // The mere presence of dest/IE breaks the rule, even when it is empty.
             if (!nfce(c.infNFe()) || !xml::caminho(c.infNFe(), "dest/IE"))
                 return std::nullopt;
             return QStringLiteral(" (IE %1)").arg(xml::textoEm(c.infNFe(), "dest/IE"));
         }},
        {doc, 210, QStringLiteral("Rejeição: IE do destinatário inválida"),
         [](D c) { return ieInvalida(xml::filho(c.infNFe(), "dest"), "enderDest"); }},
        {doc, 274, QStringLiteral("Rejeição: Código Município do Destinatário: dígito inválido"),
         [](D c) {
             return municipioComDigitoInvalido(xml::textoEm(c.infNFe(), "dest/enderDest/cMun"), "cMun");
         }},
        {doc, 275, QStringLiteral("Rejeição: Código Município do Destinatário: difere da UF do Destinatário"),
         [](D c) {
             return municipioDeOutraUf(xml::textoEm(c.infNFe(), "dest/enderDest/cMun"),
                                       codigoUf(xml::textoEm(c.infNFe(), "dest/enderDest/UF")), "cMun");
         }},
        {doc, 611, QStringLiteral("Rejeição: GTIN (cEAN) inválido"),
         [](D c) {
             return emAlgumItem(c.infNFe(), [](const xmlNode *det) { return gtinInvalido(det, "cEAN"); });
         }},
        {doc, 612, QStringLiteral("Rejeição: GTIN da unidade tributável (cEANTrib) inválido"),
         [](D c) {
             return emAlgumItem(c.infNFe(), [](const xmlNode *det) { return gtinInvalido(det, "cEANTrib"); });
         }},
        {doc, 725, QStringLiteral("Rejeição: NFC-e com CFOP inválido"),
         [](D c) -> Violacao {
             if (!nfce(c.infNFe()))
                 return std::nullopt;
             return emAlgumItem(c.infNFe(), [](const xmlNode *det) -> Violacao {
                 const QString cfop = xml::textoEm(det, "prod/CFOP");
                 // Any other CFOP breaks the rule, including an empty one.
                 if (cfop.startsWith(QLatin1Char('5')))
                     return std::nullopt;
                 return QStringLiteral(" (CFOP %1)").arg(cfop);
             });
         }},
        {doc, 778, QStringLiteral("Rejeição: Informado NCM inexistente"),
         [](D c) {
             return emAlgumItem(c.infNFe(), [](const xmlNode *det) -> Violacao {
                 // Catches only the code 00000000; no other code is looked up.
                 if (xml::textoEm(det, "prod/NCM") != QLatin1String("00000000"))
                     return std::nullopt;
                 return QStringLiteral(" (NCM 00000000)");
             });
         }},
        {doc, 590, QStringLiteral("Rejeição: Informado CST para emissor do Simples Nacional (CRT=1)"),
         [](D c) { return grupoForaDoRegime(c.infNFe(), true); }},
        {doc, 591,
         QStringLiteral(
             "Rejeição: Informado CSOSN para emissor que não é do Simples Nacional (CRT diferente de 1)"),
         [](D c) { return grupoForaDoRegime(c.infNFe(), false); }},
        {doc, 629,
         QStringLiteral("Rejeição: Valor do Produto difere do produto Valor Unitário de Comercialização e "
                        "Quantidade Comercial"),
         [](D c) { return multiplicacao(c.infNFe(), "qCom", "vUnCom"); }},
        {doc, 630,
         QStringLiteral("Rejeição: Valor do Produto difere do produto Valor Unitário de Tributação e "
                        "Quantidade Tributável"),
         [](D c) { return multiplicacao(c.infNFe(), "qTrib", "vUnTrib"); }},
        {doc, 531, QStringLiteral("Rejeição: Total da BC ICMS difere do somatório dos itens"),
         [](D c) { return totalDosItens(c.infNFe(), "vBC", "imposto/ICMS/*/vBC"); }},
        {doc, 532, QStringLiteral("Rejeição: Total do ICMS difere do somatório dos itens"),
         [](D c) { return totalDosItens(c.infNFe(), "vICMS", "imposto/ICMS/*/vICMS"); }},
        {doc, 564, QStringLiteral("Rejeição: Total do Produto / Serviço difere do somatório dos itens"),
         [](D c) { return totalDosItens(c.infNFe(), "vProd", "prod/vProd", true); }},
        {doc, 535, QStringLiteral("Rejeição: Total do Frete difere do somatório dos itens"),
         [](D c) { return totalDosItens(c.infNFe(), "vFrete", "prod/vFrete"); }},
        {doc, 536, QStringLiteral("Rejeição: Total do Seguro difere do somatório dos itens"),
         [](D c) { return totalDosItens(c.infNFe(), "vSeg", "prod/vSeg"); }},
        {doc, 537, QStringLiteral("Rejeição: Total do Desconto difere do somatório dos itens"),
         [](D c) { return totalDosItens(c.infNFe(), "vDesc", "prod/vDesc"); }},
        {doc, 601, QStringLiteral("Rejeição: Total do II difere do somatório dos itens"),
         [](D c) { return totalDosItens(c.infNFe(), "vII", "imposto/II/vII"); }},
        {doc, 538, QStringLiteral("Rejeição: Total do IPI difere do somatório dos itens"),
         [](D c) { return totalDosItens(c.infNFe(), "vIPI", "imposto/IPI/IPITrib/vIPI"); }},
        {doc, 602, QStringLiteral("Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"),
         [](D c) { return totalDosItens(c.infNFe(), "vPIS", "imposto/PIS/*/vPIS"); }},
        {doc, 603, QStringLiteral("Rejeição: Total do COFINS difere do somatório dos itens sujeitos ao ICMS"),
         [](D c) { return totalDosItens(c.infNFe(), "vCOFINS", "imposto/COFINS/*/vCOFINS"); }},
        {doc, 604, QStringLiteral("Rejeição: Total do vOutro difere do somatório dos itens"),
         [](D c) { return totalDosItens(c.infNFe(), "vOutro", "prod/vOutro"); }},
        {doc, 610,
         QStringLiteral("Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."),
         [](D c) { return totalDaNota(c.infNFe()); }},
        {doc, 441,
         QStringLiteral("Rejeição: Descrição do pagamento obrigatória para meio de pagamento 99-Outros"),
         [](D c) -> Violacao {
             // Reports the first tPag 99 whose xPag is empty or only blanks.
             for (const xmlNode *detPag : filhos(xml::filho(c.infNFe(), "pag"), "detPag")) {
                 if (xml::textoEm(detPag, "tPag") == QLatin1String("99") &&
                     xml::textoEm(detPag, "xPag").trimmed().isEmpty())
                     return QStringLiteral(" (tPag 99 sem xPag)");
             }
             return std::nullopt;
         }},
        {doc, 865, QStringLiteral("Rejeição: Total dos pagamentos menor que o total da nota"),
         [](D c) -> Violacao {
             const Pagamentos p = pagamentos(c.infNFe());
             // Exempt: non-NFC-e documents, adjustments and returns, and any payment of kind 90 or
             // 91.
             if (!nfce(c.infNFe()) || p.ajusteOuDevolucao || p.semPagamento || p.pagos >= p.vNF)
                 return std::nullopt;
             return QStringLiteral(" (pagamentos %1, vNF %2)").arg(reais(p.pagos), reais(p.vNF));
         }},
        {doc, 866,
         QStringLiteral(
             "Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o "
             "total da nota"),
         [](D c) -> Violacao {
             const Pagamentos p = pagamentos(c.infNFe());
             // Breaks only when more was paid than vNF and no vTroco element exists.
             if (p.comTroco || p.pagos <= p.vNF)
                 return std::nullopt;
             return QStringLiteral(" (pagamentos %1, vNF %2)").arg(reais(p.pagos), reais(p.vNF));
         }},
        {doc, 869, QStringLiteral("Rejeição: Valor do troco incorreto"),
         [](D c) -> Violacao {
             const Pagamentos p = pagamentos(c.infNFe());
             // Exact: 50.00 paid on a vNF of 45.50 needs vTroco 4.50, and payments equal to vNF
             // need 0.
             if (!p.comTroco || p.vTroco == p.pagos - p.vNF)
                 return std::nullopt;
             return QStringLiteral(" (vTroco %1, pagamentos %2 menos vNF %3)")
                 .arg(reais(p.vTroco), reais(p.pagos), reais(p.vNF));
         }},
        {doc, 395,
         QStringLiteral("Rejeição: Endereço do site da UF da Consulta via QR-Code diverge do previsto"),
         [](D c) -> Violacao {
             if (!nfce(c.infNFe()))
                 return std::nullopt;
             const QString endereco =
                 xml::textoEm(c.documento->nfe, "infNFeSupl/qrCode").section(QLatin1Char('?'), 0, 0);
             // tpAmb 1 selects production; any other value, or none, selects homologation.
             const QString previsto = xml::textoEm(c.infNFe(), "ide/tpAmb") == QLatin1String("1")
                                          ? qrCodeProducao
                                          : qrCodeHomologacao;
             if (endereco.compare(previsto, Qt::CaseInsensitive) == 0)
                 return std::nullopt;
             return QStringLiteral(" (%1; previsto %2)").arg(endereco, previsto);
         }},
        {Alvo::Evento, 574, QStringLiteral("Rejeição: O autor do evento diverge do emissor da NF-e"),
         [](D c) -> Violacao {
             const xmlNode *inf = c.evento->infEvento;
             const QString chave = xml::textoEm(inf, "chNFe");
             const QString cnpj = xml::textoEm(inf, "CNPJ");
             // A CPF author is left-padded with zeros to 14 digits, so it compares with the 14
             // characters from position 6 of the key.
             const QString autor =
                 cnpj.isEmpty() ? xml::textoEm(inf, "CPF").rightJustified(14, QLatin1Char('0')) : cnpj;
             if (autor == chave.mid(6, 14))
                 return std::nullopt;
             return QStringLiteral(" (autor %1, emitente da chave %2)").arg(autor, chave.mid(6, 14));
         }},
        {Alvo::Evento, 501,
         QStringLiteral("Rejeição: Prazo de cancelamento superior ao previsto na Legislação"),
         [](D c) -> Violacao {
             const bool nfceDaChave =
                 xml::textoEm(c.evento->infEvento, "chNFe").mid(20, 2) == QLatin1String("65");
             const qint64 prazo = nfceDaChave ? 30 * 60 : 24 * 3600;
             // An NFC-e authorized at 10:00:00 and received at 10:30:00 is 1800 s after, within
             // its deadline; at 10:30:01 it is late.
             if (c.evento->autorizacao.secsTo(c.evento->recebimento) <= prazo)
                 return std::nullopt;
             return QStringLiteral(" (%1 autorizada em %2, prazo de %3)")
                 .arg(nfceDaChave ? QStringLiteral("NFC-e") : QStringLiteral("NF-e"),
                      hora(c.evento->autorizacao),
                      nfceDaChave ? QStringLiteral("30 minutos") : QStringLiteral("24 horas"));
         }},
    };
    return tabela;
}

Conferencia conferir(Alvo alvo, const Contexto &contexto)
{
    // Runs the rules of the asked target in table order and answers the first violated one as its
    // cStat and motivo plus the detail. When all rules hold it answers a default Conferencia.
    for (const Regra &r : regras()) {
        if (r.alvo != alvo)
            continue;
        if (const Violacao v = r.violada(contexto))
            return {r.cStat, r.motivo + *v};
    }
    return {};
}

} // namespace

Conferencia conferirDocumento(const RecepcaoDocumento &recepcao)
{
    // The designated initializer leaves evento null, so only document rules may run on this
    // context.
    return conferir(Alvo::Documento, Contexto{.documento = &recepcao});
}

Conferencia conferirEvento(const RecepcaoEvento &recepcao)
{
    return conferir(Alvo::Evento, Contexto{.evento = &recepcao});
}

bool inscricaoEstadualValida(const QString &uf, const QString &ie)
{
    // ISENTO passes for any state. Only an SP registration has its check digits tested; every
    // other state's registration passes unchecked.
    if (ie == QLatin1String("ISENTO") || uf != QLatin1String("SP"))
        return true;
    return ieSpValida(ie);
}

} // namespace servico
