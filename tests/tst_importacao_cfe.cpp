/*
 * Checks how fiscal::LeituraCfe turns a CF-e sale into an NfceState, and the file helpers around
 * that import. Most tests load the fixture importacao/cfe_venda.xml, change one piece of text, and
 * pass it to erroDe. erroDe reads it, fills the state under a configuration and an end mode, and
 * turns any exception into its message text. The two end modes differ: Editar fills in defaults in
 * some places where ValidarXml stops with an error. After a failure, tests also check which fields
 * were already written and which stayed as they were. The last tests cover _readXmlTextRobust's
 * choice between UTF-8 and Latin-1, gravarDocumento and pastaDaImportacao.
 */
#include "fiscal/erros.h"
#include "fiscal/importacao_cfe.h"
#include "fiscal/xml_nfce.h"
#include "modules/nfce_state.h"
#include "suporte/arquivos.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using fiscal::FimImportacao;

// Lets FimImportacao be a QTest data column.
Q_DECLARE_METATYPE(FimImportacao)

namespace {

// tpAmb 1, with the production pair CSC-P/000001 and the homologation pair CSC-H/000002, as
// vendaCompleta and ambiente read them back.
fiscal::ConfiguracaoAnotada producao()
{
    return {1, QStringLiteral("CSC-P"), QStringLiteral("000001"), QStringLiteral("CSC-H"),
            QStringLiteral("000002")};
}

QString venda()
{
    // Read from disk on each call, so every test starts from the same unchanged sale.
    return QString::fromUtf8(teste::ler(teste::dados(QStringLiteral("importacao/cfe_venda.xml"))));
}

// The fixture with one text replaced; the fixture must hold it.
QString vendaCom(const QString &de, const QString &para)
{
    QString xml = venda();
    // qFatal ends the whole run. A fixture that no longer held the text would otherwise leave the
    // test checking the unchanged sale.
    if (!xml.contains(de))
        qFatal("fixture sem %s", qPrintable(de));
    return xml.replace(de, para);
}

// Returns an empty string on success and the exception's text otherwise. s keeps whatever
// preencher wrote before a throw, which several tests inspect.
QString erroDe(const QString &xml, FimImportacao fim, NfceState &s,
               const fiscal::ConfiguracaoAnotada &anotada = producao())
{
    try {
        const fiscal::LeituraCfe cfe(xml);
        cfe.preencher(s, anotada, fim);
        // Only in ValidarXml mode is the complementary information read into the state; the
        // infAdic and infCpl rows of elementosObrigatorios run in that mode.
        if (fim == FimImportacao::ValidarXml)
            s.setInfCplMensagem(cfe.informacaoComplementar());
    } catch (const std::exception &e) {
        return textoDoErro(e);
    }
    return QString();
}

} // namespace

