/*
 * Drives the NF-e data-entry page through its widgets and checks what reaches the screen, the
 * shared state and the disk. Each private slot builds a fresh Ambiente, seeds its nfe state with
 * configurar and sometimes documentoMinimo, opens the page, then types, picks, clicks and answers
 * dialogs by object name. Results are read from the page (produtos, pagamentos, field texts), from
 * amb.nfe after a save, from snack-bar messages, or from the XML written to a temporary folder,
 * which is checked with XmlValidatorNfe and XPath queries. A save does not finish within the
 * click, so its effects are awaited with the QTRY_ macros before they are compared.
 */
#include "menu/menu_principal.h"
#include "modules/entrada_dados_nfe_page.h"
#include "modules/nfe_state.h"
#include "modules/xml_validator_nfe.h"
#include "suporte/ambiente.h"
#include "suporte/arquivos.h"
#include "suporte/interacao_formulario.h"
#include "suporte/xml_consulta.h"
#include "ui/campos.h"

#include <QDir>
#include <QtTest>

using namespace teste;

namespace {

// Three distinct 44-character keys used as referenced-note keys, so that each reference can be
// told apart in the summaries that resumo builds.
const QString chave1 = QStringLiteral("35250111222333000181550010000000111000000111");
const QString chave2 = QStringLiteral("35250111222333000181550010000000221000000228");
const QString chave3 = QStringLiteral("35250111222333000181550010000000331000000335");

// Opens the page through the environment, then runs the event loop for 10 ms so that events posted
// while the page opens are handled before the test types into or reads from it.
EntradaDadosNfePage *abrir(Ambiente &amb)
{
    auto *pagina = amb.abrir<EntradaDadosNfePage>();
    QTest::qWait(10);
    return pagina;
}

// Fields missing from the map keep the dialog's defaults. An empty map adds an item made only of
// defaults, as the payment dialog shows with tPag 01 and vPag 0.00.
void adicionarProduto(Ambiente &amb, QWidget *p, const QMap<QString, QString> &campos)
{
    clicar(p, "adicionarProduto");
    responderDialogo(amb, campos);
}

// The references as short texts: "BA02 key item destination", "BA03 number", "BA19 key".
QStringList resumo(const QList<NotaReferenciada> &notas)
{
    QStringList r;
    for (const NotaReferenciada &n : notas) {
        // Any type other than BA02 or BA03 falls into the last branch and prints refCTe, so a BA19
        // reads "BA19 key". A missing value prints as empty, which is why expected strings can
        // hold two spaces: a BA02 with no refNFeIteDev and itemDestino 3 becomes "BA02 key  3".
        const QString tipo = n.value("tipo");
        if (tipo == QLatin1String("BA02"))
            r << QStringList{tipo, n.value("refNFe"), n.value("refNFeIteDev"), n.value("itemDestino")}.join(
                ' ');
        else if (tipo == QLatin1String("BA03"))
            r << tipo + ' ' + n.value("nNF");
        else
            r << tipo + ' ' + n.value("refCTe");
    }
    return r;
}

// Fills every BA03 field. The refNNF text "000789" is the one that the expected summaries look for
// as "BA03 000789".
void preencherBa03(QWidget *p)
{
    digitar(p, "refCUF", "35");
    digitar(p, "refAAMM", "2501");
    digitar(p, "refCNPJ", "11222333000181");
    digitar(p, "refMod", "01");
    digitar(p, "refSerie", "1");
    digitar(p, "refNNF", "000789");
}

} // namespace

// Each private slot is one test case run by QTEST_MAIN. A slot whose name ends in _data supplies
// the rows for the slot of the same name without the suffix.
class TstEntradaDadosNfePage : public QObject
{
    Q_OBJECT
private slots:
    // Opens the page through the main-menu entry menuItem9 with configuration 2 and checks the
    // title, the labels, the drop-down choices and the numeric fields it starts with. The
    // intermediary box and the carrier box start hidden with these choices.
    void abreComAsConfiguracoes()
    {
        Ambiente amb;
        configurar(amb.nfe, 2);
        EntradaDadosNfePage *p = abrirPeloMenu<EntradaDadosNfePage>(amb, QStringLiteral("menuItem9"));
        QCOMPARE(p->appBar()->titulo(), QStringLiteral("Entrada de dados NFe"));
        // The label belongs to the CampoTexto that wraps the line edit, so it is read from the
        // edit's parent widget.
        QCOMPARE(qobject_cast<CampoTexto *>(filho<QLineEdit>(p, "destCpfCnpj")->parentWidget())->rotulo(),
                 QStringLiteral("CNPJ"));
        QCOMPARE(texto(p, "emitXNome"), QStringLiteral("PADARIA BOM GOSTO LTDA"));
        QCOMPARE(escolhido(p, "finNFe"), QStringLiteral("1 - Normal"));
        QCOMPARE(escolhido(p, "tpNF"), QStringLiteral("1 - Saída"));
        QCOMPARE(escolhido(p, "indFinal"), QStringLiteral("1 - Sim"));
        QCOMPARE(escolhido(p, "indIntermed"), QStringLiteral("0 - Sem Intermediário."));
        QVERIFY(!visivel(p, "caixaIntermediador"));
        QCOMPARE(escolhido(p, "indPres"), QStringLiteral("1 - Presencial"));
        QCOMPARE(escolhido(p, "tpEmis"), QStringLiteral("1 - Normal"));
        QCOMPARE(escolhido(p, "procEmi"), QStringLiteral("0 - App Contribuinte"));
        QCOMPARE(escolhido(p, "modFrete"), QStringLiteral("9 - Sem Frete"));
        QVERIFY(!visivel(p, "transportadora"));
        QCOMPARE(escolhido(p, "crt"), QStringLiteral("Simples Nacional (1)"));
        QCOMPARE(escolhido(p, "tpAmb"), QStringLiteral("Homologação"));
        QCOMPARE(texto(p, "csc"), QStringLiteral("CSC-HOMOLOGA-0002"));
        QCOMPARE(texto(p, "idToken"), QStringLiteral("000002"));
        // Every one of these totals starts as "0.00", always written with two decimals.
        for (const char *campo :
             {"vFrete", "vDesc", "vSeg", "vOutro", "vBC", "vBCST", "vST", "vIPI", "vPIS", "vCOFINS"})
            QCOMPARE(texto(p, campo), QStringLiteral("0.00"));
        QCOMPARE(texto(p, "aliquotaIbs"), QStringLiteral("0.10"));
        QCOMPARE(texto(p, "aliquotaCbs"), QStringLiteral("0.90"));
        // The references are collapsed.
        QVERIFY(!visivel(p, "chaveReferencia1"));
        // The referenced-notes section opens collapsed. Its fields exist but are not visible until
        // the header is clicked.
        clicar(p, "notasReferenciadasCabecalho");
        QVERIFY(visivel(p, "chaveReferencia1"));
    }

