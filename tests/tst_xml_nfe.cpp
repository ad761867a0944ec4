/*
 * Drives the NF-e XML builder, fiscal::_montarXmlNfe, over NfeState objects and checks the
 * documents it produces through XmlConsulta queries. Each slot starts from a fresh state, usually
 * through numerada, and changes only the area under test. It then either builds with montar and
 * inspects elements, child order and formatted values, or calls recusa to confirm a refusal whose
 * message names the field. Data-driven slots pair a _data function, which declares columns and
 * rows, with a slot of the same name that reads them through QFETCH. Several slots rebuild one
 * state after changing it, and the builder writes back into that state, for example the access key
 * and the ICMS base.
 */
#include "fiscal/erros.h"
#include "fiscal/regras.h"
#include "fiscal/xml_nfe.h"
#include "modules/nfe_state.h"
#include "suporte/documentos_exemplo.h"
#include "suporte/xml_consulta.h"

#include <QSignalSpy>
#include <QtTest>

using fiscal::VarianteNfe;
using teste::XmlConsulta;

// Registers VarianteNfe with Qt's meta-type system. Without this it could not be a QTest column
// type or be read back by QFETCH in the variant-driven slots.
Q_DECLARE_METATYPE(VarianteNfe)

namespace {

// A fixed emission time passed to every build. The documents, and the keys derived from them, then
// do not depend on the clock.
const QString dhEmi = QStringLiteral("2026-01-05T09:07:03-03:00");

// Builds a minimal item map with code, description, NCM, quantity and value, each as text. The
// csosn key is added only when the argument is non-empty, so a default call leaves the key absent.
// Tests that need the key present but empty insert it themselves.
ProdutoItem itemSimples(const QString &quantidade, const QString &valor, const QString &csosn = QString())
{
    ProdutoItem i{{QStringLiteral("codigo"), QStringLiteral("1")},
                  {QStringLiteral("descricao"), QStringLiteral("ITEM")},
                  {QStringLiteral("ncm"), QStringLiteral("22021000")},
                  {QStringLiteral("quantidade"), quantidade},
                  {QStringLiteral("valor"), valor}};
    // An absent csosn and an empty one are different inputs. icmsDoSimples shows the absent key
    // written as 102, while csosnSemDigitos shows an empty value refused.
    if (!csosn.isEmpty())
        i.insert(QStringLiteral("csosn"), csosn);
    return i;
}

// Builds the XML for state e with the fixed dhEmi and the test installation. The variant defaults
// to the data-entry one, and the build may update e.
QString montar(NfeState &e, const VarianteNfe &v = VarianteNfe::entradaDados())
{
    // The exception is rethrown unchanged after logging. Tests that catch a specific type, such as
    // ErroAplicacao in csosnSemDigitos, still receive it.
    try {
        return fiscal::_montarXmlNfe(e, dhEmi, teste::instalacaoDosDocumentos(), v);
    } catch (const std::exception &erro) {
        // The refusal's message, for the test that did not expect one.
        qDebug().noquote() << textoDoErro(erro);
        throw;
    }
}

// What every NF-e needs for the tests of its other parts: the numbering, the emitter's IE and one
// item.
void numerada(NfeState &e)
{
    // Only the IE is given here. The two nullopt arguments leave the other emitter fields to the
    // builder's fallbacks, which padroesPorVariante checks.
    e.setEmitente(std::nullopt, QStringLiteral("123456785119"), std::nullopt);
    // Number 7, series 1. padroesPorVariante shows that the data-entry variant refuses a document
    // without a series, so helpers that skip this step cannot build.
    e.setNumeracao(QStringLiteral("7"), QStringLiteral("1"));
    e.setCRT(1);
    // One item of quantity 1 and value 10 with no csosn key. Many slots replace this list with
    // their own items after calling numerada.
    e.setProdutos({itemSimples(QStringLiteral("1"), QStringLiteral("10"))});
}

// The message of the builder's refusal; empty when it builds the document.
QString recusa(NfeState &e, const VarianteNfe &v = VarianteNfe::entradaDados())
{
    // Runs the same build as montar but does not log. Any std::exception becomes its text, which
    // the caller searches for the refused field's name.
    try {
        fiscal::_montarXmlNfe(e, dhEmi, teste::instalacaoDosDocumentos(), v);
        return QString();
    } catch (const std::exception &erro) {
        return textoDoErro(erro);
    }
}

// Builds a BA02 reference as a plain map. refNFe is the referenced key, refNFeIteDev the item
// written as DFeReferenciado/nItem, and itemDestino the det of this document that carries the
// reference, as referenciasDoItem checks.
NotaReferenciada ba02(const QString &chave, const QString &item, const QString &destino)
{
    return {{QStringLiteral("tipo"), QStringLiteral("BA02")},
            {QStringLiteral("refNFe"), chave},
            {QStringLiteral("refNFeIteDev"), item},
            {QStringLiteral("itemDestino"), destino}};
}

// A 44-character key. referenciasDoItem derives its malformed rows from it: the 43-character
// prefix and a copy with a dot inserted after the twentieth character.
const QString chave44 = QStringLiteral("35260111222333000181550010000000011123456780");

} // namespace

// Qt Test class. Each private slot is one test, and a slot whose name ends in _data supplies the
// rows for the slot of the same name.
class TstXmlNfe : public QObject
{
    Q_OBJECT
private slots:
    // The realistic document of the tests adds up at every size, up to the 990 items of the
    // benchmarks: the totals are the items' sums and the payment is the whole.
    void documentoRealistaSomaEmTodoTamanho_data()
    {
        // Each row gives the item count passed to preencherNfe and the document freight expected
        // for that count.
        QTest::addColumn<int>("itens");
        QTest::addColumn<QString>("frete");
        QTest::newRow("1") << 1 << "10.00";
        QTest::newRow("3") << 3 << "15.00";
        QTest::newRow("990") << 990 << "1660.00";
    }
    void documentoRealistaSomaEmTodoTamanho()
    {
        QFETCH(int, itens);
        QFETCH(QString, frete);
        NfeState e;
        // Fills the realistic document with the requested number of items. Everything else comes
        // from the shared example data.
        teste::preencherNfe(e, itens);
        const XmlConsulta x(montar(e));
        // One det per item, so the builder neither drops nor merges items, even at 990.
        QCOMPARE(x.textos("//det").size(), itens);
        QCOMPARE(x.texto("//ICMSTot/vFrete"), frete);
        QCOMPARE(x.texto("//detPag/vPag"), x.texto("//ICMSTot/vNF"));
    }

