/*
 * Tests the DANFE readers. lerDanfeNfce builds an NFC-e view from an NfceState: it prefers the
 * signed XML when that parses, and falls back to the state's own fields when there is no XML or it
 * cannot be opened. lerDanfeNfe reads NF-e text; it keeps the fields read before a failing step
 * and records the failure in erro. The remaining slots cover page splitting, unwrapping a batch to
 * its first NFe, locating the model element, and strict UTF-8 file reading. All NFC-e cases share
 * the same consultation pages and a fixed clock, so every expected string is deterministic.
 */
#include "fiscal/danfe_leitura.h"
#include "fiscal/erros.h"
#include "modules/nfce_state.h"
#include "suporte/arquivos.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace fiscal::danfe;

namespace {

// Production page first, homologation page second; the tests compare qrCode against these fields
// by name.
const PaginasConsulta consulta{QStringLiteral("https://prod.example/consulta"),
                               QStringLiteral("https://homo.example/consulta")};
// Fixed clock: with no readable signed XML the emission date is this instant, formatted as
// "05/01/2026 09:07:03".
const QDateTime agora(QDate(2026, 1, 5), QTime(9, 7, 3));

// Resolves the name through teste::dados, reads it with teste::ler and decodes the bytes as UTF-8,
// so accented fixture text compares equal to the literals below.
QString fixture(const char *nome)
{
    return QString::fromUtf8(teste::ler(teste::dados(QString::fromLatin1(nome))));
}

// A state with its own emitter, numbering, consumer, items and payments.
void preencher(NfceState &e)
{
    // Lower case with accents, so the test can show that the reader upper-cases the name and keeps
    // the accents.
    e.emitXNome = QStringLiteral("mercadinho são josé");
    // Punctuated on purpose; the reader keeps only digits ("11222333000181").
    e.emitCNPJ = QStringLiteral("11.222.333/0001-81");
    e.emitIE = QStringLiteral("111.222.333.444");
    e.nNF = QStringLiteral("77");
    e.serie = QStringLiteral("2");
    e.destCpfCnpj = QStringLiteral("123.456.789-09");
    e.chaveAcesso = QStringLiteral("35260111222333000181650020000000771123456780");
    // Environment 2 shows up as ambiente, yet without signed XML the QR code still uses the
    // production page.
    e.tpAmb = 2;
    // The second product has no code, description or unit. It is shown with unit "UN" and total
    // 1.5 x 3.5 = 5.25; the first is 2 x 25.90 = 51.80.
    e.produtos = QList<ProdutoItem>{
        {{"codigo", "A1"},
         {"descricao", "ARROZ 5KG"},
         {"quantidade", "2"},
         {"valor", "25.90"},
         {"unidade", "PCT"}},
        {{"valor", "3.5"}, {"quantidade", "1.5"}},
    };
    // One payment equal to the item sum 51.80 + 5.25 = 57.05.
    e.pagamentos = {{{"tPag", "03"}, {"vPag", "57.05"}}};
}

// Joins the six shown columns with '|', so a whole item list compares in one QCOMPARE; missing
// fields appear as adjacent bars.
QStringList textos(const QList<ItemDanfe> &itens)
{
    QStringList r;
    for (const ItemDanfe &i : itens)
        r << QStringList{i.codigo, i.descricao, i.quantidade, i.unidade, i.valorUnitario, i.valorTotal}.join(
            '|');
    return r;
}

// Payments flattened as "tPag|vPag" for one-line comparison.
QStringList textos(const QList<PagamentoDanfe> &pagamentos)
{
    QStringList r;
    for (const PagamentoDanfe &p : pagamentos)
        r << p.tPag + '|' + p.vPag;
    return r;
}

} // namespace