    // Adds one item through the product dialog and checks both the values the dialog stores and
    // the values it works out, then the card that shows them.
    void produtoDoDialogo()
    {
        Ambiente amb;
        configurar(amb.nfe, 1);
        EntradaDadosNfePage *p = abrir(amb);
        clicar(p, "adicionarProduto");
        QTRY_VERIFY(amb.dialogoAberto());
        QCOMPARE(amb.dialogoAberto()->rotuloTitulo()->text(), QStringLiteral("Adicionar Produto"));
        QCOMPARE(filho<QPushButton>(amb.dialogoAberto(), "confirmarDialogo")->text(),
                 QStringLiteral("Adicionar"));
        // With configuration 1 the dialog offers CSOSN 102 before the test replaces it with 900.
        QCOMPARE(texto(amb.dialogoAberto(), "dialogo_csosn"), QStringLiteral("102"));
        responderDialogo(amb, {{"dialogo_codigo", "A10"},
                               {"dialogo_descricao", "Parafuso"},
                               {"dialogo_ncm", "73181500"},
                               {"dialogo_csosn", "900"},
                               {"dialogo_quantidade", "2"},
                               {"dialogo_valor", "10,50"},
                               {"dialogo_pICMS", "18"},
                               {"dialogo_vFrete", "1,25"}});
        QCOMPARE(p->produtos().size(), 1);
        const ProdutoItem item = p->produtos().first();
        // The stored item holds 18 keys, so any change that adds or drops a key from the dialog's
        // output breaks this count.
        QCOMPARE(item.size(), 18);
        // As typed, with the layout's point...
        QCOMPARE(item.value("quantidade"), QStringLiteral("2"));
        // "10,50" was typed with a decimal comma and is stored as "10.50". The stored text uses a
        // point whatever separator was typed.
        QCOMPARE(item.value("valor"), QStringLiteral("10.50"));
        QCOMPARE(item.value("vFrete"), QStringLiteral("1.25"));
        QCOMPARE(item.value("vDesc"), QStringLiteral("0.00"));
        // ... and worked out: 2 x 10.50 = 21.00, 18 % of it 3.78.
        QCOMPARE(item.value("vProd"), QStringLiteral("21.00"));
        QCOMPARE(item.value("vBCICMS"), QStringLiteral("21.00"));
        QCOMPARE(item.value("pICMS"), QStringLiteral("18.00"));
        QCOMPARE(item.value("vICMS"), QStringLiteral("3.78"));
        // icmsModBC, cfop and cEAN were not typed, so these are the values the dialog fills in by
        // itself.
        QCOMPARE(item.value("icmsModBC"), QStringLiteral("3"));
        QCOMPARE(item.value("cfop"), QStringLiteral("5102"));
        QCOMPARE(item.value("cEAN"), QStringLiteral("SEM GTIN"));
        // The card has four text lines. A missing CEST prints as N/A, and the rate and the amounts
        // print with two decimals.
        QCOMPARE(textosDoCartao(p, "listaProdutos", 0),
                 QStringList({"Parafuso (A10)", "GTIN: SEM GTIN | NCM: 73181500 | CEST: N/A",
                              "CSOSN: 900 | Qtd: 2 | Un: UN\nICMS: 18.00% | BC: R$ 21.00 | V.ICMS: R$ 3.78",
                              "V.Prod: R$ 21.00 | Frete: R$ 1.25 | Desc: R$ 0.00"}));
    }

    // Numbers that do not read count as 0 only in the amounts the dialog works out; they stay as
    // typed, and the save refuses them by name instead of writing 0.
    void numerosIlegiveisSaoRecusadosNaGravacao()
    {
        Ambiente amb;
        // The third argument gives the folder that the save writes to, so the test can check at
        // the end that no XML landed there.
        configurar(amb.nfe, 1, amb.pastaTemporaria.path());
        documentoMinimo(amb.nfe);
        // Products are cleared so the dialog's item is the only one and the message calls it item
        // 1.
        amb.nfe.produtos.reset();
        EntradaDadosNfePage *p = abrir(amb);
        adicionarProduto(amb, p,
                         {{"dialogo_codigo", "A1"},
                          {"dialogo_descricao", "Parafuso"},
                          {"dialogo_ncm", "73181500"},
                          {"dialogo_quantidade", "dois"},
                          {"dialogo_valor", "R$ 5"},
                          {"dialogo_pICMS", "x"}});
        const ProdutoItem item = p->produtos().first();
        QCOMPARE(item.value("quantidade"), QStringLiteral("dois"));
        QCOMPARE(item.value("valor"), QStringLiteral("R$ 5"));
        QCOMPARE(item.value("pICMS"), QStringLiteral("x"));
        // Each unreadable input counts as 0 in the worked-out amounts: vProd = 0 x 0 = 0.00, and
        // its base and ICMS are 0.00 too.
        QCOMPARE(item.value("vProd"), QStringLiteral("0.00"));
        QCOMPARE(item.value("vBCICMS"), QStringLiteral("0.00"));
        QCOMPARE(item.value("vICMS"), QStringLiteral("0.00"));
        clicar(p, "salvarXml");
        QTRY_VERIFY(!amb.snackBars().isEmpty());
        // Quantity, value and rate are all unreadable, yet the message names only the quantity
        // (qCom) of item 1, with the raw text in quotes.
        QCOMPARE(
            amb.snackBars().last(),
            QStringLiteral("❌ Erro ao salvar XML: Exception: Quantidade do item 1 (qCom): \"dois\" não é "
                           "um número (digite, por exemplo, 5,30 ou 1.234,56)."));
        QVERIFY(QDir(amb.pastaTemporaria.path()).entryList({"*.xml"}).isEmpty());
    }