class TstImportacaoCfe : public QObject
{
    Q_OBJECT
private slots:
    void vendaCompleta()
    {
        NfceState s;
        // Values set beforehand show that the reading replaces or clears them rather than keeping
        // them.
        s.vFrete = 5;
        s.crt = 3;
        QCOMPARE(erroDe(venda(), FimImportacao::ValidarXml, s), QString());
        QVERIFY(!s.vFrete); // cleared first
        QCOMPARE(s.crt, 1);
        // Numbering keeps the digits as written, leading zeros included.
        QCOMPARE(*s.nNF, QStringLiteral("000042")); // the digits as written
        QCOMPARE(*s.serie, QStringLiteral("7"));
        QCOMPARE(*s.cNF, QStringLiteral("00004201"));
        QCOMPARE(*s.csc, QStringLiteral("CSC-P"));
        QCOMPARE(*s.idToken, QStringLiteral("000001"));
        QCOMPARE(s.tpAmb, 1);
        QCOMPARE(*s.emitXNome, QStringLiteral("PADARIA SÃO JOÃO LTDA"));
        QCOMPARE(*s.emitCNPJ, QStringLiteral("11222333000181"));
        QCOMPARE(*s.emitIE, QStringLiteral("123456785119"));
        QCOMPARE(*s.emitXLgr, QStringLiteral("RUA DAS FLORES"));
        QCOMPARE(*s.emitNro, QStringLiteral("100"));
        QCOMPARE(*s.emitXBairro, QStringLiteral("CENTRO"));
        QCOMPARE(*s.emitCMun, QStringLiteral("3550308"));
        QCOMPARE(*s.emitXMun, QStringLiteral("SAO PAULO"));
        // The emitter's UF is set, but empty.
        QCOMPARE(*s.emitUF, QString());
        QCOMPARE(*s.emitCEP, QStringLiteral("01001000"));
        QCOMPARE(*s.emitCPais, QStringLiteral("1058"));
        QCOMPARE(*s.emitXPais, QStringLiteral("BRASIL"));
        QCOMPARE(*s.emitFone, QStringLiteral("1133334444"));
        // CPF before CNPJ; the consumer's IE and address stay unset.
        QCOMPARE(*s.destXNome, QStringLiteral("MARIA DA CONCEIÇÃO"));
        QCOMPARE(*s.destCpfCnpj, QStringLiteral("12345678909"));
        QCOMPARE(*s.destIndIEDest, QStringLiteral("9"));
        // For the consumer, only the name, the document and indIEDest 9 are filled.
        QVERIFY(!s.destIE && !s.destXLgr);

        QCOMPARE(s.produtos->size(), 2);
        // Item 1 as the state holds it. Trailing zeros are dropped down to one decimal (qCom
        // 2.0000 becomes 2.0, vUnCom 3.50 becomes 3.5), vProd has two decimals, and the CEST key
        // is present but empty.
        const ProdutoItem arroz{{"codigo", "001"},    {"descricao", "ARROZ TIPO 1 5KG"},
                                {"ncm", "10063021"},  {"cfop", "5102"},
                                {"unidade", "UN"},    {"quantidade", "2.0"},
                                {"valor", "3.5"},     {"vProd", "7.00"},
                                {"cEAN", "SEM GTIN"}, {"cEANTrib", "SEM GTIN"},
                                {"cest", ""},         {"csosn", "102"}};
        QCOMPARE(s.produtos->at(0), arroz);
        // The fixture writes this NCM as 0713.33.19; the dots are dropped, leaving eight digits.
        QCOMPARE(s.produtos->at(1).value("ncm"), QStringLiteral("07133319"));
        QCOMPARE(s.produtos->at(1).value("quantidade"), QStringLiteral("1.5"));
        QCOMPARE(s.produtos->at(1).value("valor"), QStringLiteral("2.3"));
        // 1.5 × 2.3 = 3.45, written with two decimals.
        QCOMPARE(s.produtos->at(1).value("vProd"), QStringLiteral("3.45"));
        QCOMPARE(s.produtos->at(1).value("csosn"), QStringLiteral("500"));
        // The fixture's vMP of 10.5 becomes 10.50 and cMP 1 becomes tPag 01. 10.50 paid less 0.05
        // change is the 10.45 total.
        QCOMPARE(s.pagamentos, (QList<PagamentoItem>{{{"tPag", "01"}, {"vPag", "10.50"}}}));
        // The fixture's infCpl has spaces around it; they are trimmed.
        QCOMPARE(*s.infCplMensagem, QStringLiteral("Obrigado pela preferência"));
    }

    // The item's own discount and other expenses go with it, and the note total is the one the items
    // make with them, whichever way the import ends.
    void descontoEAcrescimoDoItem_data()
    {
        QTest::addColumn<FimImportacao>("fim");
        QTest::newRow("editar") << FimImportacao::Editar;
        QTest::newRow("validar") << FimImportacao::ValidarXml;
    }
    // Item 1 was 7.00. Less the 1.00 discount and plus 0.20 of other expenses it is 6.20, and with
    // item 2's 3.45 the total is 9.65. The payment stays 10.50, so the change becomes 0.85.
    // conferirTotais gives that total in cents, 965.
    void descontoEAcrescimoDoItem()
    {
        QFETCH(FimImportacao, fim);
        QString xml =
            vendaCom("<indRegra>A</indRegra>",
                     "<indRegra>A</indRegra><vDesc>1,00</vDesc><vOutro>0.20</vOutro><vItem>6.20</vItem>");
        xml.replace(QStringLiteral("<vCFe>10.45</vCFe>"), QStringLiteral("<vCFe>9.65</vCFe>"));
        xml.replace(QStringLiteral("<vTroco>0.05</vTroco>"), QStringLiteral("<vTroco>0.85</vTroco>"));
        NfceState s;
        QCOMPARE(erroDe(xml, fim, s), QString());
        QCOMPARE(s.produtos->at(0).value("vDesc"), QStringLiteral("1.00"));
        QCOMPARE(s.produtos->at(0).value("vOutro"), QStringLiteral("0.20"));
        // Item 2 has neither, and gets no keys for them.
        QVERIFY(!s.produtos->at(1).contains("vDesc") && !s.produtos->at(1).contains("vOutro"));
        QCOMPARE(s.vNF, std::optional<double>(9.65));
        QCOMPARE(fiscal::conferirTotais(s), 965);
    }