// Each private slot is a test case; the slots with a _data suffix feed the table-driven slot of
// the same base name.
class TstDanfeLeitura : public QObject
{
    Q_OBJECT
private slots:
    void nfceSemXmlAssinadoUsaOEstado()
    {
        NfceState e;
        preencher(e);
        const DanfeNfce d = lerDanfeNfce(e, consulta, agora);
        QCOMPARE(d.emitenteNome, QStringLiteral("MERCADINHO SÃO JOSÉ"));
        QCOMPARE(d.emitenteCnpj, QStringLiteral("11222333000181"));
        QCOMPARE(d.emitenteIe, QStringLiteral("111222333444"));
        QCOMPARE(d.numero, QStringLiteral("77"));
        QCOMPARE(d.serie, QStringLiteral("2"));
        QCOMPARE(d.dataEmissao, QStringLiteral("05/01/2026 09:07:03"));
        QCOMPARE(d.ambiente, 2);
        // tpImp is 4 even when it comes from the state rather than a document.
        QCOMPARE(d.tpImp, 4);
        QCOMPARE(d.naturezaOperacao, QString());
        // The state has no consumer name, so the fixed label is shown even though a document
        // number is present.
        QCOMPARE(d.consumidorNome, QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"));
        QCOMPARE(d.consumidorDocumento, QStringLiteral("12345678909"));
        QCOMPARE(d.consumidorTipo, QStringLiteral("9 - NÃO CONTRIBUINTE"));
        QCOMPARE(d.total, QStringLiteral("57.05")); // 2 x 25.90 + 1.5 x 3.5
        QCOMPARE(d.chaveAcesso, *e.chaveAcesso);
        QCOMPARE(textos(d.pagamentos), QStringList{"03|57.05"});
        QCOMPARE(textos(d.itens), QStringList({"A1|ARROZ 5KG|2|PCT|25.90|51.80", "||1.5|UN|3.5|5.25"}));
        // Without a signed XML the QR code is the production consultation page alone, whatever the
        // environment.
        QCOMPARE(d.qrCode, consulta.producao);
        // No retornoXml and no signed XML, so there is no protocol to show.
        QCOMPARE(d.protocolo, QString());
    }

    // A default state yields empty texts, no lists, ambiente 1 and a total still formatted with
    // two decimals and a dot.
    void nfceEstadoVazio()
    {
        NfceState e;
        const DanfeNfce d = lerDanfeNfce(e, consulta, agora);
        QCOMPARE(d.emitenteNome, QString());
        QCOMPARE(d.numero, QString());
        QCOMPARE(d.total, QStringLiteral("0.00"));
        QCOMPARE(d.chaveAcesso, QString());
        QVERIFY(d.itens.isEmpty());
        QVERIFY(d.pagamentos.isEmpty());
        QCOMPARE(d.ambiente, 1);
    }

    void nfceItemDoEstadoComVirgula()
    {
        NfceState e;
        // A comma decimal is not parsed: the unit column keeps "10,50" as written, while the line
        // total and the document total become 0.00.
        e.produtos = QList<ProdutoItem>{{{"valor", "10,50"}, {"quantidade", "2"}}};
        const DanfeNfce d = lerDanfeNfce(e, consulta, agora);
        QCOMPARE(textos(d.itens), QStringList{"||2|UN|10,50|0.00"});
        QCOMPARE(d.total, QStringLiteral("0.00"));
    }

    // The signed fixture overrides every state field shown, e.g. number 123 instead of the state's
    // 77.
    void nfceDoXmlAssinado()
    {
        NfceState e;
        preencher(e);
        e.xmlAssinado = fixture("tela_nfce_assinada.xml");
        const DanfeNfce d = lerDanfeNfce(e, consulta, agora);
        QCOMPARE(d.emitenteNome, QStringLiteral("PADARIA PÃO DOURADO LTDA"));
        QCOMPARE(d.emitenteCnpj, QStringLiteral("11222333000181"));
        QCOMPARE(d.emitenteIe, QStringLiteral("123456789012"));
        QCOMPARE(d.numero, QStringLiteral("123"));
        QCOMPARE(d.serie, QStringLiteral("1"));
        // The document's date-time is shown as dd/MM/yyyy HH:mm:ss rather than the clock's
        // instant.
        QCOMPARE(d.dataEmissao, QStringLiteral("01/05/2024 10:15:30"));
        QCOMPARE(d.ambiente, 2);
        QCOMPARE(d.tpImp, 4);
        QCOMPARE(d.naturezaOperacao, QStringLiteral("VENDA DENTRO DO ESTADO"));
        QCOMPARE(d.cfop, QStringLiteral("5102"));
        QCOMPARE(d.consumidorNome, QStringLiteral("MARIA DA SILVA"));
        QCOMPARE(d.consumidorDocumento, QStringLiteral("12345678909"));
        QCOMPARE(d.total, QStringLiteral("24.95"));
        QCOMPARE(d.infCpl, QStringLiteral("Trib aprox R$ 3,20 Federal e R$ 4,49 Estadual"));
        QCOMPARE(d.chaveAcesso, QStringLiteral("35240511222333000181650010000001231123456788"));
        QCOMPARE(textos(d.pagamentos), QStringList({"01|10.00", "17|14.95"}));
        QCOMPARE(
            textos(d.itens),
            QStringList({"7891000100103|PÃO FRANCÊS|0.5000|KG|15.9000|7.95",
                         "7894900011517|REFRIGERANTE COLA GARRAFA PET 2 LITROS|2.0000|UN|8.5000|17.00"}));
        // The QR code is the document's own text, whose environment is homologation, not the
        // configured page.
        QVERIFY(d.qrCode.startsWith(
            QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/nfce/"
                           "qrcode?chNFe=35240511222333000181650010000001231123456788&")));
        // The fixture has no nProt and retornoXml is unset, so no protocol.
        QVERIFY(d.protocolo.isEmpty());
    }

