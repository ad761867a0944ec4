/*
 * Checks the NFC-e XML that fiscal::_montarXmlNfce builds from an NfceState, in both the
 * entry-form and the import variant, by parsing the text with XmlConsulta and comparing element
 * order and values against expected results. Each test fills a fresh state, through basico for a
 * minimal note or teste::preencherNfce for a full one. It then calls montar when it expects a
 * document, or recusa when it expects the builder to throw and wants the message. Data-driven
 * cases pair a slot named X_data, which adds columns and rows, with slot X, which reads them
 * through QFETCH. Every build uses the same emission time and installation documents, so the same
 * state must give the same text.
 */
#include "fiscal/erros.h"
#include "fiscal/regras.h"
#include "fiscal/xml_nfce.h"
#include "modules/nfce_state.h"
#include "suporte/documentos_exemplo.h"
#include "suporte/xml_consulta.h"

#include <QSignalSpy>
#include <QtTest>

using fiscal::VarianteNfce;
using teste::XmlConsulta;

// Registering VarianteNfce as a metatype lets QTest::addColumn and QFETCH carry it as a data
// column; the data-driven slots that take a variant would not compile without it.
Q_DECLARE_METATYPE(VarianteNfce)

namespace {

// Each build receives this fixed emission timestamp, so the output is reproducible and ide/dhEmi
// can be compared to it verbatim.
const QString dhEmi = QStringLiteral("2026-01-05T09:07:03-03:00");

// Returns a product map with a fixed code, description and NCM plus the given quantity and value
// strings; tests add csosn, cest or vBCICMS keys on top with insert. The value works as a unit
// price: quantity 2 with value 19,90 gives vProd 39.80 in ibsCbsDoExemplo.
ProdutoItem itemSimples(const QString &quantidade, const QString &valor)
{
    return {{QStringLiteral("codigo"), QStringLiteral("1")},
            {QStringLiteral("descricao"), QStringLiteral("ITEM")},
            {QStringLiteral("ncm"), QStringLiteral("22021000")},
            {QStringLiteral("quantidade"), quantidade},
            {QStringLiteral("valor"), valor}};
}

// An emitter with number and series, so the key is computed, and one item.
void basico(NfceState &e)
{
    e.setEmitente(QStringLiteral("11222333000181"), QStringLiteral("123456785119"), QStringLiteral("LOJA"));
    e.setNumeracao(QStringLiteral("10"), QStringLiteral("1"));
    e.setCNF(QStringLiteral("00001111"));
    // A Simples regime is required here: padroesDoEmitenteEDoTecnico shows the state's own CRT 3
    // is refused because no item carries the ICMS groups it needs.
    e.setCRT(1);
    // One item of quantity 1 and value 10 gives vProd 10.00, the base the freight, discount and
    // imported-total tests build their sums on.
    e.setProdutos({itemSimples(QStringLiteral("1"), QStringLiteral("10"))});
}

// Builds the XML for tests that expect success, with the entry form as the default variant. On a
// refusal it prints the builder's message and rethrows, so the failing test shows the reason in
// its log rather than only an uncaught exception.
QString montar(NfceState &e, const VarianteNfce &v = VarianteNfce::entradaDados())
{
    try {
        return fiscal::_montarXmlNfce(e, dhEmi, teste::instalacaoDosDocumentos(), v);
    } catch (const std::exception &erro) {
        // The refusal's message, for the test that did not expect one.
        qDebug().noquote() << textoDoErro(erro);
        // Rethrowing is needed by documentoDoDestinatario, whose QVERIFY_THROWS_EXCEPTION must see
        // the exception leave montar.
        throw;
    }
}

// The message of the builder's refusal; empty when it builds the document.
QString recusa(NfceState &e, const VarianteNfce &v = VarianteNfce::entradaDados())
{
    // Any std::exception counts as a refusal. The text returned is whatever textoDoErro makes of
    // it, which ieDoDestinatario shows begins with an "Exception: " prefix, so tests match with
    // contains or startsWith.
    try {
        fiscal::_montarXmlNfce(e, dhEmi, teste::instalacaoDosDocumentos(), v);
        return QString();
    } catch (const std::exception &erro) {
        return textoDoErro(erro);
    }
}

// Adds only the variant column, for data functions that keep the variant first and append their
// own columns after it, as ncmECest_data does.
void variantes()
{
    QTest::addColumn<VarianteNfce>("variante");
}

} // namespace

