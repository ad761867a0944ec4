/*
 * Builds NFC-e and NF-e XML through each builder variant and import path of the fiscal module,
 * then checks the results with QtTest against a loaded schema, against libxml2 well-formedness and
 * against the documents' own arithmetic and access key. Case tables (casos, hostis,
 * listaImportacoesHostis) hold lambdas that produce documents only when a row runs. Each
 * data-driven slot stores just a row index, rebuilds its table and runs that row. For hostile
 * rows, montar builds the clean state and the hostilized state of the same row, and the hostile
 * document is then judged against the clean one: element structure, texts read back, code digits,
 * totals, key and, when the row allows it, the schema. Every builder call here passes the same
 * emission time dhEmi, and initTestCase must find the schemas loaded before any slot validates.
 */
#include "fiscal/erros.h"
#include "fiscal/importacao_cfe.h"
#include "fiscal/importacao_txt.h"
#include "fiscal/regras.h"
#include "fiscal/xml_nfce.h"
#include "fiscal/xml_nfe.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "plataforma/instalacao.h"
#include "suporte/arquivos.h"
#include "suporte/conferencia_documento.h"
#include "suporte/documentos_exemplo.h"
#include "suporte/xml_consulta.h"

#include <QRegularExpression>
#include <QtTest>
#include <functional>
#include <libxml/parser.h>
#include <limits>

using fiscal::VarianteNfce;
using fiscal::VarianteNfe;
using teste::comGruposDoServico;
using teste::comTrocas;