    // Editing the second of three items replaces it in place: the list keeps its size and order,
    // and a cancelled edit changes nothing.
    void alterarProdutoMantemAPosicao()
    {
        Ambiente amb;
        configurar(amb.nfe, 1);
        // Items of an import: the second lacks pICMS, vFrete and vDesc.
        amb.nfe.produtos = QList<ProdutoItem>{{{"codigo", "1"}, {"descricao", "Um"}},
                                              {{"codigo", "2"}, {"descricao", "Dois"}, {"quantidade", "4"}},
                                              {{"codigo", "3"}, {"descricao", "Tres"}}};
        EntradaDadosNfePage *p = abrir(amb);
        QCOMPARE(textosDoCartao(p, "listaProdutos", 1).first(), QStringLiteral("Dois (2)"));
        // acionarCartao presses the named button on the card at index 1, which is the second item.
        acionarCartao(p, "listaProdutos", 1, "alterarProduto");
        QTRY_VERIFY(amb.dialogoAberto());
        DialogoMaterial *d = amb.dialogoAberto();
        QCOMPARE(d->rotuloTitulo()->text(), QStringLiteral("Alterar Produto"));
        QCOMPARE(filho<QPushButton>(d, "confirmarDialogo")->text(), QStringLiteral("Salvar"));
        QCOMPARE(texto(d, "dialogo_quantidade"), QStringLiteral("4"));
        for (const char *campo : {"dialogo_pICMS", "dialogo_vFrete", "dialogo_vDesc"})
            QCOMPARE(texto(d, campo), QStringLiteral("0.00"));
        // Only the description and the value are typed. The quantity stays 4, so vProd is worked
        // out as 4 x 2.5 = 10.00.
        responderDialogo(amb, {{"dialogo_descricao", "Dois alterado"}, {"dialogo_valor", "2.5"}});
        QCOMPARE(p->produtos().size(), 3);
        QCOMPARE(p->produtos().at(1).value("descricao"), QStringLiteral("Dois alterado"));
        QCOMPARE(p->produtos().at(1).value("vProd"), QStringLiteral("10.00"));
        QCOMPARE(p->produtos().at(2).value("descricao"), QStringLiteral("Tres"));
        // QTRY_COMPARE is used because the card is redrawn after the list changes, not within the
        // dialog's answer.
        QTRY_COMPARE(textosDoCartao(p, "listaProdutos", 1).first(), QStringLiteral("Dois alterado (2)"));

        // Cancelling the change keeps the item.
        acionarCartao(p, "listaProdutos", 0, "alterarProduto");
        // The third argument names the button that answers the dialog. Cancelling leaves item 1
        // with its old description.
        responderDialogo(amb, {{"dialogo_descricao", "Nada"}}, QStringLiteral("cancelarDialogo"));
        QCOMPARE(p->produtos().first().value("descricao"), QStringLiteral("Um"));
    }

    // Adds two payments, one typed and one left at its defaults, removes the first, and checks
    // that the save copies the remaining list into the state.
    void pagamentos()
    {
        Ambiente amb;
        configurar(amb.nfe, 1, amb.pastaTemporaria.path());
        EntradaDadosNfePage *p = abrir(amb);
        clicar(p, "adicionarPagamento");
        QTRY_VERIFY(amb.dialogoAberto());
        QCOMPARE(amb.dialogoAberto()->rotuloTitulo()->text(), QStringLiteral("Adicionar Pagamento"));
        QCOMPARE(texto(amb.dialogoAberto(), "dialogo_vPag"), QStringLiteral("0.00"));
        // tPag and vPag are typed. The next dialog is answered with nothing, so it stores the
        // defaults tPag 01 and vPag 0.00.
        responderDialogo(amb, {{"dialogo_tPag", "15"}, {"dialogo_vPag", "42.00"}});
        clicar(p, "adicionarPagamento");
        responderDialogo(amb, {});
        // Payment rows are named from 1 and show each key as key=value, joined with " | ".
        QTRY_COMPARE(textosDaLinha(p, "pagamento1"), QStringList({"tPag=15 | vPag=42.00"}));
        QTRY_COMPARE(textosDaLinha(p, "pagamento2"), QStringList({"tPag=01 | vPag=0.00"}));
        // Removing row 1 leaves only the default payment in the page's list.
        clicar(p, "excluirPagamento1");
        QCOMPARE(p->pagamentos(), QList<PagamentoItem>({{{"tPag", "01"}, {"vPag", "0.00"}}}));
        clicar(p, "salvarXml");
        // The state takes the page's payments only on save, so the comparison waits for it.
        QTRY_COMPARE(amb.nfe.pagamentos, p->pagamentos());
    }