// Each private slot is one Qt Test case, run in declaration order, and each builds its own
// NfceState, so no case depends on another's state.
class TstXmlNfce : public QObject
{
    Q_OBJECT
private slots:
    void documentoRealistaDaEntrada()
    {
        NfceState e;
        teste::preencherNfce(e);
        // The spy is attached after preencherNfce, so it counts only the changed signals that the
        // build itself emits.
        QSignalSpy avisos(&e, &NfceState::changed);
        const QString xml = montar(e);
        QCOMPARE(avisos.count(), 1); // the access key, computed first

        // No declaration, no white space between elements.
        QVERIFY(xml.startsWith(
            QLatin1String("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe")));
        QVERIFY(!xml.contains(QLatin1Char('\n')));
        QVERIFY(!xml.contains(QLatin1String("> <")));
        // The check on analisado comes before any path query, so a malformed document fails here
        // instead of through a long run of mismatched texts.
        XmlConsulta x(xml);
        QVERIFY(x.analisado());
        // The Id is "NFe" followed by the key the build stored in the state, which proves the
        // written key and the kept key are the same.
        QCOMPARE(x.texto("/NFe/infNFe/@Id"), QStringLiteral("NFe") + *e.chaveAcesso);
        QCOMPARE(x.texto("/NFe/infNFe/@versao"), QStringLiteral("4.00"));
        // Two det groups because preencherNfce supplies two items; these are the items the totals
        // below add up.
        QCOMPARE(x.filhos("/NFe/infNFe"), QStringList({"ide", "emit", "dest", "det", "det", "total", "transp",
                                                       "pag", "infAdic", "infRespTec"}));
        QCOMPARE(x.filhos("//ide"),
                 QStringList({"cUF", "cNF", "natOp", "mod", "serie", "nNF", "dhEmi", "tpNF", "idDest",
                              "cMunFG", "tpImp", "tpEmis", "cDV", "tpAmb", "finNFe", "indFinal", "indPres",
                              "procEmi", "verProc"}));
        // cNF and nNF come from preencherNfce's values, not from basico's.
        QCOMPARE(x.texto("//ide/cNF"), QStringLiteral("00004321"));
        QCOMPARE(x.texto("//ide/nNF"), QStringLiteral("1234"));
        QCOMPARE(x.texto("//ide/dhEmi"), dhEmi);
        // cDV must equal the key's last character, the check digit computed with the key.
        QCOMPARE(x.texto("//ide/cDV"), e.chaveAcesso->right(1));
        QCOMPARE(x.texto("//ide/tpAmb"), QStringLiteral("2"));
        QCOMPARE(x.texto("//ide/tpImp"), QStringLiteral("4"));
        QCOMPARE(x.texto("//ide/verProc"), QStringLiteral("ERp - Sistema QUELTA"));

        QCOMPARE(x.texto("//emit/CNPJ"), QStringLiteral("11222333000181"));
        QCOMPARE(x.texto("//emit/IE"), QStringLiteral("123456785119"));
        // The emitter's address carries fone but no xPais, while the recipient's address below
        // carries both.
        QCOMPARE(x.filhos("//enderEmit"),
                 QStringList({"xLgr", "nro", "xBairro", "cMun", "xMun", "UF", "CEP", "cPais", "fone"}));
        QCOMPARE(x.texto("//enderEmit/CEP"), QStringLiteral("01001000"));
        QCOMPARE(x.texto("//enderEmit/fone"), QStringLiteral("1133334444"));
        QCOMPARE(x.texto("//emit/CRT"), QStringLiteral("1"));

        QCOMPARE(x.texto("//dest/CPF"), QStringLiteral("12345678909"));
        QCOMPARE(x.texto("//dest/xNome"), QStringLiteral("JOÃO DA SILVA"));
        QCOMPARE(x.filhos("//enderDest"), QStringList({"xLgr", "nro", "xBairro", "cMun", "xMun", "UF", "CEP",
                                                       "cPais", "xPais", "fone"}));
        QCOMPARE(x.texto("//enderDest/xPais"), QStringLiteral("Brasil"));
        // With a CPF recipient the indicator is 9 and no IE element is written.
        QCOMPARE(x.texto("//dest/indIEDest"), QStringLiteral("9"));
        QVERIFY(!x.existe("//dest/IE"));

        // Each item with its own CSOSN, the CEST written whenever the item has one.
        QCOMPARE(x.textos("//det/@nItem"), QStringList({"1", "2"}));
        // The wildcard spans the ICMSSN group name, so the CSOSNs are read whichever group each
        // item falls in: 102 for the first item, 500 for the second.
        QCOMPARE(x.textos("//det/imposto/ICMS/*/CSOSN"), QStringList({"102", "500"}));
        QCOMPARE(x.filhos("//det[@nItem='2']/imposto/ICMS"), QStringList("ICMSSN500"));
        QCOMPARE(x.texto("//det[@nItem='2']/prod/CEST"), QStringLiteral("0300700"));
        // Pins the order of the tax groups, with vTotTrib first and the IBS/CBS group last.
        QCOMPARE(x.filhos("//det[@nItem='1']/imposto"),
                 QStringList({"vTotTrib", "ICMS", "PIS", "COFINS", "IBSCBS"}));

        // 2 x 19.90 + 3 x 8.50
        QCOMPARE(x.texto("//ICMSTot/vProd"), QStringLiteral("65.30"));
        QCOMPARE(x.texto("//ICMSTot/vNF"), QStringLiteral("65.30"));
        // Pins the number of ICMSTot children, so adding or dropping one fails here even when
        // vProd and vNF still match.
        QCOMPARE(x.contar("//ICMSTot/*"), 23);
        QCOMPARE(x.texto("//transp/modFrete"), QStringLiteral("9"));
        QCOMPARE(x.texto("//pag/detPag/indPag"), QStringLiteral("0"));
        QCOMPARE(x.texto("//pag/detPag/vPag"), QStringLiteral("65.30"));
        QCOMPARE(x.texto("//infAdic/infCpl"), *e.infCplMensagem);

        QCOMPARE(x.texto("//infRespTec/CNPJ"), QStringLiteral("44555666000177"));
        QCOMPARE(x.texto("//infRespTec/xContato"), QStringLiteral("Maria Souza"));
        QCOMPARE(x.texto("//infRespTec/fone"), QStringLiteral("11988887777"));
    }

    // Two builds of one state must give identical text. With dhEmi and the installation fixed, any
    // input taken from outside the state would show up as a difference, and so would a second key
    // computation that disagreed with the first.
    void mesmoTextoParaOMesmoEstado()
    {
        NfceState e;
        teste::preencherNfce(e);
        QCOMPARE(montar(e), montar(e));
    }

    // Rows for which no dest group is written: the generic name matched regardless of case and
    // surrounding blanks, a document of fifteen nines, no document at all, or a document with no
    // digits. The loop repeats every row for the entry form and the import.
    void semDestinatario_data()
    {
        QTest::addColumn<VarianteNfce>("variante");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("documento");
        // Each pair gives a label and a variant; addRow's format prefixes the row name with the
        // label so the two variants' rows stay distinct.
        for (const auto &[rotulo, v] : {std::pair{"entrada", VarianteNfce::entradaDados()},
                                        std::pair{"importacao", VarianteNfce::importacao()}}) {
            QTest::addRow("%s a consumidor minusculo", rotulo)
                << v << QStringLiteral("a consumidor") << QStringLiteral("12345678909");
            QTest::addRow("%s A Consumidor com brancos", rotulo)
                << v << QStringLiteral("  A Consumidor ") << QStringLiteral("12345678909");
            QTest::addRow("%s quinze noves", rotulo)
                << v << QStringLiteral("MARIA") << QStringLiteral("999.999.999.999.999");
            QTest::addRow("%s sem documento", rotulo) << v << QStringLiteral("MARIA") << QString();
            QTest::addRow("%s documento sem digitos", rotulo)
                << v << QStringLiteral("MARIA") << QStringLiteral("---");
        }
    }
    void semDestinatario()
    {
        QFETCH(VarianteNfce, variante);
        QFETCH(QString, nome);
        QFETCH(QString, documento);
        NfceState e;
        basico(e);
        e.setConsumidor(nome, documento, QStringLiteral("123"), QStringLiteral("1"));
        // An address is set so that the check proves dest is dropped even when address data is
        // present.
        e.setEnderDest(Endereco{.xLgr = QStringLiteral("RUA A")});
        QVERIFY(!XmlConsulta(montar(e, variante)).existe("//dest"));
    }