    // The CF-e names no means of payment: "Outros" (cMP 99) gets a fixed description.
    void pagamentoOutros()
    {
        NfceState s;
        // cMP 99 maps to tPag 99 and also gets an xPag text.
        QCOMPARE(erroDe(vendaCom("<cMP>1</cMP>", "<cMP>99</cMP>"), FimImportacao::Editar, s), QString());
        QCOMPARE(s.pagamentos,
                 (QList<PagamentoItem>{
                     {{"tPag", "99"}, {"vPag", "10.50"}, {"xPag", "Outros meios de pagamento"}}}));
    }

    // Without dest, enderEmit, numbering, CSOSN and infAdic: the defaults of the reading.
    void cfeMinimoParaEditar()
    {
        NfceState s;
        // A consumer name set beforehand must be replaced by the default.
        s.destXNome = QStringLiteral("ANTERIOR");
        // Built directly, without erroDe: any exception here fails the test.
        fiscal::LeituraCfe cfe(
            QString::fromUtf8(teste::ler(teste::dados(QStringLiteral("importacao/cfe_minimo.xml")))));
        QVERIFY(cfe.ehCfe());
        QVERIFY(cfe.itensComNcmInvalido().isEmpty());
        cfe.preencher(s, producao(), FimImportacao::Editar);
        // Missing numbering falls back to nNF 1, serie 1 and cNF 10000001.
        QCOMPARE(*s.nNF, QStringLiteral("1"));
        QCOMPARE(*s.serie, QStringLiteral("1"));
        QCOMPARE(*s.cNF, QStringLiteral("10000001"));
        QCOMPARE(*s.emitXNome, QStringLiteral("EMITENTE SAT"));
        QCOMPARE(*s.emitXLgr, QStringLiteral("AV SEM ENDERECO"));
        QCOMPARE(*s.emitNro, QStringLiteral("5"));
        // The emitter IE is set, but empty.
        QCOMPARE(*s.emitIE, QString());
        QCOMPARE(*s.emitFone, QStringLiteral("1140040000"));
        QCOMPARE(*s.destXNome, QStringLiteral("A CONSUMIDOR"));
        QCOMPARE(*s.destCpfCnpj, QString());
        QCOMPARE(s.produtos->at(0).value("csosn"), QStringLiteral("102"));
        QCOMPARE(s.produtos->at(0).value("quantidade"), QStringLiteral("3.0"));
        QCOMPARE(s.produtos->at(0).value("vProd"), QStringLiteral("38.70"));
        // Both payments come through, one of them for 0.00.
        QCOMPARE(s.pagamentos, (QList<PagamentoItem>{{{"tPag", "03"}, {"vPag", "38.70"}},
                                                     {{"tPag", "04"}, {"vPag", "0.00"}}}));
    }

