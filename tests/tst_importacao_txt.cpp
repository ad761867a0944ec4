/*
 * Tests fiscal::importarTxt, which reads a pipe-separated TXT export into an NfceState or NfeState
 * and ends either in Editar or in ValidarXml. Each test configures a state the way the settings
 * would, using configurar. It then feeds the import a fixture file or lines built with linhaItem
 * and linhas, and checks the stored fields, the error text caught by erroDe, and the result's
 * concluido, ncmInvalidos and bloqueio. Several tests also spy on the changed signal and preset
 * nNF to "77" to prove that an import stopped in an early pass writes nothing. The cases cover
 * minimum field counts per record, value conversions, the order rules between an item and its CEST
 * and tax lines, the 990-item limit, the derivation of cNF and the key, the CSC check per
 * environment, the complementary text, and the guard against editing a document already authorised
 * on disk.
 */
#include "fiscal/chave_acesso.h"
#include "fiscal/erros.h"
#include "fiscal/importacao_txt.h"
#include "fiscal/xml_nfe.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "plataforma/caminhos.h"
#include "plataforma/instalacao.h"
#include "suporte/arquivos.h"
#include "suporte/documentos_exemplo.h"
#include "suporte/exportacao_txt.h"
#include "suporte/xml_consulta.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using fiscal::FimImportacao;

// Lets FimImportacao serve as a QTest data column and be read back with QFETCH in the data-driven
// tests.
Q_DECLARE_METATYPE(FimImportacao)

namespace {

// The emitter CNPJ that configurar stores. Tests compare against it to tell whether a C02 line
// replaced it or whether the state kept its configured value.
const QString cnpjConfiguracao = QStringLiteral("99888777000166");

// A state as the settings file leaves it: emitter CNPJ, environment 1 and both CSC pairs.
template <class Estado> void configurar(Estado &s, int ambiente = 1)
{
    s.emitCNPJ = cnpjConfiguracao;
    s.emitXNome = QStringLiteral("EMPRESA DA CONFIGURACAO");
    // tpAmb picks which CSC pair the import checks: 1 uses csc and idToken, 2 uses cscHomo and
    // idTokenHomo, as cscDoAmbiente shows.
    s.tpAmb = ambiente;
    s.csc = QStringLiteral("CSC-PRODUCAO");
    s.idToken = QStringLiteral("000001");
    s.cscHomo = QStringLiteral("CSC-HOMOLOGACAO");
    s.idTokenHomo = QStringLiteral("000002");
}

// An item line with the given NCM and quantity; 13 fields unless more are appended.
QString linhaItem(const QString &codigo, const QString &ncm = QStringLiteral("10063021"),
                  const QString &quantidade = QStringLiteral("1"))
{
    // Split on "|": 0 "I", 1 code, 2 and 12 the GTIN text, 4 description "PRODUTO <code>", 5 NCM,
    // 7 CFOP, 8 unit, 9 quantity, 10 unit value, 11 vProd; positions 3 and 6 are empty.
    // conversoesDoItem overwrites positions 7, 9, 10 and 11 by these indices.
    return QStringLiteral("I|%1|SEM GTIN||PRODUTO %1|%2||5102|UN|%3|10.00|10.00|SEM GTIN")
        .arg(codigo, ncm, quantidade);
}

QString linhas(const QStringList &l)
{
    // Every line gets a line feed, the last one included. For example, {"A", "B"} gives "A\nB\n",
    // so the reader never meets a final line without an ending.
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The message of the error the import raises, empty when it raises none.
template <class Estado>
QString erroDe(Estado &s, const QString &texto, FimImportacao fim = FimImportacao::Editar,
               const QString &arquivo = QStringLiteral("/nao/existe/venda.txt"))
{
    // The default path names a folder that does not exist, so the Editar guard finds no document
    // file beside the TXT and never blocks.
    try {
        fiscal::importarTxt(s, texto, arquivo, fim, Instalacao());
    } catch (const std::exception &e) {
        // The expected messages all begin with "Exception: ", and the tests match that prefix with
        // startsWith.
        return textoDoErro(e);
    }
    // An empty string also covers imports that stop without throwing, such as a blocked edit,
    // which reports through the result's bloqueio instead.
    return QString();
}

// Builds the key the import should store from CNPJ, model ("65" for NFC-e, "55" for NF-e in these
// tests), series, number and cNF, through the same montarChaveAcesso the import uses.
QString chaveEsperada(const QString &cnpj, const QString &modelo, const QString &serie, const QString &nNF,
                      const QString &cNF)
{
    // The month of the emission in São Paulo, whatever the machine's zone.
    return fiscal::montarChaveAcesso({cnpj, modelo, serie, nNF, cNF},
                                     QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).date());
}

} // namespace

// Each private slot is one test case; a slot ending in _data supplies the rows of the slot with
// the same name.
class TstImportacaoTxt : public QObject
{
    Q_OBJECT
private slots:
    // The fixture sale through the NFC-e "Validar XML" reader: every record lands where it belongs.
    void vendaNfce()
    {
        NfceState s;
        configurar(s);
        const QString arquivo = teste::dados(QStringLiteral("importacao/nfce_venda.txt"));
        // lerTxtLatin1 decodes the fixture bytes as Latin-1; the accented names checked below
        // depend on that decoding.
        const auto r = fiscal::importarTxt(s, fiscal::lerTxtLatin1(arquivo), arquivo,
                                           FimImportacao::ValidarXml, Instalacao());
        QVERIFY(r.concluido());
        QCOMPARE(*s.emitXNome, QStringLiteral("LOJA EXEMPLO LTDA"));
        QCOMPARE(*s.emitIE, QStringLiteral("123456785119"));
        QCOMPARE(*s.emitCNPJ, QStringLiteral("11222333000181"));
        QCOMPARE(*s.emitXLgr, QStringLiteral("RUA DAS FLORES"));
        QCOMPARE(*s.emitCEP, QStringLiteral("01001000"));
        QCOMPARE(*s.emitFone, QStringLiteral("1133334444"));
        // The NFC-e reader leaves the emitter's country code and name unset.
        QVERIFY(!s.emitCPais && !s.emitXPais);
        // Latin-1: the byte E7 is "ç".
        QCOMPARE(*s.destXNome, QStringLiteral("MARIA DA CONCEIÇÃO"));
        // With an empty IE, the recipient's indicator is "9".
        QCOMPARE(*s.destIndIEDest, QStringLiteral("9"));
        QCOMPARE(*s.destIE, QString());
        QCOMPARE(*s.destCpfCnpj, QStringLiteral("12345678909"));
        QCOMPARE(*s.destXLgr, QStringLiteral("AV PAULISTA"));
        QCOMPARE(*s.destCEP, QStringLiteral("01310100"));
        QCOMPARE(*s.serie, QStringLiteral("1"));
        QCOMPARE(*s.nNF, QStringLiteral("123"));
        // cNF is derived from nNF "123": the number padded with zeros to seven characters, then a
        // final "1", giving "12300001".
        QCOMPARE(*s.cNF, QStringLiteral("12300001"));
        QCOMPARE(s.crt, 1);
        QCOMPARE(*s.chaveAcesso,
                 chaveEsperada(QStringLiteral("11222333000181"), QStringLiteral("65"), QStringLiteral("1"),
                               QStringLiteral("123"), QStringLiteral("12300001")));
        // The total equals the sum of the two payments below: 50.0 + 14.55 = 64.55.
        QCOMPARE(*s.vNF, 64.55);

        QCOMPARE(s.produtos->size(), 2);
        // The quantity comes out as "2.0", the unit price in its shortest form "25.9", and vProd
        // with two decimals "51.80" (2 × 25.9). The CEST is kept as digits only.
        const ProdutoItem arroz{{"codigo", "001"},         {"descricao", "ARROZ TIPO 1 5KG"},
                                {"ncm", "10063021"},       {"cfop", "5102"},
                                {"unidade", "UN"},         {"quantidade", "2.0"},
                                {"valor", "25.9"},         {"vProd", "51.80"},
                                {"cEAN", "7891234567895"}, {"cEANTrib", "7891234567895"},
                                {"cest", "0100100"},       {"csosn", "500"}};
        QCOMPARE(s.produtos->at(0), arroz);
        // No CFOP: 5102; CSOSN 102 drops any CEST.
        QCOMPARE(s.produtos->at(1).value("descricao"), QStringLiteral("FEIJÃO CARIOCA 1KG"));
        QCOMPARE(s.produtos->at(1).value("cfop"), QStringLiteral("5102"));
        QCOMPARE(s.produtos->at(1).value("quantidade"), QStringLiteral("1.5"));
        QCOMPARE(s.produtos->at(1).value("csosn"), QStringLiteral("102"));
        QCOMPARE(s.produtos->at(1).value("cest"), QString());
        // The NFC-e reader adds no freight or ICMS keys to an item; the NF-e reader in vendaNfe
        // fills them, with "0.00" when absent.
        QVERIFY(!s.produtos->at(1).contains("vFrete") && !s.produtos->at(1).contains("icmsModBC"));

        // Each payment map holds tPag and vPag; xPag is added only for form 99, as pagamentoOutros
        // shows.
        QCOMPARE(s.pagamentos, (QList<PagamentoItem>{{{"tPag", "01"}, {"vPag", "50.0"}},
                                                     {{"tPag", "17"}, {"vPag", "14.55"}}}));
        // Environment 1 in ValidarXml: the Z text is followed directly by the IBS notice, with no
        // homologation notice in between.
        QVERIFY(s.infCplMensagem->startsWith(QStringLiteral("Venda balcão 42 Destaque de IBS (0.1%)")));
        // The import itself builds no XML; xmlGerado stays false.
        QVERIFY(!s.xmlGerado);
    }