    // Punctuation is stripped before the digits are counted: 11 digits become CPF, 14 become CNPJ,
    // and 10 or 12 are refused in both variants.
    void documentoDoDestinatario_data()
    {
        QTest::addColumn<VarianteNfce>("variante");
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("tag"); // empty: refused, neither CPF nor CNPJ fits the digits
        QTest::addColumn<QString>("digitos");
        const VarianteNfce entrada = VarianteNfce::entradaDados();
        const VarianteNfce importacao = VarianteNfce::importacao();
        QTest::newRow("entrada cpf pontuado") << entrada << "123.456.789-09"
                                              << "CPF"
                                              << "12345678909";
        QTest::newRow("entrada 10 digitos") << entrada << "1234567890"
                                            << ""
                                            << "";
        QTest::newRow("entrada 12 digitos") << entrada << "123456789012"
                                            << ""
                                            << "";
        QTest::newRow("entrada cnpj pontuado") << entrada << "22.333.444/0001-81"
                                               << "CNPJ"
                                               << "22333444000181";
        QTest::newRow("importacao cpf") << importacao << "123.456.789-09"
                                        << "CPF"
                                        << "12345678909";
        QTest::newRow("importacao cnpj") << importacao << "22.333.444/0001-81"
                                         << "CNPJ"
                                         << "22333444000181";
        QTest::newRow("importacao 12 digitos") << importacao << "123456789012"
                                               << ""
                                               << "";
        QTest::newRow("importacao 10 digitos") << importacao << "1234567890"
                                               << ""
                                               << "";
    }
    void documentoDoDestinatario()
    {
        QFETCH(VarianteNfce, variante);
        QFETCH(QString, documento);
        QFETCH(QString, tag);
        QFETCH(QString, digitos);
        NfceState e;
        basico(e);
        // Empty IE and indicator, so the document alone decides the identifying tag.
        e.setConsumidor(QStringLiteral("Maria"), documento, QString(), QString());
        if (tag.isEmpty()) {
            // A document the layout takes neither as CPF nor as CNPJ is no recipient's identification.
            QVERIFY_THROWS_EXCEPTION(ErroAplicacao, montar(e, variante));
            return;
        }
        const XmlConsulta x(montar(e, variante));
        const QStringList filhos = x.filhos("//dest");
        // The identifying tag must be dest's first child, and the other identification tag must
        // not appear at all.
        QCOMPARE(filhos.first(), tag);
        QVERIFY(
            !filhos.contains(tag == QLatin1String("CPF") ? QStringLiteral("CNPJ") : QStringLiteral("CPF")));
        if (!tag.isEmpty())
            QCOMPARE(x.texto(QByteArray("//dest/" + tag.toLatin1()).constData()), digitos);
        // The name is written upper-cased whatever the document's type.
        QCOMPARE(x.texto("//dest/xNome"), QStringLiteral("MARIA"));
    }

    // The name is trimmed, upper-cased including accented letters, and XML-escaped; " joão &
    // <filhos> " becomes JOÃO followed by the escaped ampersand and angle brackets.
    void nomeDoDestinatario()
    {
        NfceState e;
        basico(e);
        e.setConsumidor(QStringLiteral(" joão & <filhos> "), QStringLiteral("12345678909"), QString(),
                        QString());
        const QString xml = montar(e);
        QVERIFY(xml.contains(QStringLiteral("<xNome>JOÃO &amp; &lt;FILHOS&gt;</xNome>")));
        // A blank name with a valid CPF keeps dest and falls back to the generic name instead of
        // dropping the group.
        e.setConsumidor(QStringLiteral("   "), QStringLiteral("12345678909"), QString(), QString());
        QCOMPARE(XmlConsulta(montar(e)).texto("//dest/xNome"), QStringLiteral("A CONSUMIDOR"));
    }