    // editar is the CSOSN stored in Editar mode. validar is the one stored in ValidarXml mode;
    // when it is empty, that mode must stop instead.
    void csosn_data()
    {
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QString>("editar");
        QTest::addColumn<QString>("validar"); // empty: the conversion stops naming CSOSN
        QTest::newRow("digitos") << "<ICMSSN500><Orig>0</Orig><CSOSN>500</CSOSN></ICMSSN500>"
                                 << "500"
                                 << "500";
        // Editar keeps only the digits; ValidarXml keeps the text as written, spaces and dash
        // included.
        QTest::newRow("pontuado") << "<ICMSSN500><CSOSN> 5-00 </CSOSN></ICMSSN500>"
                                  << "500"
                                  << " 5-00 ";
        // No digits at all: Editar falls back to 102.
        QTest::newRow("sem digitos") << "<ICMSSN102><CSOSN>x</CSOSN></ICMSSN102>"
                                     << "102"
                                     << "x";
        // No CSOSN anywhere: Editar uses 102 and ValidarXml stops.
        QTest::newRow("ausente") << "<ICMS00><Orig>0</Orig></ICMS00>"
                                 << "102"
                                 << "";
        // A CSOSN outside the ICMS group does not count.
        QTest::newRow("CSOSN fora do grupo") << "<ICMS40/><CSOSN>400</CSOSN>"
                                             << "102"
                                             << "";
    }
    void csosn()
    {
        QFETCH(QString, grupo);
        QFETCH(QString, editar);
        QFETCH(QString, validar);
        // The text to replace includes the fixture's line breaks and indentation; vendaCom stops
        // the run if they drift.
        const QString xml = vendaCom(QStringLiteral("<ICMSSN102>\n            <Orig>0</Orig>\n            "
                                                    "<CSOSN>102</CSOSN>\n          </ICMSSN102>"),
                                     grupo);
        NfceState a, b;
        QCOMPARE(erroDe(xml, FimImportacao::Editar, a), QString());
        QCOMPARE(a.produtos->at(0).value("csosn"), editar);
        // The same XML in ValidarXml mode, into its own state.
        const QString erro = erroDe(xml, FimImportacao::ValidarXml, b);
        if (validar.isEmpty()) {
            QVERIFY2(erro.startsWith(QStringLiteral("Exception: Elemento obrigatório <CSOSN>")),
                     qPrintable(erro));
            // The error names the item by its number.
            QVERIFY2(erro.contains(QStringLiteral("item 1")), qPrintable(erro));
        } else {
            QCOMPARE(erro, QString());
            QCOMPARE(b.produtos->at(0).value("csosn"), validar);
        }
    }

    // The layout numbers items from 1 to 990: a CF-e with more stops when it is read, before any
    // item is built and before the state changes.
    void limiteDeItens_data()
    {
        QTest::addColumn<int>("itens");
        QTest::addColumn<FimImportacao>("fim");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("990 editar") << 990 << FimImportacao::Editar << true;
        QTest::newRow("990 validar") << 990 << FimImportacao::ValidarXml << true;
        QTest::newRow("991 editar") << 991 << FimImportacao::Editar << false;
        QTest::newRow("991 validar") << 991 << FimImportacao::ValidarXml << false;
        // Far above the limit, still refused with the same message.
        QTest::newRow("20000 validar") << 20000 << FimImportacao::ValidarXml << false;
    }
    void limiteDeItens()
    {
        QFETCH(int, itens);
        QFETCH(FimImportacao, fim);
        QFETCH(bool, aceito);
        const QString det =
            QStringLiteral("<det nItem=\"1\"><prod><cProd>1</cProd><xProd>X</xProd>"
                           "<NCM>10063021</NCM><uCom>UN</uCom><qCom>1</qCom><vUnCom>1</vUnCom>"
                           "</prod><imposto><ICMS><ICMSSN102><CSOSN>102</CSOSN></ICMSSN102>"
                           "</ICMS></imposto></det>");
        // Every det of the fixture, from the first up to <total>, is replaced by itens copies of
        // one item. All copies keep nItem 1, so the limit is on the count of det elements.
        const qsizetype inicio = venda().indexOf(QLatin1String("<det nItem=\"1\">"));
        const qsizetype fimDet = venda().indexOf(QLatin1String("<total>"));
        QString xml = venda();
        xml.replace(inicio, fimDet - inicio, det.repeated(itens));
        // Totals and payment of the sale of that many items of 1.00.
        const QString total = QString::number(itens) + QStringLiteral(".00");
        xml = teste::comTrocas(xml, {{"<vCFe>10.45</vCFe>", "<vCFe>" + total + "</vCFe>"},
                                     {"<vMP>10.5</vMP>", "<vMP>" + total + "</vMP>"},
                                     {"<vTroco>0.05</vTroco>", "<vTroco>0.00</vTroco>"}});
        NfceState s;
        // A prior nNF shows whether the state was touched.
        s.nNF = QStringLiteral("anterior");
        const QString erro = erroDe(xml, fim, s);
        if (aceito) {
            QCOMPARE(erro, QString());
            QCOMPARE(s.produtos->size(), itens);
            return;
        }
        QVERIFY2(erro.startsWith(QStringLiteral("Exception: ")), qPrintable(erro));
        QVERIFY2(erro.contains(QStringLiteral("990 itens")), qPrintable(erro));
        QVERIFY2(erro.contains(QString::number(itens)), qPrintable(erro));
        // The refused CF-e changed nothing: nNF holds the old value and no product list was
        // created.
        QCOMPARE(s.nNF, std::optional<QString>(QStringLiteral("anterior")));
        QVERIFY(!s.produtos);
    }