    // The fixture sale through the NF-e "Validar XML" reader: indicators, totals, transport, references.
    void vendaNfe()
    {
        NfeState s;
        // Environment 2 (homologation), so the NF-e homologation notice appears in infCplMensagem
        // below.
        configurar(s, 2);
        const QString arquivo = teste::dados(QStringLiteral("importacao/nfe_venda.txt"));
        const auto r = fiscal::importarTxt(s, fiscal::lerTxtLatin1(arquivo), arquivo,
                                           FimImportacao::ValidarXml, Instalacao());
        QVERIFY(r.concluido());
        QCOMPARE(*s.naturezaOperacao, QStringLiteral("VENDA DE MERCADORIA"));
        QCOMPARE(s.tpNF, 1);
        QCOMPARE(s.indFinal, 0);
        QCOMPARE(s.indPres, 9);
        QCOMPARE(s.indIntermed, 0);
        QCOMPARE(s.procEmi, 0);
        QCOMPARE(s.crt, 1);
        QCOMPARE(s.tpAmb, 2);
        // The configured CSC pair survives the import; the TXT does not overwrite it.
        QCOMPARE(*s.cscHomo, QStringLiteral("CSC-HOMOLOGACAO"));
        QCOMPARE(*s.destXNome, QStringLiteral("COMERCIAL ANDRADE & FILHOS LTDA"));
        QCOMPARE(*s.destIndIEDest, QStringLiteral("1"));
        QCOMPARE(*s.destIE, QStringLiteral("987654326001"));
        // The recipient's document is kept as read, punctuation included, unlike the CNPJ of a
        // BA03 reference, which is reduced to digits.
        QCOMPARE(*s.destCpfCnpj, QStringLiteral("22.333.444/0001-81")); // raw
        QCOMPARE(*s.destXBairro, QStringLiteral("JARDINS"));

        const ProdutoItem &parafuso = s.produtos->at(0);
        QCOMPARE(parafuso.value("vFrete"), QStringLiteral("5.00"));
        QCOMPARE(parafuso.value("vDesc"), QStringLiteral("1.00"));
        QCOMPARE(parafuso.value("cest"), QStringLiteral("1000100"));
        QCOMPARE(parafuso.value("csosn"), QStringLiteral("900"));
        // ICMS values come from positions 3 to 6 of the item's tax line, with values given two
        // decimals.
        QCOMPARE(parafuso.value("icmsModBC"), QStringLiteral("3"));
        QCOMPARE(parafuso.value("vBCICMS"), QStringLiteral("35.00"));
        QCOMPARE(parafuso.value("pICMS"), QStringLiteral("18.00"));
        QCOMPARE(parafuso.value("vICMS"), QStringLiteral("6.30"));
        // 17 fields: no freight nor discount; a short tax line gives no ICMS values.
        const ProdutoItem &arruela = s.produtos->at(1);
        QCOMPARE(arruela.value("descricao"), QStringLiteral("ARRUELA LISA 1/4 (AÇO)"));
        QCOMPARE(arruela.value("vFrete"), QStringLiteral("0.00"));
        QCOMPARE(arruela.value("vDesc"), QStringLiteral("0.00"));
        QCOMPARE(arruela.value("icmsModBC"), QString());
        QCOMPARE(arruela.value("vBCICMS"), QStringLiteral("0.00"));
        QCOMPARE(arruela.value("vICMS"), QStringLiteral("0.00"));

        // vBC equals the only ICMS base present, the parafuso item's 35.00; freight and discount
        // also come from that item.
        QCOMPARE(*s.vBC, 35.0);
        QCOMPARE(*s.vFrete, 5.0);
        QCOMPARE(*s.vDesc, 1.0);
        QCOMPARE(*s.vNF, 64.0);
        // modFrete is kept as text, read from the X line; a file with no usable value gives "9".
        QCOMPARE(s.modFrete, QStringLiteral("0"));
        QCOMPARE(*s.transpXNome, QStringLiteral("TRANSPORTES RAPIDO LTDA"));
        QCOMPARE(*s.transpUF, QStringLiteral("SP"));
        QCOMPARE(*s.transpCNPJ, QStringLiteral("33444555000166"));
        QCOMPARE(*s.qVol, QStringLiteral("3"));
        QCOMPARE(*s.esp, QStringLiteral("CX"));
        // Weights are written with three decimals.
        QCOMPARE(*s.pesoL, QStringLiteral("12.500"));
        QCOMPARE(*s.pesoB, QStringLiteral("13.000"));
        // One BA02 reference: refNFeIteDev is taken from its position 2, and itemDestino numbers
        // the kept references from 1.
        QCOMPARE(s.notasReferenciadas,
                 (QList<NotaReferenciada>{{{"tipo", "BA02"},
                                           {"refNFe", "35251211222333000181550010000004561102030405"},
                                           {"refNFeIteDev", "1"},
                                           {"itemDestino", "1"}}}));
        QVERIFY(s.infCplMensagem->startsWith(QStringLiteral(
            "Pedido 7788 PROJETO NFe AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL. Destaque de IBS")));
        // Model 55 and cNF "45600001", built from nNF "456" by the same zero-padding rule.
        QCOMPARE(*s.chaveAcesso,
                 chaveEsperada(QStringLiteral("11222333000181"), QStringLiteral("55"), QStringLiteral("1"),
                               QStringLiteral("456"), QStringLiteral("45600001")));
    }

    // A carriage return before every line feed changes nothing when every line ends with "|".
    void retornoDeCarroComBarraFinal()
    {
        const QString arquivo = teste::dados(QStringLiteral("importacao/nfe_venda.txt"));
        const QString lf = fiscal::lerTxtLatin1(arquivo);
        QString crlf = lf;
        // Every LF becomes CRLF, so each line carries a "\r" after its final "|".
        crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        NfeState a, b;
        configurar(a);
        configurar(b);
        // With a trailing "|", the "\r" falls into an extra last field that no reader takes, so
        // both states must match field for field.
        fiscal::importarTxt(a, lf, arquivo, FimImportacao::ValidarXml, Instalacao());
        fiscal::importarTxt(b, crlf, arquivo, FimImportacao::ValidarXml, Instalacao());
        QCOMPARE(*b.produtos, *a.produtos);
        QCOMPARE(b.pagamentos, a.pagamentos);
        QCOMPARE(b.notasReferenciadas, a.notasReferenciadas);
        QCOMPARE(*b.infCplMensagem, *a.infCplMensagem);
        QCOMPARE(*b.destCpfCnpj, *a.destCpfCnpj);
        QCOMPARE(*b.chaveAcesso, *a.chaveAcesso);
        QCOMPARE(*b.pesoB, *a.pesoB);
    }