    void enderecoDoDestinatario()
    {
        NfceState e;
        basico(e);
        e.setConsumidor(QStringLiteral("Maria"), QStringLiteral("12345678909"), QString(), QString());
        e.setEnderDest(Endereco{.nro = QStringLiteral("10"), .xMun = QStringLiteral("SAO PAULO")});
        // Without xLgr the whole address is left out silently, even though it has a number and a
        // municipality.
        QVERIFY(!XmlConsulta(montar(e)).existe("//enderDest")); // no street

        // The layout's address has a district, a municipality and a UF: without them it is refused,
        // naming the field.
        Endereco endereco{.xLgr = QStringLiteral("RUA A & B"),
                          .cMun = QStringLiteral("35.50308"),
                          .CEP = QStringLiteral("01310-100"),
                          .cPais = QStringLiteral("999"),
                          .xPais = QStringLiteral("Argentina")};
        // The refusals come one field at a time in the order xBairro, xMun, UF; each step fills
        // the field the previous refusal named, so the next missing one is reported.
        e.setEnderDest(endereco);
        // recusa runs a second time only to build the failure message shown when the check fails.
        QVERIFY2(recusa(e).contains(QStringLiteral("(xBairro)")), qPrintable(recusa(e)));
        endereco.xBairro = QStringLiteral("CENTRO");
        e.setEnderDest(endereco);
        QVERIFY2(recusa(e).contains(QStringLiteral("(xMun)")), qPrintable(recusa(e)));
        endereco.xMun = QStringLiteral("SAO PAULO");
        e.setEnderDest(endereco);
        QVERIFY2(recusa(e).contains(QStringLiteral("(UF)")), qPrintable(recusa(e)));
        // UF with surrounding blanks and in lower case, to show it is trimmed and upper-cased.
        endereco.UF = QStringLiteral(" sp ");
        e.setEnderDest(endereco);
        // A number left out is written "SN", as the emitter's.
        const XmlConsulta x(montar(e));
        // No fone child because this address has none; optional fields are left out rather than
        // written empty.
        QCOMPARE(x.filhos("//enderDest"),
                 QStringList({"xLgr", "nro", "xBairro", "cMun", "xMun", "UF", "CEP", "cPais", "xPais"}));
        QCOMPARE(x.texto("//enderDest/nro"), QStringLiteral("SN"));
        QCOMPARE(x.texto("//enderDest/UF"), QStringLiteral("SP"));
        // The ampersand reaches the parser as escaped text and reads back unchanged.
        QCOMPARE(x.texto("//enderDest/xLgr"), QStringLiteral("RUA A & B"));
        // A dotted 35.50308 and a hyphenated 01310-100 are both reduced to their digits.
        QCOMPARE(x.texto("//enderDest/cMun"), QStringLiteral("3550308")); // a code: its digits
        QCOMPARE(x.texto("//enderDest/CEP"), QStringLiteral("01310100"));
        // The test expects country 1058 and Brasil, although the address held 999 and another
        // country's name.
        QCOMPARE(x.texto("//enderDest/cPais"), QStringLiteral("1058"));
        QCOMPARE(x.texto("//enderDest/xPais"), QStringLiteral("Brasil"));

        // The import never writes the recipient's address.
        NfceState i;
        basico(i);
        // The full state carries a recipient address that the entry form writes, as the next check
        // confirms. Its absence in the import therefore comes from the variant, not from the data.
        teste::preencherNfce(i);
        QVERIFY(XmlConsulta(montar(i)).existe("//enderDest"));
        const XmlConsulta imp(montar(i, VarianteNfce::importacao()));
        QVERIFY(imp.existe("//dest"));
        QVERIFY(!imp.existe("//enderDest"));
    }

    // Rows of indicator and IE in, indIEDest and IE out. An invalid or empty indicator is written
    // as 9. In every row the expected IE is empty, so no IE is written even for indicator 2 or 9
    // with an IE given.
    void ieDoDestinatario_data()
    {
        QTest::addColumn<QString>("indicador");
        QTest::addColumn<QString>("ie");
        QTest::addColumn<QString>("indEscrito");
        QTest::addColumn<QString>("ieEscrita"); // empty: no IE
        // The NFC-e's recipient is no ICMS taxpayer: the index 1 is refused ("" written).
        QTest::newRow("contribuinte") << "1"
                                      << "110.042.490.114"
                                      << ""
                                      << "";
        QTest::newRow("contribuinte sem ie") << "1"
                                             << ""
                                             << ""
                                             << "";
        QTest::newRow("isento") << "2"
                                << "123456785119"
                                << "2"
                                << "";
        QTest::newRow("nao contribuinte") << "9"
                                          << "123456785119"
                                          << "9"
                                          << "";
        QTest::newRow("indicador invalido") << "x"
                                            << "123456785119"
                                            << "9"
                                            << "";
        QTest::newRow("indicador vazio") << ""
                                         << "123456785119"
                                         << "9"
                                         << "";
    }
    void ieDoDestinatario()
    {
        QFETCH(QString, indicador);
        QFETCH(QString, ie);
        QFETCH(QString, indEscrito);
        QFETCH(QString, ieEscrita);
        NfceState e;
        basico(e);
        // A CNPJ recipient, so even a company gets no IE element.
        e.setConsumidor(QStringLiteral("Maria"), QStringLiteral("22333444000181"), ie, indicador);
        if (indEscrito.isEmpty()) {
            // Indicator 1 is refused in both variants, and the message is matched from its start,
            // including the prefix textoDoErro adds.
            for (const VarianteNfce &v : {VarianteNfce::entradaDados(), VarianteNfce::importacao()})
                QVERIFY2(recusa(e, v).startsWith(QStringLiteral(
                             "Exception: A NFC-e não leva a inscrição estadual do destinatário")),
                         qPrintable(recusa(e, v)));
            return;
        }
        const XmlConsulta x(montar(e));
        QCOMPARE(x.texto("//dest/indIEDest"), indEscrito);
        // Both existe and texto are compared, so an IE element written empty would also fail.
        QCOMPARE(x.existe("//dest/IE"), !ieEscrita.isEmpty());
        QCOMPARE(x.texto("//dest/IE"), ieEscrita);
    }

    // Leading zeros are dropped; a number with a letter, or an empty one, is refused naming nNF.
    void numeroDaNota_data()
    {
        QTest::addColumn<QString>("nNF");
        QTest::addColumn<QString>("escrito"); // empty: refused, naming the field
        QTest::newRow("zeros a esquerda") << "000123"
                                          << "123";
        QTest::newRow("com letra") << "12A"
                                   << "";
        QTest::newRow("vazio") << ""
                               << "";
    }
    void numeroDaNota()
    {
        QFETCH(QString, nNF);
        QFETCH(QString, escrito);
        NfceState e;
        basico(e);
        // nNF is assigned directly, bypassing setNumeracao, so the raw text reaches the builder
        // unchanged.
        e.nNF = nNF;
        if (escrito.isEmpty()) {
            QVERIFY2(recusa(e).contains(QStringLiteral("(nNF)")), qPrintable(recusa(e)));
            return;
        }
        const XmlConsulta x(montar(e));
        QCOMPARE(x.texto("//ide/nNF"), escrito);
        // Id is "NFe" plus the 44-digit key, so characters 28 to 36 of Id are key characters 25 to
        // 33, which must hold the number padded to nine digits: "000123" is written as 123 and
        // appears there as 000000123.
        QCOMPARE(x.texto("/NFe/infNFe/@Id").mid(28, 9), escrito.rightJustified(9, QLatin1Char('0')));
    }