    // A required element that is missing stops the conversion and names the element.
    void elementosObrigatorios_data()
    {
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("para");
        QTest::addColumn<QString>("elemento");
        QTest::addColumn<bool>("emitenteGuardado");
        // Without emit, nothing about the emitter is stored. For every later element, the emitter
        // is already in the state when the error comes.
        QTest::newRow("emit") << "<emit>"
                              << "<emitente>"
                              << "emit" << false;
        // Renames the opening tag of item 2's prod; the code below renames its closing tag too.
        QTest::newRow("prod") << "<prod>\n        <cProd>002"
                              << "<produto>\n        <cProd>002"
                              << "prod" << true;
        // An empty para removes the element outright.
        QTest::newRow("cProd") << "<cProd>001</cProd>"
                               << ""
                               << "cProd" << true;
        QTest::newRow("xProd") << "<xProd>ARROZ TIPO 1 5KG</xProd>"
                               << ""
                               << "xProd" << true;
        QTest::newRow("NCM") << "<NCM>10063021</NCM>"
                             << ""
                             << "NCM" << true;
        QTest::newRow("uCom") << "<uCom>KG</uCom>"
                              << ""
                              << "uCom" << true;
        QTest::newRow("qCom") << "<qCom>2.0000</qCom>"
                              << ""
                              << "qCom" << true;
        QTest::newRow("vUnCom") << "<vUnCom>3.50</vUnCom>"
                                << ""
                                << "vUnCom" << true;
        QTest::newRow("imposto") << "<imposto>\n        <ICMS>\n          <ICMSSN500>"
                                 << "<impostos>\n        <ICMS>\n          <ICMSSN500>"
                                 << "imposto" << true;
        QTest::newRow("pgto") << "<pgto>"
                              << "<pagamento>"
                              << "pgto" << true;
        QTest::newRow("cMP") << "<cMP>1</cMP>"
                             << ""
                             << "cMP" << true;
        QTest::newRow("vMP") << "<vMP>10.5</vMP>"
                             << ""
                             << "vMP" << true;
        QTest::newRow("infAdic") << "<infAdic>"
                                 << "<informacao>"
                                 << "infAdic" << true;
        QTest::newRow("infCpl") << "<infCpl>  Obrigado pela preferência  </infCpl>"
                                << ""
                                << "infCpl" << true;
    }
    void elementosObrigatorios()
    {
        QFETCH(QString, de);
        QFETCH(QString, para);
        QFETCH(QString, elemento);
        QFETCH(bool, emitenteGuardado);
        QString xml = vendaCom(de, para);
        if (para.startsWith(u'<')) {
            // A renamed element: its closing tag too.
            const QString fecha = QStringLiteral("</") + de.mid(1, de.indexOf(u'>') - 1) + u'>';
            const QString novo = QStringLiteral("</") + para.mid(1, para.indexOf(u'>') - 1) + u'>';
            // The closing tag is searched from the renamed opening tag on, so for the prod row,
            // item 1's </prod> is left alone.
            const qsizetype inicio = xml.indexOf(para);
            xml.replace(xml.indexOf(fecha, inicio), fecha.size(), novo);
        }
        NfceState s;
        const QString erro = erroDe(xml, FimImportacao::ValidarXml, s);
        QVERIFY2(erro.startsWith(QStringLiteral("Exception: Elemento obrigatório <%1>").arg(elemento)),
                 qPrintable(erro));
        QCOMPARE(s.emitXNome.has_value(), emitenteGuardado);
    }