namespace {

// Fixed emission time passed to every builder call in this file, so the clean and hostile builds
// that valoresHostis compares never differ by when they were built.
const QString dhEmi = QStringLiteral("2026-01-05T09:07:03-03:00");

// An item map with fixed values where only CSOSN and CEST vary; an empty cest is still present as
// a key with an empty value. Six of these items at 4,99 add up to 29,94, which is why the CSOSN
// case sets the fiscal total to 29.94.
ProdutoItem itemComCsosn(const QString &csosn, const QString &cest = QString())
{
    return {{QStringLiteral("codigo"), QStringLiteral("77")},
            {QStringLiteral("descricao"), QStringLiteral("ITEM")},
            {QStringLiteral("ncm"), QStringLiteral("22021000")},
            {QStringLiteral("cest"), cest},
            {QStringLiteral("quantidade"), QStringLiteral("1")},
            {QStringLiteral("valor"), QStringLiteral("4,99")},
            {QStringLiteral("csosn"), csosn}};
}

// Order matters: the example state is filled first and the optional adjustment runs on the filled
// state, so each case names only what it changes. The built XML goes through comGruposDoServico
// with true for the NFC-e; nfe passes false.
QString nfce(const VarianteNfce &v, const std::function<void(NfceState &)> &ajuste = {})
{
    NfceState e;
    teste::preencherNfce(e);
    if (ajuste)
        ajuste(e);
    return comGruposDoServico(fiscal::_montarXmlNfce(e, dhEmi, teste::instalacaoDosDocumentos(), v), true);
}

// Same fill, adjust and build order as nfce, for the NF-e state and builder, with false as
// comGruposDoServico's flag.
QString nfe(const VarianteNfe &v, const std::function<void(NfeState &)> &ajuste = {})
{
    NfeState e;
    teste::preencherNfe(e);
    if (ajuste)
        ajuste(e);
    return comGruposDoServico(fiscal::_montarXmlNfe(e, dhEmi, teste::instalacaoDosDocumentos(), v), false);
}

// The documents of the imports, as the validation screens build them from a file.
template <class Estado> void configurarImportacao(Estado &s)
{
    // Set before the import reads the file; cfe also takes its annotated configuration from these
    // values, so they must be in place before ConfiguracaoAnotada::de runs.
    s.emitCNPJ = QStringLiteral("99888777000166");
    s.tpAmb = 2;
    s.csc = QStringLiteral("CSC-PRODUCAO");
    s.idToken = QStringLiteral("000001");
    s.cscHomo = QStringLiteral("CSC-HOMOLOGACAO");
    s.idTokenHomo = QStringLiteral("000002");
}

// Reads a fixture from the test data directory by its relative name and decodes it according to
// its extension.
QString fixture(const char *nome)
{
    const QByteArray bytes = teste::ler(teste::dados(QLatin1String(nome)));
    // The TXT export is Latin-1; the XML fixtures are UTF-8.
    return QLatin1String(nome).endsWith(QLatin1String(".txt")) ? QString::fromLatin1(bytes)
                                                               : QString::fromUtf8(bytes);
}

// Runs the TXT import with the ValidarXml ending and builds the import variant from the filled
// state; an import that does not report concluido throws ErroTexto instead of building. The raw
// builder output is returned, and callers apply comGruposDoServico before validating.
QString txtNfce(NfceState &e, const QString &texto)
{
    configurarImportacao(e);
    if (!fiscal::importarTxt(e, texto, QStringLiteral("/nao/existe/venda.txt"),
                             fiscal::FimImportacao::ValidarXml, Instalacao())
             .concluido())
        throw ErroTexto(QStringLiteral("importação não concluída"));
    return fiscal::_montarXmlNfce(e, dhEmi, teste::instalacaoDosDocumentos(), VarianteNfce::importacao());
}

// Same as txtNfce for the NF-e state and builder, with the NF-e import variant.
QString txtNfe(NfeState &e, const QString &texto)
{
    configurarImportacao(e);
    if (!fiscal::importarTxt(e, texto, QStringLiteral("/nao/existe/venda.txt"),
                             fiscal::FimImportacao::ValidarXml, Instalacao())
             .concluido())
        throw ErroTexto(QStringLiteral("importação não concluída"));
    return fiscal::_montarXmlNfe(e, dhEmi, teste::instalacaoDosDocumentos(), VarianteNfe::importacao());
}

// The CF-e SAT conversion that ends in validation, in the order the NFC-e validation screen runs it.
QString cfe(NfceState &e, const QString &texto)
{
    configurarImportacao(e);
    // The CF-e text is parsed once, before the state is touched.
    const fiscal::LeituraCfe leitura(texto);
    // Taken from the state before resetParaNovaImportacao, so the annotation reflects the values
    // configurarImportacao set, whatever the reset clears.
    const fiscal::ConfiguracaoAnotada anotada = fiscal::ConfiguracaoAnotada::de(e);
    e.resetParaNovaImportacao();
    e.setCRT(1);
    leitura.preencher(e, anotada, fiscal::FimImportacao::ValidarXml);
    e.setInfCplMensagem(leitura.informacaoComplementar());
    // The key is generated after preencher, so it is built from the numbering the file filled in;
    // conferirChave later checks that the key's series and number agree with ide.
    e.gerarChaveAcesso();
    // Totals are recomputed from the items read, using the first element of _calcularTotais's
    // pair; a state with no products sums an empty list.
    e.setTotaisFiscais(fiscal::_calcularTotais(e.produtos.value_or(QList<ProdutoItem>())).first);
    return fiscal::_montarXmlNfce(e, dhEmi, teste::instalacaoDosDocumentos(), VarianteNfce::importacao());
}

// A 44-digit key that the devolution case references three times: twice as refNFe with different
// returned items and once as refCTe.
const QString chaveReferida = QStringLiteral("35260111222333000181550010000000011123456781");

// One named document case. nome becomes the QtTest row name, and documento builds the XML only
// when that row runs, so a builder that throws fails only its own row.
struct Caso
{
    const char *nome;
    std::function<QString()> documento;
};

// Rebuilt on every call. The slots index it by position, so the order must stay the same between a
// _data function and its test function.
QList<Caso> casos()
{
    // The NFC-e lambdas capture these variants by value ([=]); the NF-e lambdas call the variant
    // factory each time they run.
    const VarianteNfce entrada = VarianteNfce::entradaDados();
    const VarianteNfce importacao = VarianteNfce::importacao();
    return {
        {"nfce entrada", [=] { return nfce(entrada); }},
        // An NFC-e takes no recipient IE: a company buys in it as exempt.
        {"nfce entrada cnpj isento",
         [=] {
             return nfce(entrada, [](NfceState &e) {
                 e.setConsumidor(QStringLiteral("Empresa X"), QStringLiteral("22.333.444/0001-81"),
                                 QStringLiteral("ISENTO"), QStringLiteral("2"));
             });
         }},
        {"nfce entrada sem consumidor",
         [=] {
             return nfce(entrada, [](NfceState &e) {
                 e.setConsumidor(QStringLiteral("A CONSUMIDOR"), QString(), QString(), QString());
             });
         }},
        {"nfce entrada frete desconto sem pagamentos",
         [=] {
             return nfce(entrada, [](NfceState &e) {
                 e.setTotaisOpcionais(1.5, 7);
                 e.setPagamentos({});
             });
         }},
        {"nfce entrada sem informacao adicional",
         [=] { return nfce(entrada, [](NfceState &e) { e.setInfCplMensagem(QString()); }); }},
        {"nfce entrada producao",
         [=] {
             return nfce(entrada, [](NfceState &e) {
                 e.setTpAmb(1);
                 e.setRespTec(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
             });
         }},
        {"nfce importacao", [=] { return nfce(importacao); }},
        {"nfce importacao csosn do cfe",
         [=] {
             return nfce(importacao, [](NfceState &e) {
                 e.setProdutos({itemComCsosn(QStringLiteral("102")), itemComCsosn(QStringLiteral("103")),
                                itemComCsosn(QStringLiteral("300")), itemComCsosn(QStringLiteral("400")),
                                itemComCsosn(QStringLiteral("500"), QStringLiteral("03.007.00")),
                                itemComCsosn(QStringLiteral("900"))});
                 e.setTotaisFiscais(29.94);
             });
         }},
        {"nfe entrada producao", [] { return nfe(VarianteNfe::entradaDados()); }},
        {"nfe entrada homologacao cpf",
         [] {
             return nfe(VarianteNfe::entradaDados(), [](NfeState &e) {
                 e.setTpAmb(2);
                 e.setConsumidor(QStringLiteral("Fulano de Tal"), QStringLiteral("123.456.789-09"), QString(),
                                 QStringLiteral("9"));
             });
         }},
        {"nfe entrada presenca 5 com intermediador",
         [] {
             return nfe(VarianteNfe::entradaDados(), [](NfeState &e) {
                 e.setIndPres(5);
                 e.setIndIntermed(1);
                 e.setIndInterRespTecCnpj(QStringLiteral("55.666.777/0001-88"));
                 e.setIndInteridToken(QStringLiteral("LOJA-123"));
             });
         }},
        {"nfe entrada devolucao com referencias",
         [] {
             return nfe(VarianteNfe::entradaDados(), [](NfeState &e) {
                 e.setFinNFe(4);
                 e.setTpNF(0);
                 e.adicionarNotaReferenciada({{QStringLiteral("tipo"), QStringLiteral("BA02")},
                                              {QStringLiteral("refNFe"), chaveReferida},
                                              {QStringLiteral("refNFeIteDev"), QStringLiteral("990")},
                                              {QStringLiteral("itemDestino"), QStringLiteral("1")}});
                 e.adicionarNotaReferenciada({{QStringLiteral("tipo"), QStringLiteral("BA02")},
                                              {QStringLiteral("refNFe"), chaveReferida},
                                              {QStringLiteral("refNFeIteDev"), QStringLiteral("7")},
                                              {QStringLiteral("itemDestino"), QStringLiteral("2")}});
                 e.adicionarNotaReferenciada({{QStringLiteral("tipo"), QStringLiteral("BA19")},
                                              {QStringLiteral("refCTe"), chaveReferida}});
             });
         }},
        {"nfe entrada sem destinatario transporte nem informacao",
         [] {
             return nfe(VarianteNfe::entradaDados(), [](NfeState &e) {
                 e.setConsumidor(QString(), QString(), QString(), QString());
                 e.setTransporte(Transporte{});
                 e.setInfCplMensagem(QString());
             });
         }},
        {"nfe importacao sem ie do emitente",
         [] {
             return nfe(VarianteNfe::importacao(),
                        [](NfeState &e) { e.setEmitente(e.emitCNPJ, std::nullopt, e.emitXNome); });
         }},
        {"nfe gerador com padroes",
         [] {
             return nfe(VarianteNfe::gerador(), [](NfeState &e) {
                 e.setInfCplMensagem(std::nullopt);
                 e.cNF.reset();
                 e.setEmitente(e.emitCNPJ, std::nullopt, e.emitXNome);
                 e.setEnderEmit(Endereco{});
             });
         }},
        {"nfce importacao txt",
         [] {
             NfceState e;
             return comGruposDoServico(txtNfce(e, fixture("importacao/nfce_venda.txt")), true);
         }},
        {"nfe importacao txt",
         [] {
             NfeState e;
             return comGruposDoServico(txtNfe(e, fixture("importacao/nfe_venda.txt")), false);
         }},
        {"nfce importacao cfe",
         [] {
             NfceState e;
             return comGruposDoServico(cfe(e, fixture("importacao/cfe_venda.xml")), true);
         }},
    };
}

// ---- Hostile values: what an operator may type or a file may carry, in every field ----

// libxml2 as a strict, conforming parser: no network, no DTD, no entity expansion, namespaces
// checked. Empty when the text is well formed, else the parser's complaint.
QString erroDeBoaFormacao(const QString &xml)
{
    const QByteArray bytes = xml.toUtf8();
    xmlParserCtxtPtr ctx = xmlNewParserCtxt();
    // The whole UTF-8 buffer is parsed with "UTF-8" declared; NOERROR and NOWARNING keep libxml2
    // from printing, and the error is read back from the context instead.
    xmlDocPtr doc = xmlCtxtReadMemory(ctx, bytes.constData(), int(bytes.size()), "documento.xml", "UTF-8",
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    QString erro;
    // A returned tree is not enough: the context's wellFormed flag is checked too, and
    // nsWellFormed adds namespace errors.
    if (!doc || !ctx->wellFormed || !ctx->nsWellFormed) {
        const xmlError *e = xmlCtxtGetLastError(ctx);
        // libxml2 messages end in a newline, hence the trim. When no error was recorded, a
        // fallback text still makes the result non-empty so the caller fails.
        erro = e && e->message ? QString::fromUtf8(e->message).trimmed() : QStringLiteral("não é XML");
    }
    // The document is freed before the context that produced it, and the context is freed on every
    // path.
    if (doc)
        xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctx);
    return erro;
}

// The text without the characters that XML 1.0 cannot hold, which the builders leave out.
QString semProibidos(const QString &texto)
{
    QString r;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto.at(i).unicode();
        // A surrogate pair encodes a character above U+FFFF, which XML allows, so both halves are
        // kept together and the index skips the low half. A lone surrogate falls through and fails
        // permitido, because 0xD800 to 0xDFFF lies outside both ranges.
        if (QChar::isHighSurrogate(c) && i + 1 < texto.size() &&
            QChar::isLowSurrogate(texto.at(i + 1).unicode())) {
            r += texto.mid(i, 2);
            ++i;
            continue;
        }
        const bool permitido =
            c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c <= 0xFFFD);
        if (permitido)
            r += QChar(c);
    }
    return r;
}