    // The NCM goes to eight digits: dots are stripped, a short code is padded with zeros on the
    // right ("1006" becomes "10060000"), and a long one is cut to its first eight. A blank CEST is
    // omitted and a dotted one is reduced to digits.
    void ncmECest_data()
    {
        variantes();
        QTest::addColumn<QString>("csosn");
        QTest::addColumn<QString>("ncm");
        QTest::addColumn<QString>("ncmEscrito");
        QTest::addColumn<QString>("cest");
        QTest::addColumn<QString>("cestEscrito"); // empty: no CEST
        const VarianteNfce entrada = VarianteNfce::entradaDados();
        const VarianteNfce importacao = VarianteNfce::importacao();
        QTest::newRow("ncm com pontos") << entrada << "102"
                                        << "1006.30.21"
                                        << "10063021"
                                        << ""
                                        << "";
        QTest::newRow("ncm curto") << entrada << "102"
                                   << "1006"
                                   << "10060000"
                                   << ""
                                   << "";
        QTest::newRow("ncm longo") << entrada << "102"
                                   << "1006302199"
                                   << "10063021"
                                   << ""
                                   << "";
        QTest::newRow("cest em branco") << entrada << "102"
                                        << "10063021"
                                        << "10063021"
                                        << "   "
                                        << "";
        QTest::newRow("cest com pontos") << entrada << "102"
                                         << "10063021"
                                         << "10063021"
                                         << "03.007.00"
                                         << "0300700";
        // The import writes the CEST under CSOSN 500 but drops it under 102, while the entry form
        // writes it under 102 as well, as the dotted-CEST row shows.
        QTest::newRow("importacao cest em 500") << importacao << "500"
                                                << "22021000"
                                                << "22021000"
                                                << "03.007.00"
                                                << "0300700";
        QTest::newRow("importacao cest em 102") << importacao << "102"
                                                << "22021000"
                                                << "22021000"
                                                << "0300700"
                                                << "";
    }
    void ncmECest()
    {
        QFETCH(VarianteNfce, variante);
        QFETCH(QString, csosn);
        QFETCH(QString, ncm);
        QFETCH(QString, ncmEscrito);
        QFETCH(QString, cest);
        QFETCH(QString, cestEscrito);
        NfceState e;
        basico(e);
        ProdutoItem item = itemSimples(QStringLiteral("1"), QStringLiteral("5"));
        item.insert(QStringLiteral("ncm"), ncm);
        item.insert(QStringLiteral("cest"), cest);
        item.insert(QStringLiteral("csosn"), csosn);
        e.setProdutos({item});
        const XmlConsulta x(montar(e, variante));
        QCOMPARE(x.texto("//prod/NCM"), ncmEscrito);
        QCOMPARE(x.existe("//prod/CEST"), !cestEscrito.isEmpty());
        QCOMPARE(x.texto("//prod/CEST"), cestEscrito);
        // When present, the CEST must come directly after NCM inside prod.
        if (!cestEscrito.isEmpty())
            QCOMPARE(x.filhos("//prod").indexOf(QStringLiteral("CEST")),
                     x.filhos("//prod").indexOf("NCM") + 1);
    }

    // An item is refused first for its code, then for its description, then for its NCM. Once it
    // has all three, the missing fields take defaults.
    void padroesDoItem()
    {
        NfceState e;
        basico(e);
        // The layout takes no empty code or description: an empty item is refused, naming the field.
        e.setProdutos({ProdutoItem()});
        QVERIFY2(recusa(e).contains(QStringLiteral("(cProd)")), qPrintable(recusa(e)));
        e.setProdutos({{{QStringLiteral("codigo"), QStringLiteral("7")}}});
        QVERIFY2(recusa(e).contains(QStringLiteral("(xProd)")), qPrintable(recusa(e)));
        e.setProdutos({{{QStringLiteral("codigo"), QStringLiteral("7")},
                        {QStringLiteral("descricao"), QStringLiteral("X")}}});
        // Nor an item without its NCM, which would be written as eight zeros.
        QVERIFY2(recusa(e).contains(QStringLiteral("NCM do item 1 (NCM) não informado")),
                 qPrintable(recusa(e)));
        e.setProdutos({{{QStringLiteral("codigo"), QStringLiteral("7")},
                        {QStringLiteral("descricao"), QStringLiteral("X")},
                        {QStringLiteral("ncm"), QStringLiteral("22021000")}}});
        const XmlConsulta x(montar(e));
        QCOMPARE(x.texto("//prod/cProd"), QStringLiteral("7"));
        QCOMPARE(x.texto("//prod/cEAN"), QStringLiteral("SEM GTIN"));
        QCOMPARE(x.texto("//prod/CFOP"), QStringLiteral("5102"));
        QCOMPARE(x.texto("//prod/uCom"), QStringLiteral("UN"));
        QCOMPARE(x.texto("//prod/uTrib"), QStringLiteral("UN"));
        QCOMPARE(x.texto("//prod/cEANTrib"), QStringLiteral("SEM GTIN"));
        // With no quantity or value, qCom and vProd are written as zero with four and two
        // decimals.
        QCOMPARE(x.texto("//prod/qCom"), QStringLiteral("0.0000"));
        QCOMPARE(x.texto("//prod/vProd"), QStringLiteral("0.00"));
    }