    // referencia1 and each card are "key|item" and are split at the bar; ba03 asks for the fixed
    // BA03 fields; cte is typed into refCTe; esperado is resumo of the stored list after saving.
    void numeracaoDasReferencias_data()
    {
        QTest::addColumn<QString>("referencia1"); // "key|item"
        QTest::addColumn<QStringList>("cartoes"); // "key|item" each
        QTest::addColumn<bool>("ba03");
        QTest::addColumn<QString>("cte");
        QTest::addColumn<QStringList>("esperado");
        // The fixed reference comes first with destination 1. The card keeps its typed item 3 as
        // refNFeIteDev and gets destination 2 by position.
        QTest::newRow("referência 1 e um cartão")
            << chave1 + "|1" << QStringList{chave2 + "|3"} << false << ""
            << QStringList{"BA02 " + chave1 + " 1 1", "BA02 " + chave2 + " 3 2"};
        // An empty Reference 1 is skipped, so the cards are numbered from 1.
        QTest::newRow("cartões sem referência 1")
            << "|" << QStringList{chave2 + "|1", chave3 + "|2"} << false << ""
            << QStringList{"BA02 " + chave2 + " 1 1", "BA02 " + chave3 + " 2 2"};
        // The card with only an item ("|5") is dropped. The card with a key but no item keeps its
        // place with an empty refNFeIteDev, hence the two spaces before 2.
        QTest::newRow("cartão em branco não conta")
            << chave1 + "|1" << QStringList{"|5", chave3 + "|"} << false << ""
            << QStringList{"BA02 " + chave1 + " 1 1", "BA02 " + chave3 + "  2"};
        // With Reference 1 filled, the filled BA03 fields are not stored.
        QTest::newRow("BA03 só sem referência 1")
            << chave1 + "|1" << QStringList{} << true << "" << QStringList{"BA02 " + chave1 + " 1 1"};
        // With Reference 1 empty, the BA03 is stored first and the cards are still numbered from
        // 1.
        QTest::newRow("BA03 e cartões a partir de 1")
            << "|" << QStringList{chave2 + "|4"} << true << ""
            << QStringList{"BA03 000789", "BA02 " + chave2 + " 4 1"};
        // A typed CT-e key is stored as BA19 after all the BA02 references.
        QTest::newRow("CT-e por último") << chave1 + "|1" << QStringList{chave2 + "|2"} << false
                                         << "35250199888777000166570010000001231000001234"
                                         << QStringList{"BA02 " + chave1 + " 1 1", "BA02 " + chave2 + " 2 2",
                                                        "BA19 35250199888777000166570010000001231000001234"};
        // No keys at all leave the stored list empty, and this also drops the BA19 seeded in the
        // state.
        QTest::newRow("nada") << "|" << QStringList{"|"} << false << "" << QStringList{};
    }
    void numeracaoDasReferencias()
    {
        QFETCH(QString, referencia1);
        QFETCH(QStringList, cartoes);
        QFETCH(bool, ba03);
        QFETCH(QString, cte);
        QFETCH(QStringList, esperado);
        Ambiente amb;
        configurar(amb.nfe, 1, amb.pastaTemporaria.path());
        documentoMinimo(amb.nfe);
        // An old BA19 is seeded so that every row also checks that saving replaces the stored
        // references instead of adding to them.
        amb.nfe.notasReferenciadas = {{{"tipo", "BA19"}, {"refCTe", "ANTIGA"}}};
        EntradaDadosNfePage *p = abrir(amb);
        clicar(p, "notasReferenciadasCabecalho");
        // section('|', 0, 0) takes the text before the bar and section('|', 1) the text after it,
        // so "|" gives two empty fields.
        digitar(p, "chaveReferencia1", referencia1.section('|', 0, 0));
        digitar(p, "itemReferencia1", referencia1.section('|', 1));
        for (int i = 0; i < cartoes.size(); ++i) {
            clicar(p, "adicionarReferencia");
            const QString n = QString::number(i + 2);
            // The cards are numbered from 2 because Reference 1 is the fixed block. The title is
            // awaited since each card is built after the click.
            QTRY_COMPARE(filho<QLabel>(p, "tituloReferencia" + n)->text(),
                         "NF-e Referenciada (BA02) - Referência " + n);
            digitar(p, "chaveReferencia" + n, cartoes.at(i).section('|', 0, 0));
            digitar(p, "itemReferencia" + n, cartoes.at(i).section('|', 1));
        }
        if (ba03)
            preencherBa03(p);
        // Rows without a CT-e type an empty text, which stores no BA19.
        digitar(p, "refCTe", cte);
        clicar(p, "salvarXml");
        // A save that succeeds sets chaveAcesso. If it never does, the snack-bar messages are
        // printed as the reason.
        QTRY_VERIFY2(amb.nfe.chaveAcesso, qPrintable(amb.snackBars().join(QLatin1Char('\n'))));
        QCOMPARE(resumo(amb.nfe.notasReferenciadas), esperado);
        // The BA03 fields keep their texts whether or not the note was stored.
        if (ba03)
            QCOMPARE(texto(p, "refNNF"), QStringLiteral("000789"));
    }

    // Adds cards 2 to 4 with the three keys, removes card 2 and checks that the later cards move
    // down one place, in titles, keys and saved numbering.
    void removerCartaoRenumera()
    {
        Ambiente amb;
        configurar(amb.nfe, 1, amb.pastaTemporaria.path());
        documentoMinimo(amb.nfe);
        EntradaDadosNfePage *p = abrir(amb);
        clicar(p, "notasReferenciadasCabecalho");
        const QStringList chaves{chave1, chave2, chave3};
        for (int i = 0; i < 3; ++i) {
            clicar(p, "adicionarReferencia");
            digitar(p, "chaveReferencia" + QString::number(i + 2), chaves.at(i));
        }
        clicar(p, "removerReferencia2");
        // After removing card 2, the card that held chave2 is now numbered 2, and no card 4
        // remains.
        QTRY_COMPARE(filho<QLabel>(p, "tituloReferencia2")->text(),
                     QStringLiteral("NF-e Referenciada (BA02) - Referência 2"));
        QCOMPARE(texto(p, "chaveReferencia2"), chave2);
        QCOMPARE(texto(p, "chaveReferencia3"), chave3);
        QCOMPARE(p->findChildren<QLabel *>(QStringLiteral("tituloReferencia4")).size(), 0);
        clicar(p, "salvarXml");
        QTRY_VERIFY2(amb.nfe.chaveAcesso, qPrintable(amb.snackBars().join(QLatin1Char('\n'))));
        // Reference 1 was left empty and no item was typed, so the two keys are stored with empty
        // refNFeIteDev and destinations 1 and 2.
        QCOMPARE(resumo(amb.nfe.notasReferenciadas),
                 QStringList({"BA02 " + chave2 + "  1", "BA02 " + chave3 + "  2"}));
    }