// Every element of the document by its path of names, in document order: the structure that no
// value may change.
QStringList estrutura(const QString &xml)
{
    // If parsing fails, a single marker entry is returned, so a broken hostile document cannot
    // produce the same list as a well-formed clean one.
    const QByteArray utf8 = xml.toUtf8();
    pugi::xml_document doc;
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size())))
        return {QStringLiteral("(não é XML)")};
    QStringList r;
    // Held in a std::function so the lambda can call itself. Each child's path is recorded before
    // its own children, giving document order: <NFe><infNFe><ide/></infNFe></NFe> yields "/NFe",
    // "/NFe/infNFe", "/NFe/infNFe/ide".
    std::function<void(const pugi::xml_node &, const QString &)> visitar = [&](const pugi::xml_node &no,
                                                                               const QString &caminho) {
        for (const pugi::xml_node &f : no.children()) {
            // Only element nodes count. Text and comments are skipped, so changing a value never
            // changes this list; only element names and nesting do.
            if (f.type() != pugi::node_element)
                continue;
            const QString aqui = caminho + QLatin1Char('/') + QString::fromUtf8(f.name());
            r << aqui;
            visitar(f, aqui);
        }
    };
    visitar(doc, QString());
    return r;
}

// A money text of the document in cents; it must have exactly two decimals.
qint64 centavos(const QString &texto)
{
    // Example: "3.29" becomes "329", which is 329, and "-0.05" becomes -5. "3.3" or "3,29" fail
    // the pattern, log a warning and return the smallest qint64, so any comparison against it
    // fails.
    static const QRegularExpression dois(QStringLiteral("^-?\\d+\\.\\d{2}$"));
    if (!dois.match(texto).hasMatch()) {
        qWarning("valor sem duas casas: \"%s\"", qPrintable(texto));
        return std::numeric_limits<qint64>::min();
    }
    // Copied first because remove edits in place and texto is const.
    return QString(texto).remove(QLatin1Char('.')).toLongLong();
}

// Adds the cents of each text; an empty list sums to 0.
qint64 somaCentavos(const QStringList &textos)
{
    qint64 soma = 0;
    for (const QString &t : textos)
        soma += centavos(t);
    return soma;
}

// The totals are the sums of what the document shows: vProd of the items' written vProd, the IBS/CBS
// base the same, vNF from vProd and the other totals written (unless the state held an imported
// total), and the payment written for a sale without payments is vNF.
void conferirTotais(const QString &xml, bool nfe, bool totalImportado, bool pagamentoUnico)
{
    const teste::XmlConsulta x(xml);
    const qint64 vProd = centavos(x.texto("//ICMSTot/vProd"));
    // The items' vProd values, rounded as written, must add up to the total. In the "centavos"
    // row, 0.13 + 0.13 + 1.01 × 3 = 3.29, while the unrounded values (0.125 × 2 + 1.005 × 3 =
    // 3.265) would round to 3.27.
    QCOMPARE(somaCentavos(x.textos("//det/prod/vProd")), vProd);
    // Compared as lists of text, so each item's IBS/CBS base must equal its own vProd in the same
    // order.
    QCOMPARE(x.textos("//det/imposto/IBSCBS/gIBSCBS/vBC"), x.textos("//det/prod/vProd"));
    QCOMPARE(centavos(x.texto("//IBSCBSTot/vBCIBSCBS")), vProd);
    // Reads one child of ICMSTot, in cents, under the name given.
    const auto tot = [&](const char *nome) {
        return centavos(x.texto(QByteArray("//ICMSTot/").append(nome).constData()));
    };
    // NF-e only. The ICMSSN900 bases and values of the items must add up to the ICMS totals, and
    // an empty list sums to 0.
    if (nfe) {
        QCOMPARE(somaCentavos(x.textos("//det/imposto/ICMS/ICMSSN900/vBC")), tot("vBC"));
        QCOMPARE(somaCentavos(x.textos("//det/imposto/ICMS/ICMSSN900/vICMS")), tot("vICMS"));
    }
    const qint64 vNF = tot("vNF");
    // Example: vProd 10.00, vFrete 1.50 and vDesc 0.70 in an NFC-e give 1000 + 150 − 70 = 1080
    // cents. The NF-e also adds vSeg, vOutro and vST.
    if (!totalImportado) {
        const qint64 esperado =
            nfe ? vProd + tot("vFrete") + tot("vSeg") + tot("vOutro") + tot("vST") - tot("vDesc")
                : vProd + tot("vFrete") - tot("vDesc");
        QCOMPARE(vNF, esperado);
    }
    // A sale with no payments in the state must come out with exactly one detPag, and its vPag
    // must equal vNF.
    if (pagamentoUnico) {
        QCOMPARE(x.contar("//pag/detPag"), 1);
        QCOMPARE(centavos(x.texto("//pag/detPag/vPag")), vNF);
    }
}

// Id, the numbering and cDV of the document agree with one another.
void conferirChave(const QString &xml)
{
    const teste::XmlConsulta x(xml);
    const QString id = x.texto("/NFe/infNFe/@Id");
    QVERIFY2(QRegularExpression(QStringLiteral("^NFe\\d{44}$")).match(id).hasMatch(), qPrintable(id));
    // mid(3) drops the "NFe" prefix and leaves the 44 digits.
    const QString chave = id.mid(3);
    // Digits 20–21 must be the model and 22–24 the series padded to three, so "1" gives "001".
    // Digits 25–33 are nNF, compared as numbers so leading zeros do not matter. Digits 35–42 are
    // cNF, compared as text, and the last digit is cDV.
    QCOMPARE(chave.mid(20, 2), x.texto("//ide/mod"));
    QCOMPARE(chave.mid(22, 3), x.texto("//ide/serie").rightJustified(3, QLatin1Char('0')));
    QCOMPARE(chave.mid(25, 9).toLongLong(), x.texto("//ide/nNF").toLongLong());
    QCOMPARE(chave.mid(35, 8), x.texto("//ide/cNF"));
    QCOMPARE(x.texto("//ide/cDV"), chave.right(1));
}