    // The expected group for each CSOSN; an empty group marks a CSOSN the import refuses.
    void grupoIcmsDaImportacao_data()
    {
        QTest::addColumn<QString>("csosn");
        QTest::addColumn<QString>("grupo");
        // The schema's groups: 103, 300 and 400 share ICMSSN102; 203 needs data the program does not
        // collect.
        QTest::newRow("102") << "102"
                             << "ICMSSN102";
        QTest::newRow("103") << "103"
                             << "ICMSSN102";
        QTest::newRow("300") << "300"
                             << "ICMSSN102";
        QTest::newRow("400") << "400"
                             << "ICMSSN102";
        QTest::newRow("500") << "500"
                             << "ICMSSN500";
        QTest::newRow("203") << "203"
                             << "";
        QTest::newRow("900") << "900"
                             << "ICMSSN900";
        // As a CF-e SAT hands it over, between line breaks: the digits name the group.
        QTest::newRow("500 entre quebras") << "\n          500\n        "
                                           << "ICMSSN500";
        // Digits separated by a space are joined: "10 2" reads as 102.
        QTest::newRow("10 2") << "10 2"
                              << "ICMSSN102";
    }
    void grupoIcmsDaImportacao()
    {
        QFETCH(QString, csosn);
        QFETCH(QString, grupo);
        NfceState e;
        basico(e);
        ProdutoItem item = itemSimples(QStringLiteral("1"), QStringLiteral("5"));
        item.insert(QStringLiteral("csosn"), csosn);
        // A base value is given so the test shows it is still not written, even in ICMSSN900.
        item.insert(QStringLiteral("vBCICMS"), QStringLiteral("5"));
        e.setProdutos({item});
        if (grupo.isEmpty()) {
            // Its group needs data the program does not collect.
            QVERIFY2(recusa(e, VarianteNfce::importacao()).contains(QStringLiteral("CSOSN ") + csosn),
                     qPrintable(recusa(e, VarianteNfce::importacao())));
            return;
        }
        const XmlConsulta imp(montar(e, VarianteNfce::importacao()));
        QCOMPARE(imp.filhos("//ICMS"), QStringList(grupo));
        // Only orig and CSOSN, also for 900; the CSOSN is the item's own.
        QCOMPARE(imp.filhos("//ICMS/*"), QStringList({"orig", "CSOSN"}));
        // The expected CSOSN is the row's text passed through the same digit filter the fiscal
        // module exposes, so "\n 500\n" is compared as 500.
        QCOMPARE(imp.texto("//ICMS/*/CSOSN"), fiscal::_digitos(csosn));

        // The entry form writes the item's own CSOSN too.
        const XmlConsulta ent(montar(e));
        QCOMPARE(ent.filhos("//ICMS"), QStringList(grupo));
        QCOMPARE(ent.texto("//ICMS/*/CSOSN"), fiscal::_digitos(csosn));
    }

    // A CSOSN without a digit names no group: both builders stop with an error that names the item.
    void csosnSemDigitosNaImportacao()
    {
        NfceState e;
        basico(e);
        ProdutoItem item = itemSimples(QStringLiteral("1"), QStringLiteral("5"));
        item.insert(QStringLiteral("csosn"), QStringLiteral("x"));
        e.setProdutos({item});
        for (const VarianteNfce &v : {VarianteNfce::importacao(), VarianteNfce::entradaDados()})
            QVERIFY2(recusa(e, v).contains(QStringLiteral("CSOSN sem dígitos no item 1")),
                     qPrintable(recusa(e, v)));
    }

    // An item without a csosn key falls into ICMSSN102 with CSOSN 102 in the import.
    void itemSemCsosnNaImportacao()
    {
        NfceState e;
        basico(e);
        e.setProdutos({itemSimples(QStringLiteral("1"), QStringLiteral("5"))});
        QCOMPARE(XmlConsulta(montar(e, VarianteNfce::importacao())).texto("//ICMSSN102/CSOSN"),
                 QStringLiteral("102"));
    }

    void ibsCbsDoExemplo()
    {
        NfceState e;
        basico(e);
        // The value uses a decimal comma, which is read as 19.90 and written with a point.
        e.setProdutos({itemSimples(QStringLiteral("2"), QStringLiteral("19,90"))});
        const XmlConsulta x(montar(e));
        QCOMPARE(x.texto("//prod/qCom"), QStringLiteral("2.0000"));
        QCOMPARE(x.texto("//prod/vUnCom"), QStringLiteral("19.9000"));
        QCOMPARE(x.texto("//prod/qTrib"), QStringLiteral("2.0000"));
        QCOMPARE(x.texto("//prod/vUnTrib"), QStringLiteral("19.9000"));
        QCOMPARE(x.texto("//prod/vProd"), QStringLiteral("39.80"));
        QCOMPARE(x.texto("//gIBSCBS/vBC"), QStringLiteral("39.80"));
        QCOMPARE(x.texto("//gIBSCBS/gIBSUF/pIBSUF"), QStringLiteral("0.1000"));
        // 0.10 % of 39.80 is 0.0398, which rounds to 0.04.
        QCOMPARE(x.texto("//gIBSCBS/gIBSUF/vIBSUF"), QStringLiteral("0.04"));
        QCOMPARE(x.texto("//gIBSCBS/gIBSMun/vIBSMun"), QStringLiteral("0.00"));
        QCOMPARE(x.texto("//gIBSCBS/vIBS"), QStringLiteral("0.04"));
        QCOMPARE(x.texto("//gIBSCBS/gCBS/pCBS"), QStringLiteral("0.9000"));
        // 0.90 % of 39.80 is 0.3582, which rounds to 0.36.
        QCOMPARE(x.texto("//gIBSCBS/gCBS/vCBS"), QStringLiteral("0.36"));
        QCOMPARE(x.texto("//IBSCBS/CST"), QStringLiteral("000"));
        QCOMPARE(x.texto("//IBSCBS/cClassTrib"), QStringLiteral("000001"));

        // With a single item, each total equals that item's value.
        QCOMPARE(x.texto("//IBSCBSTot/vBCIBSCBS"), QStringLiteral("39.80"));
        QCOMPARE(x.texto("//IBSCBSTot/gIBS/gIBSUF/vIBSUF"), QStringLiteral("0.04"));
        QCOMPARE(x.texto("//IBSCBSTot/gIBS/vIBS"), QStringLiteral("0.04"));
        QCOMPARE(x.texto("//IBSCBSTot/gCBS/vCBS"), QStringLiteral("0.36"));
        // Base plus taxes, not vNF plus taxes.
        QCOMPARE(x.texto("//total/vNFTot"), QStringLiteral("40.20"));
        // vNF leaves IBS and CBS out and stays at the products' 39.80.
        QCOMPARE(x.texto("//ICMSTot/vNF"), QStringLiteral("39.80"));
    }