    void grupoDeIcmsVazio()
    {
        NfceState s;
        // Removing the whole ICMSSN500 group leaves item 2's <ICMS> empty.
        const QString erro =
            erroDe(vendaCom(QStringLiteral("<ICMSSN500>\n            <Orig>0</Orig>\n            "
                                           "<CSOSN>500</CSOSN>\n          </ICMSSN500>"),
                            QString()),
                   FimImportacao::Editar, s);
        // Even in Editar mode an empty ICMS group stops the import, and the error names <ICMS> and
        // item 2.
        QVERIFY2(erro.contains(QStringLiteral("<ICMS>")) && erro.contains(QStringLiteral("item 2")),
                 qPrintable(erro));
    }

    void verificacaoDoNcm()
    {
        // Item 2's NCM loses a digit (seven left) and item 1's gains two (ten); both are reported.
        const QString xml =
            vendaCom(QStringLiteral("<NCM>0713.33.19</NCM>"), QStringLiteral("<NCM>0713.331</NCM>"))
                .replace(QStringLiteral("<NCM>10063021</NCM>"), QStringLiteral("<NCM>1006302100</NCM>"));
        const fiscal::LeituraCfe cfe(xml);
        // One line per item, in item order, with the code, the NCM as written less its dots, and
        // the description.
        QCOMPARE(cfe.itensComNcmInvalido(),
                 QStringList({QStringLiteral("Cód: 001 | NCM: \"1006302100\" | ARROZ TIPO 1 5KG"),
                              QStringLiteral("Cód: 002 | NCM: \"0713331\" | FEIJÃO CARIOCA 1KG")}));
        // Dots between eight digits pass.
        QVERIFY(fiscal::LeituraCfe(venda()).itensComNcmInvalido().isEmpty());
    }

    void consumidor_data()
    {
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("documento");
        // Punctuation is stripped from the CNPJ and the name is upper-cased.
        QTest::newRow("so CNPJ") << "<dest><CNPJ>22.333.444/0001-81</CNPJ><xNome>Loja</xNome></dest>"
                                 << "LOJA"
                                 << "22333444000181";
        // An empty CPF gives way to the CNPJ, and with no name the default is used.
        QTest::newRow("CPF vazio") << "<dest><CPF></CPF><CNPJ>22333444000181</CNPJ></dest>"
                                   << "A CONSUMIDOR"
                                   << "22333444000181";
        QTest::newRow("nome vazio") << "<dest><xNome></xNome></dest>"
                                    << "A CONSUMIDOR"
                                    << "";
        // No dest element at all.
        QTest::newRow("sem dest") << ""
                                  << "A CONSUMIDOR"
                                  << "";
    }
    void consumidor()
    {
        QFETCH(QString, dest);
        QFETCH(QString, nome);
        QFETCH(QString, documento);
        QString xml = venda();
        const qsizetype inicio = xml.indexOf(QStringLiteral("<dest>"));
        // + 7 is the length of </dest>, so the whole element, tags included, is replaced.
        const qsizetype fim = xml.indexOf(QStringLiteral("</dest>")) + 7;
        xml.replace(inicio, fim - inicio, dest);
        NfceState s;
        QCOMPARE(erroDe(xml, FimImportacao::Editar, s), QString());
        QCOMPARE(*s.destXNome, nome);
        QCOMPARE(*s.destCpfCnpj, documento);
        // indIEDest is 9 in every row.
        QCOMPARE(*s.destIndIEDest, QStringLiteral("9"));
    }

    void telefoneDoEmitente()
    {
        NfceState s;
        // An empty xFone gives way to fone, and only its digits are kept.
        QCOMPARE(erroDe(vendaCom(QStringLiteral("<xFone>(11) 3333-4444</xFone>"),
                                 QStringLiteral("<xFone></xFone><fone>11 5555-6666</fone>")),
                        FimImportacao::Editar, s),
                 QString());
        QCOMPARE(*s.emitFone, QStringLiteral("1155556666"));
    }