// One expectation: an XPath whose text must match, or a count(...) form whose node count must
// match as a decimal string.
struct Esperado
{
    const char *caminho;
    QString texto;
};

// Each text at its path (or, for "count(path)", the number of nodes there) as expected.
void conferirEsperados(const QString &xml, const QList<Esperado> &esperados)
{
    const teste::XmlConsulta x(xml);
    for (const Esperado &e : esperados) {
        const QByteArray caminho(e.caminho);
        // Example: "count(//transporta/CNPJ)" passes through mid(6) and chopped(1) to become
        // "//transporta/CNPJ", and its count must read "0".
        const QString lido = caminho.startsWith("count(")
                                 ? QString::number(x.contar(caminho.mid(6).chopped(1).constData()))
                                 : x.texto(e.caminho);
        // The failure message carries the whole document, so a mismatch can be read in context.
        QVERIFY2(lido == e.texto, qPrintable(QStringLiteral("%1: \"%2\" em vez de \"%3\"\n%4")
                                                 .arg(QLatin1String(e.caminho), lido, e.texto, xml)));
    }
}

// Rows are built positionally in hostis(), so the member order here is the order of each row's
// braces. Rows that stop early keep the defaults of the trailing members.
struct Hostil
{
    const char *nome;
    QString prefixo, sufixo; // around every free text
    QString ruido;           // inside every code, after its first character
    bool textosCurtos;       // also the short texts the layout restricts: UF, GTIN, unit, e-mail
    bool valido;             // the schema accepts the documents
    std::function<void(DocumentoState &)> ajuste = {};
    QList<Esperado> esperados = {};    // texts of both models
    QList<Esperado> esperadosNfe = {}; // texts of the NF-e only
    // Not empty: the layout cannot hold what the row puts in, and the builder refuses the hostile
    // state with a message that holds this text.
    QString recusa = {};
};

// An item whose quantity and value are typed with a comma decimal, chosen so that its vProd has to
// round.
ProdutoItem itemDeCentavos(const QString &quantidade, const QString &valor)
{
    return {{QStringLiteral("codigo"), QStringLiteral("C1")},
            {QStringLiteral("descricao"), QStringLiteral("ITEM DE CENTAVOS")},
            {QStringLiteral("ncm"), QStringLiteral("22021000")},
            {QStringLiteral("cfop"), QStringLiteral("5102")},
            {QStringLiteral("unidade"), QStringLiteral("UN")},
            {QStringLiteral("quantidade"), quantidade},
            {QStringLiteral("valor"), valor},
            {QStringLiteral("csosn"), QStringLiteral("102")}};
}

QList<Hostil> hostis()
{
    // The first row puts markup into the short texts too and expects a refusal mentioning "(UF)".
    // The last row forges tPag and expects "(tPag)". Every row in between must build, read back
    // and validate. This noise serves the row where the layout accepts markup inside codes.
    const QString ruido = QStringLiteral(" <&>\"' ");
    return {
        {"marcacao em todo texto e codigo",
         QString(),
         QStringLiteral(" <b>&amp;\"'</b> ]]> &"),
         QStringLiteral("</x><y a=\"b\">&"),
         true,
         false,
         {},
         {},
         {},
         QStringLiteral("(UF)")},
        {"marcacao onde o leiaute aceita", QString(), QStringLiteral(" & <b>\"'</b> ]]>"), ruido, false,
         true},
        {"brancos e quebras", QStringLiteral(" \t\r\n"), QStringLiteral("\n\r\n "), QStringLiteral(" \r\n\t"),
         true, true},
        {"caracteres de controle", QStringLiteral("\u0001"), QStringLiteral("\u0008\uFFFE"),
         QStringLiteral("\u0002\u000B"), true, true},
        {"centavos",
         QString(),
         QString(),
         QString(),
         false,
         true,
         [](DocumentoState &e) {
             // Each 1 × 0,125 is written as 0.13, and each 3 × 0,335 = 1,005 is written as 1.01,
             // which gives the 3.29 total this row expects.
             e.setProdutos({itemDeCentavos("1", "0,125"), itemDeCentavos("1", "0,125"),
                            itemDeCentavos("3", "0,335"), itemDeCentavos("3", "0,335"),
                            itemDeCentavos("3", "0,335")});
             // With no payments, montar sets semPagamentos, and conferirTotais then expects one
             // detPag carrying vNF.
             e.setPagamentos({});
             // The NF-e gets fractional-cent freight, insurance, other charges and discount; the
             // NFC-e only gets its two optional totals.
             if (auto *nfe = qobject_cast<NfeState *>(&e))
                 nfe->setTotaisFiscais(
                     TotaisFiscaisNfe{.vDesc = 0.005, .vFrete = 0.125, .vOutro = 0.004, .vSeg = 0.335});
             else
                 static_cast<NfceState &>(e).setTotaisOpcionais(0.005, 0.125);
         },
         {{"//ICMSTot/vProd", QStringLiteral("3.29")},
          {"//det[@nItem='1']/prod/vProd", QStringLiteral("0.13")},
          {"//det[@nItem='3']/prod/vProd", QStringLiteral("1.01")}}},
        {"serie e numeros com zeros",
         QString(),
         QString(),
         QString(),
         false,
         true,
         [](DocumentoState &e) {
             // Expected: series "001" is written as "1", nNF "000457" as "457", and cNF "4321" is
             // padded to eight digits, "00004321".
             e.setNumeracao(QStringLiteral("000457"), QStringLiteral("001"));
             e.setCNF(QStringLiteral("4321"));
         },
         {{"//ide/serie", QStringLiteral("1")},
          {"//ide/nNF", QStringLiteral("457")},
          {"//ide/cNF", QStringLiteral("00004321")}}},
        {"serie zero",
         QString(),
         QString(),
         QString(),
         false,
         true,
         [](DocumentoState &e) { e.setNumeracao(QStringLiteral("12"), QStringLiteral("000")); },
         {{"//ide/serie", QStringLiteral("0")}}},
        {"documentos pontuados",
         QString(),
         QString(),
         QString(),
         false,
         true,
         [](DocumentoState &e) {
             // A punctuated CPF comes out as digits only. For the NF-e, a CPF placed in the
             // carrier's CNPJ field, with spaces around it, must come out as transporta/CPF with
             // no CNPJ element.
             e.destCpfCnpj = QStringLiteral("123.456.789-09");
             if (auto *nfe = qobject_cast<NfeState *>(&e))
                 nfe->transpCNPJ = QStringLiteral(" 123.456.789-09 ");
         },
         {{"//dest/CPF", QStringLiteral("12345678909")}},
         {{"//transporta/CPF", QStringLiteral("12345678909")},
          {"count(//transporta/CNPJ)", QStringLiteral("0")}}},
        {"transportador com 12 digitos",
         QString(),
         QString(),
         QString(),
         false,
         true,
         [](DocumentoState &e) {
             // Twelve digits are neither 11 nor 14, so the carrier must be written with only its
             // xNome, one child in all.
             if (auto *nfe = qobject_cast<NfeState *>(&e))
                 nfe->transpCNPJ = QStringLiteral("1234.5678-9012");
         },
         {},
         {{"count(//transporta/*)", QStringLiteral("1")},
          {"//transporta/xNome", QStringLiteral("TRANSPORTES RAPIDO LTDA")}}},
        {"tPag forjado",
         QString(),
         QString(),
         QString(),
         false,
         false,
         [](DocumentoState &e) {
             // tPag carries text that would close and reopen elements if written raw; the builder
             // must refuse it rather than escape it.
             e.setPagamentos({{{QStringLiteral("tPag"),
                                QStringLiteral("01</tPag><vPag>1.00</vPag></detPag><detPag><tPag>99")},
                               {QStringLiteral("vPag"), QStringLiteral("1")}}});
         },
         {},
         {},
         QStringLiteral("(tPag)")},
    };
}