    void somasDosTributosPorItem()
    {
        // Each line's taxes are rounded before they are summed: three lines of 0.60 give CBS 0.01
        // each and 0.03 in all, where 0.9 % of the 1.80 together would round to 0.02.
        NfceState e;
        basico(e);
        e.setProdutos({itemSimples(QStringLiteral("1"), QStringLiteral("0,60")),
                       itemSimples(QStringLiteral("1"), QStringLiteral("0,60")),
                       itemSimples(QStringLiteral("1"), QStringLiteral("0,60"))});
        const XmlConsulta x(montar(e));
        QCOMPARE(x.textos("//gIBSCBS/gCBS/vCBS"), QStringList({"0.01", "0.01", "0.01"}));
        QCOMPARE(x.texto("//IBSCBSTot/gCBS/vCBS"), QStringLiteral("0.03"));
        // IBS per line is 0.10 % of 0.60, which is 0.0006 and rounds to 0.00, so its sum is 0.00
        // as well.
        QCOMPARE(x.texto("//IBSCBSTot/gIBS/vIBS"), QStringLiteral("0.00"));
    }

    void freteEDesconto()
    {
        NfceState e;
        basico(e);
        e.setProdutos({itemSimples(QStringLiteral("1"), QStringLiteral("10"))});
        // As the expected values show, the first argument is the discount (2) and the second the
        // freight (5).
        e.setTotaisOpcionais(2, 5);
        const XmlConsulta x(montar(e));
        QCOMPARE(x.texto("//ICMSTot/vFrete"), QStringLiteral("5.00"));
        QCOMPARE(x.texto("//ICMSTot/vDesc"), QStringLiteral("2.00"));
        QCOMPARE(x.texto("//ICMSTot/vProd"), QStringLiteral("10.00"));
        // vNF is 10.00 + 5.00 freight − 2.00 discount = 13.00.
        QCOMPARE(x.texto("//ICMSTot/vNF"), QStringLiteral("13.00"));
        // The one item carries them, so that the totals are the sums of the items.
        QCOMPARE(x.texto("//prod/vFrete"), QStringLiteral("5.00"));
        QCOMPARE(x.texto("//prod/vDesc"), QStringLiteral("2.00"));
        // Without payments, the one detPag repeats the note total.
        QCOMPARE(x.contar("//detPag"), 1);
        QCOMPARE(x.texto("//detPag/tPag"), QStringLiteral("01"));
        QCOMPARE(x.texto("//detPag/vPag"), QStringLiteral("13.00"));
    }

    void totalImportado()
    {
        NfceState e;
        basico(e);
        e.setProdutos({itemSimples(QStringLiteral("1"), QStringLiteral("10"))});
        e.setTotaisOpcionais(2, 5);
        // An imported total that the items do not make is refused, naming the field.
        e.setTotaisFiscais(99.9);
        // 99.90 is not the 13.00 the items make, so the import refuses it.
        QVERIFY2(recusa(e, VarianteNfce::importacao()).contains(QStringLiteral("(vNF)")),
                 qPrintable(recusa(e, VarianteNfce::importacao())));
        e.setTotaisFiscais(13);
        const XmlConsulta x(montar(e, VarianteNfce::importacao()));
        QCOMPARE(x.texto("//ICMSTot/vNF"), QStringLiteral("13.00"));
        QCOMPARE(x.texto("//ICMSTot/vProd"), QStringLiteral("10.00"));
        QCOMPARE(x.texto("//detPag/vPag"), QStringLiteral("13.00"));
        // After resetting the total to zero, the entry form still writes the 13.00 computed from
        // the items.
        e.setTotaisFiscais(0); // zero is no imported total
        QCOMPARE(XmlConsulta(montar(e)).texto("//ICMSTot/vNF"), QStringLiteral("13.00"));
    }

    void pagamentosNaoConferidos()
    {
        NfceState e;
        basico(e);
        e.setProdutos({itemSimples(QStringLiteral("1"), QStringLiteral("10"))});
        // The payments are not checked against the note: 4.50 + 1000.00 is written next to a vNF
        // of 10.00.
        e.setPagamentos({{{QStringLiteral("tPag"), QStringLiteral("03")},
                          {QStringLiteral("vPag"), QStringLiteral("4,5")}},
                         {{QStringLiteral("vPag"), QStringLiteral("1.000,00")}}});
        const XmlConsulta x(montar(e));
        // The payment without tPag takes 01, the same default as the single payment written when
        // there are none.
        QCOMPARE(x.textos("//detPag/tPag"), QStringList({"03", "01"}));
        // Amounts in Brazilian notation, "4,5" and "1.000,00", are parsed and written with a point
        // and two decimals.
        QCOMPARE(x.textos("//detPag/vPag"), QStringList({"4.50", "1000.00"}));
        QCOMPARE(x.textos("//detPag/indPag"), QStringList({"0", "0"}));
    }

    void semNumeracaoNemItens()
    {
        // Without number, series or items there is no document to write: refused, naming the field,
        // and no key is kept.
        NfceState e;
        QVERIFY2(recusa(e).contains(QStringLiteral("(serie)")), qPrintable(recusa(e)));
        e.setNumeracao(QStringLiteral("1"), QStringLiteral("1"));
        // With the numbering set, the next refusal is for the missing items.
        QVERIFY2(recusa(e).contains(QStringLiteral("itens")), qPrintable(recusa(e)));
        // A refused build leaves chaveAcesso unset, so no key remains in the state after a
        // failure.
        QVERIFY(!e.chaveAcesso);
    }