    // Seeds the state with mixed reference types and checks how the page spreads them over its
    // blocks when it opens, and how a new save renumbers them.
    void preencheAsReferenciasDoEstado()
    {
        Ambiente amb;
        configurar(amb.nfe, 1, amb.pastaTemporaria.path());
        documentoMinimo(amb.nfe);
        // The first BA02 goes into Reference 1 and the later ones into cards 2 and 3 in order. The
        // BA03 fills its fields, and the BA19 has no refCTe to show.
        amb.nfe.notasReferenciadas = {
            {{"tipo", "BA02"}, {"refNFe", chave1}, {"refNFeIteDev", "1"}, {"itemDestino", "1"}},
            {{"tipo", "BA19"}, {"cUF", "35"}, {"nNF", "5"}}, // from the TXT import: no refCTe
            {{"tipo", "BA02"}, {"refNFe", chave2}, {"refNFeIteDev", "2"}, {"itemDestino", "7"}},
            {{"tipo", "BA03"}, {"cUF", "35"}, {"AAMM", "2412"}, {"nNF", "321"}},
            {{"tipo", "BA02"}, {"refNFe", chave3}, {"itemDestino", "9"}},
        };
        EntradaDadosNfePage *p = abrir(amb);
        QCOMPARE(texto(p, "chaveReferencia1"), chave1);
        QCOMPARE(texto(p, "itemReferencia1"), QStringLiteral("1"));
        QCOMPARE(filho<QLabel>(p, "tituloReferencia2")->text(),
                 QStringLiteral("NF-e Referenciada (BA02) - Referência 2"));
        QCOMPARE(texto(p, "chaveReferencia2"), chave2);
        QCOMPARE(filho<QLabel>(p, "tituloReferencia3")->text(),
                 QStringLiteral("NF-e Referenciada (BA02) - Referência 3"));
        QCOMPARE(texto(p, "chaveReferencia3"), chave3);
        // The third BA02 has no refNFeIteDev, so its item field opens empty.
        QCOMPARE(texto(p, "itemReferencia3"), QString());
        QCOMPARE(texto(p, "refCTe"), QString());
        QCOMPARE(texto(p, "refCUF"), QStringLiteral("35"));
        QCOMPARE(texto(p, "refAAMM"), QStringLiteral("2412"));
        QCOMPARE(texto(p, "refCNPJ"), QString());
        QCOMPARE(texto(p, "refNNF"), QStringLiteral("321"));
        // Saved again: numbered anew, the BA19 without key dropped, the BA03 not stored beside
        // Reference 1.
        clicar(p, "salvarXml");
        QTRY_VERIFY2(amb.nfe.chaveAcesso, qPrintable(amb.snackBars().join(QLatin1Char('\n'))));
        QCOMPARE(
            resumo(amb.nfe.notasReferenciadas),
            QStringList({"BA02 " + chave1 + " 1 1", "BA02 " + chave2 + " 2 2", "BA02 " + chave3 + "  3"}));
    }

    // Fills a full return note through the form, saves it to the folder the platform offers, and
    // checks the file name, the state and the written XML field by field.
    void salvaODocumento()
    {
        Ambiente amb;
        configurar(amb.nfe, 1);
        const QString pasta = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        QDir().mkpath(pasta);
        // The save writes into proximaPasta and remembers it as notasFiscaisPath, as checked after
        // the save.
        amb.plataforma.proximaPasta = pasta;
        EntradaDadosNfePage *p = abrir(amb);
        digitar(p, "emitXLgr", "Rua Industrial");
        digitar(p, "emitCMun", "3550308");
        digitar(p, "destXNome", "Construtora Alfa Ltda");
        digitar(p, "destCpfCnpj", "22.333.444/0001-81");
        escolher(p, "destIndIEDest", "1 - Contribuinte ICMS");
        digitar(p, "destIE", "110.042.490.114");
        digitar(p, "destXLgr", "Av. Brasil");
        digitar(p, "destNro", "50");
        digitar(p, "destXBairro", "Centro");
        digitar(p, "destCMun", "3550308");
        digitar(p, "destXMun", "São Paulo");
        digitar(p, "destUF", "SP");
        digitar(p, "nNF", "458");
        digitar(p, "serie", "1");
        digitar(p, "cNF", "55667788");
        escolher(p, "finNFe", "4 - Devolução");
        clicar(p, "notasReferenciadasCabecalho");
        digitar(p, "chaveReferencia1", chave1);
        digitar(p, "itemReferencia1", "1");
        adicionarProduto(amb, p,
                         {{"dialogo_codigo", "A10"},
                          {"dialogo_descricao", "Parafuso \"sextavado\""},
                          {"dialogo_ncm", "73181500"},
                          {"dialogo_csosn", "900"},
                          {"dialogo_quantidade", "2"},
                          {"dialogo_valor", "10,50"},
                          {"dialogo_pICMS", "18"}});
        escolher(p, "modFrete", "1 - Por conta do Destinatário (FOB)");
        digitar(p, "transpXNome", "Transportes Rápidos");
        digitar(p, "qVol", "2");
        digitar(p, "pesoB", "12.5");
        digitar(p, "vFrete", "10.00");
        digitar(p, "observacao", "Devolução parcial");
        clicar(p, "salvarXml");

        // Exactly one XML appears. Its name is "Nfe", then the 44-character key stored in
        // chaveAcesso, then ".xml".
        QTRY_COMPARE(QDir(pasta).entryList({"*.xml"}).size(), 1);
        const QString chave = amb.nfe.chaveAcesso.value_or(QString());
        QCOMPARE(chave.size(), 44);
        QCOMPARE(QDir(pasta).entryList({"*.xml"}), QStringList({"Nfe" + chave + ".xml"}));
        // The two characters at offset 20 of the generated key must be "55".
        QCOMPARE(chave.mid(20, 2), QStringLiteral("55"));
        QCOMPARE(amb.nfe.notasFiscaisPath, std::optional<QString>(pasta));
        const QString caminho = QDir(pasta).filePath("Nfe" + chave + ".xml");
        QCOMPARE(amb.snackBars().last(), QStringLiteral("✅ XML sincronizado salvo em: ") + caminho);
        // The form never puts the XML into the state.
        QVERIFY(!amb.nfe.xmlGerado);

        const QString xml = QString::fromUtf8(ler(caminho));
        // An empty list from validarComErros means the file passed validation.
        QCOMPARE(XmlValidatorNfe::validarComErros(xml), QStringList());
        XmlConsulta doc(xml);
        QCOMPARE(doc.texto("//ide/finNFe"), QStringLiteral("4"));
        QCOMPARE(doc.texto("//ide/cNF"), QStringLiteral("55667788"));
        // The document number typed with punctuation is written as digits only, and the name is
        // written in upper case. The IE loses its points in the same way.
        QCOMPARE(doc.texto("//dest/CNPJ"), QStringLiteral("22333444000181"));
        QCOMPARE(doc.texto("//dest/xNome"), QStringLiteral("CONSTRUTORA ALFA LTDA"));
        QCOMPARE(doc.texto("//dest/IE"), QStringLiteral("110042490114"));
        // The quotes typed in the description are kept as text in xProd.
        QCOMPARE(doc.texto("//det/prod/xProd"), QStringLiteral("Parafuso \"sextavado\""));
        // CSOSN 900 selects the ICMSSN900 group, whose vICMS is 18 % of 21.00 = 3.78.
        QCOMPARE(doc.texto("//det/imposto/ICMS/ICMSSN900/vICMS"), QStringLiteral("3.78"));
        QCOMPARE(doc.texto("//det/DFeReferenciado/chaveAcesso"), chave1);
        QCOMPARE(doc.texto("//ICMSTot/vBC"), QStringLiteral("21.00"));
        QCOMPARE(doc.texto("//ICMSTot/vFrete"), QStringLiteral("10.00"));
        QCOMPARE(doc.texto("//transp/modFrete"), QStringLiteral("1"));
        QCOMPARE(doc.texto("//transp/transporta/xNome"), QStringLiteral("Transportes Rápidos"));
        // The weight typed as "12.5" is written with three decimals.
        QCOMPARE(doc.texto("//transp/vol/pesoB"), QStringLiteral("12.500"));
        // No payment was added in the form, and the XML carries tPag 90.
        QCOMPARE(doc.texto("//pag/detPag/tPag"), QStringLiteral("90"));
        // infCpl starts with the typed observation, followed by the IBS sentence built from
        // aliquotaIbs 0.10.
        QVERIFY(doc.texto("//infAdic/infCpl")
                    .startsWith(QStringLiteral("Devolução parcial Destaque de IBS (0.1%)")));
        // Production: the technician is written.
        QCOMPARE(doc.texto("//infRespTec/email"), amb.instalacao.respTecEmail);
    }