// Example: "5102" with noise "<>" gives "5<>102". An empty code stays empty, so codes the state
// lacks gain nothing.
QString comRuido(const QString &codigo, const QString &ruido)
{
    return codigo.isEmpty() ? codigo : codigo.left(1) + ruido + codigo.mid(1);
}

// Puts the row's hostile texts around every free text of the state and its noise inside every code.
void hostilizar(DocumentoState &e, const Hostil &h)
{
    // Absent optionals stay absent, so which elements the builder writes is the same for the clean
    // and the hostile state.
    const auto texto = [&](std::optional<QString> &campo) {
        if (campo)
            campo = h.prefixo + *campo + h.sufixo;
    };
    const auto codigo = [&](std::optional<QString> &campo) {
        if (campo)
            campo = comRuido(*campo, h.ruido);
    };
    for (std::optional<QString> *c :
         {&e.emitXNome, &e.emitXLgr, &e.emitNro, &e.emitXBairro, &e.emitXMun, &e.destXNome, &e.destXLgr,
          &e.destNro, &e.destXBairro, &e.destXMun, &e.infCplMensagem, &e.respTecXContato})
        texto(*c);
    // The short texts whose layout restricts them are touched only when the row asks, because
    // markup there makes the builder refuse.
    if (h.textosCurtos) {
        for (std::optional<QString> *c : {&e.emitUF, &e.destUF, &e.respTecEmail})
            texto(*c);
    }
    // Not the numbering (series, cNF): those are numbers, and a number with anything else in it is
    // refused (the acceptance table has those rows).
    for (std::optional<QString> *c :
         {&e.emitCNPJ, &e.emitIE, &e.emitCEP, &e.emitCMun, &e.emitFone, &e.destCpfCnpj, &e.destIE,
          &e.destCMun, &e.destCEP, &e.destFone, &e.respTecCNPJ, &e.respTecFone})
        codigo(*c);
    // produtos is copied out, edited and then written back whole.
    QList<ProdutoItem> itens = e.produtos.value_or(QList<ProdutoItem>());
    for (ProdutoItem &item : itens) {
        QStringList textos{QStringLiteral("codigo"), QStringLiteral("descricao")};
        if (h.textosCurtos)
            textos << QStringLiteral("unidade") << QStringLiteral("cEAN") << QStringLiteral("cEANTrib");
        for (const QString &chave : textos) {
            if (item.contains(chave))
                item[chave] = h.prefixo + item[chave] + h.sufixo;
        }
        for (const char *chave : {"ncm", "cest", "cfop", "csosn", "icmsModBC"}) {
            if (item.contains(QLatin1String(chave)))
                item[QLatin1String(chave)] = comRuido(item[QLatin1String(chave)], h.ruido);
        }
    }
    e.produtos = itens;
    // Payments are edited in place. A payment without tPag gains the key with an empty value,
    // since comRuido leaves empty text empty.
    for (PagamentoItem &p : e.pagamentos)
        p[QStringLiteral("tPag")] = comRuido(p.value(QStringLiteral("tPag")), h.ruido);
    // Fields only the NF-e state has: nature of operation, carrier and volumes.
    if (auto *nfe = qobject_cast<NfeState *>(&e)) {
        for (std::optional<QString> *c : {&nfe->naturezaOperacao, &nfe->transpXNome, &nfe->esp})
            texto(*c);
        for (std::optional<QString> *c : {&nfe->transpCNPJ, &nfe->qVol})
            codigo(*c);
        nfe->modFrete = comRuido(nfe->modFrete, h.ruido);
    }
}

// A text as the layout takes it: without what XML cannot hold, tabs and line breaks as spaces, no
// blanks at either end.
QString comoNoLeiaute(const QString &texto)
{
    // Example: " \t\r\nX\n\r\n " gives "X", and "A\tB" gives "A B"; forbidden characters are
    // dropped before the whitespace is folded.
    QString t = semProibidos(texto);
    t.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return t.trimmed();
}

// The free texts of the hostile state, each where the document writes it, as it must read back: as
// typed in the layout's form (the recipient's name in upper case).
QList<std::pair<QByteArray, QString>> textosDoEstado(const DocumentoState &e)
{
    // An absent field is expected to read back as an empty string.
    const auto v = [](const std::optional<QString> &c) { return comoNoLeiaute(c.value_or(QString())); };
    // The recipient's name is expected in upper case, so "<Maria> &" must read "<MARIA> &".
    QList<std::pair<QByteArray, QString>> r{
        {"//emit/xNome", v(e.emitXNome)},
        {"//enderEmit/xLgr", v(e.emitXLgr)},
        {"//enderEmit/nro", v(e.emitNro)},
        {"//enderEmit/xBairro", v(e.emitXBairro)},
        {"//enderEmit/xMun", v(e.emitXMun)},
        {"//enderEmit/UF", v(e.emitUF)},
        {"//dest/xNome", comoNoLeiaute(e.destXNome.value_or(QString())).toUpper()},
        {"//enderDest/xLgr", v(e.destXLgr)},
        {"//enderDest/nro", v(e.destNro)},
        {"//enderDest/xBairro", v(e.destXBairro)},
        {"//enderDest/xMun", v(e.destXMun)},
        {"//enderDest/UF", v(e.destUF)},
        {"//infAdic/infCpl", v(e.infCplMensagem)},
        {"//infRespTec/xContato", v(e.respTecXContato)},
        {"//infRespTec/email", v(e.respTecEmail)},
    };
    const QList<ProdutoItem> itens = e.produtos.value_or(QList<ProdutoItem>());
    for (qsizetype n = 0; n < itens.size(); ++n) {
        // Items are addressed by nItem, which counts from 1 while the list index counts from 0.
        const QByteArray det = "//det[@nItem='" + QByteArray::number(n + 1) + "']/prod/";
        const std::pair<const char *, const char *> campos[] = {
            {"cProd", "codigo"},  {"xProd", "descricao"}, {"uCom", "unidade"},
            {"uTrib", "unidade"}, {"cEAN", "cEAN"},       {"cEANTrib", "cEANTrib"}};
        // An item without the key writes the layout's fallback.
        for (const auto &[tag, chave] : campos) {
            // Keys the item lacks are skipped, since the builder writes its fallback there and not
            // a state value; uCom and uTrib both come from "unidade".
            if (itens.at(n).contains(QLatin1String(chave)))
                r << std::pair{det + tag, comoNoLeiaute(itens.at(n).value(QLatin1String(chave)))};
        }
    }
    // The NF-e adds its nature of operation, carrier name and volume species.
    if (const auto *nfe = qobject_cast<const NfeState *>(&e)) {
        r << std::pair{QByteArray("//ide/natOp"), v(nfe->naturezaOperacao)}
          << std::pair{QByteArray("//transporta/xNome"), v(nfe->transpXNome)}
          << std::pair{QByteArray("//vol/esp"), v(nfe->esp)};
    }
    return r;
}