    // The noted environment chooses the CSC pair; a missing one stops after the sale was stored.
    void ambiente_data()
    {
        QTest::addColumn<int>("tpAmb");
        QTest::addColumn<bool>("completo");
        QTest::addColumn<QString>("cscGuardado");
        QTest::newRow("producao") << 1 << true << "CSC-P";
        QTest::newRow("homologacao") << 2 << true << "CSC-H";
        // tpAmb 3 is read as homologation.
        QTest::newRow("outro como homologacao") << 3 << true << "CSC-H";
        // Without the noted pair, the import fails after the sale is stored.
        QTest::newRow("producao sem CSC") << 1 << false << "";
        QTest::newRow("homologacao sem CSC") << 2 << false << "";
    }
    void ambiente()
    {
        QFETCH(int, tpAmb);
        QFETCH(bool, completo);
        QFETCH(QString, cscGuardado);
        fiscal::ConfiguracaoAnotada anotada = producao();
        anotada.tpAmb = tpAmb;
        if (!completo)
            (tpAmb == 1 ? anotada.idToken : anotada.cscHomo).reset();
        NfceState s;
        const QString erro = erroDe(venda(), FimImportacao::Editar, s, anotada);
        // Products, payment and emitter are already in the state, but cNF is not yet.
        if (!completo) {
            QVERIFY2(erro.startsWith(QStringLiteral("Exception: CSC")), qPrintable(erro));
            QCOMPARE(s.produtos->size(), 2);
            QCOMPARE(s.pagamentos.size(), 1);
            QCOMPARE(*s.emitXNome, QStringLiteral("PADARIA SÃO JOÃO LTDA"));
            QVERIFY(!s.cNF);
            return;
        }
        QCOMPARE(erro, QString());
        QCOMPARE(s.tpAmb, tpAmb);
        // Each environment's CSC goes into its own field.
        QCOMPARE(tpAmb == 1 ? *s.csc : *s.cscHomo, cscGuardado);
        QCOMPARE(*s.cNF, QStringLiteral("00004201"));
    }