    // The signed document alone is shown: an element it lacks shows empty (the consumer as not
    // identified), never the state's value of another sale.
    void nfceElementosAusentesFicamVazios()
    {
        NfceState e;
        preencher(e);
        e.destXNome = QStringLiteral("joão");
        // Minimal document: the Id loses its "NFe" prefix to give the key "999"; tpAmb "x" is not
        // a number; dest has a CNPJ but no xNome; indIEDest 1 selects the contributor label.
        e.xmlAssinado = QStringLiteral("<NFe><infNFe Id=\"NFe999\"><ide><mod>65</mod><tpAmb>x</tpAmb></ide>"
                                       "<emit><xNome>Loja</xNome></emit><dest><CNPJ>33444555000166</CNPJ>"
                                       "<indIEDest>1</indIEDest></dest></infNFe></NFe>");
        const DanfeNfce d = lerDanfeNfce(e, consulta, agora);
        QCOMPARE(d.emitenteNome, QStringLiteral("LOJA"));
        QCOMPARE(d.emitenteCnpj, QString());
        QCOMPARE(d.numero, QString());
        QCOMPARE(d.dataEmissao, QString());
        QCOMPARE(d.ambiente, 1); // not an integer
        QCOMPARE(d.consumidorNome, QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"));
        QCOMPARE(d.consumidorDocumento, QStringLiteral("33444555000166"));
        QCOMPARE(d.consumidorTipo, QStringLiteral("1 - CONTRIBUINTE ICMS"));
        QCOMPARE(d.total, QStringLiteral("0.00"));
        QCOMPARE(d.chaveAcesso, QStringLiteral("999"));
        QVERIFY(d.pagamentos.isEmpty()); // no pag: none, not the state's
        QVERIFY(d.itens.isEmpty());      // no det: none, not the state's
        // The document's environment (1 when unreadable) decides the consultation page, not the
        // state's (2).
        QCOMPARE(d.qrCode, consulta.producao + QStringLiteral("?chNFe=999"));
    }

    // A signed NFC-e without dest: the consumer is not identified, whoever the state's consumer is.
    void nfceSemDestNaoMostraOConsumidorDoEstado()
    {
        NfceState e;
        preencher(e);
        e.destXNome = QStringLiteral("fulano da venda anterior");
        QString xml = fixture("tela_nfce_assinada.xml");
        // Greedy removal of the whole dest block, across line breaks thanks to
        // DotMatchesEverythingOption.
        xml.remove(QRegularExpression(QStringLiteral("<dest>.*</dest>"),
                                      QRegularExpression::DotMatchesEverythingOption));
        // Guards the premise: if the fixture's dest were written differently, the test would
        // otherwise pass without exercising anything.
        QVERIFY(!xml.contains(QStringLiteral("<dest>")));
        e.xmlAssinado = xml;
        const DanfeNfce d = lerDanfeNfce(e, consulta, agora);
        QCOMPARE(d.consumidorNome, QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"));
        // No dest element, so the document field is empty, unlike the CNPJ case above.
        QCOMPARE(d.consumidorDocumento, QString());
        QCOMPARE(d.numero, QStringLiteral("123"));
    }

    // An empty QR-code text: the consultation page of the document's environment, not the state's.
    void nfceQrCodeVazioSegueAConsulta()
    {
        NfceState e;
        e.tpAmb = 1;
        // The document's environment is 2 while the state's is 1, and the qrCode element exists
        // but is empty.
        e.xmlAssinado = QStringLiteral("<NFe><infNFe Id=\"NFe35\"><ide><tpAmb>2</tpAmb></ide></infNFe>"
                                       "<infNFeSupl><qrCode></qrCode></infNFeSupl></NFe>");
        const DanfeNfce d = lerDanfeNfce(e, consulta, agora);
        QCOMPARE(d.ambiente, 2);
        // An empty qrCode is treated like a missing one: page plus "?chNFe=" plus the key, using
        // homologation because the document says 2.
        QCOMPARE(d.qrCode, consulta.homologacao + QStringLiteral("?chNFe=35"));
    }

    // A det without prod and a payment without one of its fields must still produce entries, not
    // be dropped.
    void nfcePagamentosEItensIncompletos()
    {
        NfceState e;
        e.xmlAssinado = QStringLiteral(
            "<NFe><det nItem=\"1\"/><det nItem=\"2\"><prod><cProd>9</cProd></prod></det>"
            "<pag><detPag><tPag>04</tPag></detPag><detPag><vPag>1.5</vPag></detPag></pag></NFe>");
        const DanfeNfce d = lerDanfeNfce(e, consulta, agora);
        // A missing vPag becomes "0" while a missing tPag stays empty.
        QCOMPARE(textos(d.pagamentos), QStringList({"04|0", "|1.5"}));
        // One entry per det in order; the second keeps only its cProd.
        QCOMPARE(textos(d.itens), QStringList({"|||||", "9|||||"}));
    }

    // Unparseable signed XML falls back entirely to the state.
    void nfceXmlQueNaoAbreMostraOEstado()
    {
        NfceState e;
        preencher(e);
        e.xmlAssinado = QStringLiteral("<NFe><infNFe>");
        const DanfeNfce d = lerDanfeNfce(e, consulta, agora);
        // The raw text is still carried through unchanged, so it can be printed.
        QCOMPARE(d.xmlAssinado, *e.xmlAssinado); // printing stays possible
        QCOMPARE(d.numero, QStringLiteral("77"));
        QCOMPARE(d.dataEmissao, QStringLiteral("05/01/2026 09:07:03"));
        QCOMPARE(d.ambiente, 2);
        QCOMPARE(d.tpImp, 4);
        QCOMPARE(d.itens.size(), 2);
        QCOMPARE(d.qrCode, consulta.producao);
    }

    // Columns: the signed XML (empty means unset), the returned XML, and the expected protocol and
    // receipt time.
    void nfceProtocolo_data()
    {
        QTest::addColumn<QString>("assinado");
        QTest::addColumn<QString>("autorizado");
        QTest::addColumn<QString>("protocolo");
        QTest::addColumn<QString>("recebimento");
        // The authorised XML counts only for the shown document: the same key.
        const QString autorizado = fixture("tela_nfce_autorizada.xml");
        // A bare infNFe with the same key as the state, so the signed and authorised documents
        // match.
        const QString id = QStringLiteral("<infNFe Id=\"NFe35240511222333000181650010000001231123456788\"/>");
        // With no signed XML, the authorised XML is matched against the state's key.
        QTest::newRow("sem assinado, do autorizado da chave do estado")
            << QString() << autorizado << "135240000123456"
            << "01/05/2024 10:16:02";
        QTest::newRow("assinado sem nProt, do autorizado")
            << fixture("tela_nfce_assinada.xml") << autorizado << "135240000123456"
            << "01/05/2024 10:16:02";
        // Same authorised fixture with only the key changed; a protocol for another note must not
        // be shown.
        QTest::newRow("assinado sem nProt, autorizado de outra nota")
            << fixture("tela_nfce_assinada.xml")
            << QString(autorizado)
                   .replace(QStringLiteral("NFe35240511222333000181650010000001231123456788"),
                            QStringLiteral("NFe35240511222333000181650010000009991123456780"))
            << ""
            << "";
        // The signed document's own nProt and dhRecbto are used even when an authorised XML
        // exists; the time is shown as written.
        QTest::newRow("nProt do assinado vence")
            << "<NFe>" + id + "<nProt>111</nProt><dhRecbto>2024-05-01T10:00:00Z</dhRecbto></NFe>"
            << autorizado << "111"
            << "01/05/2024 10:00:00";
        // An empty nProt is treated as absent. The protocol then comes from the authorised XML,
        // and the signed dhRecbto is not shown with it.
        QTest::newRow("nProt vazio vai ao autorizado")
            << "<NFe>" + id + "<nProt></nProt><dhRecbto>2024-05-01T10:00:00Z</dhRecbto></NFe>"
            << "<nfeProc><NFe>" + id + "</NFe><nProt>222</nProt></nfeProc>"
            << "222"
            << "";
        // A truncated authorised XML yields no protocol and no receipt time rather than an error.
        QTest::newRow("autorizado que nao abre") << QString() << "<nfeProc><nProt>1"
                                                 << ""
                                                 << "";
    }
    // The state key is always set so the authorised XML can match it. xmlAssinado is set only for
    // non-empty rows, so the first row leaves it unset.
    void nfceProtocolo()
    {
        QFETCH(QString, assinado);
        QFETCH(QString, autorizado);
        QFETCH(QString, protocolo);
        QFETCH(QString, recebimento);
        NfceState e;
        e.chaveAcesso = QStringLiteral("35240511222333000181650010000001231123456788");
        if (!assinado.isEmpty())
            e.xmlAssinado = assinado;
        e.retornoXml = autorizado;
        const DanfeNfce d = lerDanfeNfce(e, consulta, agora);
        QCOMPARE(d.protocolo, protocolo);
        QCOMPARE(d.dataRecebimento, recebimento);
    }

    // Full authorised NF-e fixture: no error and every section filled, including transport and
    // protocol.
    void nfeCompleta()
    {
        const DanfeNfe d = lerDanfeNfe(fixture("tela_nfe_autorizada.xml"));
        QCOMPARE(d.erro, QString());
        QCOMPARE(d.ambiente, QStringLiteral("2"));
        QCOMPARE(d.numero, QStringLiteral("4567"));
        QCOMPARE(d.serie, QStringLiteral("1"));
        QCOMPARE(d.naturezaOperacao, QStringLiteral("VENDA DE MERCADORIA"));
        QCOMPARE(d.chaveAcesso, QStringLiteral("35240511222333000181550010000045671123456780"));
        QCOMPARE(d.totalNota, QStringLiteral("1234.56"));
        QCOMPARE(d.totalIssqn, QStringLiteral("20.00"));
        QCOMPARE(
            d.dadosAdicionais,
            QStringLiteral("Pedido 4567. Documento emitido por ME ou EPP optante pelo Simples Nacional."));
        QCOMPARE(d.cfop, QStringLiteral("5102"));
        QCOMPARE(d.emitente.doc, QStringLiteral("11222333000181"));
        QCOMPARE(d.emitente.nome, QStringLiteral("FERRAGENS MODELO LTDA"));
        QCOMPARE(d.destinatario.doc, QStringLiteral("33444555000166"));
        QCOMPARE(d.destinatario.end, QStringLiteral("AVENIDA PAULISTA, 1000"));
        QCOMPARE(d.destinatario.tipoEmitente, QStringLiteral("Contribuinte ICMS"));
        QCOMPARE(d.transportadora.nome, QStringLiteral("TRANSPORTES RAPIDOS LTDA"));
        QCOMPARE(d.transportadora.doc, QStringLiteral("55666777000188"));
        QCOMPARE(d.itens.size(), 3);
        // Unit values keep four decimals.
        QCOMPARE(d.itens.at(1).valorUnitario, QStringLiteral("0.3163"));
        // Protocol and receipt date-time joined by " em ", with two spaces before the time.
        QCOMPARE(d.protocolo, QStringLiteral("135240001234567 em 01/05/2024  10:15"));
    }

    // refNFe: model, series and number from the key's positions 21-22, 23-25 and 26-34 without
    // leading zeros; refNF as written with "01" and "0" for a missing model and series; refCTe
    // with the model 57; other kinds of reference are not listed.
    void nfeReferencias()
    {
        const DanfeNfe d = lerDanfeNfe(fixture("tela_nfe_autorizada.xml"));
        // Manual references carry chaveManual in place of an access key.
        const QList<ReferenciaDanfe> esperadas{
            {"NF-e", "55", "1", "1234", "35240499888777000166550010000012341876543215"},
            {"NF Mod 1", "01", "2", "5678", chaveManual},
            {"NF Mod 1", "01", "0", "91", chaveManual},
            {"CT-e", "57", "3", "45678", "35240455666777000188570030000456781112233447"},
        };
        QCOMPARE(d.referencias, esperadas);
    }

    // Covers empty text and unparseable text; both give the same defaults.
    void nfeSemTexto()
    {
        for (const QString &xml : {QString(), QStringLiteral("<nfeProc><NFe>")}) {
            const DanfeNfe d = lerDanfeNfe(xml);
            QCOMPARE(d.ambiente, QStringLiteral("1"));
            // NF-e totals default to "0,00" with a comma, unlike the NFC-e "0.00".
            QCOMPARE(d.totalNota, QStringLiteral("0,00"));
            QCOMPARE(d.totalIssqn, QStringLiteral("0,00"));
            QCOMPARE(d.transportadora.nome, QString()); // the record was never made
            QCOMPARE(d.protocolo, QString());
            QVERIFY(d.itens.isEmpty());
            // An error is recorded for unparseable text but not for empty text.
            QCOMPARE(d.erro.isEmpty(), xml.isEmpty());
        }
    }

    // Minimal NF-e: each absent section falls back to its default text instead of failing.
    void nfeElementosAusentes()
    {
        const DanfeNfe d = lerDanfeNfe(QStringLiteral(
            "<NFe><infNFe><ide><nNF>5</nNF></ide><emit><CPF>12345678909</CPF></emit>"
            "<det><prod><cProd>1</cProd><CFOP></CFOP></prod></det><det><prod><CFOP>6102</CFOP></prod></det>"
            "<det><prod><CFOP>5102</CFOP></prod></det></infNFe></NFe>"));
        QCOMPARE(d.erro, QString());
        QCOMPARE(d.ambiente, QStringLiteral("1"));
        QCOMPARE(d.emitente.doc, QStringLiteral("12345678909"));
        // Empty street and number are still joined with ", ".
        QCOMPARE(d.destinatario.end, QStringLiteral(", "));
        QCOMPARE(d.destinatario.tipoEmitente, QStringLiteral("Não Informado"));
        QCOMPARE(d.transportadora.nome, QStringLiteral("FRETE POR CONTA DO EMITENTE"));
        // The first non-empty CFOP among the items wins; the first det's empty CFOP is skipped,
        // giving 6102, not 5102.
        QCOMPARE(d.cfop, QStringLiteral("6102"));
        // An empty protocol and date still produce the " em " separator.
        QCOMPARE(d.protocolo, QStringLiteral(" em "));
        QCOMPARE(d.totalNota, QStringLiteral("0,00"));
    }

    // Each row fails partway. The expected counts are the items and references read before the
    // failure, and the protocol after it is never read.
    void nfeFalhasDeLeitura_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<int>("itens");
        QTest::addColumn<int>("referencias");
        const QString inicio = QStringLiteral("<NFe><ide><nNF>8</nNF>");
        // The second det has no prod, so only the first item is kept.
        QTest::newRow("det sem prod")
            << inicio + "</ide><det><prod><cProd>1</cProd></prod></det><det/>"
                        "<NFref><refNF><nNF>1</nNF></refNF></NFref><infProt><nProt>1</nProt>"
                        "</infProt></NFe>"
            << 1 << 0;
        // refNF is read first, then the short refNFe fails, so the later CT-e reference is never
        // listed.
        QTest::newRow("chave curta")
            << inicio + "<NFref><refNF><nNF>1</nNF></refNF></NFref>"
                        "<NFref><refNFe>3524051122233300018155001000</refNFe></NFref>"
                        "<NFref><refCTe>35240455666777000188570030000456781112233447</refCTe>"
                        "</NFref></ide><infProt><nProt>1</nProt></infProt></NFe>"
            << 0 << 1;
        // A letter inside the number portion of the key fails the only reference.
        QTest::newRow("letra no numero")
            << inicio + "<NFref><refNFe>3524049988877700016655001000A012341876543215"
                        "</refNFe></NFref></ide><infProt><nProt>1</nProt></infProt></NFe>"
            << 0 << 0;
    }
    void nfeFalhasDeLeitura()
    {
        QFETCH(QString, xml);
        QFETCH(int, itens);
        QFETCH(int, referencias);
        const DanfeNfe d = lerDanfeNfe(xml);
        // Every row carries infProt with nProt, yet the protocol is empty because reading stopped
        // earlier.
        QVERIFY(!d.erro.isEmpty());
        QCOMPARE(d.numero, QStringLiteral("8")); // read before the failing step
        QCOMPARE(d.itens.size(), itens);
        QCOMPARE(d.referencias.size(), referencias);
        QCOMPARE(d.protocolo, QString());
    }

    void paginas()
    {
        // Pages are items divided by items per page, rounded up. With no items the third argument
        // is the result: 1 and 0 here.
        QCOMPARE(contarPaginas(0, 10, 1), 1);
        QCOMPARE(contarPaginas(0, 9, 0), 0);
        QCOMPARE(contarPaginas(10, 10, 1), 1);
        // 11 items at 10 per page need a second page.
        QCOMPARE(contarPaginas(11, 10, 1), 2);
        QCOMPARE(contarPaginas(18, 9, 0), 2);
        QList<ItemDanfe> itens;
        for (int i = 0; i < 11; ++i)
            itens.append({QString::number(i)});
        // Zero-based page index: page 0 holds items 0 to 9, page 1 holds item 10 alone, and page 2
        // is past the end and empty.
        QCOMPARE(itensDaPagina(itens, 0, 10).size(), 10);
        QCOMPARE(itensDaPagina(itens, 1, 10).size(), 1);
        QCOMPARE(itensDaPagina(itens, 1, 10).constFirst().codigo, QStringLiteral("10"));
        QVERIFY(itensDaPagina(itens, 2, 10).isEmpty());
    }

    // The batch fixture contains more than one NFe, and only the first should survive.
    void loteMostraSoAPrimeiraNfe()
    {
        const QString lote = fixture("tela_nfce_lote.xml");
        // The result wraps the first NFe in an nfeProc on a single line, with no trace of enviNFe.
        const QString texto = desembrulharLote(lote);
        QVERIFY(texto.startsWith(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                           "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe")));
        QVERIFY(texto.endsWith(QStringLiteral("</NFe></nfeProc>")));
        QVERIFY(!texto.contains(QLatin1Char('\n')));
        QCOMPARE(texto.count(QStringLiteral("<NFe ")), 1);
        QVERIFY(texto.contains(QStringLiteral("<nNF>123</nNF>")));
        QVERIFY(!texto.contains(QStringLiteral("<nNF>124</nNF>")));
        QVERIFY(!texto.contains(QStringLiteral("enviNFe")));
        // The unwrapped text still exposes model 65 to lerModelo.
        QCOMPARE(lerModelo(texto, OndeModelo::Qualquer), QStringLiteral("65"));
        // The NFe comes back whole: its signature, QR code and escaped texts included.
        NfceState e;
        e.xmlAssinado = texto;
        const DanfeNfce d = lerDanfeNfce(e, consulta, agora);
        QCOMPARE(d.numero, QStringLiteral("123"));
        NfceState original;
        original.xmlAssinado = fixture("tela_nfce_assinada.xml");
        // The unwrapped NFe reads the same as the standalone signed fixture, so its QR code and
        // item texts survived intact.
        QCOMPARE(d.qrCode, lerDanfeNfce(original, consulta, agora).qrCode);
        QCOMPARE(textos(d.itens), textos(lerDanfeNfce(original, consulta, agora).itens));
    }