// Where the documents write codes: the hostile document must carry the same digits there as the
// document of the clean state.
const char *const caminhosDeCodigos[] = {"//ide/cNF",
                                         "//ide/serie",
                                         "//ide/cMunFG",
                                         "//ide/cDV",
                                         "//emit/CNPJ",
                                         "//emit/IE",
                                         "//enderEmit/cMun",
                                         "//enderEmit/CEP",
                                         "//enderEmit/fone",
                                         "//dest/CPF",
                                         "//dest/CNPJ",
                                         "//dest/IE",
                                         "//enderDest/cMun",
                                         "//enderDest/CEP",
                                         "//enderDest/fone",
                                         "//det/prod/NCM",
                                         "//det/prod/CEST",
                                         "//det/prod/CFOP",
                                         "//det/imposto/ICMS/*/CSOSN",
                                         "//det/imposto/ICMS/*/modBC",
                                         "//detPag/tPag",
                                         "//infRespTec/CNPJ",
                                         "//infRespTec/fone",
                                         "//transp/modFrete",
                                         "//transporta/CNPJ",
                                         "//transporta/CPF",
                                         "//vol/qVol"};

// The five builder paths each hostile row runs through; its int value is what the data row stores.
enum class Construtor { NfceEntrada, NfceImportacao, NfeEntrada, NfeImportacao, NfeGerador };

// Gives the second half of each valoresHostis row name, as in "centavos: nfe gerador".
const char *nomeDo(Construtor c)
{
    switch (c) {
    case Construtor::NfceEntrada:
        return "nfce entrada";
    case Construtor::NfceImportacao:
        return "nfce importacao";
    case Construtor::NfeEntrada:
        return "nfe entrada";
    case Construtor::NfeImportacao:
        return "nfe importacao";
    case Construtor::NfeGerador:
        return "nfe gerador";
    }
    return "";
}

// The state of the sale of the examples, adjusted by the row and, when `hostil`, with its values.
// Returns the document and the state's free texts as they must read back.
struct Montado
{
    QString xml;
    QList<std::pair<QByteArray, QString>> textos;
    // Read from the state after adjustment and hostilization, before building, so it reflects what
    // the builder was given.
    bool semPagamentos = false;
    // Set only when the builder throws; mensagem then holds textoDoErro's text for the refusal
    // check.
    bool erro = false;
    QString mensagem;
};

Montado montar(Construtor c, const Hostil &h, bool hostil)
{
    Montado m;
    // The same installation is used for both NFC-e and NF-e builds.
    const Instalacao inst = teste::instalacaoDosDocumentos();
    try {
        if (c == Construtor::NfceEntrada || c == Construtor::NfceImportacao) {
            NfceState e;
            teste::preencherNfce(e);
            // Order: fill, adjust, hostilize, then record the texts, so the expected texts are
            // exactly what the builder received.
            if (h.ajuste)
                h.ajuste(e);
            if (hostil)
                hostilizar(e, h);
            m.textos = textosDoEstado(e);
            // The import's NFC-e carries the installation's technician, not the state's.
            if (c == Construtor::NfceImportacao)
                m.textos.removeIf([](const auto &t) { return t.first.startsWith("//infRespTec"); });
            // For an NFC-e the function returns inside the try, so a builder exception still
            // reaches the handler below.
            m.semPagamentos = e.pagamentos.isEmpty();
            m.xml = fiscal::_montarXmlNfce(e, dhEmi, inst,
                                           c == Construtor::NfceEntrada ? VarianteNfce::entradaDados()
                                                                        : VarianteNfce::importacao());
            return m;
        }
        NfeState e;
        teste::preencherNfe(e);
        if (h.ajuste)
            h.ajuste(e);
        if (hostil)
            hostilizar(e, h);
        m.textos = textosDoEstado(e);
        m.semPagamentos = e.pagamentos.isEmpty();
        // Defaults to the data-entry variant; the two checks below choose the import or generator
        // variant.
        VarianteNfe v = VarianteNfe::entradaDados();
        if (c == Construtor::NfeImportacao)
            v = VarianteNfe::importacao();
        if (c == Construtor::NfeGerador)
            v = VarianteNfe::gerador();
        m.xml = fiscal::_montarXmlNfe(e, dhEmi, inst, v);
    } catch (const std::exception &erro) {
        // A builder that throws is recorded here rather than failing, so valoresHostis can expect
        // a refusal.
        m.erro = true;
        m.mensagem = textoDoErro(erro);
    }
    return m;
}

// One hostile file of an import: the fixture with its replacements, the texts that must read back
// and whether the schema accepts the result.
struct ImportacaoHostil
{
    // One hostile import, built from a fixture with texts swapped in.
    const char *nome;
    // Sets the argument to "65" or "55"; importacoesHostis decides from it whether NF-e checks
    // apply.
    std::function<QString(QString &)> montar; // the document; the argument gets the model's digits
    QList<Esperado> esperados;
    bool totalImportado; // the document's vNF is the file's own total
    bool valido;
};