    // A CSOSN typed without digits cannot name the item's ICMS group: the save stops with a message
    // that names it and writes nothing. One with other characters among its digits is its digits.
    void csosnSemDigitosNaoGrava_data()
    {
        QTest::addColumn<QString>("csosn");
        QTest::addColumn<QString>("grupo"); // empty: nothing is written
        QTest::newRow("letras") << "abc"
                                << "";
        QTest::newRow("marcacao") << "<x>"
                                  << "";
        QTest::newRow("com branco") << "10 2"
                                    << "ICMSSN102";
        QTest::newRow("pontuado") << "5.00"
                                  << "ICMSSN500";
    }
    void csosnSemDigitosNaoGrava()
    {
        QFETCH(QString, csosn);
        QFETCH(QString, grupo);
        Ambiente amb;
        const QString pasta = amb.pastaTemporaria.path();
        // Configuration 2 is used and its folder receives the file, so each row can find the
        // single XML written.
        configurar(amb.nfe, 2, pasta);
        EntradaDadosNfePage *p = abrir(amb);
        digitar(p, "nNF", "457");
        digitar(p, "serie", "1");
        adicionarProduto(amb, p,
                         {{"dialogo_codigo", "A10"},
                          {"dialogo_descricao", "Parafuso"},
                          {"dialogo_ncm", "73181500"},
                          {"dialogo_csosn", csosn},
                          {"dialogo_quantidade", "1"},
                          {"dialogo_valor", "10"}});
        clicar(p, "salvarXml");
        QTRY_VERIFY(!amb.snackBars().isEmpty());
        // Rows with an empty group expect a failure: the message starts with CSOSN, names item 1,
        // and no file is written.
        if (grupo.isEmpty()) {
            QVERIFY2(
                amb.snackBars().last().startsWith(QStringLiteral("❌ Erro ao salvar XML: Exception: CSOSN")),
                qPrintable(amb.snackBars().last()));
            QVERIFY2(amb.snackBars().last().contains(QStringLiteral("item 1")),
                     qPrintable(amb.snackBars().last()));
            QVERIFY(QDir(pasta).entryList({"*.xml"}).isEmpty());
            return;
        }
        QTRY_COMPARE(QDir(pasta).entryList({"*.xml"}).size(), 1);
        const XmlConsulta doc(
            QString::fromUtf8(ler(QDir(pasta).filePath(QDir(pasta).entryList({"*.xml"}).first()))));
        // ICMS holds exactly one child named after the digits: "10 2" gives ICMSSN102 and "5.00"
        // gives ICMSSN500.
        QCOMPARE(doc.filhos("//det/imposto/ICMS"), QStringList{grupo});
        // mid(6) drops the "ICMSSN" prefix, so "ICMSSN102" gives the expected CSOSN "102".
        QCOMPARE(doc.texto("//det/imposto/ICMS/*/CSOSN"), grupo.mid(6));
    }

    // Saves once, replaces the written file with an authorized one from the test data, then saves
    // again through the footer button and checks that the file stays byte for byte the same.
    void naoRegravaArquivoAutorizado()
    {
        Ambiente amb;
        const QString pasta = amb.pastaTemporaria.path();
        configurar(amb.nfe, 1, pasta);
        documentoMinimo(amb.nfe);
        EntradaDadosNfePage *p = abrirPeloMenu<EntradaDadosNfePage>(amb, QStringLiteral("menuItem9"));
        digitar(p, "nNF", "457");
        digitar(p, "serie", "1");
        digitar(p, "cNF", "02030401");
        clicar(p, "salvarXml");
        QTRY_VERIFY2(amb.nfe.chaveAcesso, qPrintable(amb.snackBars().join(QLatin1Char('\n'))));
        const QString arquivo = QDir(pasta).filePath("Nfe" + *amb.nfe.chaveAcesso + ".xml");
        QTRY_VERIFY(QFile::exists(arquivo));
        const QByteArray autorizado = ler(dados(QStringLiteral("guarda/nfeProc_autorizado.xml")));
        // The file on disk now holds authorized content under the same name that the next save
        // would use.
        escrever(arquivo, autorizado);

        clicar(p, "salvarXmlRodape");
        QTRY_VERIFY(amb.dialogoAberto());
        // The second save stops at a dialog instead of writing, as the unchanged bytes confirm.
        QCOMPARE(amb.dialogoAberto()->rotuloTitulo()->text(), QStringLiteral("Arquivo já Transmitido"));
        QCOMPARE(ler(arquivo), autorizado);
        // The QPointer turns null when the page object is destroyed, so the wait below ends once
        // leaving the page has deleted it.
        QPointer<EntradaDadosNfePage> pagina(p);
        clicar(amb.dialogoAberto(), "retornarXmlBloqueado");
        QTRY_VERIFY(pagina.isNull());
        QCOMPARE(amb.paginaAtual()->objectName(), QStringLiteral("menuPrincipal"));
        QCOMPARE(ler(arquivo), autorizado);
    }