    // Text with no NFe, text that does not parse, and an empty nfeProc are all returned unchanged.
    void loteSemNfeOuQueNaoAbreFicaComoEsta()
    {
        for (const QString &texto : {QStringLiteral("<enviNFe><idLote>1</idLote></enviNFe>"),
                                     QStringLiteral("<enviNFe><NFe>"), QStringLiteral("<nfeProc/>")})
            QCOMPARE(desembrulharLote(texto), texto);
    }

    void modelo()
    {
        // Qualquer takes the first mod in document order; Ide takes only the mod inside ide.
        const QString doc = QStringLiteral("<x><mod>65</mod><ide><mod>55</mod></ide></x>");
        QCOMPARE(lerModelo(doc, OndeModelo::Qualquer), QStringLiteral("65"));
        QCOMPARE(lerModelo(doc, OndeModelo::Ide), QStringLiteral("55"));
        // An ide without mod gives nullopt even though a mod exists elsewhere.
        QCOMPARE(lerModelo(QStringLiteral("<x><mod>65</mod><ide/></x>"), OndeModelo::Ide), std::nullopt);
        QCOMPARE(lerModelo(QStringLiteral("<x/>"), OndeModelo::Qualquer), std::nullopt);
        // A prefixed element is not the element.
        QCOMPARE(
            lerModelo(QStringLiteral("<x xmlns:n=\"urn:n\"><n:mod>65</n:mod></x>"), OndeModelo::Qualquer),
            std::nullopt);
        // Malformed text throws ErroTexto instead of returning nullopt.
        QVERIFY_THROWS_EXCEPTION(ErroTexto, lerModelo(QStringLiteral("<x>"), OndeModelo::Qualquer));
    }

    void arquivoUtf8()
    {
        QTemporaryDir pasta;
        const QString bom = pasta.filePath(QStringLiteral("bom.xml"));
        // A UTF-8 byte order mark before the content is dropped from the result.
        teste::escrever(bom, QByteArray("\xEF\xBB\xBF<a>ç</a>"));
        QCOMPARE(lerArquivoUtf8(bom), QStringLiteral("<a>ç</a>"));
        const QString latin = pasta.filePath(QStringLiteral("latin.xml"));
        // A lone Latin-1 byte is not valid UTF-8, so reading throws instead of guessing the
        // encoding.
        teste::escrever(latin, QByteArray("<a>\xE7</a>"));
        QVERIFY_THROWS_EXCEPTION(ErroTexto, lerArquivoUtf8(latin));
        QVERIFY_THROWS_EXCEPTION(ErroTexto, lerArquivoUtf8(pasta.filePath(QStringLiteral("nao_existe.xml"))));
    }
};

// Runs the tests without creating an application object; the moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_APPLESS_MAIN(TstDanfeLeitura)
#include "tst_danfe_leitura.moc"
