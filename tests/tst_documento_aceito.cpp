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

const QString dhEmiPadrao = QStringLiteral("2026-01-05T09:07:03-03:00");

enum Via : int {
    NfceEntrada = 1,
    NfceImportacao = 2,
    NfeEntrada = 4,
    NfeImportacao = 8,
    NfeGerador = 16,
};
constexpr int nfces = NfceEntrada | NfceImportacao;
constexpr int nfes = NfeEntrada | NfeImportacao | NfeGerador;
constexpr int todas = nfces | nfes;
// The builders that write each item's own CSOSN (the NFC-e form writes 102 for every item).
constexpr int comCsosnDoItem = NfceImportacao | nfes;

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
    std::function<void(DocumentoState &)> ajuste;
    QString recusa;
    QList<Esperado> esperados = {};
    QString dhEmi = dhEmiPadrao;
};

NfeState *comoNfe(DocumentoState &e)
{
    return qobject_cast<NfeState *>(&e);
}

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
    if (NfeState *nfe = comoNfe(e))
        nfe->setTotaisFiscais(t);
    else
        static_cast<NfceState &>(e).setTotaisOpcionais(t.vDesc, t.vFrete, t.vOutro, t.vSeg);
}

QList<Caso> casos()
{
    const QString muitoLongo(10000, QLatin1Char('X'));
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
             e.setProdutos({itemSimples("1", "0,01"), itemSimples("3", "0,335"), itemSimples("7", "1,10")});
             totais(e, {.vDesc = 0.05, .vFrete = 1, .vOutro = 0.02, .vSeg = 0.01});
             e.setPagamentos({});
         },
         {},
         {{"//ICMSTot/vFrete", "1.00"}, {"//ICMSTot/vDesc", "0.05"}}},
        {"itens com desconto 10 e frete 7",
         nfes,
         [](DocumentoState &e) {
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
             e.setPagamentos({{{"tPag", "01"}, {"vPag", "100,00"}}});
         },
         {},
         {{"//pag/vTroco", "34.70"}}},
        {"total dos produtos acima do leiaute", todas,
         [](DocumentoState &e) {
             e.setProdutos(QList<ProdutoItem>(2, itemSimples("60000", "100000000")));
             e.setPagamentos({});
             totais(e, {});
         },
         "(vProd)"},
        {"frete do documento acima do leiaute", todas,
         [](DocumentoState &e) {
             totais(e, {.vFrete = 12345678901234});
             e.setPagamentos({});
         },
         "(vFrete)"},
        {"total da nota acima do leiaute", todas,
         [](DocumentoState &e) {
             e.setProdutos({itemSimples("90000", "100000000")});
             totais(e, {.vFrete = 9000000000000});
             e.setPagamentos({});
         },
         "(vNF)"},
        {"total com IBS e CBS acima do leiaute", todas,
         [](DocumentoState &e) {
             e.setProdutos({itemSimples("99500", "100000000")});
             e.setPagamentos({});
             totais(e, {});
         },
         "(vNFTot)"},
        {"base do ICMS acima do leiaute", nfes,
         [](DocumentoState &e) {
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
             e.setPagamentos({{{"tPag", "01"}, {"vPag", "12345678901234,00"}}});
         },
         "(vPag)"},
        {"troco acima do leiaute", todas,
         [](DocumentoState &e) {
             e.setPagamentos(QList<PagamentoItem>(2, {{"tPag", "01"}, {"vPag", "9999999999999,99"}}));
         },
         "(vTroco)"},
        {"101 pagamentos", todas,
         [](DocumentoState &e) {
             e.setPagamentos(QList<PagamentoItem>(101, {{"tPag", "01"}, {"vPag", "0,01"}}));
         },
         "(detPag)"},
        {"100 pagamentos",
         todas,
         [](DocumentoState &e) {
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
             Endereco end{.xLgr = "RUA\tDAS\nFLORES\r\n",
                          .nro = "123",
                          .xBairro = "CENTRO",
                          .cMun = "3550308",
                          .xMun = "SAO PAULO",
                          .UF = "SP",
                          .CEP = "01001-000"};
             e.setEnderEmit(end);
         },
         {},
         {{"//enderEmit/xLgr", "RUA DAS FLORES"}}},
        {"brancos em volta dos textos do item",
         todas,
         [](DocumentoState &e) {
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
        {"CSOSN 101", comCsosnDoItem, noPrimeiroItem("csosn", "101"), "CSOSN"},
        {"CSOSN 201", comCsosnDoItem, noPrimeiroItem("csosn", "201"), "CSOSN"},
        {"CSOSN 202", comCsosnDoItem, noPrimeiroItem("csosn", "202"), "CSOSN"},
        {"CSOSN 203", comCsosnDoItem, noPrimeiroItem("csosn", "203"), "CSOSN"},
        {"CSOSN desconhecido", comCsosnDoItem, noPrimeiroItem("csosn", "999"), "CSOSN"},
        {"CSOSN 101 no formulario da NFC-e", NfceEntrada, noPrimeiroItem("csosn", "101"), {}},
        {"municipio do emitente vazio",
         todas,
         [](DocumentoState &e) {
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

struct Construcao
{
    QString xml;
    bool recusado = false;
    QString mensagem;
};

Construcao construir(int via, const Caso &caso)
{
    Construcao r;
    const Instalacao inst = teste::instalacaoDosDocumentos();
    try {
        if (via & nfces) {
            NfceState e;
            preencherNfce(e);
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
    const QStringList schema = esquema.validar(comGruposDoServico(xml, nfce));
    QVERIFY2(schema.isEmpty(), qPrintable(schema.join('\n') + '\n' + xml.left(4000)));
    const QStringList chave = divergenciasDaChave(xml);
    QVERIFY2(chave.isEmpty(), qPrintable(chave.join('\n')));
    const QStringList somas = divergenciasDosTotais(xml);
    QVERIFY2(somas.isEmpty(), qPrintable(somas.join('\n')));
    pugi::xml_document doc;
    const QByteArray utf8 = xml.toUtf8();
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
    };
}

// The entry form of the model with one item of 10.00 and no payment, writing into `notas`.
QWidget *abrirFormulario(Ambiente &amb, bool nfe, const QString &notas)
{
    QDir().mkpath(notas);
    DocumentoState &estado = nfe ? static_cast<DocumentoState &>(amb.nfe) : amb.nfce;
    configurar(estado, 2, notas);
    documentoMinimo(estado);
    QWidget *p = nfe ? static_cast<QWidget *>(amb.abrir<EntradaDadosNfePage>())
                     : static_cast<QWidget *>(amb.abrir<EntradaDadosPage>());
    QTest::qWait(10);
    return p;
}

// The rows of a test run on both entry forms.
void nosDoisFormularios()
{
    QTest::addColumn<bool>("nfe");
    QTest::newRow("NFC-e") << false;
    QTest::newRow("NF-e") << true;
}

} // namespace

class TstDocumentoAceito : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_esquema.carregado(), "schemas missing: run scripts/setup.sh"); }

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
        const Caso c = casos().at(caso);
        const Construcao r = construir(via, c);
        if (!c.recusa.isEmpty()) {
            QVERIFY2(r.recusado, qPrintable(QStringLiteral("aceito:\n") + r.xml.left(3000)));
            QVERIFY2(r.mensagem.contains(c.recusa), qPrintable(r.mensagem));
            return;
        }
        QVERIFY2(!r.recusado, qPrintable(r.mensagem));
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
        const bool nfe = c.via == Importacao::TxtNfe;
        DocumentoState &estado = nfe ? static_cast<DocumentoState &>(amb.nfe) : amb.nfce;
        configurar(estado, notas, 2);
        estado.setXmlGerado(QStringLiteral("<anterior/>"));

        const QString nome = c.via == Importacao::TxtNfce  ? QStringLiteral("nfce_venda.txt")
                             : c.via == Importacao::TxtNfe ? QStringLiteral("nfe_venda.txt")
                                                           : QStringLiteral("cfe_venda.xml");
        const QByteArray original = ler(fixture(nome));
        const bool txt = c.via != Importacao::Cfe;
        const QString texto =
            comTrocas(txt ? QString::fromLatin1(original) : QString::fromUtf8(original), c.trocas);
        const QString arquivo = amb.pastaTemporaria.filePath(nome);
        escrever(arquivo, txt ? texto.toLatin1() : texto.toUtf8());
        amb.plataforma.proximoArquivo = arquivo;

        QWidget *tela = nfe ? static_cast<QWidget *>(amb.abrir<XmlValidatorNfePage>())
                            : static_cast<QWidget *>(amb.abrir<XmlValidatorPage>());
        const char *botao = txt ? (c.editar ? "importarTxtEditar" : "importarTxtValidarXml")
                                : (c.editar ? "importarCFeSatEditar" : "importarCFeSatValidarXml");
        clicar(tela, botao);
        QTRY_VERIFY(!amb.snackBars().isEmpty());
        if (c.editar)
            QCOMPARE(amb.paginaAtual(), tela); // no form opened
        const QStringList escritos = QDir(notas).entryList({QStringLiteral("*.xml")}, QDir::Files);
        if (!c.recusa.isEmpty()) {
            QVERIFY2(amb.snackBars().constFirst().contains(c.recusa), qPrintable(amb.snackBars().join('\n')));
            QVERIFY2(escritos.isEmpty(), qPrintable(escritos.join(' ')));
            QCOMPARE(estado.xmlGerado, std::optional<QString>(QStringLiteral("<anterior/>")));
            return;
        }
        QCOMPARE(escritos.size(), 1);
        const QString xml = QString::fromUtf8(ler(QDir(notas).filePath(escritos.constFirst())));
        conferirAceito(xml, !nfe, c.esperados, m_esquema);
        QCOMPARE(escritos.constFirst(),
                 QStringLiteral("NFe") + xml.mid(xml.indexOf("Id=\"NFe") + 7, 44) + ".xml");
    }

    // The entry forms: a refused field leaves no file and says which field it was.
    void formularioRecusaSemGravar_data() { nosDoisFormularios(); }
    void formularioRecusaSemGravar()
    {
        QFETCH(bool, nfe);
        Ambiente amb;
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        QWidget *p = abrirFormulario(amb, nfe, notas);
        const DocumentoState &estado = nfe ? static_cast<DocumentoState &>(amb.nfe) : amb.nfce;
        digitar(p, "nNF", "12A3");
        clicar(p, "salvarXml");
        QTRY_VERIFY(!amb.snackBars().isEmpty());
        QCOMPARE(amb.snackBars().last(),
                 QStringLiteral(
                     "❌ Erro ao salvar XML: Exception: Número da nota (nNF) inválido: \"12A3\" (informe "
                     "um número inteiro de 1 a 999999999)."));
        QCOMPARE(QDir(notas).entryList(QDir::Files), QStringList());
        QVERIFY(!estado.chaveAcesso);

        // Mended, the same form writes the document, named after the key it carries.
        digitar(p, "nNF", "123");
        clicar(p, "salvarXml");
        QTRY_COMPARE(QDir(notas).entryList(QDir::Files).size(), 1);
        const QString arquivo = QDir(notas).entryList(QDir::Files).constFirst();
        const QString xml = QString::fromUtf8(ler(QDir(notas).filePath(arquivo)));
        QCOMPARE(arquivo, QStringLiteral("Nfe") + *fiscal::chaveDoXml(xml) + QStringLiteral(".xml"));
        conferirAceito(xml, !nfe, {{"//ide/nNF", "123"}}, m_esquema);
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
        digitar(p, "vFrete", "5.00");
        digitar(p, "vDesc", "2.00");
        digitar(p, "vSeg", "4.00");
        digitar(p, "vOutro", "3.00");
        clicar(p, "salvarXml");
        QTRY_COMPARE(QDir(notas).entryList(QDir::Files).size(), 1);
        const QString xml =
            QString::fromUtf8(ler(QDir(notas).filePath(QDir(notas).entryList(QDir::Files).constFirst())));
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
        estado.produtos = QList<ProdutoItem>(990, estado.produtos->constFirst());
        // The window stays hidden: nothing here needs 990 rows laid out on a screen.
        FormularioDocumento *p =
            nfe ? static_cast<FormularioDocumento *>(new EntradaDadosNfePage(amb.contexto()))
                : static_cast<FormularioDocumento *>(new EntradaDadosPage(amb.contexto()));
        amb.janela.navegacao().abrir(p);
        QTRY_COMPARE(p->produtos().size(), 990);
        auto *adicionar = filho<QPushButton>(p, "adicionarProduto");
        adicionar->click();
        QTRY_VERIFY(!amb.snackBars().isEmpty());
        QCOMPARE(amb.snackBars().last(), QStringLiteral("❌ A nota já tem 990 itens, o máximo por nota."));
        QCOMPARE(amb.dialogoAberto(), nullptr);
        QCOMPARE(p->produtos().size(), 990);
        // One item out, and the dialog opens again.
        acionarCartao(p, "listaProdutos", 989, "excluirProduto");
        QTRY_COMPARE(p->produtos().size(), 989);
        adicionar->click();
        QTRY_VERIFY(amb.janela.findChild<DialogoMaterial *>());
        QCOMPARE(amb.snackBars().size(), 1);
    }

private:
    EsquemaNfe m_esquema;
};

QTEST_MAIN(TstDocumentoAceito)
#include "tst_documento_aceito.moc"