    // Field 0 as read decides; the carriage return stays in the last field of a line without "|".
    void identificadoresECamposBrutos()
    {
        NfceState s;
        configurar(s);
        // " C02" has a leading blank, "c02" is lower case and "|C02|" has an empty field 0, so
        // none of them is a C02 record. The E line lacks a final "|", so its CR stays in the name
        // field; the E03 line does the same for its document field.
        fiscal::importarTxt(s,
                            QStringLiteral(" C02|11222333000181|\nc02|11222333000181|\n|C02|x|\nE|fulano\r\n"
                                           "E03|12345678909\r\nsemBarra\n\n"),
                            QStringLiteral("/tmp/v.txt"), FimImportacao::Editar, Instalacao());
        // None of the three C02 variants changed the emitter CNPJ, because identifiers are
        // compared exactly.
        QCOMPARE(*s.emitCNPJ, cnpjConfiguracao);
        // The name is upper-cased and its trailing "\r" is gone, while the CPF below keeps it raw.
        QCOMPARE(*s.destXNome, QStringLiteral("FULANO"));
        QCOMPARE(*s.destCpfCnpj, QStringLiteral("12345678909\r"));
        // An E line that gives only a name still leaves the IE indicator at "9".
        QCOMPARE(*s.destIndIEDest, QStringLiteral("9"));
    }

    // Quantity and price come out in the shortest decimal form with at least one decimal, and
    // vProd with exactly two decimals. Both switch to exponent form from 1e21 upward. "1.234,5" is
    // read with the dot as thousands separator and the comma as decimal point; a non-number or an
    // empty field gives zero. The CFOP keeps only its digits, empty becomes 5102, and a value with
    // no digits stays empty.
    void conversoesDoItem_data()
    {
        QTest::addColumn<QString>("campo"); // "quantidade", "valor", "vProd" or "cfop"
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("inteiro") << "quantidade"
                                 << "2"
                                 << "2.0";
        QTest::newRow("zero") << "quantidade"
                              << "0"
                              << "0.0";
        QTest::newRow("virgula") << "quantidade"
                                 << "1,5"
                                 << "1.5";
        QTest::newRow("milhar e virgula") << "quantidade"
                                          << "1.234,5"
                                          << "1234.5";
        QTest::newRow("nao numero") << "quantidade"
                                    << "dois"
                                    << "0.0";
        QTest::newRow("vazio") << "quantidade"
                               << ""
                               << "0.0";
        QTest::newRow("com brancos") << "quantidade"
                                     << " 3 "
                                     << "3.0";
        // Below one millionth the exponent form appears: 0.0000001 gives "1e-7", while 0.000001
        // stays plain.
        QTest::newRow("menor que milionesimo") << "quantidade"
                                               << "0.0000001"
                                               << "1e-7";
        QTest::newRow("milionesimo") << "quantidade"
                                     << "0.000001"
                                     << "0.000001";
        QTest::newRow("1e21") << "quantidade"
                              << "1e21"
                              << "1e+21";
        // 123456789012345680000 is just under 1e21, so it stays plain with ".0" appended.
        QTest::newRow("abaixo de 1e21") << "quantidade"
                                        << "123456789012345680000"
                                        << "123456789012345680000.0";
        QTest::newRow("preco curto") << "valor"
                                     << "25,90"
                                     << "25.9";
        QTest::newRow("total duas casas") << "vProd"
                                          << "10"
                                          << "10.00";
        QTest::newRow("total virgula") << "vProd"
                                       << "1.234,5"
                                       << "1234.50";
        QTest::newRow("total vazio") << "vProd"
                                     << ""
                                     << "0.00";
        QTest::newRow("total 1e21") << "vProd"
                                    << "1e21"
                                    << "1e+21";
        QTest::newRow("total abaixo de 1e21") << "vProd"
                                              << "1e20"
                                              << "100000000000000000000.00";
        QTest::newRow("cfop vazio") << "cfop"
                                    << ""
                                    << "5102";
        QTest::newRow("cfop pontuado") << "cfop"
                                       << "5.405"
                                       << "5405";
        QTest::newRow("cfop sem digitos") << "cfop"
                                          << "x"
                                          << "";
    }
    void conversoesDoItem()
    {
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        // Field indices of linhaItem's split, for the four fields under test.
        const QMap<QString, int> posicao{{"cfop", 7}, {"quantidade", 9}, {"valor", 10}, {"vProd", 11}};
        QStringList campos = linhaItem(QStringLiteral("1")).split(QLatin1Char('|'));
        // Only the field under test changes; the rest of the line stays a valid 13-field item.
        campos[posicao.value(campo)] = texto;
        NfceState s;
        configurar(s);
        QCOMPARE(erroDe(s, linhas({campos.join(QLatin1Char('|'))})), QString());
        QCOMPARE(s.produtos->at(0).value(campo), esperado);
    }