    void documentoRealistaDaEntrada()
    {
        NfeState e;
        teste::preencherNfe(e);
        // The spy is attached after filling, so it counts only the notifications the build itself
        // emits.
        QSignalSpy avisos(&e, &NfeState::changed);
        const QString xml = montar(e);
        QCOMPARE(avisos.count(), 1); // the key; the ICMS base is kept without a notification
        // The build stores the ICMS base in the state as a double. It is 50 here, the same value
        // written below as ICMSTot/vBC.
        QCOMPARE(e.vBC, std::optional<double>(50.0));

        XmlConsulta x(xml);
        QVERIFY(x.analisado());
        // The whole document is written on one line, with no newline between elements.
        QVERIFY(!xml.contains(QLatin1Char('\n')));
        // The Id is NFe followed by the access key that the build has just stored in the state.
        QCOMPARE(x.texto("/NFe/infNFe/@Id"), QStringLiteral("NFe") + *e.chaveAcesso);
        // The child order of infNFe is fixed. The three det entries are the realistic document's
        // items, and no infIntermed or NFref appears for it.
        QCOMPARE(x.filhos("/NFe/infNFe"), QStringList({"ide", "emit", "dest", "det", "det", "det", "total",
                                                       "transp", "pag", "infAdic", "infRespTec"}));
        // ide's children must appear in exactly this order. The document has no cMunFGIBS, because
        // that element needs indPres 5 (see municipioDoIbs).
        QCOMPARE(x.filhos("//ide"),
                 QStringList({"cUF",    "cNF",      "natOp",   "mod",         "serie",   "nNF",    "dhEmi",
                              "tpNF",   "idDest",   "cMunFG",  "tpImp",       "tpEmis",  "cDV",    "tpAmb",
                              "finNFe", "indFinal", "indPres", "indIntermed", "procEmi", "verProc"}));
        QCOMPARE(x.texto("//ide/natOp"), QStringLiteral("Venda de mercadoria"));
        QCOMPARE(x.texto("//ide/mod"), QStringLiteral("55"));
        // Compare numeroDaNotaEDestinatario, where a stored 000457 is written as 457.
        QCOMPARE(x.texto("//ide/nNF"), QStringLiteral("457"));
        QCOMPARE(x.texto("//ide/tpImp"), QStringLiteral("1"));
        QCOMPARE(x.texto("//ide/indIntermed"), QStringLiteral("0"));
        QCOMPARE(x.texto("//ide/verProc"), QStringLiteral("ERP - Sistema QUELTA"));
        // cDV is the key's last character, so the key and ide agree on the check digit.
        QCOMPARE(x.texto("//ide/cDV"), e.chaveAcesso->right(1));

        QCOMPARE(x.texto("//dest/CNPJ"), QStringLiteral("22333444000181"));
        QCOMPARE(x.texto("//dest/xNome"), QStringLiteral("COMERCIAL ANDRADE & FILHOS LTDA"));
        // The parsed name holds a literal ampersand, while the raw text holds it escaped once as
        // &amp;.
        QVERIFY(xml.contains(QLatin1String("ANDRADE &amp; FILHOS")));
        // With a CNPJ and a full address, the recipient carries its address, the IE indicator and
        // the IE. Compare documentoDoDestinatario, where a recipient with neither address nor IE
        // has three children.
        QCOMPARE(x.filhos("//dest"), QStringList({"CNPJ", "xNome", "enderDest", "indIEDest", "IE"}));
        // The NF-e recipient's address has no xPais.
        QCOMPARE(x.filhos("//enderDest"),
                 QStringList({"xLgr", "nro", "xBairro", "cMun", "xMun", "UF", "CEP", "cPais", "fone"}));
        QCOMPARE(x.texto("//dest/IE"), QStringLiteral("987654326001"));

        // No vTotTrib in an NF-e item; the referenced items come after imposto.
        QCOMPARE(x.filhos("//det[@nItem='1']/imposto"), QStringList({"ICMS", "PIS", "COFINS", "IBSCBS"}));
        // The CSOSN 900 group of item 3 writes modBC, vBC, pICMS and vICMS, the fields that
        // csosn900EBaseDoIcms exercises in detail.
        QCOMPARE(x.filhos("//det[@nItem='3']/imposto/ICMS/ICMSSN900"),
                 QStringList({"orig", "CSOSN", "modBC", "vBC", "pICMS", "vICMS"}));
        QCOMPARE(x.texto("//det[@nItem='2']/prod/CEST"), QStringLiteral("2400100"));
        // The document's freight of 15 is the sum of the items' freight: item 3 carries 5 of its own,
        // and the other 10 are apportioned by the items' vProd, the remainder cent on the last.
        QCOMPARE(x.textos("//det/prod/vFrete"), QStringList({"0.52", "8.72", "5.76"}));

        // 100 x 0.35 + 2 x 289.90 + 4 x 12.50 = 664.80; freight 15.
        QCOMPARE(x.texto("//ICMSTot/vProd"), QStringLiteral("664.80"));
        QCOMPARE(x.texto("//ICMSTot/vFrete"), QStringLiteral("15.00"));
        // vProd 664.80 plus freight 15.00 gives 679.80.
        QCOMPARE(x.texto("//ICMSTot/vNF"), QStringLiteral("679.80"));
        QCOMPARE(x.texto("//ICMSTot/vBC"), QStringLiteral("50.00"));
        QCOMPARE(x.texto("//ICMSTot/vICMS"), QStringLiteral("9.00"));
        // ICMSTot is written whole, with its 23 elements, including fields whose value is zero.
        QCOMPARE(x.contar("//ICMSTot/*"), 23);

        // Transport carries both groups here because the example data fills them. The transporte
        // slot covers which inputs drop each group.
        QCOMPARE(x.filhos("//transp"), QStringList({"modFrete", "transporta", "vol"}));
        QCOMPARE(x.filhos("//transporta"), QStringList({"CNPJ", "xNome"}));
        QCOMPARE(x.filhos("//vol"), QStringList({"qVol", "esp", "pesoL", "pesoB"}));
        // Weights are written with three decimals, unlike amounts, which take two.
        QCOMPARE(x.texto("//vol/pesoL"), QStringLiteral("12.500"));
        QCOMPARE(x.texto("//vol/pesoB"), QStringLiteral("13.750"));
        // An NF-e detPag has no indPag.
        QCOMPARE(x.filhos("//detPag"), QStringList({"tPag", "vPag"}));
        // The single payment covers the whole vNF.
        QCOMPARE(x.texto("//detPag/vPag"), QStringLiteral("679.80"));
        QCOMPARE(x.texto("//infRespTec/xContato"), QStringLiteral("Maria Souza"));
    }

    void pagamentoDeDevolucao()
    {
        NfeState e;
        numerada(e);
        e.setProdutos({itemSimples(QStringLiteral("1"), QStringLiteral("10"))});
        e.setPagamentos(
            {{{QStringLiteral("tPag"), QStringLiteral("01")}, {QStringLiteral("vPag"), QStringLiteral("10")}},
             {{QStringLiteral("tPag"), QStringLiteral("03")},
              {QStringLiteral("vPag"), QStringLiteral("5")}}});
        // finNFe 4 writes a single detPag of type 90 with vPag 0.00, ignoring the two payments
        // held in the state.
        e.setFinNFe(4);
        QVERIFY(montar(e).contains(
            QLatin1String("<pag><detPag><tPag>90</tPag><vPag>0.00</vPag></detPag></pag>")));
        // Back at finNFe 1, both stored payments are written in their stored order, with two
        // decimals: 10 becomes 10.00 and 5 becomes 5.00.
        e.setFinNFe(1);
        const XmlConsulta x(montar(e));
        QCOMPARE(x.textos("//detPag/tPag"), QStringList({"01", "03"}));
        QCOMPARE(x.textos("//detPag/vPag"), QStringList({"10.00", "5.00"}));
        // With no stored payments, the builder writes one payment of the whole note: 10.00 for the
        // single item of value 10.
        e.setPagamentos({});
        QCOMPARE(XmlConsulta(montar(e)).texto("//detPag/vPag"), QStringLiteral("10.00"));
    }