    void naoCfe_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("analisa");
        // Valid XML, but an NF-e rather than a CF-e: it is read without error and ehCfe is false.
        QTest::newRow("NFC-e") << "<NFe><infNFe Id=\"NFe1\"><ide/></infNFe></NFe>" << true;
        // A CFe under a namespace prefix is not taken as a CF-e.
        QTest::newRow("prefixado") << "<c:CFe xmlns:c=\"urn:x\"><c:infCFe/></c:CFe>" << true;
        // Anything that does not parse throws ErroAplicacao, with a message that begins "XML
        // inválido: ".
        QTest::newRow("nao XML") << "isto não é XML" << false;
        QTest::newRow("vazio") << "" << false;
        QTest::newRow("mal formado") << "<CFe><infCFe></CFe>" << false;
    }
    void naoCfe()
    {
        QFETCH(QString, xml);
        QFETCH(bool, analisa);
        try {
            const fiscal::LeituraCfe cfe(xml);
            // Reached only when no exception was thrown, which is right only for rows that parse.
            QVERIFY(analisa);
            QVERIFY(!cfe.ehCfe());
        } catch (const ErroAplicacao &e) {
            QVERIFY(!analisa);
            QVERIFY(e.mensagem().startsWith(QStringLiteral("XML inválido: ")));
        }
    }

    // A CF-e in Latin-1 that names ISO-8859-1 is read through the Latin-1 fallback.
    void cfeLatin1()
    {
        // The sale is saved as Latin-1 bytes with an ISO-8859-1 declaration, then read back
        // through _readXmlTextRobust.
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("cfe.xml"));
        QString xml = venda();
        xml.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"ISO-8859-1\""));
        teste::escrever(arquivo, xml.toLatin1());
        NfceState s;
        QCOMPARE(erroDe(fiscal::_readXmlTextRobust(arquivo), FimImportacao::Editar, s), QString());
        // The accented consumer name survives the round trip.
        QCOMPARE(*s.destXNome, QStringLiteral("MARIA DA CONCEIÇÃO"));
    }

    void leituraRobusta_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("texto");
        const QByteArray bom("\xEF\xBB\xBF");
        QTest::newRow("UTF-8") << QByteArray("<a>ção</a>") << "<a>ção</a>";
        QTest::newRow("UTF-8 com BOM") << bom + "<a>ção</a>"
                                       << "<a>ção</a>";
        // Only one BOM is removed; the second stays as U+FEFF.
        QTest::newRow("dois BOM") << bom + bom + "<a/>" << QString(QChar(0xFEFF)) + "<a/>";
        // Not valid UTF-8, so each byte is taken as a Latin-1 character.
        QTest::newRow("Latin-1") << QByteArray("<a>\xE7\xE3o</a>") << "<a>ção</a>";
        // With the rest of the file not UTF-8, the BOM's three bytes are read as three Latin-1
        // characters too.
        QTest::newRow("Latin-1 com BOM") << bom + "<a>\xE7</a>" << QStringLiteral("ï»¿<a>ç</a>");
        QTest::newRow("vazio") << QByteArray() << "";
        // A sequence cut off at the end is no UTF-8: the whole file is Latin-1.
        QTest::newRow("UTF-8 cortado no fim") << QByteArray("<a/>\xE9") << QStringLiteral("<a/>\u00E9");
        // The earlier ç, valid UTF-8 on its own, is still read as two Latin-1 characters: the
        // choice is made for the whole file.
        QTest::newRow("inicio de dois bytes no fim")
            << QByteArray("<a>ç</a>\xC3") << QStringLiteral("<a>Ã§</a>Ã");
        // Two bytes of a three-byte sequence: the file is read as Latin-1 as well.
        QTest::newRow("tres bytes cortados")
            << QByteArray("<a/>\xE2\x82") << QStringLiteral("<a/>\u00E2\u0082");
    }
    void leituraRobusta()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, texto);
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("x.xml"));
        teste::escrever(arquivo, bytes);
        QCOMPARE(fiscal::_readXmlTextRobust(arquivo), texto);
    }

    void arquivoIlegivel()
    {
        // A path that cannot be read throws ErroTexto.
        QVERIFY_THROWS_EXCEPTION(ErroTexto, fiscal::_readXmlTextRobust(QStringLiteral("/nao/existe.xml")));
    }

    void gravacao()
    {
        QTemporaryDir pasta;
        // The folders a/b do not exist yet.
        const QString semPasta = pasta.filePath(QStringLiteral("a/b/NFe1.xml"));
        // With false, a missing folder is an error and no file appears.
        QVERIFY_THROWS_EXCEPTION(ErroTexto, fiscal::gravarDocumento(semPasta, QStringLiteral("<x/>"), false));
        QVERIFY(!QFileInfo::exists(semPasta));
        // With true, the missing folders are made and the text is written.
        fiscal::gravarDocumento(semPasta, QStringLiteral("<x>ção</x>"), true);
        QCOMPARE(teste::ler(semPasta), QByteArray("<x>ção</x>"));
        // Writing again replaces the content.
        fiscal::gravarDocumento(semPasta, QStringLiteral("<y/>"), false);
        QCOMPARE(teste::ler(semPasta), QByteArray("<y/>"));
        // Nothing but the document is left in the folder.
        QCOMPARE(QDir(pasta.filePath(QStringLiteral("a/b"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("NFe1.xml")});
    }

    void pastaDaImportacao()
    {
        NfceState s;
        const QString txt = QStringLiteral("/dados/entrada/venda.txt");
        // With the default state, the folder of the imported file is used, in native separators.
        QCOMPARE(fiscal::pastaDaImportacao(s, txt),
                 QDir::toNativeSeparators(QStringLiteral("/dados/entrada")));
        // An empty notasFiscaisPath counts as unset.
        s.notasFiscaisPath = QString();
        QCOMPARE(fiscal::pastaDaImportacao(s, txt),
                 QDir::toNativeSeparators(QStringLiteral("/dados/entrada")));
        s.notasFiscaisPath = QStringLiteral("/notas");
        // A set path is returned as it is.
        QCOMPARE(fiscal::pastaDaImportacao(s, txt), QStringLiteral("/notas"));
    }
};

QTEST_GUILESS_MAIN(TstImportacaoCfe)
#include "tst_importacao_cfe.moc"