    // Each record's fewest fields, in the readers that read it.
    void camposMinimos_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<FimImportacao>("fim");
        QTest::addColumn<QString>("linha");
        QTest::addColumn<QString>("registroCurto"); // empty: the line is accepted
        const auto E = FimImportacao::Editar;
        const auto V = FimImportacao::ValidarXml;
        // An NFC-e B line needs 7 fields; the NF-e reader needs 20, so a 19-field line fails
        // there.
        QTest::newRow("B 6 NFC-e") << false << E << "B|35|0|VENDA|65|1"
                                   << "B";
        QTest::newRow("B 7 NFC-e") << false << E << "B|35|0|VENDA|65|1|10"
                                   << "";
        QTest::newRow("B 19 NF-e") << true << E << "B|35|0|V|55|1|10|||1|1||1|1|||1|1|1"
                                   << "B";
        QTest::newRow("B 20 NF-e") << true << V << "B|35|0|V|55|1|10|||1|1||1|1|||1|1|1|0"
                                   << "";
        QTest::newRow("C 3") << false << E << "C|NOME|FANTASIA"
                             << "C";
        // A trailing "|" adds an empty field that counts, turning 3 fields into the 4 a C line
        // needs.
        QTest::newRow("C 4, ultimo vazio") << false << E << "C|NOME|FANTASIA|"
                                           << "";
        QTest::newRow("C02 1") << false << E << "C02"
                               << "C02";
        QTest::newRow("C05 11") << true << E << "C05|R|1||B|3550308|SP|SP|01001000|1058|BRASIL"
                                << "C05";
        QTest::newRow("C05 12") << true << E << "C05|R|1||B|3550308|SP|SP|01001000|1058|BRASIL|"
                                << "";
        QTest::newRow("E 1") << false << V << "E"
                             << "E";
        QTest::newRow("E05 11") << false << V << "E05|R|1||B|3550308|SP|SP|01001000|1058|BRASIL"
                                << "E05";
        // section 0 to 11 keeps fields 0 to 11, one short of the item's 13.
        QTest::newRow("I 12") << false << E << linhaItem("1").section(QLatin1Char('|'), 0, 11) << "I";
        QTest::newRow("I 13") << true << E << linhaItem("1") << "";
        // "W02" plus nineteen "|0" makes 20 fields; both readers need 21.
        QTest::newRow("W02 20 NFC-e") << false << E << "W02" + QString("|0").repeated(19) << "W02";
        QTest::newRow("W02 20 NF-e") << true << V << "W02" + QString("|0").repeated(19) << "W02";
        QTest::newRow("W02 21") << true << E << "W02" + QString("|0").repeated(20) << "";
        QTest::newRow("YA01 4") << false << E << "YA01|0|01|10"
                                << "YA01";
        // In Editar a Z line of 2 fields passes; both ValidarXml rows below refuse it.
        QTest::newRow("Z 2 Editar") << false << E << "Z|x"
                                    << "";
        QTest::newRow("Z 1 Editar NF-e") << true << E << "Z"
                                         << "";
        QTest::newRow("Z 2 Validar") << false << V << "Z|x"
                                     << "Z";
        QTest::newRow("Z 2 Validar NF-e") << true << V << "Z|x"
                                          << "Z";
        QTest::newRow("X 1") << true << E << "X"
                             << "X";
        // The NFC-e reader skips X lines, so even a one-field X line raises no error there.
        QTest::newRow("X 1 NFC-e ignorado") << false << E << "X"
                                            << "";
        QTest::newRow("X03 5") << true << E << "X03|A|B|C|D"
                               << "X03";
        QTest::newRow("X04 1") << true << V << "X04"
                               << "X04";
        QTest::newRow("X26 6") << true << E << "X26|1|CX|||1"
                               << "X26";
        // Short BA02, BA03 and BA19 lines are skipped silently instead of raising an error.
        QTest::newRow("BA02 1 ignorado") << true << E << "BA02"
                                         << "";
        QTest::newRow("BA03 7 ignorado") << true << E << "BA03|35|2601|11222333000181|01|1"
                                         << "";
        QTest::newRow("BA19 8 ignorado") << true << E << "BA19|35|2601|11222333000181|IE|04|1|10"
                                         << "";
        QTest::newRow("E02 1") << false << E << "E02"
                               << "";
        // An unknown identifier is skipped, and the reading goes on to the next line.
        QTest::newRow("desconhecido") << false << E << "ZZ"
                                      << "";
    }
    void camposMinimos()
    {
        QFETCH(bool, nfe);
        QFETCH(FimImportacao, fim);
        QFETCH(QString, linha);
        QFETCH(QString, registroCurto);
        // The line stands third, after two lines that store something.
        const QString texto = linhas({"C02|11222333000181|", "E|COMPRADOR|", linha, "C|DEPOIS|X|1|"});
        QString erro;
        NfceState nfce;
        NfeState nfeState;
        configurar(nfce);
        configurar(nfeState);
        if (nfe)
            erro = erroDe(nfeState, texto, fim);
        else
            erro = erroDe(nfce, texto, fim);
        // Both states derive from DocumentoState, so one reference reads the shared fields of
        // whichever state was imported.
        DocumentoState &s = nfe ? static_cast<DocumentoState &>(nfeState) : nfce;
        if (registroCurto.isEmpty()) {
            QCOMPARE(erro, QString());
            // The fourth line, C|DEPOIS, ran, which proves the line under test did not stop the
            // reading.
            QCOMPARE(*s.emitXNome, QStringLiteral("DEPOIS"));
            return;
        }
        QVERIFY2(erro.startsWith(QStringLiteral("Exception: Registro %1 na linha 3 ").arg(registroCurto)),
                 qPrintable(erro));
        // What the lines before stored stays; nothing after; no items, no payments.
        QCOMPARE(*s.emitCNPJ, QStringLiteral("11222333000181"));
        QCOMPARE(*s.destXNome, QStringLiteral("COMPRADOR"));
        // C|DEPOIS never ran, so the emitter name keeps the configured value.
        QCOMPARE(*s.emitXNome, QStringLiteral("EMPRESA DA CONFIGURACAO"));
        QVERIFY(!s.produtos);
        QVERIFY(s.pagamentos.isEmpty());
    }

    // The layout numbers items from 1 to 990: an export with more stops before the state changes,
    // with an error that names the limit. Only the lines that the reading takes as items count.
    void limiteDeItens_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<FimImportacao>("fim");
        QTest::addColumn<int>("itens");
        QTest::addColumn<QStringList>("extras");
        QTest::addColumn<bool>("aceito");
        // Every case runs for both readers and both ends.
        for (const bool nfe : {false, true}) {
            for (const FimImportacao fim : {FimImportacao::Editar, FimImportacao::ValidarXml}) {
                const char *modelo = nfe ? "NF-e" : "NFC-e";
                const char *acao = fim == FimImportacao::Editar ? "Editar" : "Validar";
                // 990 items are accepted; 991 and 20000 are refused.
                QTest::addRow("%s %s 990", modelo, acao) << nfe << fim << 990 << QStringList() << true;
                QTest::addRow("%s %s 991", modelo, acao) << nfe << fim << 991 << QStringList() << false;
                QTest::addRow("%s %s 20000", modelo, acao) << nfe << fim << 20000 << QStringList() << false;
            }
        }
        // A line whose identifier has a blank in front is no item of the reading.
        QTest::newRow("990 e um I com branco")
            << false << FimImportacao::ValidarXml << 990 << QStringList{" " + linhaItem("x")} << true;
    }
    void limiteDeItens()
    {
        QFETCH(bool, nfe);
        QFETCH(FimImportacao, fim);
        QFETCH(int, itens);
        QFETCH(QStringList, extras);
        QFETCH(bool, aceito);
        // The C02 line comes first, so a refusal can be seen to leave the configured emitter CNPJ
        // in place.
        QStringList l{QStringLiteral("C02|11222333000181|")};
        for (int i = 0; i < itens; ++i)
            l << linhaItem(QString::number(i));
        l << extras;
        NfceState nfce;
        NfeState nfeState;
        DocumentoState &s = nfe ? static_cast<DocumentoState &>(nfeState) : nfce;
        configurar(s);
        // A sentinel number: if it survives, the refused import wrote nothing to the state.
        s.nNF = QStringLiteral("77");
        // Counts changed emissions; zero means no field was assigned.
        QSignalSpy avisos(&s, &DocumentoState::changed);
        const QString erro = nfe ? erroDe(nfeState, linhas(l), fim) : erroDe(nfce, linhas(l), fim);
        if (aceito) {
            QCOMPARE(erro, QString());
            QCOMPARE(s.produtos->size(), itens);
            return;
        }
        QVERIFY2(erro.startsWith(QStringLiteral("Exception: ")), qPrintable(erro));
        // The message quotes the limit as "990 itens" and also the count found, for example "991".
        QVERIFY2(erro.contains(QStringLiteral("990 itens")), qPrintable(erro));
        QVERIFY2(erro.contains(QString::number(itens)), qPrintable(erro));
        QCOMPARE(avisos.count(), 0);
        QCOMPARE(*s.nNF, QStringLiteral("77"));
        QCOMPARE(*s.emitCNPJ, cnpjConfiguracao);
        QVERIFY(!s.produtos);
    }

    // An I line of fewer than 5 fields stops in the NCM pass, before the state changes.
    void itemCurtoNaVerificacaoDoNcm()
    {
        NfceState s;
        configurar(s);
        s.nNF = QStringLiteral("77");
        QSignalSpy avisos(&s, &DocumentoState::changed);
        // "I|2|SEM GTIN|" splits into 4 fields, the last one empty from the trailing bar.
        const QString erro = erroDe(s, linhas({"C02|11222333000181|", linhaItem("1"), "I|2|SEM GTIN|"}));
        QVERIFY2(erro.startsWith(QStringLiteral("Exception: Registro I na linha 3 ")), qPrintable(erro));
        QCOMPARE(avisos.count(), 0);
        QCOMPARE(*s.nNF, QStringLiteral("77"));
        QCOMPARE(*s.emitCNPJ, cnpjConfiguracao);
    }

    void verificacaoDoNcm_data()
    {
        // The NCM is checked by length after whitespace is removed: eight characters pass, seven
        // or nine fail. Dots count as characters, so "1006.30.21" fails.
        QTest::addColumn<QString>("ncm");
        QTest::addColumn<bool>("passa");
        QTest::newRow("oito digitos") << "10063021" << true;
        QTest::newRow("com brancos em volta") << "  10063021 " << true;
        QTest::newRow("tab no meio") << "1006\t3021" << true;
        QTest::newRow("sete") << "1006302" << false;
        QTest::newRow("nove") << "100630210" << false;
        QTest::newRow("pontos") << "1006.30.21" << false;
        QTest::newRow("oito letras") << "ABCDEFGH" << true;
        QTest::newRow("vazio") << "" << false;
    }
    void verificacaoDoNcm()
    {
        QFETCH(QString, ncm);
        QFETCH(bool, passa);
        NfceState s;
        configurar(s);
        const auto r = fiscal::importarTxt(s, linhas({linhaItem("1", ncm)}), QStringLiteral("/tmp/v.txt"),
                                           FimImportacao::ValidarXml, Instalacao());
        // ncmInvalidos is empty exactly when the item's NCM passes.
        QCOMPARE(r.ncmInvalidos.isEmpty(), passa);
        if (passa) {
            // Only the digits are kept.
            QString digitos = ncm;
            // The expected stored value keeps digits only; for example "1006\t3021" is stored as
            // "10063021".
            digitos.remove(QRegularExpression(QStringLiteral("[^0-9]")));
            QCOMPARE(s.produtos->at(0).value("ncm"), digitos);
        }
    }

    // Every offending item in file order, the NCM as read but trimmed; nothing stored.
    void ncmInvalidosEmOrdem()
    {
        NfeState s;
        configurar(s);
        s.nNF = QStringLiteral("77");
        QSignalSpy avisos(&s, &DocumentoState::changed);
        const auto r = fiscal::importarTxt(
            s,
            linhas({"B|35|0|V|55|1|10|||1|1||1|1|||1|1|1|0|", linhaItem("A1", "1234567"), linhaItem("A2"),
                    linhaItem("A3", " 1006.30.21 "), "I|A4|x||SEM NCM|"}),
            QStringLiteral("/tmp/v.txt"), FimImportacao::Editar, Instalacao());
        // Each entry reads "Cód: <code> | NCM: \"<NCM trimmed>\" | <description>", and the valid
        // A2 is absent.
        QCOMPARE(r.ncmInvalidos, QStringList({QStringLiteral("Cód: A1 | NCM: \"1234567\" | PRODUTO A1"),
                                              QStringLiteral("Cód: A3 | NCM: \"1006.30.21\" | PRODUTO A3"),
                                              QStringLiteral("Cód: A4 | NCM: \"\" | SEM NCM")}));
        // In Editar, a file with any invalid NCM stores nothing: there is no signal and nNF keeps
        // "77", even though the B line was valid.
        QCOMPARE(avisos.count(), 0);
        QCOMPARE(*s.nNF, QStringLiteral("77"));
    }

    // Each row gives the file's lines and the expected CEST and CSOSN of each item, in order.
    void regrasDeOrdem_data()
    {
        QTest::addColumn<QStringList>("arquivo");
        QTest::addColumn<QStringList>("cest"); // per item
        QTest::addColumn<QStringList>("csosn");
        // The CEST is kept as digits ("01.001.00" becomes "0100100"), and the tax line is searched
        // past a non-item line such as M.
        QTest::newRow("I05c e depois N10d")
            << QStringList{linhaItem("1"), "I05c|01.001.00|", "M|x|", "N10d|0|500|"} << QStringList{"0100100"}
            << QStringList{"500"};
        QTest::newRow("CSOSN 102 apaga o CEST") << QStringList{linhaItem("1"), "I05c|0100100|", "N10d|0|102|"}
                                                << QStringList{""} << QStringList{"102"};
        QTest::newRow("I seguido de I")
            << QStringList{linhaItem("1"), linhaItem("2"), "I05c|0200200|", "N10g|0|500|"}
            << QStringList{"", "0200200"} << QStringList{"", "500"};
        // I05c counts only on the line right after its item; after an M line it is skipped, while
        // the tax line is still found.
        QTest::newRow("I05c afastado") << QStringList{linhaItem("1"), "M|x|", "I05c|0100100|", "N10d|0|500|"}
                                       << QStringList{""} << QStringList{"500"};
        // Blanks before the identifier do not hide the tax line. The CSOSN " 5.00 " keeps only its
        // digits, giving "500".
        QTest::newRow("linha de imposto aparada")
            << QStringList{linhaItem("1"), "  N10g|0| 5.00 |"} << QStringList{""} << QStringList{"500"};
        // A tax line too short to hold the CSOSN gives an empty CSOSN without raising an error.
        QTest::newRow("N10d curto") << QStringList{linhaItem("1"), "N10d|0"} << QStringList{""}
                                    << QStringList{""};
        QTest::newRow("primeira linha de imposto vale")
            << QStringList{linhaItem("1"), "N10d|0|101|", "N10g|0|500|"} << QStringList{""}
            << QStringList{"101"};
        QTest::newRow("fim do arquivo") << QStringList{linhaItem("1")} << QStringList{""} << QStringList{""};
        // A one-field I05c before any item is skipped; contrast cestCurtoInterrompe.
        QTest::newRow("I05c isolado ignorado")
            << QStringList{"I05c", linhaItem("1")} << QStringList{""} << QStringList{""};
    }
    void regrasDeOrdem()
    {
        QFETCH(QStringList, arquivo);
        QFETCH(QStringList, cest);
        QFETCH(QStringList, csosn);
        NfceState s;
        configurar(s);
        QCOMPARE(erroDe(s, linhas(arquivo)), QString());
        // One expected entry per item, so the sizes must match first.
        QCOMPARE(s.produtos->size(), cest.size());
        for (qsizetype i = 0; i < cest.size(); ++i) {
            QCOMPARE(s.produtos->at(i).value("cest"), cest.at(i));
            QCOMPARE(s.produtos->at(i).value("csosn"), csosn.at(i));
        }
    }

    void cestCurtoInterrompe()
    {
        NfceState s;
        configurar(s);
        const QString erro = erroDe(s, linhas({linhaItem("1"), "I05c"}));
        QVERIFY2(erro.startsWith(QStringLiteral("Exception: Registro I05c na linha 2 ")), qPrintable(erro));
    }

    // The NF-e readers take positions 3 to 6 of the item's tax line, N10d as N10g.
    void valoresDeIcmsDaLinhaDeImposto()
    {
        NfeState s;
        configurar(s);
        // N10d gives mode 3, base "1.234,5" (read as 1234.50), rate 18 and value "222,21". The
        // second item's N10g has only six fields, so none of positions 3 to 6 is taken, not even
        // the "3" at position 3.
        QCOMPARE(erroDe(s, linhas({linhaItem("1"), "N10d|0|900|3|1.234,5|18|222,21|", linhaItem("2"),
                                   "N10g|0|900|3|10|"})),
                 QString());
        QCOMPARE(s.produtos->at(0).value("icmsModBC"), QStringLiteral("3"));
        QCOMPARE(s.produtos->at(0).value("vBCICMS"), QStringLiteral("1234.50"));
        QCOMPARE(s.produtos->at(0).value("pICMS"), QStringLiteral("18.00"));
        QCOMPARE(s.produtos->at(0).value("vICMS"), QStringLiteral("222.21"));
        QCOMPARE(s.produtos->at(1).value("csosn"), QStringLiteral("900"));
        QCOMPARE(s.produtos->at(1).value("icmsModBC"), QString());
        QCOMPARE(s.produtos->at(1).value("vBCICMS"), QStringLiteral("0.00"));
        QCOMPARE(s.produtos->at(1).value("pICMS"), QStringLiteral("0.00"));
    }

    // cNF is the trimmed number padded with zeros to seven characters plus a final "1". A number
    // of eight or more characters gives its first eight: "42" becomes "42000001", "1234567"
    // becomes "12345671", "123456789" becomes "12345678".
    void codigoNumericoDoNumero_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("cNF");
        QTest::newRow("tres digitos") << "123"
                                      << "12300001";
        QTest::newRow("sete") << "1234567"
                              << "12345671";
        QTest::newRow("oito") << "12345678"
                              << "12345678";
        QTest::newRow("nove") << "123456789"
                              << "12345678";
        QTest::newRow("aparado") << " 42 "
                                 << "42000001";
        QTest::newRow("vazio") << ""
                               << "00000001";
    }
    void codigoNumericoDoNumero()
    {
        QFETCH(QString, numero);
        QFETCH(QString, cNF);
        NfceState s;
        configurar(s);
        // The series " 2 " is trimmed to "2", and the number is trimmed before use.
        QCOMPARE(erroDe(s, linhas({"B|35|0|VENDA|65| 2 |" + numero + "|"})), QString());
        QCOMPARE(*s.cNF, cNF);
        QCOMPARE(*s.serie, QStringLiteral("2"));
        QCOMPARE(*s.nNF, numero.trimmed());
        // Without a number there is no document's key.
        if (numero.trimmed().isEmpty()) {
            QVERIFY(!s.chaveAcesso);
            return;
        }
        // The key uses the configured CNPJ, since this file has no C02 line.
        QCOMPARE(s.chaveAcesso,
                 std::optional<QString>(chaveEsperada(cnpjConfiguracao, QStringLiteral("65"),
                                                      QStringLiteral("2"), numero.trimmed(), cNF)));
    }

    void cscDoAmbiente_data()
    {
        QTest::addColumn<int>("ambiente");
        // When semCsc is false, the pair that is broken belongs to the other environment, which
        // proves that only the active pair is checked.
        QTest::addColumn<bool>("semCsc"); // the pair of the other environment is always incomplete
        QTest::newRow("producao") << 1 << false;
        QTest::newRow("homologacao") << 2 << false;
        QTest::newRow("producao sem CSC") << 1 << true;
        QTest::newRow("homologacao sem token") << 2 << true;
    }
    void cscDoAmbiente()
    {
        QFETCH(int, ambiente);
        QFETCH(bool, semCsc);
        NfceState s;
        configurar(s, ambiente);
        // Unsets one member: from the active pair when semCsc is set, otherwise from the inactive
        // pair.
        if (ambiente == 1)
            (semCsc ? s.csc : s.idTokenHomo).reset();
        else
            (semCsc ? s.idTokenHomo : s.csc).reset();
        // C|ANTES is stored but C|DEPOIS is not, and no numbering is written, so the CSC check
        // happens at the B line, before its numbering is stored.
        const QString erro = erroDe(s, linhas({"C|ANTES|X|1|", "B|35|0|VENDA|65|1|10|", "C|DEPOIS|X|1|"}));
        if (semCsc) {
            QVERIFY(erro.startsWith(QStringLiteral("Exception: CSC")));
            QCOMPARE(*s.emitXNome, QStringLiteral("ANTES"));
            QVERIFY(!s.nNF && !s.chaveAcesso);
            return;
        }
        QCOMPARE(erro, QString());
        QCOMPARE(s.tpAmb, ambiente);
        QCOMPARE(*s.nNF, QStringLiteral("10"));
    }

    // With an environment other than 1 or 2 a B line stores no numbering: no key, and no guard.
    void outroAmbienteNaoNumera()
    {
        NfceState s;
        // Environment 3 matches neither CSC pair.
        configurar(s, 3);
        s.cNF = QStringLiteral("55555555");
        QCOMPARE(erroDe(s, linhas({"B|35|0|VENDA|65|1|10|"})), QString());
        QVERIFY(!s.nNF && !s.serie && !s.chaveAcesso);
        // A preset cNF is left as it was, because the B line stores no numbering here.
        QCOMPARE(*s.cNF, QStringLiteral("55555555"));
        QCOMPARE(s.crt, 1);
    }

    void indicadoresDoB_data()
    {
        // Positions 9 to 19 of a 20-field B line: tpNF from 9, idDest 10, tpImp 12, tpEmis 13,
        // finNFe 16, indFinal 17, indPres 18, indIntermed 19. Positions 11, 14 and 15 are not
        // read, which is why "x" sits there.
        QTest::addColumn<QString>("posicoes9a19");
        QTest::addColumn<QList<int>>(
            "esperados"); // tpNF idDest tpImp tpEmis finNFe indFinal indPres indIntermed
        // Empty or non-numeric positions fall back to 1 for each indicator, except indIntermed,
        // which falls back to 0.
        QTest::newRow("vazios") << "|||||||||||" << QList<int>{1, 1, 1, 1, 1, 1, 1, 0};
        QTest::newRow("lidos") << "0|2|x|2|9|x|x|4|0|3|1" << QList<int>{0, 2, 2, 9, 4, 0, 3, 1};
        QTest::newRow("nao numeros") << "a|b||c|d|||e|f|g|h" << QList<int>{1, 1, 1, 1, 1, 1, 1, 0};
    }
    void indicadoresDoB()
    {
        QFETCH(QString, posicoes9a19);
        QFETCH(QList<int>, esperados);
        NfeState s;
        configurar(s);
        // procEmi is preset to 3 to show the import sets it back to 0.
        s.procEmi = 3;
        QCOMPARE(erroDe(s, linhas({"B|35|0||55|1|10|x|y|" + posicoes9a19})), QString());
        // Position 3, the nature of the operation, is empty in this line and is stored as an empty
        // string.
        QCOMPARE(*s.naturezaOperacao, QString());
        QCOMPARE(
            (QList<int>{s.tpNF, s.idDest, s.tpImp, s.tpEmis, s.finNFe, s.indFinal, s.indPres, s.indIntermed}),
            esperados);
        QCOMPARE(s.procEmi, 0);
        QCOMPARE(s.crt, 1);
    }

    // A B line of 7 to 19 fields keeps the numbering and the indicators before its first gap.
    void bCurtoNfeGuardaOQueVeioAntes()
    {
        NfeState s;
        configurar(s);
        // 12 fields: position 9 "0" sets tpNF and position 10 "2" sets idDest before the error
        // about the field count is raised.
        const QString erro = erroDe(s, linhas({"B|35|0|DEVOLUCAO|55|1|10|x|y|0|2|z"}));
        QVERIFY2(erro.startsWith(QStringLiteral("Exception: Registro B na linha 1 tem 12 campo(s)")),
                 qPrintable(erro));
        QCOMPARE(*s.nNF, QStringLiteral("10"));
        QVERIFY(s.chaveAcesso);
        QCOMPARE(*s.naturezaOperacao, QStringLiteral("DEVOLUCAO"));
        QCOMPARE(s.tpNF, 0);
        QCOMPARE(s.idDest, 2);
        QCOMPARE(s.crt, 3);
    }

    // In Editar, the Z messages are joined as read, with a leading blank. ValidarXml adds, after
    // each message, the homologation notice when in environment 2, in NFC-e or NFe wording
    // according to the reader, followed by the IBS and CBS notice.
    void informacaoComplementar_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<FimImportacao>("fim");
        QTest::addColumn<int>("ambiente");
        QTest::addColumn<QString>("esperado");
        const QString ibs = QStringLiteral(
            "Destaque de IBS (0.1%) e CBS (0.9%) para fins de teste e apuração do período de transição, "
            "conforme "
            "Lei Complementar nº 214/2025. Tributos sem impacto no valor total da nota em 2026.");
        QTest::newRow("Editar") << false << FimImportacao::Editar << 2 << " primeiro segundo";
        QTest::newRow("Validar produção")
            << false << FimImportacao::ValidarXml << 1 << "primeiro " + ibs + " segundo " + ibs;
        const QString homNfce = QStringLiteral("PROJETO NFC-e AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL.");
        QTest::newRow("Validar homologação NFC-e")
            << false << FimImportacao::ValidarXml << 2
            << "primeiro " + homNfce + " " + ibs + " segundo " + homNfce + " " + ibs;
        const QString homNfe = QStringLiteral("PROJETO NFe AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL.");
        QTest::newRow("Validar homologação NF-e")
            << true << FimImportacao::ValidarXml << 2
            << "primeiro " + homNfe + " " + ibs + " segundo " + homNfe + " " + ibs;
    }
    void informacaoComplementar()
    {
        QFETCH(bool, nfe);
        QFETCH(FimImportacao, fim);
        QFETCH(int, ambiente);
        QFETCH(QString, esperado);
        const QString texto =
            linhas({"B|35|0|V|55|1|10|||1|1||1|1|||1|1|1|0|", "Z|| primeiro |", "Z|x", "Z||segundo"});
        NfceState a;
        NfeState b;
        configurar(a, ambiente);
        configurar(b, ambiente);
        if (fim == FimImportacao::ValidarXml) {
            // Validar stops at the short Z line: read the file without it.
            const QString valido = QString(texto).remove(QStringLiteral("Z|x\n"));
            nfe ? (void)fiscal::importarTxt(b, valido, QStringLiteral("/tmp/v.txt"), fim, Instalacao())
                : (void)fiscal::importarTxt(a, valido, QStringLiteral("/tmp/v.txt"), fim, Instalacao());
        } else {
            nfe ? (void)fiscal::importarTxt(b, texto, QStringLiteral("/tmp/v.txt"), fim, Instalacao())
                : (void)fiscal::importarTxt(a, texto, QStringLiteral("/tmp/v.txt"), fim, Instalacao());
        }
        QCOMPARE(*(nfe ? b.infCplMensagem : a.infCplMensagem), esperado);
    }

    void semLinhaZ()
    {
        NfceState s;
        configurar(s, 2);
        s.infCplMensagem = QStringLiteral("anterior");
        fiscal::importarTxt(s, linhas({linhaItem("1")}), QStringLiteral("/tmp/v.txt"),
                            FimImportacao::ValidarXml, Instalacao());
        // A file without Z lines clears the previous message instead of keeping "anterior".
        QVERIFY(!s.infCplMensagem);
        QVERIFY(!s.vNF); // no W02 line
    }

    void padroesDoEnderecoDoEmitente_data()
    {
        QTest::addColumn<FimImportacao>("fim");
        QTest::addColumn<QStringList>("esperado"); // xLgr nro xBairro cMun xMun UF CEP fone
        // ValidarXml fills empty emitter address fields with these defaults, but leaves the phone
        // empty.
        QTest::newRow("Validar")
            << FimImportacao::ValidarXml
            << QStringList{
                   "LOGRADOURO NAO INFORMADO", "SN", "BAIRRO", "3550308", "SAO PAULO", "SP", "01001000", ""};
        QTest::newRow("Editar") << FimImportacao::Editar << QStringList{"", "", "", "", "", "", "", ""};
    }
    void padroesDoEnderecoDoEmitente()
    {
        QFETCH(FimImportacao, fim);
        QFETCH(QStringList, esperado);
        NfeState s;
        configurar(s);
        // cMun "x-y", CEP "--" and phone "()" have no digits and count as empty, just like the
        // blank fields.
        fiscal::importarTxt(s, linhas({"C05| | ||  |x-y| |\t|--|||()|", "E05| | ||  |||||||"}),
                            QStringLiteral("/tmp/v.txt"), fim, Instalacao());
        QCOMPARE((QStringList{*s.emitXLgr, *s.emitNro, *s.emitXBairro, *s.emitCMun, *s.emitXMun, *s.emitUF,
                              *s.emitCEP, *s.emitFone}),
                 esperado);
        // The recipient address never takes defaults.
        QCOMPARE(*s.destXLgr, QString());
        QCOMPARE(*s.destCMun, QString());
    }

    void transporteEReferencias()
    {
        NfeState s;
        configurar(s);
        // The X records are all empty. One BA02 has an empty key, one has "3525 1211" and no
        // position 2, and one is complete. The BA03 and BA19 lines carry a punctuated CNPJ, and
        // the last BA03 has seven fields and the CNPJ "1".
        const QString erro =
            erroDe(s, linhas({"X||", "X03||||||", "X04||", "X26||||||", "BA02||1|", "BA02|3525 1211",
                              "BA02|35251211222333000181550010000004561102030405|2|",
                              "BA03|35|2601|11.222.333/0001-81|01|1|99|",
                              "BA19|35|2601|11.222.333/0001-81|x|123|04|2|88|", "BA03|35|2601|1|01|1|99"}));
        QCOMPARE(erro, QString());
        // With an empty mode, modFrete is "9", quantity "0" and weights "0.000".
        QCOMPARE(s.modFrete, QStringLiteral("9"));
        QCOMPARE(*s.transpXNome, QString());
        QCOMPARE(*s.transpCNPJ, QString());
        QCOMPARE(*s.qVol, QStringLiteral("0"));
        QCOMPARE(*s.esp, QString());
        QCOMPARE(*s.pesoL, QStringLiteral("0.000"));
        QCOMPARE(*s.pesoB, QStringLiteral("0.000"));
        // Four references are kept: the empty BA02 and the final BA03 add none.
        QCOMPARE(s.notasReferenciadas.size(), 4);
        // The skipped BA02 is not counted; without position 2 there is no refNFeIteDev.
        QCOMPARE(s.notasReferenciadas.at(0),
                 (NotaReferenciada{{"tipo", "BA02"}, {"refNFe", "35251211"}, {"itemDestino", "1"}}));
        QCOMPARE(s.notasReferenciadas.at(1).value("itemDestino"), QStringLiteral("2"));
        QCOMPARE(s.notasReferenciadas.at(1).value("refNFeIteDev"), QStringLiteral("2"));
        // The BA03 CNPJ is reduced to digits.
        QCOMPARE(s.notasReferenciadas.at(2), (NotaReferenciada{{"tipo", "BA03"},
                                                               {"cUF", "35"},
                                                               {"AAMM", "2601"},
                                                               {"CNPJ", "11222333000181"},
                                                               {"mod", "01"},
                                                               {"serie", "1"},
                                                               {"nNF", "99"}}));
        // The BA19's position 4 ("x") is not read; IE comes from position 5.
        QCOMPARE(s.notasReferenciadas.at(3), (NotaReferenciada{{"tipo", "BA19"},
                                                               {"cUF", "35"},
                                                               {"AAMM", "2601"},
                                                               {"CNPJ", "11222333000181"},
                                                               {"IE", "123"},
                                                               {"mod", "04"},
                                                               {"serie", "2"},
                                                               {"nNF", "88"}}));
    }

    // A new import starts with no transport: a file without X lines gets none of the previous
    // document's carrier and volumes.
    void transporteAnteriorNaoPassa_data()
    {
        QTest::addColumn<FimImportacao>("fim");
        QTest::newRow("editar") << FimImportacao::Editar;
        QTest::newRow("validar") << FimImportacao::ValidarXml;
    }
    void transporteAnteriorNaoPassa()
    {
        QFETCH(FimImportacao, fim);
        NfeState s;
        configurar(s);
        const QString arquivo = teste::dados(QStringLiteral("importacao/nfe_venda.txt"));
        // The first import fills the carrier from the fixture's X lines.
        fiscal::importarTxt(s, fiscal::lerTxtLatin1(arquivo), arquivo, fim, Instalacao());
        QCOMPARE(*s.transpXNome, QStringLiteral("TRANSPORTES RAPIDO LTDA"));
        // The second import has only an item line, so every transport and reference field must
        // come back unset.
        fiscal::importarTxt(s, linhas({linhaItem("1")}), arquivo, fim, Instalacao());
        QCOMPARE(s.modFrete, QStringLiteral("9"));
        for (const auto *campo : {&s.transpXNome, &s.transpIE, &s.transpXEnder, &s.transpXMun, &s.transpUF,
                                  &s.transpCNPJ, &s.qVol, &s.esp, &s.pesoL, &s.pesoB})
            QVERIFY(!campo->has_value());
        QVERIFY(s.notasReferenciadas.isEmpty());
        QVERIFY(!s.vNF);
    }

    // A payment of the form 99 ("Outros") takes the description of position 3, or a fixed one.
    void pagamentoOutros_data()
    {
        QTest::addColumn<QString>("linha");
        QTest::addColumn<QStringList>("pagamento"); // tPag, vPag, xPag ("" when none)
        QTest::newRow("99 com descricao")
            << "YA01|0|99| Vale da casa |10.5|" << QStringList{"99", "10.5", "Vale da casa"};
        QTest::newRow("99 sem descricao")
            << "YA01|0|99||10.5|" << QStringList{"99", "10.5", "Outros meios de pagamento"};
        QTest::newRow("outra forma") << "YA01|0|01|Dinheiro|10.5|" << QStringList{"01", "10.5", ""};
    }
    // The description is trimmed and stored as xPag only for form 99; another form gets no xPag,
    // even when position 3 holds text.
    void pagamentoOutros()
    {
        QFETCH(QString, linha);
        QFETCH(QStringList, pagamento);
        NfceState s;
        configurar(s);
        QCOMPARE(erroDe(s, linhas({linhaItem("1"), linha})), QString());
        PagamentoItem esperado{{"tPag", pagamento.at(0)}, {"vPag", pagamento.at(1)}};
        if (!pagamento.at(2).isEmpty())
            esperado.insert(QStringLiteral("xPag"), pagamento.at(2));
        QCOMPARE(s.pagamentos, QList<PagamentoItem>({esperado}));
    }

    // Positions 2 and 9 of W02 reach no field; the other twelve land in their own.
    void quatorzeTotais()
    {
        NfeState s;
        configurar(s);
        QStringList w{"W02"};
        // Position i holds the number i, so each expected value names the position its total came
        // from; for example vFrete comes from 10 and vNF from 20.
        for (int i = 1; i <= 20; ++i)
            w << QString::number(i);
        QCOMPARE(erroDe(s, linhas({w.join(QLatin1Char('|'))})), QString());
        QCOMPARE((QList<double>{*s.vBC, *s.vBCST, *s.vST, *s.vFrete, *s.vSeg, *s.vDesc, *s.vII, *s.vIPI,
                                *s.vPIS, *s.vCOFINS, *s.vOutro, *s.vNF}),
                 (QList<double>{1, 3, 4, 10, 11, 12, 13, 14, 16, 17, 18, 20}));
    }

    // "Editar": the sale goes on in the entry form, which writes it into the file of the key its
    // builder gives it (the emitter's CNPJ of C02, else the state's, else the installation's; the month
    // of now). When that file is authorised the import stops and clears the state once more; a file
    // named by another CNPJ does not stop it.
    void guardaDaEdicao_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<bool>("comC02");
        QTest::addColumn<bool>("configurado"); // the settings name an emitter CNPJ
        QTest::addColumn<QString>("cnpjDoArquivo");
        QTest::addColumn<bool>("bloqueia");
        const QString c02 = QStringLiteral("11222333000181");
        const QString instalacao = QStringLiteral("55444333000122");
        QTest::newRow("NFC-e, o CNPJ do C02") << false << true << true << c02 << true;
        QTest::newRow("NF-e, o CNPJ do C02") << true << true << true << c02 << true;
        QTest::newRow("NFC-e, o CNPJ da configuração não é o do documento")
            << false << true << true << cnpjConfiguracao << false;
        QTest::newRow("NF-e, o CNPJ da configuração não é o do documento")
            << true << true << true << cnpjConfiguracao << false;
        QTest::newRow("NFC-e sem C02: o da configuração")
            << false << false << true << cnpjConfiguracao << true;
        QTest::newRow("NF-e sem CNPJ algum: o da instalação") << true << false << false << instalacao << true;
    }
    void guardaDaEdicao()
    {
        QFETCH(bool, nfe);
        QFETCH(bool, comC02);
        QFETCH(bool, configurado);
        QFETCH(QString, cnpjDoArquivo);
        QFETCH(bool, bloqueia);
        QTemporaryDir pasta;
        const QString modelo = nfe ? QStringLiteral("55") : QStringLiteral("65");
        // Number "10" gives cNF "10000001" by the padding rule, and series 1 matches the B line
        // below.
        const QString chave = chaveEsperada(cnpjDoArquivo, modelo, QStringLiteral("1"), QStringLiteral("10"),
                                            QStringLiteral("10000001"));
        // An authorised document is written under the key's file name in the temporary folder,
        // which is also the TXT's folder.
        teste::escrever(caminhos::arquivoDocumento(pasta.path(), chave),
                        teste::ler(teste::dados(QStringLiteral("guarda/nfeProc_autorizado.xml"))));
        // A complete B line with number 10 and series 1 for the chosen model.
        QStringList registros{"B|35|0|V|" + modelo + "|1|10|||0|1||1|1|||1|1|1|0|"};
        if (comC02)
            registros << QStringLiteral("C02|11222333000181|");
        registros << linhaItem("1");
        const QString texto = linhas(registros);
        const QString txt = pasta.filePath(QStringLiteral("venda.txt"));
        Instalacao inst;
        // The installation CNPJ is used when neither C02 nor the settings provide one.
        inst.emitenteCnpj = QStringLiteral("55444333000122");
        NfceState a;
        NfeState b;
        configurar(a);
        configurar(b);
        // Removes the configured CNPJ, so the key must fall back to the installation's.
        if (!configurado) {
            a.emitCNPJ.reset();
            b.emitCNPJ.reset();
        }
        DocumentoState &s = nfe ? static_cast<DocumentoState &>(b) : a;
        const auto r = nfe ? fiscal::importarTxt(b, texto, txt, FimImportacao::Editar, inst)
                           : fiscal::importarTxt(a, texto, txt, FimImportacao::Editar, inst);
        QCOMPARE(r.bloqueio.has_value(), bloqueia);
        if (bloqueia) {
            // The protocol number comes from the authorised fixture file.
            QCOMPARE(r.bloqueio->value("protocolo"), QStringLiteral("135260000123456"));
            // The blocked import clears numbering, key and items again, but keeps the cNF it
            // derived, crt 3 and, for NF-e, tpNF 1.
            QVERIFY(!s.nNF && !s.serie && !s.chaveAcesso && !s.produtos);
            QCOMPARE(*s.cNF, QStringLiteral("10000001"));
            QCOMPARE(s.crt, 3);
            if (nfe)
                QCOMPARE(b.tpNF, 1);
        } else {
            QCOMPARE(*s.nNF, QStringLiteral("10"));
            QCOMPARE(s.produtos->size(), 1);
        }

        // "Validar XML" is guarded where its document is written, not here.
        const auto v = nfe ? fiscal::importarTxt(b, texto, txt, FimImportacao::ValidarXml, inst)
                           : fiscal::importarTxt(a, texto, txt, FimImportacao::ValidarXml, inst);
        QVERIFY(v.concluido());
    }

    // The notes folder holds the document files when it is set: the TXT's own folder is not looked at.
    void guardaNaPastaDasNotas()
    {
        QTemporaryDir pastaTxt, notas;
        const QString chave = chaveEsperada(cnpjConfiguracao, QStringLiteral("65"), QStringLiteral("1"),
                                            QStringLiteral("10"), QStringLiteral("10000001"));
        teste::escrever(caminhos::arquivoDocumento(pastaTxt.path(), chave),
                        teste::ler(teste::dados(QStringLiteral("guarda/nfeProc_autorizado.xml"))));
        NfceState s;
        configurar(s);
        // The notes folder exists but is empty, so no authorised file is found and the import
        // concludes.
        s.notasFiscaisPath = notas.path();
        const auto r = fiscal::importarTxt(s, linhas({"B|35|0|V|65|1|10|"}), pastaTxt.filePath("v.txt"),
                                           FimImportacao::Editar, Instalacao());
        QVERIFY(r.concluido());
        // With an empty path, the import looks in the TXT's folder, where the authorised file
        // lies, so it is blocked.
        s.notasFiscaisPath = QString(); // empty: the TXT's folder
        QVERIFY(fiscal::importarTxt(s, linhas({"B|35|0|V|65|1|10|"}), pastaTxt.filePath("v.txt"),
                                    FimImportacao::Editar, Instalacao())
                    .bloqueio);
    }

    // The export the benchmarks import, at every size: its totals and payment are the sums of its
    // items, so that the import ends in a document the builder writes.
    void exportacaoDosBenchmarksSoma_data()
    {
        QTest::addColumn<int>("itens");
        QTest::addColumn<QString>("vNF");
        QTest::newRow("1") << 1 << "39.00";        // 35 + 5 freight - 1 discount
        QTest::newRow("2") << 2 << "64.00";        // the fixture as it stands
        QTest::newRow("990") << 990 << "31680.00"; // 495 of each
    }
    void exportacaoDosBenchmarksSoma()
    {
        QFETCH(int, itens);
        QFETCH(QString, vNF);
        NfeState s;
        configurar(s);
        // teste::exportacaoNfe builds an export with the given number of items.
        const auto r = fiscal::importarTxt(s, teste::exportacaoNfe(itens), QStringLiteral("/tmp/v.txt"),
                                           FimImportacao::Editar, Instalacao());
        QVERIFY(r.concluido());
        QCOMPARE(s.produtos->size(), itens);
        // Builds the document with a fixed emission time and reads its totals back by XPath.
        const teste::XmlConsulta x(fiscal::_montarXmlNfe(s, QStringLiteral("2026-01-05T09:07:03-03:00"),
                                                         teste::instalacaoDosDocumentos()));
        QCOMPARE(x.textos("//det").size(), itens);
        // The XML total and the payment must both equal the sum of the items.
        QCOMPARE(x.texto("//ICMSTot/vNF"), vNF);
        QCOMPARE(x.texto("//detPag/vPag"), vNF);
    }

    // Several megabytes with the most items a document holds are read whole, also when each item
    // looks far ahead for its tax line: many lines between the items, and few long ones. How the
    // time grows with the size is bench_importacao's.
    void arquivoGrande_data()
    {
        QTest::addColumn<int>("itens");
        QTest::addColumn<int>("linhasEntre");
        QTest::newRow("990 itens espaçados") << 990 << 40;
        QTest::newRow("990 itens curtos") << 990 << 4;
    }
    void arquivoGrande()
    {
        QFETCH(int, itens);
        QFETCH(int, linhasEntre);
        const auto exportacao = [&](int quantos, qsizetype tamanho) {
            QStringList l{"B|35|0|V|55|1|10|||1|1||1|1|||1|1|1|0|", "C02|11222333000181|"};
            // Each filler line holds tamanho / (quantos × linhasEntre) letters. For example,
            // 4194304 / (990 × 40) gives 105, and with 4 lines between items, 1059.
            const QString enchimento =
                QStringLiteral("M|%1|").arg(QString(tamanho / (quantos * linhasEntre), u'x'));
            for (int i = 0; i < quantos; ++i) {
                l << linhaItem(QString::number(i)) + QStringLiteral("|UN|1|10.00||0|0|")
                  << QStringLiteral("I05c|0100100|");
                for (int k = 0; k < linhasEntre; ++k)
                    l << enchimento;
                l << QStringLiteral("N10g|0|500|3|10|18|1.8|") << QStringLiteral("YA01|0|01|x|10|");
            }
            return linhas(l);
        };
        const QString texto = exportacao(itens, 4 * 1024 * 1024);
        // The filler's "M|" and "|" plus line feeds push the total past 4 MiB. For example, 990 ×
        // 40 lines × 109 characters is about 4.3 million.
        QVERIFY(texto.size() > 4 * 1024 * 1024);
        NfeState s;
        configurar(s);
        const auto r = fiscal::importarTxt(s, texto, QStringLiteral("/tmp/v.txt"), FimImportacao::ValidarXml,
                                           Instalacao());
        QVERIFY(r.concluido());
        QCOMPARE(s.produtos->size(), itens);
        // The last item still gets its CEST from the next line and its CSOSN from the N10g found
        // past the filler lines.
        QCOMPARE(s.produtos->last().value("csosn"), QStringLiteral("500"));
        QCOMPARE(s.produtos->last().value("cest"), QStringLiteral("0100100"));
        // One YA01 per item gives 990 payments.
        QCOMPARE(s.pagamentos.size(), itens);
    }
};

// Runs every private slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstImportacaoTxt)
#include "tst_importacao_txt.moc"