QList<ImportacaoHostil> listaImportacoesHostis()
{
    return {
        {"txt nfce",
         [](QString &modelo) {
             // Codes with markup must come back as digits ("51<0>2" as "5102", "0<1>" as "01"),
             // and series "001" as "1". Free texts keep their markup as typed when read back, and
             // vNF must be the file's 64.55.
             modelo = QStringLiteral("65");
             NfceState e;
             return txtNfce(
                 e, comTrocas(fixture("importacao/nfce_venda.txt"),
                              {{"|65|1|123|", "|65|001|123|"},
                               {"C|LOJA EXEMPLO LTDA|", "C|LOJA <EXEMPLO> & \"CIA\" ]]>|"},
                               {"C05|RUA DAS FLORES|100||CENTRO|", "C05|RUA <DAS> & FLORES|1&0||CENTRO ]]>|"},
                               {"E|Maria", "E|<Maria> &"},
                               {"I|001|7891234567895||ARROZ TIPO 1 5KG|10063021||5102|",
                                "I|0&1|7891234567895||ARROZ <TIPO 1> & 5KG ]]>|10063021||51<0>2|"},
                               {"YA01|0|01|Dinheiro|", "YA01|0|0<1>|Dinheiro|"},
                               {"Z||Venda", "Z||<Venda> &"}}));
         },
         {{"//ide/serie", QStringLiteral("1")},
          {"//emit/xNome", QStringLiteral("LOJA <EXEMPLO> & \"CIA\" ]]>")},
          {"//enderEmit/xLgr", QStringLiteral("RUA <DAS> & FLORES")},
          {"//enderEmit/nro", QStringLiteral("1&0")},
          {"//enderEmit/xBairro", QStringLiteral("CENTRO ]]>")},
          {"//dest/xNome", QStringLiteral("<MARIA> & DA CONCEIÇÃO")},
          {"//det[@nItem='1']/prod/cProd", QStringLiteral("0&1")},
          {"//det[@nItem='1']/prod/xProd", QStringLiteral("ARROZ <TIPO 1> & 5KG ]]>")},
          {"//det[@nItem='1']/prod/NCM", QStringLiteral("10063021")},
          {"//det[@nItem='1']/prod/CFOP", QStringLiteral("5102")},
          {"//detPag[1]/tPag", QStringLiteral("01")},
          {"//ICMSTot/vNF", QStringLiteral("64.55")}},
         true,
         true},
        {"txt nfe",
         [](QString &modelo) {
             // The punctuated CPF in the carrier's CNPJ field must come back as transporta/CPF
             // digits with no CNPJ, "3<>" volumes as "3", and the species keeps its markup.
             modelo = QStringLiteral("55");
             NfeState e;
             return txtNfe(
                 e, comTrocas(fixture("importacao/nfe_venda.txt"),
                              {{"|VENDA DE MERCADORIA|55|1|456|", "|VENDA <DE> & MERCADORIA|55|001|456|"},
                               {"E|Comercial Andrade & Filhos Ltda|", "E|Comercial <Andrade> & Filhos ]]>|"},
                               {"X03|TRANSPORTES RAPIDO LTDA|", "X03|TRANSPORTES <RAPIDO> & CIA|"},
                               {"X04|33444555000166|", "X04|123.456.789-09|"},
                               {"X26|3|CX|", "X26|3<>|CX & <caixa>|"},
                               {"YA01|0|01|Dinheiro|", "YA01|0|0<1>|Dinheiro|"}}));
         },
         {{"//ide/serie", QStringLiteral("1")},
          {"//ide/natOp", QStringLiteral("VENDA <DE> & MERCADORIA")},
          {"//dest/xNome", QStringLiteral("COMERCIAL <ANDRADE> & FILHOS ]]>")},
          {"//transporta/CPF", QStringLiteral("12345678909")},
          {"count(//transporta/CNPJ)", QStringLiteral("0")},
          {"//transporta/xNome", QStringLiteral("TRANSPORTES <RAPIDO> & CIA")},
          {"//vol/qVol", QStringLiteral("3")},
          {"//vol/esp", QStringLiteral("CX & <caixa>")},
          {"//detPag/tPag", QStringLiteral("01")},
          {"//ICMSTot/vNF", QStringLiteral("64.00")}},
         true,
         true},
        {"cfe",
         [](QString &modelo) {
             // The CF-e is itself XML, so its values are written as entities. With qCom 3 and
             // vUnCom 0.335, given once with a point and once with a comma, each vProd is 1.01 and
             // the total is 2.02. totalImportado is false, so vNF is recomputed and must equal
             // that. A CSOSN wrapped in whitespace must read back as "500".
             modelo = QStringLiteral("65");
             NfceState e;
             return cfe(e,
                        comTrocas(fixture("importacao/cfe_venda.xml"),
                                  {{"<cSerie>S-7</cSerie>", "<cSerie>004</cSerie>"},
                                   {"<xNome> Padaria São João Ltda </xNome>",
                                    "<xNome> Padaria &lt;São&gt; João &amp; Cia </xNome>"},
                                   {"<cProd>001</cProd>", "<cProd>0&amp;1</cProd>"},
                                   {"<xProd>ARROZ TIPO 1 5KG</xProd>",
                                    "<xProd>ARROZ &lt;TIPO 1&gt; ]]&gt; 5KG</xProd>"},
                                   {"<qCom>2.0000</qCom>", "<qCom>3</qCom>"},
                                   {"<vUnCom>3.50</vUnCom>", "<vUnCom>0.335</vUnCom>"},
                                   {"<qCom>1,5</qCom>", "<qCom>3</qCom>"},
                                   {"<vUnCom>2.3</vUnCom>", "<vUnCom>0,335</vUnCom>"},
                                   {"<CSOSN>500</CSOSN>", "<CSOSN>\n              500\n            </CSOSN>"},
                                   {"<vCFe>10.45</vCFe>", "<vCFe>2.02</vCFe>"},
                                   {"<vTroco>0.05</vTroco>", "<vTroco>8.48</vTroco>"}}));
         },
         {{"//ide/serie", QStringLiteral("4")},
          {"//emit/xNome", QStringLiteral("PADARIA <SÃO> JOÃO & CIA")},
          {"//det[@nItem='1']/prod/cProd", QStringLiteral("0&1")},
          {"//det[@nItem='1']/prod/xProd", QStringLiteral("ARROZ <TIPO 1> ]]> 5KG")},
          {"//det[@nItem='2']/imposto/ICMS/ICMSSN500/CSOSN", QStringLiteral("500")},
          {"//ICMSTot/vProd", QStringLiteral("2.02")},
          {"//ICMSTot/vNF", QStringLiteral("2.02")}},
         false,
         true},
    };
}
} // namespace