    void intermediador_data()
    {
        // The columns are the stored indicator, the intermediary's CNPJ and token, and whether the
        // indicator and the infIntermed group are expected.
        QTest::addColumn<int>("indIntermed");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("comIndicador");
        QTest::addColumn<bool>("comGrupo");
        // Complete row: the CNPJ's punctuation and the token's surrounding spaces are removed
        // before writing, as the values checked in intermediador expect.
        QTest::newRow("completo") << 1 << "55.666.777/0001-88"
                                  << " loja-123 " << true << true;
        // With indicator 1, a missing CNPJ, a CNPJ without digits or a blank token drops the
        // indicator too, not only the group.
        QTest::newRow("sem cnpj") << 1 << ""
                                  << "loja-123" << false << false;
        QTest::newRow("cnpj sem digitos") << 1 << "--"
                                          << "loja-123" << false << false;
        QTest::newRow("token em branco") << 1 << "55666777000188"
                                         << "   " << false << false;
        // Indicator 0 writes the indicator alone, even when a CNPJ and token are stored.
        QTest::newRow("sem intermediador") << 0 << "55666777000188"
                                           << "loja-123" << true << false;
    }
    void intermediador()
    {
        QFETCH(int, indIntermed);
        QFETCH(QString, cnpj);
        QFETCH(QString, token);
        QFETCH(bool, comIndicador);
        QFETCH(bool, comGrupo);
        NfeState e;
        numerada(e);
        e.setIndIntermed(indIntermed);
        e.setIndInterRespTecCnpj(cnpj);
        e.setIndInteridToken(token);
        const XmlConsulta x(montar(e));
        QCOMPARE(x.existe("//ide/indIntermed"), comIndicador);
        if (comIndicador)
            QCOMPARE(x.texto("//ide/indIntermed"), QString::number(indIntermed));
        QCOMPARE(x.existe("//infIntermed"), comGrupo);
        if (comGrupo) {
            // Only the CNPJ's 14 digits are written.
            QCOMPARE(x.texto("//infIntermed/CNPJ"), QStringLiteral("55666777000188"));
            QCOMPARE(x.texto("//infIntermed/idCadIntTran"), QStringLiteral("loja-123"));
            const QStringList ordem = x.filhos("/NFe/infNFe");
            // infIntermed must follow pag immediately inside infNFe.
            QCOMPARE(ordem.indexOf(QStringLiteral("infIntermed")), ordem.indexOf(QStringLiteral("pag")) + 1);
        }
    }

    void municipioDoIbs()
    {
        NfeState e;
        numerada(e);
        // indPres 5 makes the builder write cMunFGIBS. indPres 1, further down, removes it again.
        e.setIndPres(5);
        XmlConsulta x(montar(e));
        QStringList ide = x.filhos("//ide");
        QCOMPARE(ide.indexOf(QStringLiteral("cMunFGIBS")), ide.indexOf(QStringLiteral("cMunFG")) + 1);
        // With no emitter municipality stored, cMunFGIBS takes 3550308, the same value that
        // padroesPorVariante shows as the cMunFG fallback.
        QCOMPARE(x.texto("//ide/cMunFGIBS"), QStringLiteral("3550308"));
        // Only cMun is set in the address, and the stored municipality then replaces the fallback
        // in cMunFGIBS.
        e.setEnderEmit(Endereco{.cMun = QStringLiteral("3509502")});
        QCOMPARE(XmlConsulta(montar(e)).texto("//ide/cMunFGIBS"), QStringLiteral("3509502"));
        e.setIndPres(1);
        QVERIFY(!XmlConsulta(montar(e)).existe("//ide/cMunFGIBS"));
    }