    // The form fills itself from the state when it opens, and only then: deleting its only item
    // or emptying "Número NFe" keeps what the operator typed, through any later redraw.
    void mantemEdicoesSemItensOuNumero()
    {
        Ambiente amb;
        configurar(amb.nfe, 1);
        amb.nfe.nNF = QStringLiteral("900");
        amb.nfe.destXNome = QStringLiteral("CLIENTE DO ESTADO");
        // tpNF 0 in the state shows as "0 - Entrada" when the page opens.
        amb.nfe.tpNF = 0;
        amb.nfe.produtos = QList<ProdutoItem>{{{"codigo", "1"}, {"descricao", "Item do estado"}}};
        EntradaDadosNfePage *p = abrir(amb);
        QCOMPARE(escolhido(p, "tpNF"), QStringLiteral("0 - Entrada"));
        QCOMPARE(texto(p, "nNF"), QStringLiteral("900"));

        digitar(p, "destXNome", "Digitado");
        digitar(p, "observacao", "Entregar pela manhã");
        // Deleting the only item leaves an empty list. The typed fields must survive the redraw
        // that follows.
        acionarCartao(p, "listaProdutos", 0, "excluirProduto");
        QTRY_COMPARE(filho<ListaDeLinhas>(p, "listaProdutos")->quantidade(), 0);
        // The pause lets any later redraw run before the texts are checked.
        QTest::qWait(30);
        QCOMPARE(p->produtos().size(), 0);
        QCOMPARE(texto(p, "destXNome"), QStringLiteral("Digitado"));
        QCOMPARE(texto(p, "observacao"), QStringLiteral("Entregar pela manhã"));

        // The number emptied, then a redraw by a drop-down and one by the state.
        digitar(p, "nNF", "");
        escolher(p, "tpNF", "1 - Saída");
        // Changing the state triggers a redraw from the state. The typed texts and the empty
        // number must still win over it.
        amb.nfe.setNaturezaOperacao(QStringLiteral("Venda"));
        QTest::qWait(30);
        QCOMPARE(texto(p, "nNF"), QString());
        QCOMPARE(texto(p, "destXNome"), QStringLiteral("Digitado"));
        QCOMPARE(texto(p, "observacao"), QStringLiteral("Entregar pela manhã"));
        QCOMPARE(escolhido(p, "tpNF"), QStringLiteral("1 - Saída"));
        QCOMPARE(p->produtos().size(), 0);
        // The state keeps its document until the operator saves.
        QCOMPARE(amb.nfe.produtos->size(), 1);
        QCOMPARE(amb.nfe.nNF, std::optional<QString>(QStringLiteral("900")));
    }

    // The longest document: an item deleted from the middle of 990 leaves the others in order and
    // keeps every field the operator typed; the save writes the 989 items and the note.
    void mantemEdicoesAoExcluirEm990Itens()
    {
        Ambiente amb;
        const QString pasta = amb.pastaTemporaria.path();
        configurar(amb.nfe, 2, pasta);
        documentoMinimo(amb.nfe);
        QList<ProdutoItem> itens;
        for (int i = 1; i <= 990; ++i) {
            // Each item copies the first product of documentoMinimo, so all 990 items can be
            // saved. Only the code and the description change, for example code "7" and "ITEM 7".
            ProdutoItem item = amb.nfe.produtos->constFirst();
            item.insert("codigo", QString::number(i));
            item.insert("descricao", QStringLiteral("ITEM %1").arg(i));
            itens.append(item);
        }
        amb.nfe.produtos = itens;
        EntradaDadosNfePage *p = abrir(amb);
        QTRY_COMPARE(p->produtos().size(), 990);
        auto *lista = filho<ListaDeLinhas>(p, "listaProdutos");
        QCOMPARE(lista->quantidade(), 990);
        QCOMPARE(textosDoCartao(p, "listaProdutos", 989).first(), QStringLiteral("ITEM 990 (990)"));

        digitar(p, "destXNome", "Cliente digitado");
        digitar(p, "observacao", "Conferir volumes na entrega");
        // Index 499 is ITEM 500. After it goes, index 498 still shows ITEM 499, index 499 shows
        // ITEM 501, and the last index drops from 989 to 988.
        acionarCartao(p, "listaProdutos", 499, "excluirProduto");
        QTRY_COMPARE(lista->quantidade(), 989);
        QTest::qWait(30);
        QCOMPARE(p->produtos().size(), 989);
        QCOMPARE(textosDoCartao(p, "listaProdutos", 498).first(), QStringLiteral("ITEM 499 (499)"));
        QCOMPARE(textosDoCartao(p, "listaProdutos", 499).first(), QStringLiteral("ITEM 501 (501)"));
        QCOMPARE(textosDoCartao(p, "listaProdutos", 988).first(), QStringLiteral("ITEM 990 (990)"));
        QCOMPARE(texto(p, "destXNome"), QStringLiteral("Cliente digitado"));
        QCOMPARE(texto(p, "observacao"), QStringLiteral("Conferir volumes na entrega"));
        // The number the page opened with survives the deletion in the middle of the list.
        QCOMPARE(texto(p, "nNF"), QStringLiteral("1"));

        clicar(p, "salvarXml");
        QTRY_COMPARE(QDir(pasta).entryList({"*.xml"}).size(), 1);
        QVERIFY2(amb.snackBars().last().startsWith(QStringLiteral("✅ XML sincronizado salvo em: ")),
                 qPrintable(amb.snackBars().last()));
        QCOMPARE(amb.nfe.produtos->size(), 989);
        // In the saved state, index 499 holds code 501, so the saved order matches the page's
        // order.
        QCOMPARE(amb.nfe.produtos->at(499).value("codigo"), QStringLiteral("501"));
        QCOMPARE(amb.nfe.destXNome, std::optional<QString>(QStringLiteral("Cliente digitado")));
        QVERIFY2(amb.nfe.infCplMensagem.value_or(QString()).startsWith(QStringLiteral("Conferir volumes")),
                 qPrintable(amb.nfe.infCplMensagem.value_or(QString())));
        // The save's notifications leave the form as it was.
        QTest::qWait(30);
        QCOMPARE(lista->quantidade(), 989);
        QCOMPARE(texto(p, "observacao"), QStringLiteral("Conferir volumes na entrega"));
    }