// QtTest slots in run order: schema check, valid documents, schema refusals, hostile values
// through each builder, hostile imports.
class TstEsquemaDocumentos : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every other slot; schemas that failed to load fail the run once here instead of
    // in every validation.
    void initTestCase() { QVERIFY2(m_esquema.carregado(), "schemas missing: run scripts/setup.sh"); }

    // One row per case, named after it, carrying only its index into casos().
    void documentosValidam_data()
    {
        QTest::addColumn<int>("caso");
        const QList<Caso> lista = casos();
        for (int i = 0; i < lista.size(); ++i)
            QTest::newRow(lista.at(i).nome) << i;
    }
    // A builder exception fails the row with its text. The document must then pass the schema,
    // parse as well-formed XML and agree with its key.
    void documentosValidam()
    {
        QFETCH(int, caso);
        QString xml;
        try {
            xml = casos().at(caso).documento();
        } catch (const std::exception &e) {
            QFAIL(qPrintable(textoDoErro(e)));
        }
        const QStringList erros = validar(xml);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n')) + QLatin1Char('\n') + xml));
        const QString malFormado = erroDeBoaFormacao(xml);
        QVERIFY2(malFormado.isEmpty(), qPrintable(malFormado));
        conferirChave(xml);
    }

    // What the schema refuses, so that passing above means something: the group names, the empty
    // infCpl and the referenced item that the builders avoid.
    void esquemaRecusa_data()
    {
        // Each row names a case, a pattern to find in its document and the replacement that must
        // make the schema reject it.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("para");
        // Escapes the literal XML so it is matched as plain text; the "sem assinatura" row uses a
        // real pattern that removes the whole Signature element.
        const auto literal = [](const char *t) { return QRegularExpression::escape(QLatin1String(t)); };
        QTest::newRow("ICMSSN300") << "nfce importacao csosn do cfe"
                                   << literal("<ICMSSN102><orig>0</orig><CSOSN>300</CSOSN></ICMSSN102>")
                                   << "<ICMSSN300><orig>0</orig><CSOSN>300</CSOSN></ICMSSN300>";
        QTest::newRow("infCpl vazio") << "nfce entrada sem informacao adicional" << literal("</pag>")
                                      << "</pag><infAdic><infCpl></infCpl></infAdic>";
        QTest::newRow("nItem 999") << "nfe entrada devolucao com referencias" << literal("<nItem>7</nItem>")
                                   << "<nItem>999</nItem>";
        QTest::newRow("sem assinatura") << "nfe entrada producao"
                                        << "<Signature .*</Signature>"
                                        << "";
    }
    void esquemaRecusa()
    {
        QFETCH(QString, caso);
        QFETCH(QString, de);
        QFETCH(QString, para);
        QString xml;
        // Finds the case by name. An unknown name leaves xml empty, and the contains check below
        // fails.
        for (const Caso &c : casos()) {
            if (caso == QLatin1String(c.nome))
                xml = c.documento();
        }
        const QRegularExpression padrao(de);
        QVERIFY(xml.contains(padrao));
        QVERIFY(validar(xml).isEmpty());
        // Copied because replace edits in place; the original document was just shown to validate.
        const QStringList erros = validar(QString(xml).replace(padrao, para));
        QVERIFY(!erros.isEmpty());
        // Makes sure the schema, and not the parser, rejected the edit, so each row tests a schema
        // rule.
        QVERIFY2(!erros.contains(QStringLiteral("not well formed")), qPrintable(erros.join('\n')));
    }

    // Hostile values through every builder: the document is well formed, keeps the structure of the
    // clean state's document, reads back every value as typed (or as its digits), adds up, agrees with
    // its key and, where the values are valid, validates against the schema.
    void valoresHostis_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<int>("construtor");
        const QList<Hostil> lista = hostis();
        for (int i = 0; i < lista.size(); ++i) {
            // Every hostile row runs through all five builders; the row name is "row: builder".
            for (const Construtor c :
                 {Construtor::NfceEntrada, Construtor::NfceImportacao, Construtor::NfeEntrada,
                  Construtor::NfeImportacao, Construtor::NfeGerador})
                QTest::addRow("%s: %s", lista.at(i).nome, nomeDo(c)) << i << int(c);
        }
    }
    void valoresHostis()
    {
        QFETCH(int, caso);
        QFETCH(int, construtor);
        const Hostil h = hostis().at(caso);
        const Construtor c = Construtor(construtor);
        const bool nfe = c != Construtor::NfceEntrada && c != Construtor::NfceImportacao;
        // Built from the same row adjustment without hostile values, it is the reference for
        // structure, present paths and code digits.
        const Montado limpo = montar(c, h, false);
        const Montado doc = montar(c, h, true);
        // Refusal rows stop here; the clean build is not checked in them.
        if (!h.recusa.isEmpty()) {
            QVERIFY2(doc.erro, qPrintable(doc.xml));
            QVERIFY2(doc.mensagem.contains(h.recusa), qPrintable(doc.mensagem));
            return;
        }
        QVERIFY2(!limpo.erro, qPrintable(limpo.mensagem));
        QVERIFY2(!doc.erro, qPrintable(doc.mensagem));

        const QString erro = erroDeBoaFormacao(doc.xml);
        QVERIFY2(erro.isEmpty(), qPrintable(erro + QLatin1Char('\n') + doc.xml));
        // Hostile values must not add, drop or move any element.
        QCOMPARE(estrutura(doc.xml), estrutura(limpo.xml));

        const teste::XmlConsulta x(doc.xml);
        const teste::XmlConsulta y(limpo.xml);
        // Only paths the clean document has are checked, so a text the builder leaves out of the
        // clean document is not expected in the hostile one.
        for (const auto &[caminho, texto] : doc.textos) {
            if (y.existe(caminho.constData()))
                QCOMPARE(x.texto(caminho.constData()), texto);
        }
        // An empty text also matches, for a code the document writes empty.
        static const QRegularExpression digitos(QStringLiteral("^\\d*$"));
        for (const char *caminho : caminhosDeCodigos) {
            // Equal lists mean the noise was dropped and the clean state's digits remain, in the
            // same order and count.
            QCOMPARE(x.textos(caminho), y.textos(caminho));
            for (const QString &t : x.textos(caminho))
                QVERIFY2(digitos.match(t).hasMatch(),
                         qPrintable(QLatin1String(caminho) + QLatin1String(": ") + t));
        }
        conferirEsperados(doc.xml, h.esperados);
        // A QCOMPARE or QVERIFY inside a helper returns only from that helper, so the slot checks
        // currentTestFailed and stops at the first failing step.
        if (QTest::currentTestFailed())
            return;
        if (nfe)
            conferirEsperados(doc.xml, h.esperadosNfe);
        if (QTest::currentTestFailed())
            return;

        // Built documents never take an imported total, so vNF is always recomputed here.
        conferirTotais(doc.xml, nfe, false, doc.semPagamentos);
        if (QTest::currentTestFailed())
            return;
        conferirChave(doc.xml);
        if (QTest::currentTestFailed())
            return;
        if (h.valido) {
            // The flag is true for an NFC-e, matching how casos prepares documents for validation.
            const QStringList erros = validar(comGruposDoServico(doc.xml, !nfe));
            QVERIFY2(erros.isEmpty(),
                     qPrintable(erros.join(QLatin1Char('\n')) + QLatin1Char('\n') + doc.xml));
        }
    }

    // The same through the imports, from a file that carries hostile values.
    void importacoesHostis_data()
    {
        // One row per hostile import, named after it.
        QTest::addColumn<int>("caso");
        const QList<ImportacaoHostil> lista = listaImportacoesHostis();
        for (int i = 0; i < lista.size(); ++i)
            QTest::newRow(lista.at(i).nome) << i;
    }
    void importacoesHostis()
    {
        QFETCH(int, caso);
        const ImportacaoHostil imp = listaImportacoesHostis().at(caso);
        // Filled by the row's lambda with the model digits.
        QString modelo;
        QString xml;
        try {
            xml = imp.montar(modelo);
        } catch (const std::exception &e) {
            QFAIL(qPrintable(textoDoErro(e)));
        }
        const QString erro = erroDeBoaFormacao(xml);
        QVERIFY2(erro.isEmpty(), qPrintable(erro + QLatin1Char('\n') + xml));
        conferirEsperados(xml, imp.esperados);
        if (QTest::currentTestFailed())
            return;
        // "55" selects the NF-e checks; the other rows set "65".
        const bool nfe = modelo == QLatin1String("55");
        // Imports do not expect a single synthesized payment, so that check is off; totalImportado
        // comes from the row.
        conferirTotais(xml, nfe, imp.totalImportado, false);
        if (QTest::currentTestFailed())
            return;
        conferirChave(xml);
        if (QTest::currentTestFailed())
            return;
        if (imp.valido) {
            const QStringList erros = validar(comGruposDoServico(xml, !nfe));
            QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n')) + QLatin1Char('\n') + xml));
        }
    }

private:
    // Every validation in this class goes through the one loaded schema set.
    QStringList validar(const QString &xml) const { return m_esquema.validar(xml); }

    // Loaded when the test object is constructed; initTestCase checks that it loaded.
    teste::EsquemaNfe m_esquema;
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstEsquemaDocumentos)
#include "tst_esquema_documentos.moc"
