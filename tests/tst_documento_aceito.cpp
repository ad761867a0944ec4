// Every document the program writes is one the tax authority would accept, or the operator is
// stopped with a message that names the field: through each builder, and through the imports of
// the validation screens from files carrying ordinary and hostile data.

#include "fiscal/erros.h"
#include "fiscal/identificacao.h"
#include "fiscal/xml_nfce.h"
#include "fiscal/xml_nfe.h"
#include "modules/entrada_dados_nfe_page.h"
#include "modules/entrada_dados_page.h"
#include "modules/formulario_documento.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "modules/xml_validator_nfe_page.h"
#include "modules/xml_validator_page.h"
#include "suporte/conferencia_documento.h"
#include "suporte/documentos_exemplo.h"
#include "suporte/interacao_formulario.h"
#include "suporte/xml_consulta.h"
#include "validacao_comum.h"

#include <QtTest>
#include <functional>

using fiscal::VarianteNfce;
using fiscal::VarianteNfe;
using namespace teste;

namespace {

// Every case uses this emission time unless it sets its own, so the key's year-month and dhEmi are
// the same on every run.
const QString dhEmiPadrao = QStringLiteral("2026-01-05T09:07:03-03:00");

// Each builder path is one bit, so a case's `vias` is an OR of the paths it runs through.
enum Via : int {
    NfceEntrada = 1,
    NfceImportacao = 2,
    NfeEntrada = 4,
    NfeImportacao = 8,
    NfeGerador = 16,
};
// nfces is 3, nfes is 28 and todas is 31. A case can drop a path with `& ~`, as in `todas &
// ~NfeGerador`.
constexpr int nfces = NfceEntrada | NfceImportacao;
constexpr int nfes = NfeEntrada | NfeImportacao | NfeGerador;
constexpr int todas = nfces | nfes;

// Gives the path names used in the data-row tags. Only single-bit values have names; any other
// value reads "?".
const char *nomeDaVia(int v)
{
    switch (v) {
    case NfceEntrada:
        return "nfce entrada";
    case NfceImportacao:
        return "nfce importacao";
    case NfeEntrada:
        return "nfe entrada";
    case NfeImportacao:
        return "nfe importacao";
    case NfeGerador:
        return "nfe gerador";
    }
    return "?";
}

// An XPath expression evaluated as a string against the built document, and the exact text it must
// give. count() yields digits such as "0", and boolean() yields "true" or "false".
struct Esperado
{
    const char *caminho;
    QString texto;
};

// One row: the sale of the examples with an adjustment, through the builders of `vias`. An empty
// `recusa` expects a document that the tax authority accepts, with the texts of `esperados`;
// otherwise a refusal whose message holds `recusa`.
struct Caso
{
    const char *nome;
    int vias;
    // An empty function leaves the filled example sale as it is, as in the control row.
    std::function<void(DocumentoState &)> ajuste;
    QString recusa;
    QList<Esperado> esperados = {};
    // Overridden only by the year-end row, which checks that the key's year-month follows the
    // local emission time.
    QString dhEmi = dhEmiPadrao;
};

// Null for an NFC-e state, which is how totais tells the two models apart.
NfeState *comoNfe(DocumentoState &e)
{
    return qobject_cast<NfeState *>(&e);
}

// Quantity and value are kept as the typed text, so rows can feed comma decimals, thousands dots
// or non-numbers straight to the builders.
ProdutoItem itemSimples(const QString &quantidade, const QString &valor, const QString &descricao = "ITEM")
{
    return {{QStringLiteral("codigo"), QStringLiteral("C1")},
            {QStringLiteral("descricao"), descricao},
            {QStringLiteral("ncm"), QStringLiteral("22021000")},
            {QStringLiteral("cfop"), QStringLiteral("5102")},
            {QStringLiteral("unidade"), QStringLiteral("UN")},
            {QStringLiteral("quantidade"), quantidade},
            {QStringLiteral("valor"), valor},
            {QStringLiteral("csosn"), QStringLiteral("102")}};
}

// The first item of the sale with `chave` set to `valor`.
std::function<void(DocumentoState &)> noPrimeiroItem(const QString &chave, const QString &valor)
{
    // The item list is copied, its first entry changed, and the list set back through setProdutos.
    // The change relies on the filled sale having at least one item.
    return [=](DocumentoState &e) {
        QList<ProdutoItem> itens = *e.produtos;
        itens[0][chave] = valor;
        e.setProdutos(itens);
    };
}

// The sale's totals of the NF-e (the NFC-e takes only discount, freight, other expenses and
// insurance).
void totais(DocumentoState &e, const TotaisFiscaisNfe &t)
{
    // An NF-e takes the whole struct. An NFC-e takes only discount, freight, other expenses and
    // insurance, and every other field of `t` is ignored.
    if (NfeState *nfe = comoNfe(e))
        nfe->setTotaisFiscais(t);
    else
        static_cast<NfceState &>(e).setTotaisOpcionais(t.vDesc, t.vFrete, t.vOutro, t.vSeg);
}

QList<Caso> casos()
{
    // casos() builds a fresh list on every call, so the data rows carry indexes and each test run
    // rebuilds the same list to look its row up.
    const QString muitoLongo(10000, QLatin1Char('X'));
    // A row with an empty refusal and no expected texts only has to pass the schema, key, sum and
    // rule checks. A row with a refusal only has to be refused with that text in the message.
    return {
        {"controle", todas, {}, {}},
        // ---- The key and the document agree ----
        {"nNF 12A3", todas, [](DocumentoState &e) { e.setNumeracao("12A3", "1"); }, "(nNF)"},
        {"nNF vazio", todas, [](DocumentoState &e) { e.setNumeracao("", "1"); }, "(nNF)"},
        {"nNF ABC", todas, [](DocumentoState &e) { e.setNumeracao("ABC", "1"); }, "(nNF)"},
        {"nNF 1.234", todas, [](DocumentoState &e) { e.setNumeracao("1.234", "1"); }, "(nNF)"},
        {"nNF -5", todas, [](DocumentoState &e) { e.setNumeracao("-5", "1"); }, "(nNF)"},
        {"nNF zero", todas, [](DocumentoState &e) { e.setNumeracao("0", "1"); }, "(nNF)"},
        {"nNF de 10 digitos", todas, [](DocumentoState &e) { e.setNumeracao("1234567890", "1"); }, "(nNF)"},
        {"nNF ausente", todas, [](DocumentoState &e) { e.nNF.reset(); }, "(nNF)"},
        {"nNF com zeros e brancos",
         todas,
         [](DocumentoState &e) { e.setNumeracao(" 000999999999 ", "1"); },
         {},
         {{"//ide/nNF", "999999999"}}},
        {"serie 1000", todas, [](DocumentoState &e) { e.setNumeracao("12", "1000"); }, "(serie)"},
        {"serie com letra", todas, [](DocumentoState &e) { e.setNumeracao("12", "1A"); }, "(serie)"},
        {"serie vazia", todas & ~NfeGerador, [](DocumentoState &e) { e.setNumeracao("12", ""); }, "(serie)"},
        {"serie vazia no gerador",
         NfeGerador,
         [](DocumentoState &e) { e.setNumeracao("12", ""); },
         {},
         {{"//ide/serie", "1"}}},
        {"serie 000",
         todas,
         [](DocumentoState &e) { e.setNumeracao("12", "000"); },
         {},
         {{"//ide/serie", "0"}}},
        {"cNF vazio",
         todas & ~NfeGerador,
         [](DocumentoState &e) { e.setCNF(""); },
         {},
         {{"//ide/cNF", "00000000"}}},
        {"cNF ausente",
         todas & ~NfeGerador,
         [](DocumentoState &e) { e.cNF.reset(); },
         {},
         {{"//ide/cNF", "12345678"}}},
        {"cNF vazio no gerador",
         NfeGerador,
         [](DocumentoState &e) { e.setCNF(""); },
         {},
         {{"//ide/cNF", "00000001"}}},
        {"cNF ausente no gerador",
         NfeGerador,
         [](DocumentoState &e) { e.cNF.reset(); },
         {},
         {{"//ide/cNF", "00000001"}}},
        {"cNF de 9 digitos", todas, [](DocumentoState &e) { e.setCNF("123456789"); }, "(cNF)"},
        {"cNF com letra", todas, [](DocumentoState &e) { e.setCNF("12A4"); }, "(cNF)"},
        {"CNPJ do emitente vazio",
         todas,
         [](DocumentoState &e) { e.setEmitente("", e.emitIE, e.emitXNome); },
         {},
         {{"//emit/CNPJ", "99888777000166"}}},
        {"CNPJ do emitente curto", todas,
         [](DocumentoState &e) { e.setEmitente("11.222.333/0001", e.emitIE, e.emitXNome); }, "CNPJ"},
        {"emissao na virada do ano em Sao Paulo",
         todas,
         {},
         {},
         {{"substring(/NFe/infNFe/@Id, 6, 4)", "2612"}, {"//ide/dhEmi", "2026-12-31T22:30:00-03:00"}},
         QStringLiteral("2026-12-31T22:30:00-03:00")},
        // ---- The totals are the sums the tax authority computes ----
        {"desconto e frete do documento",
         todas,
         [](DocumentoState &e) {
             // Clearing the payments lets the builders write one payment of the new total, as the
             // zero-value row shows with its single vPag of 0.00. This way a changed total is not
             // left against the example's payment.
             totais(e, {.vDesc = 2, .vFrete = 5});
             e.setPagamentos({});
         },
         {},
         {{"//ICMSTot/vDesc", "2.00"}, {"//ICMSTot/vFrete", "5.00"}}},
        {"seguro e outras despesas do documento",
         todas,
         [](DocumentoState &e) {
             totais(e, {.vOutro = 3, .vSeg = 4});
             e.setPagamentos({});
         },
         {},
         {{"//ICMSTot/vSeg", "4.00"}, {"//ICMSTot/vOutro", "3.00"}}},
        {"frete e desconto de centavos rateados",
         todas,
         [](DocumentoState &e) {
             // Item totals with fractions of a cent are set against document freight, discount,
             // other expenses and insurance, which must be spread over three items. Whatever the
             // per-item shares, the document totals must still read exactly 1.00 and 0.05.
             e.setProdutos({itemSimples("1", "0,01"), itemSimples("3", "0,335"), itemSimples("7", "1,10")});
             totais(e, {.vDesc = 0.05, .vFrete = 1, .vOutro = 0.02, .vSeg = 0.01});
             e.setPagamentos({});
         },
         {},
         {{"//ICMSTot/vFrete", "1.00"}, {"//ICMSTot/vDesc", "0.05"}}},
        {"itens com desconto 10 e frete 7",
         nfes,
         [](DocumentoState &e) {
             // The item carries its own discount and freight. The NF-e totals must add them up:
             // 100 - 10 + 7 gives vNF 97.00.
             ProdutoItem item = itemSimples("1", "100");
             item["vDesc"] = "10";
             item["vFrete"] = "7";
             e.setProdutos({item});
             totais(e, {});
             e.setPagamentos({});
         },
         {},
         {{"//ICMSTot/vDesc", "10.00"}, {"//ICMSTot/vFrete", "7.00"}, {"//ICMSTot/vNF", "97.00"}}},
        {"frete dos itens acima do total do documento", nfes,
         [](DocumentoState &e) { totais(e, {.vFrete = 3}); }, "(vFrete)"},
        {"PIS digitado sem item que o leve", nfes, [](DocumentoState &e) { totais(e, {.vPIS = 1.5}); },
         "(vPIS)"},
        {"COFINS digitado sem item que o leve", nfes, [](DocumentoState &e) { totais(e, {.vCOFINS = 6.9}); },
         "(vCOFINS)"},
        {"IPI digitado sem item que o leve", nfes, [](DocumentoState &e) { totais(e, {.vIPI = 5}); },
         "(vIPI)"},
        {"II digitado sem item que o leve", nfes, [](DocumentoState &e) { totais(e, {.vII = 3}); }, "(vII)"},
        {"ICMS ST digitado sem item que o leve", nfes, [](DocumentoState &e) { totais(e, {.vST = 2}); },
         "(vST)"},
        {"total importado que os itens nao somam", nfces,
         [](DocumentoState &e) { static_cast<NfceState &>(e).setTotaisFiscais(25); }, "(vNF)"},
        {"total importado que os itens somam",
         nfces,
         [](DocumentoState &e) { static_cast<NfceState &>(e).setTotaisFiscais(65.30); },
         {},
         {{"//ICMSTot/vNF", "65.30"}}},
        {"desconto maior que a venda", todas, [](DocumentoState &e) { totais(e, {.vDesc = 1000000}); },
         "(vDesc)"},
        {"pagamento acima do total leva troco",
         nfces,
         [](DocumentoState &e) {
             // The example sale totals 65.30, so a payment of 100,00 must leave vTroco 34.70.
             e.setPagamentos({{{"tPag", "01"}, {"vPag", "100,00"}}});
         },
         {},
         {{"//pag/vTroco", "34.70"}}},
        {"total dos produtos acima do leiaute", todas,
         [](DocumentoState &e) {
             // Two items of 60000 × 100000000 give a vProd of 1.2e13, which has fourteen integer
             // digits, one more than the layout holds.
             e.setProdutos(QList<ProdutoItem>(2, itemSimples("60000", "100000000")));
             e.setPagamentos({});
             totais(e, {});
         },
         "(vProd)"},
        {"frete do documento acima do leiaute", todas,
         [](DocumentoState &e) {
             // Fourteen integer digits of document freight must be refused by the field's name.
             totais(e, {.vFrete = 12345678901234});
             e.setPagamentos({});
         },
         "(vFrete)"},
        {"total da nota acima do leiaute", todas,
         [](DocumentoState &e) {
             // vProd of 9e12 and freight of 9e12 each fit on their own, but together they put vNF
             // over the limit. The refusal must name vNF, not its parts.
             e.setProdutos({itemSimples("90000", "100000000")});
             totais(e, {.vFrete = 9000000000000});
             e.setPagamentos({});
         },
         "(vNF)"},
        {"total com IBS e CBS acima do leiaute", todas,
         [](DocumentoState &e) {
             // A vProd of 9.95e12 fits vNF. The refusal must come from vNFTot, the total that also
             // adds IBS and CBS.
             e.setProdutos({itemSimples("99500", "100000000")});
             e.setPagamentos({});
             totais(e, {});
         },
         "(vNFTot)"},
        {"base do ICMS acima do leiaute", nfes,
         [](DocumentoState &e) {
             // CSOSN 900 carries its own ICMS base. A fourteen-digit base must be refused as vBC
             // on the NF-e paths.
             ProdutoItem item = itemSimples("1", "100");
             item["csosn"] = "900";
             item["vBCICMS"] = "12345678901234";
             item["pICMS"] = "18";
             item["vICMS"] = "18";
             e.setProdutos({item});
             e.setPagamentos({});
             totais(e, {});
         },
         "(vBC)"},
        {"pagamento acima do leiaute", todas,
         [](DocumentoState &e) {
             // One payment of fourteen integer digits is refused by the payment field's name.
             e.setPagamentos({{{"tPag", "01"}, {"vPag", "12345678901234,00"}}});
         },
         "(vPag)"},
        {"troco acima do leiaute", todas,
         [](DocumentoState &e) {
             // Each payment fits the layout on its own, but two of them against a 65.30 sale leave
             // change of fourteen integer digits.
             e.setPagamentos(QList<PagamentoItem>(2, {{"tPag", "01"}, {"vPag", "9999999999999,99"}}));
         },
         "(vTroco)"},
        {"101 pagamentos", todas,
         [](DocumentoState &e) {
             // 101 payment lines are one more than the detPag group allows. The row with 100 lines
             // must be accepted.
             e.setPagamentos(QList<PagamentoItem>(101, {{"tPag", "01"}, {"vPag", "0,01"}}));
         },
         "(detPag)"},
        {"100 pagamentos",
         todas,
         [](DocumentoState &e) {
             // 100 payments of 10,00 add up to 1000.00, which is over the sale's total, so the
             // document must also carry vTroco.
             e.setPagamentos(QList<PagamentoItem>(100, {{"tPag", "01"}, {"vPag", "10,00"}}));
         },
         {},
         {{"count(//pag/detPag)", "100"}, {"boolean(//pag/vTroco)", "true"}}},
        {"preco unitario com cinco casas",
         todas,
         [](DocumentoState &e) { e.setProdutos({itemSimples("1000", "0,33333")}); },
         {},
         {{"//det/prod/vUnCom", "0.33333"}, {"//det/prod/vProd", "333.33"}}},
        {"preco unitario com onze casas",
         todas,
         [](DocumentoState &e) { e.setProdutos({itemSimples("3", "0.12345678901")}); },
         {},
         {{"//det/prod/vUnCom", "0.1234567890"}}},
        {"quantidade negativa", todas, noPrimeiroItem("quantidade", "-2"), "(qCom)"},
        {"preco unitario acima do leiaute", todas, noPrimeiroItem("valor", "123456789012,50"), "(vUnCom)"},
        {"venda de valor zero",
         todas,
         [](DocumentoState &e) {
             // A sale of value zero is still accepted and gets a single payment of 0.00.
             e.setProdutos({itemSimples("1", "0")});
             e.setPagamentos({});
             totais(e, {});
         },
         {},
         {{"//ICMSTot/vNF", "0.00"}, {"//pag/detPag/vPag", "0.00"}}},
        {"sem itens", todas, [](DocumentoState &e) { e.setProdutos({}); }, "itens"},
        {"991 itens", todas,
         [](DocumentoState &e) { e.setProdutos(QList<ProdutoItem>(991, itemSimples("1", "1"))); }, "990"},
        {"990 itens",
         todas,
         [](DocumentoState &e) {
             // 990 items of 1 × 1 sum to 990.00, the largest count accepted; the row with 991 must
             // be refused with "990" in its message.
             e.setProdutos(QList<ProdutoItem>(990, itemSimples("1", "1")));
             e.setPagamentos({});
             totais(e, {});
         },
         {},
         {{"//ICMSTot/vProd", "990.00"}}},
        // ---- Texts in the schema's form ----
        {"emoji na descricao", todas, noPrimeiroItem("descricao", QStringLiteral("CAFÉ 😀")), "(xProd)"},
        {"simbolo fora do leiaute no nome do emitente", todas,
         [](DocumentoState &e) { e.setEmitente(e.emitCNPJ, e.emitIE, QStringLiteral("CAFÉ ☕ LTDA")); },
         "(xNome)"},
        {"tabulacao e quebra de linha no endereco",
         todas,
         [](DocumentoState &e) {
             // A tab, a newline and the trailing CR LF must each leave no control character,
             // giving "RUA DAS FLORES".
             Endereco end{.xLgr = "RUA\tDAS\nFLORES\r\n",
                          .nro = "123",
                          .xBairro = "CENTRO",
                          .cMun = "3550308",
                          .xMun = "SAO PAULO",
                          .UF = "SP",
                          .CEP = "01001-000"};
             // Only the street text differs from an ordinary address.
             e.setEnderEmit(end);
         },
         {},
         {{"//enderEmit/xLgr", "RUA DAS FLORES"}}},
        {"brancos em volta dos textos do item",
         todas,
         [](DocumentoState &e) {
             // Surrounding blanks are trimmed from description, unit and code. The trimmed unit
             // must reach both uCom and uTrib.
             QList<ProdutoItem> itens = *e.produtos;
             itens[0]["descricao"] = "  ARROZ  ";
             itens[0]["unidade"] = " UN ";
             itens[0]["codigo"] = " 001 ";
             e.setProdutos(itens);
         },
         {},
         {{"//det[@nItem='1']/prod/xProd", "ARROZ"},
          {"//det[@nItem='1']/prod/uCom", "UN"},
          {"//det[@nItem='1']/prod/uTrib", "UN"},
          {"//det[@nItem='1']/prod/cProd", "001"}}},
        {"descricao de 10000 caracteres", todas, noPrimeiroItem("descricao", muitoLongo), "(xProd)"},
        {"descricao de 120 caracteres",
         todas,
         noPrimeiroItem("descricao", QString(120, QLatin1Char('Y'))),
         {}},
        {"unidade de 7 caracteres", todas, noPrimeiroItem("unidade", "CAIXA12"), "(uCom)"},
        {"nome do emitente de um caractere", todas,
         [](DocumentoState &e) { e.setEmitente(e.emitCNPJ, e.emitIE, QStringLiteral("A")); }, "(xNome)"},
        {"informacao adicional longa demais", todas,
         [](DocumentoState &e) { e.setInfCplMensagem(QString(5001, QLatin1Char('Z'))); }, "(infCpl)"},
        {"CSOSN 101", todas, noPrimeiroItem("csosn", "101"), "CSOSN"},
        {"CSOSN 201", todas, noPrimeiroItem("csosn", "201"), "CSOSN"},
        {"CSOSN 202", todas, noPrimeiroItem("csosn", "202"), "CSOSN"},
        {"CSOSN 203", todas, noPrimeiroItem("csosn", "203"), "CSOSN"},
        {"CSOSN desconhecido", todas, noPrimeiroItem("csosn", "999"), "CSOSN"},
        // The item's own CSOSN reaches its group, through every builder.
        {"CSOSN 500 do item",
         todas,
         noPrimeiroItem("csosn", "500"),
         {},
         {{"name(//det[@nItem='1']/imposto/ICMS/*)", "ICMSSN500"},
          {"//det[@nItem='1']/imposto/ICMS/*/CSOSN", "500"}}},
        {"CSOSN 400 do item",
         todas,
         noPrimeiroItem("csosn", "400"),
         {},
         {{"name(//det[@nItem='1']/imposto/ICMS/*)", "ICMSSN102"},
          {"//det[@nItem='1']/imposto/ICMS/*/CSOSN", "400"}}},
        // ---- Regime, payments, NCM and the NFC-e's own rules ----
        {"CRT 2", todas, [](DocumentoState &e) { e.setCRT(2); }, "(CRT) 2 - Simples Nacional - excesso"},
        {"CRT 3", todas, [](DocumentoState &e) { e.setCRT(3); }, "(CRT) 3 - Regime Normal"},
        {"CRT 4", todas, [](DocumentoState &e) { e.setCRT(4); }, {}, {{"//emit/CRT", "4"}}},
        {"pagamento 99 sem descricao", todas,
         [](DocumentoState &e) {
             // Payment form 99 with no description at all must be refused by the xPag field.
             e.setPagamentos({{{"tPag", "99"}, {"vPag", "100,00"}}});
         },
         "(xPag)"},
        {"pagamento 99 com descricao em branco", todas,
         [](DocumentoState &e) {
             // A description of blanks counts as none.
             e.setPagamentos({{{"tPag", "99"}, {"vPag", "100,00"}, {"xPag", "  "}}});
         },
         "(xPag)"},
        {"pagamento 99 com descricao",
         todas,
         [](DocumentoState &e) {
             // A description that is given is written trimmed, next to tPag 99.
             e.setPagamentos({{{"tPag", "99"}, {"vPag", "100,00"}, {"xPag", " Vale da casa "}}});
         },
         {},
         {{"//pag/detPag/tPag", "99"}, {"//pag/detPag/xPag", "Vale da casa"}}},
        {"descricao de pagamento de outra forma nao e escrita",
         todas,
         [](DocumentoState &e) {
             // A description given with another form of payment is dropped, so the document holds
             // no xPag.
             e.setPagamentos({{{"tPag", "01"}, {"vPag", "100,00"}, {"xPag", "Dinheiro"}}});
         },
         {},
         {{"count(//pag/detPag/xPag)", "0"}}},
        {"item sem NCM", todas, noPrimeiroItem("ncm", ""), "NCM do item 1 (NCM) não informado"},
        {"item com NCM de zeros", todas, noPrimeiroItem("ncm", "0000.00.00"), "NCM do item 1 (NCM) inválido"},
        {"IE do destinatario na NFC-e", nfces,
         [](DocumentoState &e) { e.setConsumidor("FULANO", "11222333000181", "110.042.490.114", "1"); },
         "inscrição estadual do destinatário"},
        {"destinatario contribuinte sem IE na NFC-e", nfces,
         [](DocumentoState &e) { e.setConsumidor("FULANO", "11222333000181", "", "1"); },
         "inscrição estadual do destinatário"},
        {"IE do destinatario na NF-e",
         nfes,
         [](DocumentoState &e) { e.setConsumidor("FULANO", "11222333000181", "110.042.490.114", "1"); },
         {},
         {{"//dest/IE", "110042490114"}}},
        {"destinatario isento na NFC-e",
         nfces,
         [](DocumentoState &e) { e.setConsumidor("FULANO", "11222333000181", "ISENTO", "2"); },
         {},
         {{"//dest/indIEDest", "2"}, {"count(//dest/IE)", "0"}}},
        {"CFOP 6102 na NFC-e", nfces, noPrimeiroItem("cfop", "6102"), "CFOP do item 1 (CFOP) 6102"},
        {"CFOP 1102 na NFC-e", nfces, noPrimeiroItem("cfop", "1102"), "CFOP do item 1 (CFOP) 1102"},
        {"CFOP 5405 na NFC-e",
         nfces,
         noPrimeiroItem("cfop", "5405"),
         {},
         {{"//det[@nItem='1']/prod/CFOP", "5405"}}},
        {"CFOP 6102 na NF-e",
         nfes,
         noPrimeiroItem("cfop", "6102"),
         {},
         {{"//det[@nItem='1']/prod/CFOP", "6102"}}},
        // ---- Figures as typed: read with a comma, or refused by name, never 0 ----
        {"quantidade e preco com virgula",
         todas,
         [](DocumentoState &e) {
             // The dot is read as the thousands separator and the comma as the decimal point:
             // 1000.5 × 2.50 gives vProd 2501.25, and qCom is written with four decimals.
             e.setProdutos({itemSimples("1.000,5", "2,50")});
             e.setPagamentos({});
             totais(e, {});
         },
         {},
         {{"//det/prod/qCom", "1000.5000"}, {"//det/prod/vProd", "2501.25"}}},
        {"quantidade que nao e numero", todas, noPrimeiroItem("quantidade", "dois"),
         "Quantidade do item 1 (qCom): \"dois\" não é um número"},
        {"preco unitario que nao e numero", todas, noPrimeiroItem("valor", "R$ 5,30"),
         "Valor unitário do item 1 (vUnCom): \"R$ 5,30\" não é um número"},
        {"preco unitario com milhar americano", todas, noPrimeiroItem("valor", "1,234.56"), "(vUnCom)"},
        {"desconto do item que nao e numero", todas, noPrimeiroItem("vDesc", "dez"), "vDesc do item 1"},
        {"desconto do item com virgula",
         todas,
         [](DocumentoState &e) {
             // The item's own discount, typed with a comma, reaches both the item and the note
             // total: 100 - 5.30 gives 94.70.
             ProdutoItem item = itemSimples("1", "100");
             item["vDesc"] = "5,30";
             e.setProdutos({item});
             e.setPagamentos({});
             totais(e, {});
         },
         {},
         {{"//det/prod/vDesc", "5.30"}, {"//ICMSTot/vNF", "94.70"}}},
        {"pagamento que nao e numero", todas,
         [](DocumentoState &e) {
             // A payment that is not a number must be refused by name, not read as 0.
             e.setPagamentos({{{"tPag", "01"}, {"vPag", "cem"}}});
         },
         "(vPag)"},
        {"municipio do emitente vazio",
         todas,
         [](DocumentoState &e) {
             // An empty municipality code still comes out as 3550308, in both cMunFG and the
             // emitter address.
             Endereco end{.xLgr = "RUA DAS FLORES",
                          .nro = "123",
                          .xBairro = "CENTRO",
                          .cMun = "",
                          .xMun = "SAO PAULO",
                          .UF = "SP",
                          .CEP = "01001-000"};
             e.setEnderEmit(end);
         },
         {},
         {{"//ide/cMunFG", "3550308"}, {"//enderEmit/cMun", "3550308"}}},
        {"UF do emitente por extenso", todas,
         [](DocumentoState &e) {
             // The state spelled out in full is refused; only the two-letter code is accepted.
             Endereco end{.xLgr = "RUA DAS FLORES",
                          .nro = "123",
                          .xBairro = "CENTRO",
                          .cMun = "3550308",
                          .xMun = "SAO PAULO",
                          .UF = "Sao Paulo",
                          .CEP = "01001-000"};
             e.setEnderEmit(end);
         },
         "(UF)"},
        {"CEP do emitente curto", todas,
         [](DocumentoState &e) {
             // A four-digit CEP is refused by the CEP field's name.
             Endereco end{.xLgr = "RUA DAS FLORES",
                          .nro = "123",
                          .xBairro = "CENTRO",
                          .cMun = "3550308",
                          .xMun = "SAO PAULO",
                          .UF = "SP",
                          .CEP = "0100"};
             e.setEnderEmit(end);
         },
         "(CEP)"},
        {"IE do emitente vazia no formulario da NF-e", NfeEntrada,
         [](DocumentoState &e) { e.setEmitente(e.emitCNPJ, "", e.emitXNome); }, "(IE)"},
        {"IE do emitente vazia onde a instalacao a supre",
         todas & ~NfeEntrada,
         [](DocumentoState &e) { e.setEmitente(e.emitCNPJ, "", e.emitXNome); },
         {},
         {{"//emit/IE", "998877665544"}}},
        {"documento do destinatario de 12 digitos", todas,
         [](DocumentoState &e) { e.setConsumidor("FULANO", "1234.5678-9012", "", "9"); }, "destinatário"},
        {"documento do destinatario de 10 digitos", todas,
         [](DocumentoState &e) { e.setConsumidor("FULANO", "123.456.789-0", "", "9"); }, "destinatário"},
    };
}

// Either the built XML, or `recusado` set with the error's text in `mensagem`.
struct Construcao
{
    QString xml;
    bool recusado = false;
    QString mensagem;
};

// The returned value tells a built document from a refused one; a builder's exception never
// escapes to the test.
Construcao construir(int via, const Caso &caso)
{
    Construcao r;
    // Every path uses the same installation, which supplies the emitter data that the "supre" rows
    // expect.
    const Instalacao inst = teste::instalacaoDosDocumentos();
    try {
        // Both NFC-e paths fill an NfceState and differ only in the variant passed to the builder.
        if (via & nfces) {
            NfceState e;
            preencherNfce(e);
            // The adjustment runs after the example sale is filled, so it changes one aspect of an
            // otherwise complete sale.
            if (caso.ajuste)
                caso.ajuste(e);
            r.xml = fiscal::_montarXmlNfce(e, caso.dhEmi, inst,
                                           via == NfceEntrada ? VarianteNfce::entradaDados()
                                                              : VarianteNfce::importacao());
            return r;
        }
        NfeState e;
        preencherNfe(e);
        if (caso.ajuste)
            caso.ajuste(e);
        // Entry-data is the default; the import and generator paths replace it.
        VarianteNfe v = VarianteNfe::entradaDados();
        if (via == NfeImportacao)
            v = VarianteNfe::importacao();
        if (via == NfeGerador)
            v = VarianteNfe::gerador();
        r.xml = fiscal::_montarXmlNfe(e, caso.dhEmi, inst, v);
    } catch (const std::exception &erro) {
        r.recusado = true;
        r.mensagem = textoDoErro(erro);
    }
    return r;
}

// The document is one the tax authority accepts: schema, key and sums, and the row's texts.
void conferirAceito(const QString &xml, bool nfce, const QList<Esperado> &esperados,
                    const EsquemaNfe &esquema)
{
    // The document is validated in the form comGruposDoServico gives it, with `nfce` choosing the
    // model. The failure message shows the schema errors and the first 4000 characters of the XML.
    const QStringList schema = esquema.validar(comGruposDoServico(xml, nfce));
    QVERIFY2(schema.isEmpty(), qPrintable(schema.join('\n') + '\n' + xml.left(4000)));
    // Each check returns a list of divergences; any entry fails the test and is printed.
    const QStringList chave = divergenciasDaChave(xml);
    QVERIFY2(chave.isEmpty(), qPrintable(chave.join('\n')));
    const QStringList somas = divergenciasDosTotais(xml);
    QVERIFY2(somas.isEmpty(), qPrintable(somas.join('\n')));
    const QStringList regras = divergenciasDasRegras(xml);
    QVERIFY2(regras.isEmpty(), qPrintable(regras.join('\n')));
    pugi::xml_document doc;
    const QByteArray utf8 = xml.toUtf8();
    // A pugixml string evaluation of a path that matches nothing gives "", so a missing element
    // fails against any non-empty expected text.
    QVERIFY(doc.load_buffer(utf8.constData(), size_t(utf8.size())));
    for (const Esperado &e : esperados) {
        const QString lido = QString::fromUtf8(pugi::xpath_query(e.caminho).evaluate_string(doc).c_str());
        QVERIFY2(
            lido == e.texto,
            qPrintable(
                QStringLiteral("%1: \"%2\" em vez de \"%3\"").arg(QLatin1String(e.caminho), lido, e.texto)));
    }
}

// ---- Imports through the validation screens ----

enum class Importacao { TxtNfce, TxtNfe, Cfe };

struct CasoImportacao
{
    const char *nome;
    Importacao via;
    QList<std::pair<QString, QString>> trocas; // in the fixture, each text must be there
    QString recusa;
    QList<Esperado> esperados = {};
    bool editar = false; // "Importar TXT / Editar" or "Importar CFeSAT / Editar": a refusal opens no form
};

QList<CasoImportacao> casosDeImportacao()
{
    const QString longo(10000, QLatin1Char('A'));
    // The edits are plain text replacements in the fixture. For example, in the CFe control the
    // payment of 10.5 against a total of 10.45 leaves vTroco 0.05, and 50.00 paid leaves 39.55.
    return {
        {"txt nfce controle", Importacao::TxtNfce, {}, {}},
        {"txt nfe controle", Importacao::TxtNfe, {}, {}},
        {"cfe controle", Importacao::Cfe, {}, {}, {{"//pag/vTroco", "0.05"}}},
        {"txt nfce brancos em volta",
         Importacao::TxtNfce,
         {{"||ARROZ TIPO 1 5KG|10063021||5102|UN|", "||  ARROZ TIPO 1 5KG  |10063021||5102| UN |"}},
         {},
         {{"//det[@nItem='1']/prod/xProd", "ARROZ TIPO 1 5KG"}, {"//det[@nItem='1']/prod/uCom", "UN"}}},
        {"txt nfe brancos em volta",
         Importacao::TxtNfe,
         {{"||PARAFUSO SEXTAVADO 1/4|73181500||5102|UN|",
           "||  PARAFUSO SEXTAVADO 1/4  |73181500||5102| UN |"}},
         {},
         {{"//det[@nItem='1']/prod/xProd", "PARAFUSO SEXTAVADO 1/4"}, {"//det[@nItem='1']/prod/uCom", "UN"}}},
        {"cfe brancos em volta",
         Importacao::Cfe,
         {{"<xProd>ARROZ TIPO 1 5KG</xProd>", "<xProd>  ARROZ TIPO 1 5KG  </xProd>"},
          {"<uCom>UN</uCom>", "<uCom> UN </uCom>"}},
         {},
         {{"//det[@nItem='1']/prod/xProd", "ARROZ TIPO 1 5KG"}, {"//det[@nItem='1']/prod/uCom", "UN"}}},
        {"txt nfce total que os itens nao somam",
         Importacao::TxtNfce,
         {{"|0.00|0.00|64.55|\nYA01", "|0.00|0.00|25.00|\nYA01"}},
         "(vNF)"},
        {"txt nfe total que os itens nao somam",
         Importacao::TxtNfe,
         {{"|0.00|0|64.00|", "|0.00|0|25.00|"}},
         "(vNF)"},
        {"txt nfce editar total que os itens nao somam",
         Importacao::TxtNfce,
         {{"|0.00|0.00|64.55|\nYA01", "|0.00|0.00|25.00|\nYA01"}},
         "(vNF)",
         {},
         true},
        {"txt nfe editar frete que os itens nao fazem",
         Importacao::TxtNfe,
         {{"|60.00|5.00|0.00|1.00|", "|60.00|4.00|0.00|1.00|"}},
         "(vFrete)",
         {},
         true},
        {"txt nfe IPI que os itens nao levam",
         Importacao::TxtNfe,
         {{"|1.00|0.00|0.00|0|0.00|", "|1.00|0.00|5.00|0|0.00|"}},
         "(vIPI)"},
        {"txt nfce numero com letra", Importacao::TxtNfce, {{"|65|1|123|", "|65|1|12A3|"}}, "(nNF)"},
        {"txt nfe serie 1000", Importacao::TxtNfe, {{"|55|1|456|", "|55|1000|456|"}}, "(serie)"},
        {"txt nfce descricao de 10000 caracteres",
         Importacao::TxtNfce,
         {{"ARROZ TIPO 1 5KG", QString(10000, QLatin1Char('A'))}},
         "(xProd)"},
        {"cfe descricao de 10000 caracteres", Importacao::Cfe, {{"ARROZ TIPO 1 5KG", longo}}, "(xProd)"},
        {"cfe emoji na descricao",
         Importacao::Cfe,
         {{"ARROZ TIPO 1 5KG", QStringLiteral("ARROZ 🍚")}},
         "(xProd)"},
        {"cfe troco do pagamento acima do total",
         Importacao::Cfe,
         {{"<vMP>10.5</vMP>", "<vMP>50.00</vMP>"}, {"<vTroco>0.05</vTroco>", "<vTroco>39.55</vTroco>"}},
         {},
         {{"//pag/vTroco", "39.55"}}},
        {"cfe troco que os pagamentos nao deixam",
         Importacao::Cfe,
         {{"<vMP>10.5</vMP>", "<vMP>50.00</vMP>"}},
         "(vTroco)"},
        {"cfe total que os itens nao somam",
         Importacao::Cfe,
         {{"<vCFe>10.45</vCFe>", "<vCFe>10.50</vCFe>"}},
         "(vCFe)"},
        {"cfe editar total que os itens nao somam",
         Importacao::Cfe,
         {{"<vCFe>10.45</vCFe>", "<vCFe>25.00</vCFe>"}},
         "(vCFe)",
         {},
         true},
        {"cfe CSOSN 201", Importacao::Cfe, {{"<CSOSN>102</CSOSN>", "<CSOSN>201</CSOSN>"}}, "CSOSN"},
        {"cfe desconto e acrescimo do item",
         Importacao::Cfe,
         {{"<indRegra>A</indRegra>", "<indRegra>A</indRegra><vDesc>1.00</vDesc><vOutro>0.20</vOutro>"},
          {"<vCFe>10.45</vCFe>", "<vCFe>9.65</vCFe>"},
          {"<vTroco>0.05</vTroco>", "<vTroco>0.85</vTroco>"}},
         {},
         {{"//det[@nItem='1']/prod/vDesc", "1.00"},
          {"//det[@nItem='1']/prod/vOutro", "0.20"},
          {"count(//det[@nItem='2']/prod/vDesc)", "0"},
          {"//ICMSTot/vDesc", "1.00"},
          {"//ICMSTot/vOutro", "0.20"},
          {"//ICMSTot/vNF", "9.65"},
          {"//pag/vTroco", "0.85"}}},
        {"cfe desconto do item que o total nao leva",
         Importacao::Cfe,
         {{"<indRegra>A</indRegra>", "<indRegra>A</indRegra><vDesc>1.00</vDesc>"}},
         "(vCFe)"},
        {"cfe pagamento 99",
         Importacao::Cfe,
         {{"<cMP>1</cMP>", "<cMP>99</cMP>"}},
         {},
         {{"//pag/detPag/tPag", "99"}, {"//pag/detPag/xPag", "Outros meios de pagamento"}}},
        {"txt nfce pagamento 99 com descricao",
         Importacao::TxtNfce,
         {{"YA01|0|01|Dinheiro|50|", "YA01|0|99| Vale da casa |50|"}},
         {},
         {{"//pag/detPag[1]/tPag", "99"}, {"//pag/detPag[1]/xPag", "Vale da casa"}}},
        {"txt nfe pagamento 99 sem descricao",
         Importacao::TxtNfe,
         {{"YA01|0|01|Dinheiro|64.00|", "YA01|0|99||64.00|"}},
         {},
         {{"//pag/detPag/tPag", "99"}, {"//pag/detPag/xPag", "Outros meios de pagamento"}}},
    };
}

// The entry form of the model with one item of 10.00 and no payment, writing into `notas`.
QWidget *abrirFormulario(Ambiente &amb, bool nfe, const QString &notas)
{
    // The folder is created first, because the form writes its document there when saved.
    QDir().mkpath(notas);
    // The cast picks the model's state, so that configurar and documentoMinimo work on the one the
    // chosen form reads.
    DocumentoState &estado = nfe ? static_cast<DocumentoState &>(amb.nfe) : amb.nfce;
    configurar(estado, 2, notas);
    documentoMinimo(estado);
    QWidget *p = nfe ? static_cast<QWidget *>(amb.abrir<EntradaDadosNfePage>())
                     : static_cast<QWidget *>(amb.abrir<EntradaDadosPage>());
    // A short wait lets the form load its state before the test types into it.
    QTest::qWait(10);
    return p;
}

// Types the texts into the dialog on top and presses its confirming button, without waiting for it
// to close (a confirmation may open the next dialog at once).
void confirmarSemFechar(Ambiente &amb, const QMap<QString, QString> &campos)
{
    // QTRY_VERIFY waits for a dialog to be open before the fields are typed into it.
    QTRY_VERIFY(amb.dialogoAberto());
    DialogoMaterial *d = amb.dialogoAberto();
    for (auto it = campos.cbegin(); it != campos.cend(); ++it)
        digitar(d, it.key(), it.value());
    // After the click the function returns at once, leaving the next dialog to the caller.
    QTest::mouseClick(filho<QPushButton>(d, "confirmarDialogo"), Qt::LeftButton);
}

// One refusal of an entry form: what the operator does wrong, the words of the message that names
// it, how he mends it, and what the mended document then says.
struct CasoFormulario
{
    const char *nome;
    bool nfce, nfe;
    // `estragar` makes the error, and `consertar` mends it on the same form before the second
    // save.
    std::function<void(Ambiente &, QWidget *)> estragar, consertar;
    // Each entry must appear in the last snack bar; for example, one entry holds the field's name
    // and another the value as quoted.
    QStringList mensagem; // each of these words is in it
    QList<Esperado> esperados = {};
};

// The pointers are copied into the lambda; they point at string literals, which outlive it.
std::function<void(Ambiente &, QWidget *)> digitando(const char *campo, const char *texto)
{
    return [=](Ambiente &, QWidget *p) { digitar(p, campo, texto); };
}

std::function<void(Ambiente &, QWidget *)> escolhendo(const char *campo, const QString &entrada)
{
    return [=](Ambiente &, QWidget *p) { escolher(p, campo, entrada); };
}

// The first item of the form changed through its own dialog (the NFC-e form: deleted and typed
// again, with `campos` over an ordinary item).
std::function<void(Ambiente &, QWidget *)> noItemDoFormulario(const QMap<QString, QString> &campos)
{
    return [=](Ambiente &amb, QWidget *p) {
        // An ordinary item with one unit of 10,00, so that after mending, the case's expected
        // totals follow from the one field that changed.
        QMap<QString, QString> textos{{"dialogo_codigo", "1"},
                                      {"dialogo_descricao", "PAO DE QUEIJO"},
                                      {"dialogo_ncm", "19059090"},
                                      {"dialogo_quantidade", "1"},
                                      {"dialogo_valor", "10,00"}};
        // Only the fields the case names replace the defaults.
        for (auto it = campos.cbegin(); it != campos.cend(); ++it)
            textos[it.key()] = it.value();
        // The lines as the last redraw left them (a save's notification redraws the NF-e form).
        QTest::qWait(20);
        // On the NF-e form the first item is edited in place. On the NFC-e form it is deleted and
        // typed again, so it stays the only item.
        if (qobject_cast<EntradaDadosNfePage *>(p)) {
            acionarCartao(p, "listaProdutos", 0, "alterarProduto");
        } else {
            acionarCartao(p, "listaProdutos", 0, "excluirProduto");
            clicar(p, "adicionarProduto");
        }
        responderDialogo(amb, textos);
    };
}

QList<CasoFormulario> casosDeFormulario()
{
    // Each row is run on each form it allows, and after mending, the saved document must show the
    // row's expected texts.
    return {
        {"numero com letra",
         true,
         true,
         digitando("nNF", "12A3"),
         digitando("nNF", "123"),
         {"Número da nota (nNF) inválido: \"12A3\" (informe um número inteiro de 1 a 999999999)."},
         {{"//ide/nNF", "123"}}},
        {"desconto que nao e numero",
         true,
         true,
         digitando("vDesc", "R$ 2,00"),
         digitando("vDesc", "2,00"),
         {"Desconto", ": \"R$ 2,00\" não é um número"},
         {{"//ICMSTot/vDesc", "2.00"}, {"//ICMSTot/vNF", "8.00"}}},
        {"frete que nao e numero",
         true,
         true,
         digitando("vFrete", "cinco"),
         digitando("vFrete", "5"),
         {"Frete", ": \"cinco\" não é um número"},
         {{"//ICMSTot/vFrete", "5.00"}}},
        {"quantidade que nao e numero",
         true,
         true,
         noItemDoFormulario({{"dialogo_quantidade", "um"}}),
         noItemDoFormulario({{"dialogo_quantidade", "2,5"}}),
         {"Quantidade do item 1 (qCom): \"um\" não é um número"},
         {{"//det/prod/vProd", "25.00"}}},
        {"item sem NCM",
         true,
         true,
         noItemDoFormulario({{"dialogo_ncm", ""}}),
         noItemDoFormulario({{"dialogo_ncm", "1905.90.90"}}),
         {"NCM do item 1 (NCM) não informado"},
         {{"//det/prod/NCM", "19059090"}}},
        {"CRT 3",
         true,
         true,
         escolhendo("crt", QStringLiteral("Regime Normal (3)")),
         escolhendo("crt", QStringLiteral("Simples Nacional (1)")),
         {"(CRT) 3 - Regime Normal"},
         {{"//emit/CRT", "1"}}},
        {"CRT 2",
         true,
         true,
         escolhendo("crt", QStringLiteral("Simples Nacional - excesso de sublimite (2)")),
         escolhendo("crt", QStringLiteral("MEI (4)")),
         {"(CRT) 2 - Simples Nacional - excesso de sublimite"},
         {{"//emit/CRT", "4"}}},
        {"IE do destinatario",
         true,
         false,
         [](Ambiente &, QWidget *p) {
             // A taxpayer recipient with a state registration, which the NFC-e must refuse.
             digitar(p, "destXNome", "Mercado Central");
             digitar(p, "destCpfCnpj", "11.222.333/0001-81");
             escolher(p, "destIndIEDest", QStringLiteral("1 - Contribuinte ICMS"));
             digitar(p, "destIE", "110.042.490.114");
         },
         escolhendo("destIndIEDest", QStringLiteral("9 - Não Contribuinte ICMS")),
         {"A NFC-e não leva a inscrição estadual do destinatário"},
         {{"//dest/CNPJ", "11222333000181"}, {"//dest/indIEDest", "9"}}},
        {"CFOP interestadual",
         true,
         false,
         noItemDoFormulario({{"dialogo_cfop", "6102"}}),
         noItemDoFormulario({{"dialogo_cfop", "5102"}}),
         {"CFOP do item 1 (CFOP) 6102 não cabe numa NFC-e"},
         {{"//det/prod/CFOP", "5102"}}},
    };
}

// The text of the one document a form has written into `notas`, once it is there.
QString documentoGravado(const QString &notas)
{
    // The folder is listed again on every poll. qWaitFor gives up after its default timeout, and
    // the files found are then logged.
    const auto arquivos = [&] { return QDir(notas).entryList(QDir::Files); };
    if (!QTest::qWaitFor([&] { return arquivos().size() == 1; }))
        qWarning("documentos gravados: %s", qPrintable(arquivos().join(' ')));
    // Anything other than exactly one file gives an empty string, which then fails the schema
    // check in the caller.
    return arquivos().size() == 1 ? QString::fromUtf8(ler(QDir(notas).filePath(arquivos().constFirst())))
                                  : QString();
}

// The rows of a test run on both entry forms.
void nosDoisFormularios()
{
    // Every test that uses these rows runs once per form, with `nfe` choosing the form and state.
    QTest::addColumn<bool>("nfe");
    QTest::newRow("NFC-e") << false;
    QTest::newRow("NF-e") << true;
}

} // namespace