    void restaurarNaoPreencheDeNovo()
    {
        Ambiente amb;
        configurar(amb.nfe, 1);
        amb.nfe.nNF = QStringLiteral("900");
        amb.nfe.produtos = QList<ProdutoItem>{{{"codigo", "1"}, {"descricao", "Item"}}};
        EntradaDadosNfePage *p = abrir(amb);
        digitar(p, "destXNome", "Digitado");
        // restaurar clears nNF and the products in the state. The page keeps its number, the typed
        // name and its item, because it fills itself from the state only when it opens.
        clicar(p, "restaurar");
        QTest::qWait(30);
        QVERIFY(!amb.nfe.nNF && !amb.nfe.produtos);
        QCOMPARE(texto(p, "nNF"), QStringLiteral("900"));
        QCOMPARE(texto(p, "destXNome"), QStringLiteral("Digitado"));
        QCOMPARE(p->produtos().size(), 1);
    }

    // Values typed into boxes that are later hidden are still saved. Only the choice that hides
    // the box changes.
    void caixasOcultasAindaSalvam()
    {
        Ambiente amb;
        configurar(amb.nfe, 1, amb.pastaTemporaria.path());
        documentoMinimo(amb.nfe);
        EntradaDadosNfePage *p = abrir(amb);
        escolher(p, "indIntermed", "1 - Com Intermediário.");
        QVERIFY(visivel(p, "caixaIntermediador"));
        digitar(p, "indInterRespTecCnpj", "33.444.555/0001-06");
        digitar(p, "indInteridToken", "LOJA-77");
        // Choosing indIntermed 0 hides the box, but the CNPJ and the token typed into it reach the
        // state unchanged, punctuation included.
        escolher(p, "indIntermed", "0 - Sem Intermediário.");
        QVERIFY(!visivel(p, "caixaIntermediador"));

        escolher(p, "modFrete", "0 - Por conta do Emitente (CIF)");
        QVERIFY(visivel(p, "transportadora"));
        digitar(p, "transpXNome", "Transportadora Beta");
        digitar(p, "pesoL", "3.2");
        // With modFrete 9 the carrier box is hidden, and the save stores modFrete "9" along with
        // the carrier name and pesoL typed before.
        escolher(p, "modFrete", "9 - Sem Frete");
        QVERIFY(!visivel(p, "transportadora"));

        clicar(p, "salvarXml");
        QTRY_VERIFY2(amb.nfe.chaveAcesso, qPrintable(amb.snackBars().join(QLatin1Char('\n'))));
        QCOMPARE(amb.nfe.indIntermed, 0);
        QCOMPARE(amb.nfe.indInterRespTecCnpj, std::optional<QString>(QStringLiteral("33.444.555/0001-06")));
        QCOMPARE(amb.nfe.indInteridToken, std::optional<QString>(QStringLiteral("LOJA-77")));
        QCOMPARE(amb.nfe.modFrete, QStringLiteral("9"));
        QCOMPARE(amb.nfe.transpXNome, std::optional<QString>(QStringLiteral("Transportadora Beta")));
        QCOMPARE(amb.nfe.pesoL, std::optional<QString>(QStringLiteral("3.2")));
    }

    void totaisEFrases()
    {
        Ambiente amb;
        configurar(amb.nfe, 2, amb.pastaTemporaria.path());
        // Totals of an import.
        amb.nfe.vFrete = 12.5;
        amb.nfe.vBCST = 3;
        amb.nfe.vNF = 99;
        amb.nfe.vII = 4;
        amb.nfe.infCplMensagem = QStringLiteral("Pedido 12");
        EntradaDadosNfePage *p = abrir(amb);
        QCOMPARE(texto(p, "vFrete"), QStringLiteral("12.50"));
        QCOMPARE(texto(p, "vBCST"), QStringLiteral("3.00"));
        // "1,5" is read as 1.5 and stored as a number.
        digitar(p, "vSeg", "1,5"); // the decimal comma of Brazil
        clicar(p, "salvarXml");
        // The saved message is the existing "Pedido 12" followed by the homologation sentence and
        // the IBS/CBS sentence built from the rates 0.1 and 0.9.
        const QString esperado = QStringLiteral("Pedido 12 PROJETO NFe AMBIENTE DE HOMOLOGACAO - SEM VALOR "
                                                "FISCAL. Destaque de IBS (0.1%) e CBS (0.9%) "
                                                "para fins de teste e apuração do período de transição, "
                                                "conforme Lei Complementar nº 214/2025. Tributos "
                                                "sem impacto no valor total da nota em 2026.");
        QTRY_COMPARE(amb.nfe.infCplMensagem, std::optional<QString>(esperado));
        // After the save vNF and vII read 0, while the seeded vBCST and vFrete keep their values.
        QCOMPARE(amb.nfe.vNF, std::optional<double>(0));
        QCOMPARE(amb.nfe.vII, std::optional<double>(0));
        QCOMPARE(amb.nfe.vBCST, std::optional<double>(3));
        QCOMPARE(amb.nfe.vFrete, std::optional<double>(12.5));
        QCOMPARE(amb.nfe.vSeg, std::optional<double>(1.5));

        // Reopened and saved again: each sentence once.
        p->fechar();
        p = abrir(amb);
        QCOMPARE(texto(p, "observacao"), esperado);
        amb.nfe.infCplMensagem.reset();
        clicar(p, "salvarXml");
        QTRY_COMPARE(amb.nfe.infCplMensagem, std::optional<QString>(esperado));
    }
};

// QTEST_MAIN provides main, creates the application object and runs every slot. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstEntradaDadosNfePage)
#include "tst_entrada_dados_nfe_page.moc"