    void documentoDoDestinatario_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("tag"); // empty: refused, the layout needs a CPF or a CNPJ
        // The tag depends on the digit count once punctuation is removed: 11 digits give CPF, 14
        // give CNPJ, and any other count is refused.
        QTest::newRow("11 digitos") << "123.456.789-09"
                                    << "CPF";
        QTest::newRow("14 digitos") << "22.333.444/0001-81"
                                    << "CNPJ";
        QTest::newRow("12 digitos") << "123456789012"
                                    << "";
        QTest::newRow("10 digitos") << "1234567890"
                                    << "";
    }
    void documentoDoDestinatario()
    {
        QFETCH(QString, documento);
        QFETCH(QString, tag);
        NfeState e;
        numerada(e);
        // Name and document only. The empty third argument leaves no IE, and no address is set.
        e.setConsumidor(QStringLiteral("Fulano"), documento, QString(), QString());
        if (tag.isEmpty()) {
            // recusa runs a second time only to print the message when the check fails.
            QVERIFY2(recusa(e).contains(QStringLiteral("CPF/CNPJ do destinatário")), qPrintable(recusa(e)));
            return;
        }
        const XmlConsulta x(montar(e));
        // With no address and no IE, dest holds just the document tag, xNome and indIEDest.
        QCOMPARE(x.filhos("//dest"), QStringList({tag, "xNome", "indIEDest"}));
    }

    void referenciasDoItem_data()
    {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("nItem"); // empty: no DFeReferenciado
        // Each row gives the key, the referenced item as typed, and the nItem expected in
        // DFeReferenciado.
        QTest::newRow("valida") << chave44 << "3"
                                << "3";
        // The dot is ignored, leaving the same 44 digits, which are written as the plain key.
        QTest::newRow("chave com pontuacao") << chave44.left(20) + "." + chave44.mid(20) << "3"
                                             << "3";
        // Leading zeros are dropped, so 007 is written as 7.
        QTest::newRow("item com zeros") << chave44 << "007"
                                        << "7";
        // An invalid key or item drops the reference without refusing the document. The rows
        // accept 1 to 990, so 0, 991, 1000 and an empty item all drop it.
        QTest::newRow("chave de 43") << chave44.left(43) << "3"
                                     << "";
        QTest::newRow("item zero") << chave44 << "0"
                                   << "";
        QTest::newRow("item 990") << chave44 << "990"
                                  << "990";
        QTest::newRow("item 991") << chave44 << "991"
                                  << "";
        QTest::newRow("item 1000") << chave44 << "1000"
                                   << "";
        QTest::newRow("item vazio") << chave44 << ""
                                    << "";
    }
    void referenciasDoItem()
    {
        QFETCH(QString, chave);
        QFETCH(QString, item);
        QFETCH(QString, nItem);
        NfeState e;
        numerada(e);
        // Two items, so the reference's itemDestino of 2 points at the last one and item 1 serves
        // as the control.
        e.setProdutos({itemSimples(QStringLiteral("1"), QStringLiteral("10")),
                       itemSimples(QStringLiteral("1"), QStringLiteral("10"))});
        e.adicionarNotaReferenciada(ba02(chave, item, QStringLiteral("2")));
        const XmlConsulta x(montar(e));
        QVERIFY(!x.existe("//det[@nItem='1']/DFeReferenciado"));
        QCOMPARE(x.existe("//det[@nItem='2']/DFeReferenciado"), !nItem.isEmpty());
        if (!nItem.isEmpty()) {
            // DFeReferenciado follows imposto as the last child of det.
            QCOMPARE(x.filhos("//det[@nItem='2']"), QStringList({"prod", "imposto", "DFeReferenciado"}));
            QCOMPARE(x.texto("//DFeReferenciado/chaveAcesso"), chave44);
            QCOMPARE(x.texto("//DFeReferenciado/nItem"), nItem);
        }
        QVERIFY(!x.existe("//NFref")); // a BA02 reference is never an NFref
    }

    void referenciasNaIdentificacao()
    {
        NfeState e;
        numerada(e);
        // A BA19 carrying a refCTe becomes an NFref that holds only refCTe.
        e.adicionarNotaReferenciada(
            {{QStringLiteral("tipo"), QStringLiteral("BA19")}, {QStringLiteral("refCTe"), chave44}});
        // The TXT import's BA19 carries no refCTe; BA03 writes nothing either.
        e.adicionarNotaReferenciada({{QStringLiteral("tipo"), QStringLiteral("BA19")},
                                     {QStringLiteral("cUF"), QStringLiteral("35")},
                                     {QStringLiteral("nNF"), QStringLiteral("12")}});
        e.adicionarNotaReferenciada({{QStringLiteral("tipo"), QStringLiteral("BA03")},
                                     {QStringLiteral("nNF"), QStringLiteral("12")}});
        const XmlConsulta x(montar(e));
        // Of the three references, only the first yields an NFref.
        QCOMPARE(x.contar("//ide/NFref"), 1);
        QCOMPARE(x.filhos("//ide/NFref"), QStringList("refCTe"));
        QCOMPARE(x.texto("//ide/NFref/refCTe"), chave44);
        // NFref is written as the last child of ide.
        QCOMPARE(x.filhos("//ide").last(), QStringLiteral("NFref"));
    }

    void icmsDoSimples_data()
    {
        QTest::addColumn<QString>("csosn");
        QTest::addColumn<QString>(
            "grupo"); // empty: refused, its group needs data the program does not collect
        // An absent csosn is written as 102 in the ICMSSN102 group.
        QTest::newRow("sem csosn") << ""
                                   << "ICMSSN102";
        // 101 and the 2xx codes are refused. 103, 300 and 400 share the ICMSSN102 group but keep
        // their own code in CSOSN.
        QTest::newRow("101") << "101"
                             << "";
        QTest::newRow("103") << "103"
                             << "ICMSSN102";
        QTest::newRow("300") << "300"
                             << "ICMSSN102";
        QTest::newRow("400") << "400"
                             << "ICMSSN102";
        QTest::newRow("201") << "201"
                             << "";
        QTest::newRow("202") << "202"
                             << "";
        QTest::newRow("203") << "203"
                             << "";
        QTest::newRow("500") << "500"
                             << "ICMSSN500";
        // The group is named by the CSOSN's digits, never by the text as typed.
        QTest::newRow("10 2") << "10 2"
                              << "ICMSSN102";
        QTest::newRow("500 entre quebras") << "\n 500\n"
                                           << "ICMSSN500";
        QTest::newRow("9<0>0") << "9<0>0"
                               << "ICMSSN900";
    }
    void icmsDoSimples()
    {
        QFETCH(QString, csosn);
        QFETCH(QString, grupo);
        NfeState e;
        numerada(e);
        // The CSOSN passes through itemSimples, so the empty row leaves the key absent rather than
        // empty.
        e.setProdutos({itemSimples(QStringLiteral("1"), QStringLiteral("10"), csosn)});
        if (grupo.isEmpty()) {
            // The message holds CSOSN, then the code as given, then the item number.
            QVERIFY2(recusa(e).contains(QStringLiteral("CSOSN ") + csosn + QStringLiteral(" no item 1")),
                     qPrintable(recusa(e)));
            return;
        }
        const XmlConsulta x(montar(e));
        // ICMS has exactly one child, the expected group.
        QCOMPARE(x.filhos("//ICMS"), QStringList(grupo));
        if (grupo != QLatin1String("ICMSSN900"))
            QCOMPARE(x.filhos("//ICMS/*"), QStringList({"orig", "CSOSN"}));
        QCOMPARE(x.texto("//ICMS/*/CSOSN"),
                 csosn.isEmpty() ? QStringLiteral("102") : fiscal::_digitos(csosn));
    }

    // A CSOSN without a digit (an empty one included) names no group: the builder stops with an error
    // that names the item and the text, in every variant.
    void csosnSemDigitos_data()
    {
        // Each row pairs one variant with a CSOSN that has no digit, so every variant is checked
        // to refuse.
        QTest::addColumn<VarianteNfe>("variante");
        QTest::addColumn<QString>("csosn");
        QTest::newRow("entrada vazio") << VarianteNfe::entradaDados() << "";
        QTest::newRow("importacao letras") << VarianteNfe::importacao() << "abc";
        QTest::newRow("gerador marcacao") << VarianteNfe::gerador() << "<ICMSSN>";
    }
    void csosnSemDigitos()
    {
        QFETCH(VarianteNfe, variante);
        QFETCH(QString, csosn);
        NfeState e;
        numerada(e);
        // The bad item is built without csosn, and the key is then inserted directly, so even the
        // empty row has the key present.
        ProdutoItem ruim = itemSimples(QStringLiteral("1"), QStringLiteral("10"));
        ruim.insert(QStringLiteral("csosn"), csosn);
        // A valid first item makes the error name item 2, which shows the item number is counted
        // rather than fixed.
        e.setProdutos({itemSimples(QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("102")), ruim});
        try {
            montar(e, variante);
            QFAIL("no error");
        } catch (const ErroAplicacao &erro) {
            QVERIFY2(erro.mensagem().startsWith(QStringLiteral("CSOSN")), qPrintable(erro.mensagem()));
            QVERIFY2(erro.mensagem().contains(QStringLiteral("item 2")), qPrintable(erro.mensagem()));
            // The CSOSN appears in double quotes, so the empty one shows as two quotes.
            QVERIFY2(erro.mensagem().contains(QLatin1Char('"') + csosn + QLatin1Char('"')),
                     qPrintable(erro.mensagem()));
        }
    }

    void csosn900EBaseDoIcms()
    {
        NfeState e;
        numerada(e);
        // Item 1 has CSOSN 900 with a base of 100.00, a rate of 18 and a tax of 18.00, but no
        // icmsModBC.
        ProdutoItem semModalidade =
            itemSimples(QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("900"));
        semModalidade.insert(QStringLiteral("vBCICMS"), QStringLiteral("100.00"));
        semModalidade.insert(QStringLiteral("pICMS"), QStringLiteral("18"));
        semModalidade.insert(QStringLiteral("vICMS"), QStringLiteral("18.00"));
        ProdutoItem comModalidade = semModalidade;
        // Item 2 copies item 1, then sets icmsModBC to 0 with its own base of 20.50 and tax of
        // 3.69.
        comModalidade.insert(QStringLiteral("icmsModBC"), QStringLiteral("0"));
        comModalidade.insert(QStringLiteral("vBCICMS"), QStringLiteral("20.50"));
        comModalidade.insert(QStringLiteral("vICMS"), QStringLiteral("3.69"));
        // Item 3 has CSOSN 102 with a base and a tax that must not reach the totals.
        ProdutoItem outro = itemSimples(QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("102"));
        outro.insert(QStringLiteral("vBCICMS"), QStringLiteral("100.00"));
        outro.insert(QStringLiteral("vICMS"), QStringLiteral("18.00"));
        e.setProdutos({semModalidade, comModalidade, outro});
        const XmlConsulta x(montar(e));
        // Without icmsModBC the builder writes modBC 3, while the stored 0 is written as given.
        QCOMPARE(x.textos("//ICMSSN900/modBC"), QStringList({"3", "0"}));
        QCOMPARE(x.textos("//ICMSSN900/vBC"), QStringList({"100.00", "20.50"}));
        // The rate of 18 is written with two decimals.
        QCOMPARE(x.textos("//ICMSSN900/pICMS"), QStringList({"18.00", "18.00"}));
        QCOMPARE(x.textos("//ICMSSN900/vICMS"), QStringList({"18.00", "3.69"}));
        // Only the CSOSN 900 items enter ICMSTot's vBC and vICMS.
        QCOMPARE(x.texto("//ICMSTot/vBC"), QStringLiteral("120.50"));
        QCOMPARE(x.texto("//ICMSTot/vICMS"), QStringLiteral("21.69"));
        // The same base is stored in the state as a double.
        QCOMPARE(e.vBC, std::optional<double>(120.5));
    }

    void cestSoNasSubstituicoes_data()
    {
        QTest::addColumn<QString>("csosn");
        QTest::addColumn<QString>("cest");
        QTest::addColumn<bool>("escrito");
        QTest::newRow("102") << "102"
                             << "0300700" << false;
        QTest::newRow("sem csosn") << ""
                                   << "0300700" << false;
        // The 2xx rows are refused before CEST matters, as the slot's body checks.
        QTest::newRow("201") << "201"
                             << "0300700" << true;
        QTest::newRow("202") << "202"
                             << "0300700" << true;
        QTest::newRow("203") << "203"
                             << "0300700" << true;
        // The punctuated CEST is written as its seven digits, 0300700.
        QTest::newRow("500") << "500"
                             << "03.007.00" << true;
        // A blank CEST is not written, even under 500.
        QTest::newRow("500 em branco") << "500"
                                       << "  " << false;
        // 900, 102 and an absent CSOSN drop CEST even when it is stored.
        QTest::newRow("900") << "900"
                             << "0300700" << false;
    }
    void cestSoNasSubstituicoes()
    {
        QFETCH(QString, csosn);
        QFETCH(QString, cest);
        QFETCH(bool, escrito);
        NfeState e;
        numerada(e);
        ProdutoItem i = itemSimples(QStringLiteral("1"), QStringLiteral("10"), csosn);
        i.insert(QStringLiteral("cest"), cest);
        e.setProdutos({i});
        // The substitution codes but 500 need data the program does not collect: refused.
        if (csosn.startsWith(QLatin1Char('2'))) {
            QVERIFY2(recusa(e).contains(QStringLiteral("CSOSN ") + csosn), qPrintable(recusa(e)));
            return;
        }
        const XmlConsulta x(montar(e));
        QCOMPARE(x.existe("//prod/CEST"), escrito);
        if (escrito)
            QCOMPARE(x.texto("//prod/CEST"), QStringLiteral("0300700"));
    }

    void despesasDoItem_data()
    {
        QTest::addColumn<QString>("frete");
        QTest::addColumn<QString>("escrito"); // empty: no vFrete; "recusa": refused
        // A decimal comma is read as the decimal mark, so 2,5 is written as 2.50.
        QTest::newRow("com virgula") << "2,5"
                                     << "2.50";
        // A zero freight writes no vFrete element at all.
        QTest::newRow("zero") << "0"
                              << "";
        QTest::newRow("ilegivel") << "abc"
                                  << "recusa";
        QTest::newRow("negativo") << "-1"
                                  << "recusa";
    }
    void despesasDoItem()
    {
        QFETCH(QString, frete);
        QFETCH(QString, escrito);
        NfeState e;
        numerada(e);
        ProdutoItem i = itemSimples(QStringLiteral("1"), QStringLiteral("10"));
        i.insert(QStringLiteral("vFrete"), frete);
        // Every row also carries a discount of 1, which must be written unchanged.
        i.insert(QStringLiteral("vDesc"), QStringLiteral("1"));
        e.setProdutos({i});
        if (escrito == QLatin1String("recusa")) {
            // Negative, or no number at all (never taken as 0): refused, naming the item's freight.
            QVERIFY2(recusa(e).contains(QStringLiteral("vFrete do item 1")), qPrintable(recusa(e)));
            return;
        }
        const XmlConsulta x(montar(e));
        QCOMPARE(x.existe("//prod/vFrete"), !escrito.isEmpty());
        // For the zero row, texto is expected to give an empty string for the absent element.
        QCOMPARE(x.texto("//prod/vFrete"), escrito);
        QCOMPARE(x.texto("//prod/vDesc"), QStringLiteral("1.00"));
        QVERIFY(!x.existe("//prod/vSeg")); // nothing writes the item's insurance
        const QStringList prod = x.filhos("//prod");
        // indTot closes prod, with vDesc just before it.
        QCOMPARE(prod.last(), QStringLiteral("indTot"));
        QCOMPARE(prod.at(prod.size() - 2), QStringLiteral("vDesc"));
        // The totals are the sums of the items' own expenses.
        QCOMPARE(x.texto("//ICMSTot/vFrete"), escrito.isEmpty() ? QStringLiteral("0.00") : escrito);
        QCOMPARE(x.texto("//ICMSTot/vDesc"), QStringLiteral("1.00"));
        // Without freight: 10 - 1 = 9.00. With freight: 10 + 2.50 - 1 = 11.50.
        QCOMPARE(x.texto("//ICMSTot/vNF"),
                 escrito.isEmpty() ? QStringLiteral("9.00") : QStringLiteral("11.50"));
    }

    void totalDaNota()
    {
        NfeState e;
        numerada(e);
        // One item of 2 units at 50, so vProd is 100.
        e.setProdutos({itemSimples(QStringLiteral("2"), QStringLiteral("50"))});
        // Document-level expenses are given as totals, and the builder places each one on the only
        // item, as the prod checks below show.
        e.setTotaisFiscais(TotaisFiscaisNfe{.vDesc = 4, .vFrete = 10, .vOutro = 3, .vSeg = 2});
        const XmlConsulta x(montar(e));
        // 100 + 10 + 2 + 3 - 4, each expense carried by the one item.
        QCOMPARE(x.texto("//ICMSTot/vNF"), QStringLiteral("111.00"));
        QCOMPARE(x.texto("//ICMSTot/vSeg"), QStringLiteral("2.00"));
        QCOMPARE(x.texto("//ICMSTot/vOutro"), QStringLiteral("3.00"));
        QCOMPARE(x.texto("//prod/vFrete"), QStringLiteral("10.00"));
        QCOMPARE(x.texto("//prod/vSeg"), QStringLiteral("2.00"));
        QCOMPARE(x.texto("//prod/vDesc"), QStringLiteral("4.00"));
        QCOMPARE(x.texto("//prod/vOutro"), QStringLiteral("3.00"));
        // Totals that no item carries are written as 0.00.
        for (const char *zero : {"vBCST", "vST", "vII", "vIPI", "vPIS", "vCOFINS", "vIPIDevol"})
            QCOMPARE(x.texto(QByteArray("//ICMSTot/").append(zero).constData()), QStringLiteral("0.00"));
        QCOMPARE(x.texto("//detPag/vPag"), QStringLiteral("111.00"));
        QCOMPARE(x.texto("//total/vNFTot"), QStringLiteral("101.00")); // 100 + 0.10 + 0.90

        // A total of a tax that no item carries is refused, naming the field.
        const std::pair<TotaisFiscaisNfe, const char *> semItens[] = {
            {{.vBCST = 7}, "(vBCST)"},  {{.vII = 100}, "(vII)"},         {{.vIPI = 200}, "(vIPI)"},
            {{.vPIS = 0.25}, "(vPIS)"}, {{.vCOFINS = 1.5}, "(vCOFINS)"}, {{.vST = 6}, "(vST)"}};
        for (const auto &[totais, campo] : semItens) {
            e.setTotaisFiscais(totais);
            QVERIFY2(recusa(e).contains(QLatin1String(campo)), qPrintable(recusa(e)));
        }
        // So is an imported total that the items do not make.
        e.setTotaisFiscais(TotaisFiscaisNfe{.vFrete = 10, .vNF = 55.5});
        // 55.5 differs from the 100 + 10 = 110 the items make, so the given vNF is refused.
        QVERIFY2(recusa(e).contains(QStringLiteral("(vNF)")), qPrintable(recusa(e)));
        e.setTotaisFiscais(TotaisFiscaisNfe{.vFrete = 10, .vNF = 110});
        // A vNF equal to the items' 110 is accepted and written.
        QCOMPARE(XmlConsulta(montar(e)).texto("//ICMSTot/vNF"), QStringLiteral("110.00"));
    }

    void transporte_data()
    {
        QTest::addColumn<QString>("transportador");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("qVol");
        QTest::addColumn<QString>("esp");
        QTest::addColumn<QString>("pesoL");
        QTest::addColumn<QString>("pesoB");
        // Columns: carrier name and document, volume fields, then the expected children of transp
        // and of vol.
        QTest::addColumn<QStringList>("filhos");
        QTest::addColumn<QStringList>("vol");
        // Without a carrier name, transporta is left out even when a CNPJ is present. A species
        // with no count or weight writes no vol.
        QTest::newRow("nada") << ""
                              << "33444555000190"
                              << ""
                              << "CAIXA"
                              << ""
                              << "" << QStringList{"modFrete"} << QStringList{};
        // A name alone writes transporta with only xNome.
        QTest::newRow("transportador sem cnpj")
            << "TRANSP & CIA"
            << ""
            << ""
            << ""
            << ""
            << "" << QStringList{"modFrete", "transporta"} << QStringList{};
        // A zero count and a zero net weight are treated as absent.
        QTest::newRow("qvol zero sem pesos") << ""
                                             << ""
                                             << "0"
                                             << "CAIXA"
                                             << "0"
                                             << "" << QStringList{"modFrete"} << QStringList{};
        // Weights are typed as amounts are: a decimal comma is the decimal mark.
        QTest::newRow("peso com virgula")
            << ""
            << ""
            << ""
            << ""
            << "12,5"
            << "3.2" << QStringList{"modFrete", "vol"} << QStringList{"pesoL", "pesoB"};
        // A blank species is dropped, leaving qVol alone in vol.
        QTest::newRow("qvol e especie") << ""
                                        << ""
                                        << "2"
                                        << "  "
                                        << ""
                                        << "" << QStringList{"modFrete", "vol"} << QStringList{"qVol"};
        // The complete row writes every group. The carrier's IE and address, which the body sets,
        // are never written.
        QTest::newRow("completo") << "TRANSP"
                                  << "33.444.555/0001-90"
                                  << "2"
                                  << "CAIXA"
                                  << "1.5"
                                  << "2" << QStringList{"modFrete", "transporta", "vol"}
                                  << QStringList{"qVol", "esp", "pesoL", "pesoB"};
        // The carrier's document as the recipient's: digits, CPF for 11 and CNPJ for 14, else none.
        QTest::newRow("cpf pontuado") << "TRANSP"
                                      << "123.456.789-09"
                                      << ""
                                      << ""
                                      << ""
                                      << "" << QStringList{"modFrete", "transporta"} << QStringList{};
        // Twelve digits match neither CPF nor CNPJ, so transporta holds only xNome.
        QTest::newRow("documento de 12 digitos")
            << "TRANSP"
            << "1234567890-12"
            << ""
            << ""
            << ""
            << "" << QStringList{"modFrete", "transporta"} << QStringList{};
        // The count keeps its digits only, so 1<2>&3 is written as 123.
        QTest::newRow("qvol com marcacao") << ""
                                           << ""
                                           << " 1<2>&3 "
                                           << ""
                                           << ""
                                           << "" << QStringList{"modFrete", "vol"} << QStringList{"qVol"};
        // A count without digits is dropped, and vol with it.
        QTest::newRow("qvol sem digitos") << ""
                                          << ""
                                          << "<x>"
                                          << ""
                                          << ""
                                          << "" << QStringList{"modFrete"} << QStringList{};
    }
    void transporte()
    {
        QFETCH(QString, transportador);
        QFETCH(QString, cnpj);
        QFETCH(QString, qVol);
        QFETCH(QString, esp);
        QFETCH(QString, pesoL);
        QFETCH(QString, pesoB);
        QFETCH(QStringList, filhos);
        QFETCH(QStringList, vol);
        NfeState e;
        numerada(e);
        // modFrete 1 is written as given in every row. IE and address are filled so the rows show
        // they stay out of transporta.
        e.setTransporte(Transporte{.modFrete = QStringLiteral("1"),
                                   .transpXNome = transportador,
                                   .transpIE = QStringLiteral("123"),
                                   .transpXEnder = QStringLiteral("RUA"),
                                   .transpCNPJ = cnpj,
                                   .qVol = qVol,
                                   .esp = esp,
                                   .pesoL = pesoL,
                                   .pesoB = pesoB});
        const XmlConsulta x(montar(e));
        QCOMPARE(x.filhos("//transp"), filhos);
        QCOMPARE(x.texto("//transp/modFrete"), QStringLiteral("1"));
        QCOMPARE(x.filhos("//vol"), vol);
        if (!transportador.isEmpty()) {
            QCOMPARE(x.texto("//transporta/xNome"), transportador);
            const QString digitos = fiscal::_digitos(cnpj);
            // The expected tag is recomputed from the digit count: 11 for CPF, 14 for CNPJ.
            const QString tag = digitos.size() == 11   ? QStringLiteral("CPF")
                                : digitos.size() == 14 ? QStringLiteral("CNPJ")
                                                       : QString();
            QCOMPARE(x.filhos("//transporta"),
                     tag.isEmpty() ? QStringList({"xNome"}) : QStringList({tag, "xNome"}));
            if (!tag.isEmpty())
                QCOMPARE(x.texto(("//transporta/" + tag).toLatin1().constData()), digitos);
        }
        if (vol.contains(QStringLiteral("qVol")))
            QCOMPARE(x.texto("//vol/qVol"), fiscal::_digitos(qVol));
        if (vol.contains(QStringLiteral("pesoL")))
            QCOMPARE(x.texto("//vol/pesoL"),
                     pesoL == QLatin1String("1.5") ? QStringLiteral("1.500") : QStringLiteral("12.500"));
        if (vol.contains(QStringLiteral("pesoB")))
            QCOMPARE(x.texto("//vol/pesoB"),
                     pesoB == QLatin1String("2") ? QStringLiteral("2.000") : QStringLiteral("3.200"));
    }

    // A weight that is no number is refused, naming the field, rather than left out.
    void pesoIlegivelRecusado()
    {
        // Each pass builds a fresh state with one weight that is not read as a number. The refusal
        // names that weight's label.
        for (const auto &[pesoL, pesoB, campo] :
             {std::tuple{"1,2,3", "", "Peso Líquido"}, std::tuple{"", "2 kg", "Peso Bruto"}}) {
            NfeState e;
            numerada(e);
            e.setTransporte(Transporte{.modFrete = QStringLiteral("1"),
                                       .pesoL = QString::fromUtf8(pesoL),
                                       .pesoB = QString::fromUtf8(pesoB)});
            QVERIFY2(recusa(e).contains(QString::fromUtf8(campo)), qPrintable(recusa(e)));
        }
    }

    void informacaoAdicional_data()
    {
        QTest::addColumn<VarianteNfe>("variante");
        // mensagem is a QVariant so that a row can tell an absent message, an invalid variant,
        // from an empty one.
        QTest::addColumn<QVariant>("mensagem");
        QTest::addColumn<QString>("infCpl"); // empty: no infAdic
        const VarianteNfe entrada = VarianteNfe::entradaDados();
        const VarianteNfe gerador = VarianteNfe::gerador();
        const QString projeto = QStringLiteral("PROJETO NFe AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
        // The stored text is escaped once more, so an already escaped &amp; becomes &amp;amp; in
        // the raw XML.
        QTest::newRow("escapada uma vez")
            << entrada << QVariant(QStringLiteral("A &amp; B")) << "A &amp;amp; B";
        QTest::newRow("entrada ausente") << entrada << QVariant() << "";
        QTest::newRow("entrada vazia") << entrada << QVariant(QString()) << "";
        QTest::newRow("importacao ausente") << VarianteNfe::importacao() << QVariant() << "";
        // Only the generator fills an absent message, with a fixed homologation text. An empty
        // message still writes nothing.
        QTest::newRow("gerador ausente") << gerador << QVariant() << projeto;
        QTest::newRow("gerador vazia") << gerador << QVariant(QString()) << "";
        // The generator also escapes double quotes as &quot;.
        QTest::newRow("gerador aspas")
            << gerador << QVariant(QStringLiteral("Obs \"x\"")) << "Obs &quot;x&quot;";
    }
    void informacaoAdicional()
    {
        QFETCH(VarianteNfe, variante);
        QFETCH(QVariant, mensagem);
        QFETCH(QString, infCpl);
        NfeState e;
        numerada(e);
        // An invalid variant becomes nullopt, and any other becomes the stored text, including an
        // empty one.
        e.setInfCplMensagem(mensagem.isValid() ? std::optional<QString>(mensagem.toString()) : std::nullopt);
        const QString xml = montar(e, variante);
        // The raw text is searched rather than the parsed document, so the exact escaping is
        // compared.
        if (infCpl.isEmpty())
            QVERIFY(!xml.contains(QLatin1String("infAdic")));
        else
            QVERIFY2(xml.contains(QLatin1String("<infAdic><infCpl>") + infCpl +
                                  QLatin1String("</infCpl></infAdic>")),
                     qPrintable(xml));
    }

    void responsavelTecnicoSoEmProducao()
    {
        NfeState e;
        numerada(e);
        // tpAmb 2 drops infRespTec even with every field set.
        e.setTpAmb(2);
        e.setRespTec(QStringLiteral("44555666000177"), QStringLiteral("Maria"), QStringLiteral("m@x.com"),
                     QStringLiteral("11999990000"));
        QVERIFY(!XmlConsulta(montar(e)).existe("//infRespTec"));
        e.setTpAmb(1);
        // Back at tpAmb 1 with nothing stored, each field of infRespTec takes a fallback value.
        // The empty email counts as missing.
        e.setRespTec(std::nullopt, std::nullopt, QString(), std::nullopt);
        const XmlConsulta x(montar(e));
        QCOMPARE(x.filhos("//infRespTec"), QStringList({"CNPJ", "xContato", "email", "fone"}));
        QCOMPARE(x.texto("//infRespTec/CNPJ"), QStringLiteral("77666555000144"));
        QCOMPARE(x.texto("//infRespTec/xContato"), QStringLiteral("Suporte"));
        QCOMPARE(x.texto("//infRespTec/email"), QStringLiteral("fiscal@instalacao.example"));
        QCOMPARE(x.texto("//infRespTec/fone"), QStringLiteral("1140028922"));
        // infRespTec is the last child of infNFe.
        QCOMPARE(x.filhos("/NFe/infNFe").last(), QStringLiteral("infRespTec"));
    }

    void aspasDoGerador()
    {
        NfeState e;
        numerada(e);
        ProdutoItem i = itemSimples(QStringLiteral("1"), QStringLiteral("10"));
        // The description contains both a double quote and an ampersand.
        i.insert(QStringLiteral("descricao"), QStringLiteral("TUBO 1/2\" & CONEXAO"));
        e.setProdutos({i});
        // The generator escapes both characters, while the other two variants escape only the
        // ampersand.
        QVERIFY(montar(e, VarianteNfe::gerador())
                    .contains(QLatin1String("<xProd>TUBO 1/2&quot; &amp; CONEXAO</xProd>")));
        QVERIFY(montar(e).contains(QLatin1String("<xProd>TUBO 1/2\" &amp; CONEXAO</xProd>")));
        QVERIFY(montar(e, VarianteNfe::importacao()).contains(QLatin1String("<xProd>TUBO 1/2\" &amp;")));
    }

    void padroesPorVariante_data()
    {
        QTest::addColumn<VarianteNfe>("variante");
        QTest::addColumn<QString>("cNF");
        QTest::addColumn<QString>("serie");
        QTest::addColumn<QString>("cep");
        QTest::addColumn<QString>("ie");
        // An empty serie or ie: the variant has no fallback, the field must be filled.
        QTest::newRow("entrada") << VarianteNfe::entradaDados() << "12345678"
                                 << ""
                                 << "04567890"
                                 << "";
        QTest::newRow("importacao") << VarianteNfe::importacao() << "12345678"
                                    << ""
                                    << "04567890"
                                    << "998877665544";
        // Only the generator falls back for the series, writing 1, and it also writes cNF 00000001
        // and CEP 01000000. The other two variants use 12345678 and 04567890.
        QTest::newRow("gerador") << VarianteNfe::gerador() << "00000001"
                                 << "1"
                                 << "01000000"
                                 << "998877665544";
    }
    void padroesPorVariante()
    {
        QFETCH(VarianteNfe, variante);
        QFETCH(QString, cNF);
        QFETCH(QString, serie);
        QFETCH(QString, cep);
        QFETCH(QString, ie);
        NfeState e;
        // Number only, with no series, IE or emitter address, so the variant's fallbacks show in
        // the output.
        e.setNumeracao(QStringLiteral("7"), std::nullopt);
        e.setCRT(1);
        e.setProdutos({itemSimples(QStringLiteral("1"), QStringLiteral("10"))});
        // A variant without a series fallback refuses first, naming the series. The test then
        // fills it and carries on.
        if (serie.isEmpty()) {
            QVERIFY2(recusa(e, variante).contains(QStringLiteral("(serie)")),
                     qPrintable(recusa(e, variante)));
            serie = QStringLiteral("3");
            // Assigned to the public members directly rather than through the setters.
            e.serie = serie;
        }
        if (ie.isEmpty()) {
            QVERIFY2(recusa(e, variante).contains(QStringLiteral("(IE)")), qPrintable(recusa(e, variante)));
            ie = QStringLiteral("123456785119");
            e.emitIE = ie;
        }
        const XmlConsulta x(montar(e, variante));
        QCOMPARE(x.texto("//ide/cNF"), cNF);
        QCOMPARE(x.texto("//ide/serie"), serie);
        QCOMPARE(x.texto("//enderEmit/CEP"), cep);
        QVERIFY(x.existe("//emit/IE"));
        QCOMPARE(x.texto("//emit/IE"), ie);
        // Common fallbacks.
        QCOMPARE(x.texto("//ide/natOp"), QStringLiteral("Venda"));
        // These fallbacks are the same in every variant.
        QCOMPARE(x.texto("//ide/cMunFG"), QStringLiteral("3550308"));
        QCOMPARE(x.texto("//emit/CNPJ"), QStringLiteral("99888777000166"));
        QCOMPARE(x.texto("//enderEmit/UF"), QStringLiteral("SP"));

        // An empty natOp takes the fallback too (the layout takes no empty one); stored values win
        // over every fallback.
        e.setNaturezaOperacao(QString());
        // From here on, stored values replace the fallbacks.
        e.setNumeracao(QStringLiteral("5"), QStringLiteral("2"));
        e.setCNF(QStringLiteral("00000042"));
        // The IE 123.456 is written as its digits, 123456.
        e.setEmitente(QStringLiteral("11222333000181"), QStringLiteral("123.456"), QStringLiteral("XY"));
        e.setEnderEmit(Endereco{.CEP = QStringLiteral("13010-000")});
        const XmlConsulta y(montar(e, variante));
        QCOMPARE(y.texto("//ide/natOp"), QStringLiteral("Venda"));
        QCOMPARE(y.texto("//ide/cNF"), QStringLiteral("00000042"));
        QCOMPARE(y.texto("//ide/serie"), QStringLiteral("2"));
        // The stored CEP is written with its hyphen removed.
        QCOMPARE(y.texto("//enderEmit/CEP"), QStringLiteral("13010000"));
        QCOMPARE(y.texto("//emit/IE"), QStringLiteral("123456"));
    }

    void chaveDoGerador()
    {
        // The generator's document carries the key made of what it writes, its fallbacks included,
        // never a key the state held before; the state keeps the new one.
        NfeState e;
        numerada(e);
        // An empty series makes the generator use its fallback, which appears zero-padded as 001
        // inside the key.
        e.setNumeracao(QStringLiteral("5"), QString());
        // No stored cNF, so the generator's 00000001 is used both in ide and in the key.
        e.cNF.reset();
        // An earlier key that the build must replace.
        e.chaveAcesso = chave44;
        QSignalSpy avisos(&e, &NfeState::changed);
        const XmlConsulta x(montar(e, VarianteNfe::gerador()));
        // Exactly one changed notification, for storing the new key.
        QCOMPARE(avisos.count(), 1);
        QVERIFY(*e.chaveAcesso != chave44);
        QCOMPARE(x.texto("/NFe/infNFe/@Id"), QStringLiteral("NFe") + *e.chaveAcesso);
        // Characters 22 to 24 of the key hold the padded series, and 35 to 42 hold the cNF.
        QCOMPARE(e.chaveAcesso->mid(22, 3), QStringLiteral("001"));
        QCOMPARE(e.chaveAcesso->mid(35, 8), QStringLiteral("00000001"));
        QCOMPARE(x.texto("//ide/cNF"), QStringLiteral("00000001"));
        QCOMPARE(x.texto("//ide/cDV"), e.chaveAcesso->right(1));
    }

    void numeroDaNotaEDestinatario()
    {
        NfeState e;
        numerada(e);
        // The leading zeros of 000457 are dropped.
        e.setNumeracao(QStringLiteral("000457"), QStringLiteral("1"));
        // A recipient with this name is left out of the document, even with an 11-digit CPF.
        e.setConsumidor(QStringLiteral("a consumidor"), QStringLiteral("12345678909"), QString(), QString());
        XmlConsulta x(montar(e));
        QCOMPARE(x.texto("//ide/nNF"), QStringLiteral("457"));
        QVERIFY(!x.existe("//dest"));
        e.setConsumidor(QStringLiteral("Fulano"), QStringLiteral("12345678909"), QStringLiteral("111"),
                        QStringLiteral("1"));
        // An address missing the district, the municipality and the UF.
        e.setEnderDest(Endereco{
            .xLgr = QStringLiteral("RUA"), .cPais = QStringLiteral("999"), .xPais = QStringLiteral("X")});
        // The layout's address needs its district, municipality and UF.
        QVERIFY2(recusa(e).contains(QStringLiteral("(xBairro)")), qPrintable(recusa(e)));
        e.setEnderDest(Endereco{.xLgr = QStringLiteral("RUA"),
                                .xBairro = QStringLiteral("CENTRO"),
                                .cMun = QStringLiteral("3509502"),
                                .xMun = QStringLiteral("CAMPINAS"),
                                .UF = QStringLiteral("SP"),
                                .cPais = QStringLiteral("999"),
                                .xPais = QStringLiteral("X")});
        const XmlConsulta y(montar(e));
        // The name is written in upper case.
        QCOMPARE(y.texto("//dest/xNome"), QStringLiteral("FULANO"));
        QCOMPARE(y.filhos("//enderDest"),
                 QStringList({"xLgr", "nro", "xBairro", "cMun", "xMun", "UF", "cPais"}));
        // The stored country code 999 is written as 1058.
        QCOMPARE(y.texto("//enderDest/cPais"), QStringLiteral("1058"));
        // The third setConsumidor argument is written as dest/IE.
        QCOMPARE(y.texto("//dest/IE"), QStringLiteral("111"));
    }
};

// Runs the tests with a non-GUI application object. The .moc include supplies the meta-object code
// that Q_OBJECT needs for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TstXmlNfe)
#include "tst_xml_nfe.moc"