class TstDocumentoAceito : public QObject
{
    Q_OBJECT
private slots:
    // Without the schemas every acceptance check would fail, so the whole run stops here with the
    // setup hint.
    void initTestCase() { QVERIFY2(m_esquema.carregado(), "schemas missing: run scripts/setup.sh"); }

    // One row for each pair of case and path whose bit is set in the case's `vias`, tagged "case
    // name: path name".
    void construtores_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<int>("via");
        const QList<Caso> lista = casos();
        for (int i = 0; i < lista.size(); ++i) {
            for (int via : {NfceEntrada, NfceImportacao, NfeEntrada, NfeImportacao, NfeGerador}) {
                if (lista.at(i).vias & via)
                    QTest::addRow("%s: %s", lista.at(i).nome, nomeDaVia(via)) << i << via;
            }
        }
    }
    void construtores()
    {
        QFETCH(int, caso);
        QFETCH(int, via);
        // The index from the data row picks the case from a freshly built list in the same order.
        const Caso c = casos().at(caso);
        const Construcao r = construir(via, c);
        if (!c.recusa.isEmpty()) {
            // A refused row prints the start of the XML it was given instead, if it was accepted
            // after all.
            QVERIFY2(r.recusado, qPrintable(QStringLiteral("aceito:\n") + r.xml.left(3000)));
            QVERIFY2(r.mensagem.contains(c.recusa), qPrintable(r.mensagem));
            return;
        }
        QVERIFY2(!r.recusado, qPrintable(r.mensagem));
        // `via & nfces` is non-zero exactly for the two NFC-e paths.
        conferirAceito(r.xml, via & nfces, c.esperados, m_esquema);
    }

    void importacoes_data()
    {
        QTest::addColumn<int>("caso");
        const QList<CasoImportacao> lista = casosDeImportacao();
        for (int i = 0; i < lista.size(); ++i)
            QTest::newRow(lista.at(i).nome) << i;
    }
    // The import through its screen: either a message that names the field, with no document written
    // and the state as it was, or the document file the tax authority accepts.
    void importacoes()
    {
        QFETCH(int, caso);
        const CasoImportacao c = casosDeImportacao().at(caso);
        Ambiente amb;
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        QDir().mkpath(notas);
        // Only the NF-e TXT import uses the NF-e state; the CFe import goes through the NFC-e
        // screen and state.
        const bool nfe = c.via == Importacao::TxtNfe;
        DocumentoState &estado = nfe ? static_cast<DocumentoState &>(amb.nfe) : amb.nfce;
        configurar(estado, notas, 2);
        // A known earlier document, so a refused import can be shown to have left the state's
        // generated XML untouched.
        estado.setXmlGerado(QStringLiteral("<anterior/>"));

        const QString nome = c.via == Importacao::TxtNfce  ? QStringLiteral("nfce_venda.txt")
                             : c.via == Importacao::TxtNfe ? QStringLiteral("nfe_venda.txt")
                                                           : QStringLiteral("cfe_venda.xml");
        const QByteArray original = ler(fixture(nome));
        // TXT fixtures are read and written as Latin-1, and CFe fixtures as UTF-8, so the edited
        // file keeps its original encoding.
        const bool txt = c.via != Importacao::Cfe;
        const QString texto =
            comTrocas(txt ? QString::fromLatin1(original) : QString::fromUtf8(original), c.trocas);
        const QString arquivo = amb.pastaTemporaria.filePath(nome);
        escrever(arquivo, txt ? texto.toLatin1() : texto.toUtf8());
        // The fake platform hands this path to the next file request, so the button imports the
        // edited copy.
        amb.plataforma.proximoArquivo = arquivo;

        QWidget *tela = nfe ? static_cast<QWidget *>(amb.abrir<XmlValidatorNfePage>())
                            : static_cast<QWidget *>(amb.abrir<XmlValidatorPage>());
        // With `editar` set, the import that would open the form is used. A refusal must then
        // leave the validation screen current.
        const char *botao = txt ? (c.editar ? "importarTxtEditar" : "importarTxtValidarXml")
                                : (c.editar ? "importarCFeSatEditar" : "importarCFeSatValidarXml");
        clicar(tela, botao);
        // Both an accepted and a refused import post a snack bar, so the test waits for one before
        // looking at the folder.
        QTRY_VERIFY(!amb.snackBars().isEmpty());
        if (c.editar)
            QCOMPARE(amb.paginaAtual(), tela); // no form opened
        // Only XML files count, so the edited fixture written beside the notes folder does not
        // matter.
        const QStringList escritos = QDir(notas).entryList({QStringLiteral("*.xml")}, QDir::Files);
        if (!c.recusa.isEmpty()) {
            QVERIFY2(amb.snackBars().constFirst().contains(c.recusa), qPrintable(amb.snackBars().join('\n')));
            QVERIFY2(escritos.isEmpty(), qPrintable(escritos.join(' ')));
            QCOMPARE(estado.xmlGerado, std::optional<QString>(QStringLiteral("<anterior/>")));
            return;
        }
        QVERIFY2(escritos.size() == 1, qPrintable(amb.snackBars().join('\n')));
        const QString xml = QString::fromUtf8(ler(QDir(notas).filePath(escritos.constFirst())));
        conferirAceito(xml, !nfe, c.esperados, m_esquema);
        // The file name is "NFe" followed by the 44 digits that follow the `Id="NFe` text, seven
        // characters into the match, and ".xml".
        QCOMPARE(escritos.constFirst(),
                 QStringLiteral("NFe") + xml.mid(xml.indexOf("Id=\"NFe") + 7, 44) + ".xml");
    }

    // The entry forms: a refused field leaves no file and says which field it was; mended, the same
    // form writes the document, named after the key it carries.
    void formularioRecusaSemGravar_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<int>("caso");
        const QList<CasoFormulario> lista = casosDeFormulario();
        for (int i = 0; i < lista.size(); ++i) {
            // Each case is tried on the NFC-e form, the NF-e form, or both, as its flags allow.
            for (const bool nfe : {false, true}) {
                if (nfe ? lista.at(i).nfe : lista.at(i).nfce)
                    QTest::addRow("%s: %s", lista.at(i).nome, nfe ? "NF-e" : "NFC-e") << nfe << i;
            }
        }
    }
    void formularioRecusaSemGravar()
    {
        QFETCH(bool, nfe);
        QFETCH(int, caso);
        const CasoFormulario c = casosDeFormulario().at(caso);
        Ambiente amb;
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        QWidget *p = abrirFormulario(amb, nfe, notas);
        const DocumentoState &estado = nfe ? static_cast<DocumentoState &>(amb.nfe) : amb.nfce;
        c.estragar(amb, p);
        clicar(p, "salvarXml");
        QTRY_VERIFY(!amb.snackBars().isEmpty());
        // The refusal must reach the operator as a save error that carries the builder's exception
        // text, with every word the row names.
        QVERIFY2(amb.snackBars().last().startsWith(QStringLiteral("❌ Erro ao salvar XML: Exception: ")),
                 qPrintable(amb.snackBars().last()));
        for (const QString &trecho : c.mensagem)
            QVERIFY2(amb.snackBars().last().contains(trecho), qPrintable(amb.snackBars().last()));
        // A refused save leaves the folder empty and sets no key on the state.
        QCOMPARE(QDir(notas).entryList(QDir::Files), QStringList());
        QVERIFY(!estado.chaveAcesso);

        // The mend is made on the same open form, with no new screen.
        c.consertar(amb, p);
        clicar(p, "salvarXml");
        QTRY_COMPARE(QDir(notas).entryList(QDir::Files).size(), 1);
        const QString arquivo = QDir(notas).entryList(QDir::Files).constFirst();
        const QString xml = QString::fromUtf8(ler(QDir(notas).filePath(arquivo)));
        // The written file's name is derived from the key inside the document it holds.
        QCOMPARE(arquivo, QStringLiteral("Nfe") + *fiscal::chaveDoXml(xml) + QStringLiteral(".xml"));
        conferirAceito(xml, !nfe, c.esperados, m_esquema);
    }

    // What an operator types the Brazilian way reaches the document as he meant it.
    void formularioLeOQueSeDigita_data() { nosDoisFormularios(); }
    void formularioLeOQueSeDigita()
    {
        QFETCH(bool, nfe);
        Ambiente amb;
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        QWidget *p = abrirFormulario(amb, nfe, notas); // one item of 10.00, no payment
        clicar(p, "adicionarProduto");
        responderDialogo(amb, {{"dialogo_codigo", "P2"},
                               {"dialogo_descricao", "Queijo"},
                               {"dialogo_ncm", "04061010"},
                               {"dialogo_quantidade", "1,5"},
                               {"dialogo_valor", "1.234,56"}});
        // A comma decimal and a thousands dot in the note fields must be read as 5.30 and 1000.00.
        digitar(p, "vDesc", "5,30");
        digitar(p, "vFrete", "1.000,00");
        clicar(p, "adicionarPagamento");
        // The payment typed equals the note total exactly, so the document must carry no vTroco.
        responderDialogo(amb, {{"dialogo_tPag", "01"}, {"dialogo_vPag", "2.856,54"}});
        clicar(p, "salvarXml");
        const QString xml = documentoGravado(notas);
        // 10.00 + 1,5 x 1.234,56 (1851.84) + 1000.00 - 5.30
        conferirAceito(xml, !nfe,
                       {{"//det[@nItem='2']/prod/qCom", "1.5000"},
                        {"//det[@nItem='2']/prod/vUnCom", "1234.5600"},
                        {"//det[@nItem='2']/prod/vProd", "1851.84"},
                        {"//ICMSTot/vDesc", "5.30"},
                        {"//ICMSTot/vFrete", "1000.00"},
                        {"//ICMSTot/vNF", "2856.54"},
                        {"//pag/detPag/vPag", "2856.54"},
                        {"count(//pag/vTroco)", "0"}},
                       m_esquema);
    }

    // The item's own CSOSN, brought by an import, reaches its ICMS group when a form saves it.
    void formularioEscreveOCsosnDoItem_data() { nosDoisFormularios(); }
    void formularioEscreveOCsosnDoItem()
    {
        QFETCH(bool, nfe);
        Ambiente amb;
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        DocumentoState &estado = nfe ? static_cast<DocumentoState &>(amb.nfe) : amb.nfce;
        QDir().mkpath(notas);
        configurar(estado, 2, notas);
        documentoMinimo(estado);
        // CSOSN and CEST are set on the items before the form opens, as an import would leave
        // them, so the form loads them with the item.
        QList<ProdutoItem> itens = *estado.produtos;
        itens[0][QStringLiteral("csosn")] = QStringLiteral("500");
        itens[0][QStringLiteral("cest")] = QStringLiteral("0300700");
        estado.produtos = itens;
        QWidget *p = nfe ? static_cast<QWidget *>(amb.abrir<EntradaDadosNfePage>())
                         : static_cast<QWidget *>(amb.abrir<EntradaDadosPage>());
        QTest::qWait(10);
        clicar(p, "salvarXml");
        const QString xml = documentoGravado(notas);
        conferirAceito(xml, !nfe,
                       {{"name(//det/imposto/ICMS/*)", "ICMSSN500"},
                        {"//det/imposto/ICMS/*/CSOSN", "500"},
                        {"//det/prod/CEST", "0300700"}},
                       m_esquema);
    }

    // The form 99 ("Outros") asks for its description, again while it is left blank, and the
    // document carries it.
    void formularioPedeADescricaoDoPagamento99_data() { nosDoisFormularios(); }
    void formularioPedeADescricaoDoPagamento99()
    {
        QFETCH(bool, nfe);
        Ambiente amb;
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        auto *p = static_cast<FormularioDocumento *>(abrirFormulario(amb, nfe, notas));
        // Cancelling the description adds no payment.
        clicar(p, "adicionarPagamento");
        // Form 99 with a value opens the description dialog right after the first one is
        // confirmed.
        confirmarSemFechar(amb, {{"dialogo_tPag", "99"}, {"dialogo_vPag", "10,00"}});
        const QString tituloDescricao = QStringLiteral("Descrição do Pagamento (tPag 99 - Outros)");
        QTRY_VERIFY(amb.dialogoAberto() && amb.dialogoAberto()->rotuloTitulo()->text() == tituloDescricao);
        // Cancelling the description drops the payment that was started.
        responderDialogo(amb, {}, QStringLiteral("cancelarDialogo"));
        QVERIFY(p->pagamentos().isEmpty());

        clicar(p, "adicionarPagamento");
        confirmarSemFechar(amb, {{"dialogo_tPag", "99"}, {"dialogo_vPag", "10,00"}});
        QTRY_VERIFY(amb.dialogoAberto());
        DialogoMaterial *descricao = amb.dialogoAberto();
        // A description of blanks is confirmed.
        confirmarSemFechar(amb, {{"dialogo_xPag", "   "}});
        // Blank: asked again.
        QTRY_VERIFY(amb.dialogoAberto() && amb.dialogoAberto() != descricao);
        QCOMPARE(amb.dialogoAberto()->rotuloTitulo()->text(), tituloDescricao);
        responderDialogo(amb, {{"dialogo_xPag", " Vale da casa "}});
        // The value is kept with a dot and the description trimmed, both in the form's list and in
        // its line text.
        QCOMPARE(p->pagamentos(),
                 QList<PagamentoItem>({{{"tPag", "99"}, {"vPag", "10.00"}, {"xPag", "Vale da casa"}}}));
        QCOMPARE(textosDaLinha(p, "pagamento1"), QStringList({"tPag=99 | vPag=10.00 | xPag=Vale da casa"}));

        clicar(p, "salvarXml");
        const QString xml = documentoGravado(notas);
        conferirAceito(xml, !nfe, {{"//pag/detPag/tPag", "99"}, {"//pag/detPag/xPag", "Vale da casa"}},
                       m_esquema);
    }

    // The four expenses of the whole document typed on a form reach its totals, shared over the
    // items, and its note total.
    void formularioLevaAsDespesasDoDocumento_data() { nosDoisFormularios(); }
    void formularioLevaAsDespesasDoDocumento()
    {
        QFETCH(bool, nfe);
        Ambiente amb;
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        QWidget *p = abrirFormulario(amb, nfe, notas); // one item of 10.00, no payment
        // One item of 10.00, plus freight 5, less discount 2, plus insurance 4 and other expenses
        // 3, gives vNF 20.00. The single item carries the whole insurance and other expenses.
        digitar(p, "vFrete", "5.00");
        digitar(p, "vDesc", "2.00");
        digitar(p, "vSeg", "4.00");
        digitar(p, "vOutro", "3.00");
        clicar(p, "salvarXml");
        const QString xml = documentoGravado(notas);
        conferirAceito(xml, !nfe,
                       {{"//ICMSTot/vFrete", "5.00"},
                        {"//ICMSTot/vDesc", "2.00"},
                        {"//ICMSTot/vSeg", "4.00"},
                        {"//ICMSTot/vOutro", "3.00"},
                        {"//det/prod/vSeg", "4.00"},
                        {"//det/prod/vOutro", "3.00"},
                        {"//ICMSTot/vNF", "20.00"},
                        {"//pag/detPag/vPag", "20.00"}},
                       m_esquema);
    }

    // The forms hold at most the 990 items of a document, as the imports do.
    void formularioParaEm990Itens_data() { nosDoisFormularios(); }
    void formularioParaEm990Itens()
    {
        QFETCH(bool, nfe);
        Ambiente amb;
        DocumentoState &estado = nfe ? static_cast<DocumentoState &>(amb.nfe) : amb.nfce;
        configurar(estado, 2, amb.pastaTemporaria.path());
        documentoMinimo(estado);
        // 990 copies of the example's first item fill the state before the form is created.
        estado.produtos = QList<ProdutoItem>(990, estado.produtos->constFirst());
        // The window stays hidden: nothing here needs 990 rows laid out on a screen.
        FormularioDocumento *p =
            nfe ? static_cast<FormularioDocumento *>(new EntradaDadosNfePage(amb.contexto()))
                : static_cast<FormularioDocumento *>(new EntradaDadosPage(amb.contexto()));
        // Opened through the navigation without showing the window; the wait lets the form load
        // all 990 items.
        amb.janela.navegacao().abrir(p);
        QTRY_COMPARE(p->produtos().size(), 990);
        auto *adicionar = filho<QPushButton>(p, "adicionarProduto");
        // The 991st addition is refused with a snack bar, opens no dialog and leaves the count
        // unchanged.
        adicionar->click();
        QTRY_VERIFY(!amb.snackBars().isEmpty());
        QCOMPARE(amb.snackBars().last(), QStringLiteral("❌ A nota já tem 990 itens, o máximo por nota."));
        QCOMPARE(amb.dialogoAberto(), nullptr);
        QCOMPARE(p->produtos().size(), 990);
        // One item out, and the dialog opens again.
        acionarCartao(p, "listaProdutos", 989, "excluirProduto");
        QTRY_COMPARE(p->produtos().size(), 989);
        adicionar->click();
        // Now the item dialog opens, and no second snack bar has been posted.
        QTRY_VERIFY(amb.janela.findChild<DialogoMaterial *>());
        QCOMPARE(amb.snackBars().size(), 1);
    }

private:
    // Built with the test object, so initTestCase can check that it loaded before any row uses it.
    EsquemaNfe m_esquema;
};

QTEST_MAIN(TstDocumentoAceito)
#include "tst_documento_aceito.moc"