    // Three empty forms of the message: unset, empty, and only blanks.
    void informacaoAdicionalVazia_data()
    {
        QTest::addColumn<QVariant>("mensagem");
        QTest::newRow("ausente") << QVariant();
        QTest::newRow("vazia") << QVariant(QString());
        QTest::newRow("em branco") << QVariant(QStringLiteral("   "));
    }
    void informacaoAdicionalVazia()
    {
        // The schema takes no empty infCpl: the group is left out.
        QFETCH(QVariant, mensagem);
        NfceState e;
        basico(e);
        // An invalid QVariant becomes nullopt, so the absent row covers an unset optional rather
        // than an empty string.
        e.setInfCplMensagem(mensagem.isValid() ? std::optional<QString>(mensagem.toString()) : std::nullopt);
        const XmlConsulta x(montar(e));
        QVERIFY(!x.existe("//infAdic"));
        // infRespTec must be the last child, so nothing takes infAdic's place.
        QCOMPARE(x.filhos("/NFe/infNFe").last(), QStringLiteral("infRespTec"));
    }

    void informacaoAdicionalEscapada()
    {
        NfceState e;
        basico(e);
        // Both the ampersand and the angle brackets must come out escaped inside infCpl.
        e.setInfCplMensagem(QStringLiteral("Troca em 7 dias & <sem> juros"));
        QVERIFY(
            montar(e).contains(QLatin1String("<infCpl>Troca em 7 dias &amp; &lt;sem&gt; juros</infCpl>")));
    }

    void padroesDoEmitenteEDoTecnico()
    {
        // Only what a document cannot do without: the numbering and one item. The state's own regime
        // (CRT 3) needs ICMS groups no item carries: refused until a Simples regime is set.
        NfceState e;
        e.setNumeracao(QStringLiteral("10"), QStringLiteral("1"));
        e.setProdutos({itemSimples(QStringLiteral("1"), QStringLiteral("10"))});
        // The refusal names the field together with the offending value, here CRT 3.
        QVERIFY2(recusa(e).contains(QStringLiteral("(CRT) 3")), qPrintable(recusa(e)));
        e.setCRT(1);
        const XmlConsulta x(montar(e));
        // These are the emitter values written when the state received none, starting from the
        // CNPJ and continuing through the name, IE and address.
        QCOMPARE(x.texto("//emit/CNPJ"), QStringLiteral("99888777000166"));
        QCOMPARE(x.texto("//emit/xNome"), QStringLiteral("EMPRESA TESTE"));
        QCOMPARE(x.texto("//emit/IE"), QStringLiteral("998877665544"));
        QCOMPARE(x.texto("//enderEmit/xLgr"), QStringLiteral("RUA EXEMPLO"));
        // A missing street number is written as SN.
        QCOMPARE(x.texto("//enderEmit/nro"), QStringLiteral("SN"));
        QCOMPARE(x.texto("//enderEmit/xBairro"), QStringLiteral("BAIRRO"));
        QCOMPARE(x.texto("//enderEmit/cMun"), QStringLiteral("3550308"));
        QCOMPARE(x.texto("//enderEmit/xMun"), QStringLiteral("SAO PAULO"));
        QCOMPARE(x.texto("//enderEmit/UF"), QStringLiteral("SP"));
        QCOMPARE(x.texto("//enderEmit/CEP"), QStringLiteral("04567890"));
        // Without a phone the emitter's fone is left out, and enderEmit never has xPais in these
        // tests.
        QVERIFY(!x.existe("//enderEmit/fone"));
        QVERIFY(!x.existe("//enderEmit/xPais"));
        QCOMPARE(x.texto("//emit/CRT"), QStringLiteral("1"));
        // cMunFG is the emitter's municipality as enderEmit writes it.
        QCOMPARE(x.texto("//ide/cMunFG"), QStringLiteral("3550308"));
        // cNF is written even though setCNF was never called.
        QCOMPARE(x.texto("//ide/cNF"), QStringLiteral("12345678"));
        QCOMPARE(x.texto("//ide/serie"), QStringLiteral("1"));
        QCOMPARE(x.texto("//infRespTec/CNPJ"), QStringLiteral("77666555000144"));
        QCOMPARE(x.texto("//infRespTec/xContato"), QStringLiteral("Suporte"));
        QCOMPARE(x.texto("//infRespTec/email"), QStringLiteral("fiscal@instalacao.example"));
        QCOMPARE(x.texto("//infRespTec/fone"), QStringLiteral("1140028922"));
    }

    void diferencasDaImportacao()
    {
        NfceState e;
        teste::preencherNfce(e);
        // The emitter's municipality is cleared to show cMunFG still gets a value in the import.
        e.emitCMun.reset();
        const XmlConsulta x(montar(e, VarianteNfce::importacao()));
        // The import's verProc differs in letter case from the entry form's value checked in
        // documentoRealistaDaEntrada.
        QCOMPARE(x.texto("//ide/verProc"), QStringLiteral("ERP - Sistema QUELTA"));
        // With no municipality, cMunFG falls back to the same code the emitter's address uses.
        QCOMPARE(x.texto("//ide/cMunFG"), QStringLiteral("3550308"));
        // The technician is always the installation's, whatever the state holds.
        QCOMPARE(x.texto("//infRespTec/CNPJ"), QStringLiteral("77666555000144"));
        QCOMPARE(x.texto("//infRespTec/xContato"), QStringLiteral("Suporte"));
        QCOMPARE(x.texto("//infRespTec/email"), QStringLiteral("fiscal@instalacao.example"));
        QCOMPARE(x.texto("//infRespTec/fone"), QStringLiteral("1140028922"));
        // An empty municipality is the fallback of enderEmit too.
        e.emitCMun = QString();
        QCOMPARE(XmlConsulta(montar(e, VarianteNfce::importacao())).texto("//ide/cMunFG"),
                 QStringLiteral("3550308"));
        // The import computes the key too.
        QVERIFY(e.chaveAcesso && e.chaveAcesso->size() == 44);
    }
};

// QTEST_GUILESS_MAIN builds a main that runs the test object without a GUI application. The moc
// include is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstXmlNfce)
#include "tst_xml_nfce.moc"
