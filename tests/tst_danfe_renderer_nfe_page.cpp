/*
 * Tests for the NF-e DANFE summary page, which reads a document XML and fills labels, a barcode, a
 * reference list, a paged product table and totals. Each slot builds an Ambiente, puts XML text
 * into amb.nfe, opens the page, and checks the widgets it finds by object name. Loading goes
 * through the "carregarXml" button: amb.plataforma.proximoArquivo names the file the picker hands
 * back, and the outcome shows up in amb.snackBars(). Two local helpers flatten the table and the
 * references into pipe-joined strings, so a whole screen can be compared as one string list.
 */
#include "danfe_itens.h"
#include "danfe_telas.h"
#include "modules/danfe_renderer_nfe_page.h"
#include "suporte/ambiente.h"
#include "suporte/arquivos.h"
#include "ui/codigo_barras.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// Gives one string per table row, with the cells joined by '|' in column order, e.g.
// "P-002|ARRUELA LISA 8MM|1200.0000|PC|0,32|379,56". A page with no "tabelaProdutos" gives an
// empty list, so tests can count the rows even when there is no table.
QStringList linhasTabela(QWidget *pagina)
{
    QStringList linhas;
    auto *tabela = pagina->findChild<QTableWidget *>(QStringLiteral("tabelaProdutos"));
    if (!tabela)
        return linhas;
    for (int l = 0; l < tabela->rowCount(); ++l) {
        QStringList celulas;
        for (int c = 0; c < tabela->columnCount(); ++c)
            celulas << tabela->item(l, c)->text();
        linhas << celulas.join(QLatin1Char('|'));
    }
    return linhas;
}

// The referenced documents as "numero|serie|modelo|chave", row by row.
QStringList referencias(QWidget *pagina)
{
    // Rows are formed by position across four separate findChildren lists, so the i-th label of
    // each name must belong to the same reference. The loop runs over the number labels, so the
    // other three lists must be at least as long.
    const auto coluna = [&](const char *nome) { return pagina->findChildren<QLabel *>(QLatin1String(nome)); };
    const auto numeros = coluna("refNumero"), series = coluna("refSerie"), modelos = coluna("refModelo"),
               chaves = coluna("refChave");
    QStringList linhas;
    // With no "refNumero" labels, as when a document has no references, the result is empty.
    for (qsizetype i = 0; i < numeros.size(); ++i)
        linhas << QStringList{numeros.at(i)->text(), series.at(i)->text(), modelos.at(i)->text(),
                              chaves.at(i)->text()}
                      .join(QLatin1Char('|'));
    return linhas;
}

} // namespace

// Each private slot is one test case; a slot with a _data twin runs once per row of it.
class TstDanfeRendererNfePage : public QObject
{
    Q_OBJECT
private slots:
    void mostraODocumento()
    {
        // The state's numbering (999/9) and tpAmb 1 differ from the fixture's values, so the
        // 4567/1 and HOMOLOGAÇÃO expected below can only come from the XML.
        Ambiente amb;
        // Nothing of the state but the XML counts.
        amb.nfe.setNumeracao(QStringLiteral("999"), QStringLiteral("9"));
        amb.nfe.setTpAmb(1);
        amb.nfe.xmlAssinado = textoFixture(QStringLiteral("tela_nfe_autorizada.xml"));
        // Opening the page must emit no changed signal, which shows the screen only reads the
        // state.
        QSignalSpy avisos(&amb.nfe, &NfeState::changed);
        auto *tela = abrirDanfeNfe(amb);
        // Lets queued work run before the spy is counted, so a late signal would still be caught.
        QTest::qWait(20);
        QCOMPARE(avisos.count(), 0); // computes nothing in the state
        QCOMPARE(tela->appBar()->titulo(), QStringLiteral("Visualização NF-e (Resumo)"));

        QCOMPARE(rotulo(tela, "numeroNfe"), QStringLiteral("NF-e Nº 4567"));
        QCOMPARE(rotulo(tela, "serieNfe"), QStringLiteral("Série: 1"));
        QCOMPARE(rotulo(tela, "naturezaNfe"), QStringLiteral("Natureza: VENDA DE MERCADORIA - CFOP: 5102"));
        QCOMPARE(rotulo(tela, "ambiente"), QStringLiteral("HOMOLOGAÇÃO"));
        QCOMPARE(rotulo(tela, "semValorFiscal"), QStringLiteral("SEM VALOR FISCAL"));
        auto *barras = tela->findChild<CodigoBarras *>(QStringLiteral("codigoBarras"));
        QVERIFY(barras);
        // The barcode carries the 44-digit key with no spaces. The label below shows the same key
        // in 11 groups of four, each followed by a space, hence the trailing blank.
        QCOMPARE(barras->texto(), QStringLiteral("35240511222333000181550010000045671123456780"));
        QCOMPARE(barras->height(), 40);
        QCOMPARE(rotulo(tela, "chaveAcesso"),
                 QStringLiteral("3524 0511 2223 3300 0181 5500 1000 0045 6711 2345 6780 "));
        QCOMPARE(tela->findChild<QToolButton *>(QStringLiteral("copiarChave"))->toolTip(),
                 QStringLiteral("Copiar chave limpa"));
        QCOMPARE(rotulo(tela, "protocolo"),
                 QStringLiteral("Protocolo: 135240001234567 em 01/05/2024  10:15"));

        QCOMPARE(rotulo(tela, "textoEmitente"),
                 QStringLiteral("FERRAGENS MODELO LTDA \nCNPJ/CPF: 11222333000181"));
        QCOMPARE(rotulo(tela, "textoDestinatario"),
                 QStringLiteral("COMERCIAL EXEMPLO LTDA \nDoc: 33444555000166 | End: AVENIDA PAULISTA, 1000\n"
                                "Contribuinte ICMS"));
        QCOMPARE(rotulo(tela, "textoTransportadora"),
                 QStringLiteral("TRANSPORTES RAPIDOS LTDA \nDoc: 55666777000188"));

        QCOMPARE(referencias(tela),
                 QStringList({"1234|1|55|3524 0499 8887 7700 0166 5500 1000 0012 3418 7654 3215 ",
                              "5678|2|01|Série/Nº Informados Manualmente",
                              "91|0|01|Série/Nº Informados Manualmente",
                              "45678|3|57|3524 0455 6667 7700 0188 5700 3000 0456 7811 1223 3447 "}));

        // Quantity shows four decimals with a point, money two with a comma. The first description
        // is cut and ends in "...". 1200 × 0,32 would be 384,00, yet the row shows 379,56, so the
        // price is rounded for display and the total is not recomputed from it.
        QCOMPARE(linhasTabela(tela),
                 QStringList({"P-001|PARAFUSO SEXTAVADO M8 X 40 ZIN...|10.0000|CX|45,50|455,00",
                              "P-002|ARRUELA LISA 8MM|1200.0000|PC|0,32|379,56",
                              "S-010|MONTAGEM DE ESTANTE|1.0000|UN|400,00|400,00"}));
        auto *tabela = tela->findChild<QTableWidget *>(QStringLiteral("tabelaProdutos"));
        // Both scroll bars are forced on, so the table's layout does not shift with its content.
        QCOMPARE(tabela->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(tabela->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Column 5, the line total, is bold.
        QVERIFY(tabela->item(0, 5)->font().bold());
        // Three items fit on one page, so no pager is built.
        QVERIFY(!existe(tela, "paginador"));

        // The totals as the XML writes them; the items' money with a decimal comma.
        QCOMPARE(rotulo(tela, "totalNota"), QStringLiteral("R$ 1234.56"));
        QCOMPARE(rotulo(tela, "totalIssqn"), QStringLiteral("R$ 20.00"));
        QCOMPARE(
            rotulo(tela, "dadosAdicionais"),
            QStringLiteral("Pedido 4567. Documento emitido por ME ou EPP optante pelo Simples Nacional."));
        QVERIFY(teste::botao(tela, "imprimirNfe")->isEnabled());

        // Copying puts the bare 44-digit key, not the spaced label text, into the platform
        // clipboard and reports it with one snack bar.
        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("copiarChave")), Qt::LeftButton);
        QCOMPARE(amb.plataforma.areaDeTransferencia,
                 QStringLiteral("35240511222333000181550010000045671123456780"));
        QCOMPARE(amb.snackBars(), QStringList{"Chave copiada com sucesso!"});
    }

    // After an authorisation the state holds the signed XML, without protocol, and the authorised XML
    // the transmission kept: the screen shows the authorised one when it is that very document (the
    // same key), with its protocol; the authorised XML of another note is not shown.
    void protocoloDoAutorizadoDoMesmoDocumento_data()
    {
        // The "outra nota" row expects an empty number and date: the signed XML has no protNFe,
        // and the authorised XML is rejected because its key differs.
        QTest::addColumn<bool>("mesmaChave");
        QTest::addColumn<QString>("protocolo");
        QTest::newRow("mesmo documento") << true << "Protocolo: 135240001234567 em 01/05/2024  10:15";
        QTest::newRow("outra nota") << false << "Protocolo:  em ";
    }
    void protocoloDoAutorizadoDoMesmoDocumento()
    {
        QFETCH(bool, mesmaChave);
        QFETCH(QString, protocolo);
        Ambiente amb;
        QString autorizado = textoFixture(QStringLiteral("tela_nfe_autorizada.xml"));
        QString assinado = autorizado;
        // DotMatchesEverythingOption lets ".*" cross newlines. The match is greedy, so it removes
        // everything from the first <protNFe to the last </protNFe>.
        assinado.remove(QRegularExpression(QStringLiteral("<protNFe.*</protNFe>"),
                                           QRegularExpression::DotMatchesEverythingOption));
        // Guards the setup: if the removal missed, the signed XML would supply the protocol by
        // itself and the test would prove nothing.
        QVERIFY(!assinado.contains(QStringLiteral("nProt")));
        // Only the Id key of the authorised copy changes, so the two XMLs differ in nothing but
        // which document they name.
        if (!mesmaChave)
            autorizado.replace(QStringLiteral("NFe35240511222333000181550010000045671123456780"),
                               QStringLiteral("NFe35240511222333000181550010000045681123456785"));
        amb.nfe.xmlAssinado = assinado;
        amb.nfe.retornoXml = autorizado;
        auto *tela = amb.abrir<DanfeRendererNfePage>();
        QTest::qWait(20);
        QCOMPARE(rotulo(tela, "protocolo"), protocolo);
        // In both rows the number still comes from the signed XML.
        QCOMPARE(rotulo(tela, "numeroNfe"), QStringLiteral("NF-e Nº 4567"));
    }

    // The date and time the document writes, whatever the zone of this machine's clock.
    void horaComoODocumentoDiz()
    {
        verificarFusoDiferente();
        Ambiente amb;
        // Receipt time 08:45:33 at -03:00 must show as "08:45": the clock as written, seconds
        // dropped, and no shift to the local zone.
        amb.nfe.xmlAssinado = textoFixture(QStringLiteral("tela_nfe_autorizada.xml"))
                                  .replace(QStringLiteral("<dhRecbto>2024-05-01T10:15:30-03:00"),
                                           QStringLiteral("<dhRecbto>2024-05-01T08:45:33-03:00"));
        auto *tela = abrirDanfeNfe(amb);
        QCOMPARE(rotulo(tela, "protocolo"),
                 QStringLiteral("Protocolo: 135240001234567 em 01/05/2024  08:45"));
    }

    // Names, address and notes of a document that look like markup are shown as the characters
    // they are: no forged heading, no picture read from a local file.
    void documentoComMarcacaoMostraTextoLiteral()
    {
        Ambiente amb;
        const QString png = amb.pastaTemporaria.filePath(QStringLiteral("selo.png"));
        // A real 40×40 image is written to disk, so a label that parsed <img> would have a file it
        // could load.
        QImage(40, 40, QImage::Format_RGB32).save(png);
        const QString destinatario = QStringLiteral("<b>Comercial</b>") + imagemLocal(png);
        const QString adicionais = tituloForjado + imagemLocal(png);
        // forjar swaps each fixture text for its markup-laden replacement before the page reads
        // the XML.
        amb.nfe.xmlAssinado = forjar(
            textoFixture(QStringLiteral("tela_nfe_autorizada.xml")),
            {{QStringLiteral("FERRAGENS MODELO LTDA"), tituloForjado},
             {QStringLiteral("COMERCIAL EXEMPLO LTDA"), destinatario},
             {QStringLiteral("AVENIDA PAULISTA"), QStringLiteral("<i>Rua</i>")},
             {QStringLiteral("TRANSPORTES RAPIDOS LTDA"), QStringLiteral("<font color=red>PAGO</font>")},
             {QStringLiteral("VENDA DE MERCADORIA"), QStringLiteral("<u>VENDA</u>")},
             {QStringLiteral("ARRUELA LISA 8MM"), QStringLiteral("<b>ARRUELA</b>")},
             {QStringLiteral("Pedido 4567. Documento emitido por ME ou EPP optante pelo Simples Nacional."),
              adicionais}});
        auto *tela = abrirDanfeNfe(amb);
        QTest::qWait(20);
        // Expected texts are the raw tags, character for character, so any label rendering rich
        // text would fail these comparisons.
        QCOMPARE(rotulo(tela, "textoEmitente"),
                 tituloForjado + QStringLiteral(" \nCNPJ/CPF: 11222333000181"));
        QCOMPARE(rotulo(tela, "textoDestinatario"),
                 destinatario +
                     QStringLiteral(" \nDoc: 33444555000166 | End: <i>Rua</i>, 1000\nContribuinte ICMS"));
        QCOMPARE(rotulo(tela, "textoTransportadora"),
                 QStringLiteral("<font color=red>PAGO</font> \nDoc: 55666777000188"));
        QCOMPARE(rotulo(tela, "naturezaNfe"), QStringLiteral("Natureza: <u>VENDA</u> - CFOP: 5102"));
        QCOMPARE(rotulo(tela, "dadosAdicionais"), adicionais);
        // Item descriptions in the table are also left as the literal markup.
        QCOMPARE(linhasTabela(tela).at(1), QStringLiteral("P-002|<b>ARRUELA</b>|1200.0000|PC|0,32|379,56"));
        verificarTextoSimples(tela);
    }

    // A page change rebuilds the item table and the pager only; the rest of the card stays.
    void trocaDePaginaRefazSoOsItens()
    {
        Ambiente amb;
        // 20 items at 9 rows per page make 3 pages: items 1–9, 10–18 and 19–20. Page 2 therefore
        // starts with PRODUTO 010.
        amb.nfe.xmlAssinado = documentoComItens(textoFixture(QStringLiteral("tela_nfe_autorizada.xml")), 20);
        auto *tela = abrirDanfeNfe(amb);
        // A QPointer becomes null if its widget is deleted. Together with the identity checks
        // below, this shows the header widgets survive the page change rather than being rebuilt.
        const QPointer<QLabel> emitente = tela->findChild<QLabel *>(QStringLiteral("textoEmitente"));
        const QPointer<CodigoBarras> barras = tela->findChild<CodigoBarras *>(QStringLiteral("codigoBarras"));
        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("proximaPagina")), Qt::LeftButton);
        QCOMPARE(rotulo(tela, "paginaTexto"), QStringLiteral("Página 2 de 3"));
        QVERIFY(linhasTabela(tela).constFirst().contains(QStringLiteral("|PRODUTO 010|")));
        // Lets any deferred deletions run before the pointers are checked.
        QTest::qWait(20);
        QVERIFY(emitente && barras);
        QCOMPARE(tela->findChild<QLabel *>(QStringLiteral("textoEmitente")), emitente.data());
        QCOMPARE(tela->findChild<CodigoBarras *>(QStringLiteral("codigoBarras")), barras.data());
        // Exactly one pager and one table remain, so the old ones were removed, not left beside
        // the new ones.
        QCOMPARE(tela->findChildren<QWidget *>(QStringLiteral("paginador")).size(), 1);
        QCOMPARE(tela->findChildren<QTableWidget *>(QStringLiteral("tabelaProdutos")).size(), 1);
    }

#ifdef Q_OS_UNIX
    // "CARREGAR XML" reads the file off the window's thread: while a slow file arrives the screen
    // works (the pager moves), and the document shows once it is in.
    void carregarNaoPrendeAJanela()
    {
        Ambiente amb;
        amb.nfe.xmlAssinado = documentoComItens(textoFixture(QStringLiteral("tela_nfe_autorizada.xml")), 20);
        auto *tela = abrirDanfeNfe(amb);
        const QString caminho = amb.pastaTemporaria.filePath(QStringLiteral("chegando.xml"));
        // The file is created at the path the picker will return. The load cannot complete until
        // liberar is set below.
        ArquivoLento arquivo(caminho, teste::ler(teste::dados(QStringLiteral("danfe_nfe_lote.xml"))));
        amb.plataforma.proximoArquivo = caminho;
        QTest::mouseClick(teste::botao(tela, "carregarXml"), Qt::LeftButton);
        // After 50 ms there is still no snack bar, and the pager still answers the click, so the
        // window is not blocked.
        QTest::qWait(50);
        QVERIFY(amb.snackBars().isEmpty());
        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("proximaPagina")), Qt::LeftButton);
        // paginaAtual counts from zero, so 1 is the second page.
        QCOMPARE(tela->paginaAtual(), 1);
        arquivo.liberar = true;
        QTRY_COMPARE(amb.snackBars(), QStringList{"NF-e Modelo 55 carregada com sucesso!"});
        // A newly loaded document starts back on the first page.
        QCOMPARE(tela->paginaAtual(), 0);
        QCOMPARE(rotulo(tela, "numeroNfe"), QStringLiteral("NF-e Nº 4568"));
        QCOMPARE(tela->caminhoXml(), caminho);
    }
#endif

    void semXml()
    {
        Ambiente amb;
        amb.nfe.setNumeracao(QStringLiteral("999"), QStringLiteral("9"));
        auto *tela = abrirDanfeNfe(amb);
        // With no XML, the state's numbering is not shown, and the number is left empty.
        QCOMPARE(rotulo(tela, "numeroNfe"), QStringLiteral("NF-e Nº "));
        QCOMPARE(rotulo(tela, "ambiente"), QStringLiteral("PRODUÇÃO"));
        QVERIFY(!existe(tela, "codigoBarras"));
        QVERIFY(!existe(tela, "semValorFiscal"));
        QVERIFY(!existe(tela, "naturezaNfe"));
        QVERIFY(!existe(tela, "referencias"));
        QCOMPARE(rotulo(tela, "protocolo"), QStringLiteral("Protocolo: "));
        QCOMPARE(rotulo(tela, "textoTransportadora"), QStringLiteral(" \nDoc: "));
        QCOMPARE(rotulo(tela, "semItens"), QStringLiteral("Selecione um XML de NF-e"));
        // Without a document the total shows with a comma, "R$ 0,00", unlike the point of XML
        // totals.
        QCOMPARE(rotulo(tela, "totalNota"), QStringLiteral("R$ 0,00"));
        // Printing needs a document. Loading is always offered.
        QVERIFY(!teste::botao(tela, "imprimirNfe")->isEnabled());
        QVERIFY(teste::botao(tela, "carregarXml")->isEnabled());
    }

    void documentoIncompleto()
    {
        Ambiente amb;
        // A minimal document with no key, protocol, CFOP, transport data or prices.
        amb.nfe.xmlAssinado = QStringLiteral("<NFe><infNFe><ide><tpAmb>1</tpAmb><natOp>REMESSA</natOp></ide>"
                                             "<det><prod><cProd>1</cProd></prod></det></infNFe></NFe>");
        auto *tela = abrirDanfeNfe(amb);
        QCOMPARE(rotulo(tela, "ambiente"), QStringLiteral("PRODUÇÃO"));
        // The trailing space stands where the CFOP part would follow.
        QCOMPARE(rotulo(tela, "naturezaNfe"), QStringLiteral("Natureza: REMESSA "));
        QCOMPARE(rotulo(tela, "protocolo"), QStringLiteral("Protocolo:  em "));
        // With no transport block the carrier line reads "FRETE POR CONTA DO EMITENTE".
        QCOMPARE(rotulo(tela, "textoTransportadora"), QStringLiteral("FRETE POR CONTA DO EMITENTE \nDoc: "));
        QVERIFY(!existe(tela, "codigoBarras"));
        // Missing product fields show as empty cells, and missing money shows as 0,00.
        QCOMPARE(linhasTabela(tela), QStringList{"1||||0,00|0,00"});
    }

    void paginador_data()
    {
        // The limit case: 9 items fit one page with no pager, and 10 need a second page holding
        // one row.
        QTest::addColumn<int>("itens");
        QTest::addColumn<bool>("comPaginador");
        QTest::newRow("9 itens") << 9 << false;
        QTest::newRow("10 itens") << 10 << true;
    }
    void paginador()
    {
        QFETCH(int, itens);
        QFETCH(bool, comPaginador);
        Ambiente amb;
        amb.nfe.xmlAssinado =
            documentoComItens(textoFixture(QStringLiteral("tela_nfe_autorizada.xml")), itens);
        auto *tela = abrirDanfeNfe(amb);
        QCOMPARE(linhasTabela(tela).size(), 9);
        QCOMPARE(existe(tela, "paginador"), comPaginador);
        if (!comPaginador)
            return;
        QCOMPARE(rotulo(tela, "paginaTexto"), QStringLiteral("Página 1 de 2"));
        // Back is disabled on the first page, and next is disabled on the last.
        QVERIFY(!tela->findChild<QToolButton *>(QStringLiteral("paginaAnterior"))->isEnabled());
        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("proximaPagina")), Qt::LeftButton);
        QCOMPARE(rotulo(tela, "paginaTexto"), QStringLiteral("Página 2 de 2"));
        QVERIFY(!tela->findChild<QToolButton *>(QStringLiteral("proximaPagina"))->isEnabled());
        const QStringList pagina2 = linhasTabela(tela);
        QCOMPARE(pagina2.size(), 1);
        QVERIFY2(pagina2.constFirst().contains(QStringLiteral("|PRODUTO 010|")),
                 qPrintable(pagina2.constFirst()));
    }

    // A reading that stops early shows what it read before; the references shown are only those
    // of the document on screen.
    void leituraInterrompida()
    {
        Ambiente amb;
        amb.nfe.xmlAssinado = textoFixture(QStringLiteral("tela_nfe_autorizada.xml"));
        auto *tela = abrirDanfeNfe(amb);
        QCOMPARE(referencias(tela).size(), 4);
        // setXmlAssinado is used here, not plain assignment, so the open page picks up the change
        // and rereads.
        amb.nfe.setXmlAssinado(
            QStringLiteral("<NFe><ide><nNF>12</nNF></ide><det><prod><cProd>A</cProd></prod></det>"
                           "<det/><NFref><refNF><nNF>1</nNF></refNF></NFref>"
                           "<infProt><nProt>9</nProt></infProt></NFe>"));
        // The new document shows once the worker has read it.
        QTRY_COMPARE(rotulo(tela, "numeroNfe"), QStringLiteral("NF-e Nº 12"));
        // Only the first det becomes a row. Nothing after the empty <det/> reaches the screen: not
        // the reference, not the protocol. The four references of the previous document are
        // cleared as well.
        QCOMPARE(linhasTabela(tela).size(), 1);
        QVERIFY(!existe(tela, "referencias"));
        QCOMPARE(rotulo(tela, "protocolo"), QStringLiteral("Protocolo: "));
    }

    void carregaXmlModelo55()
    {
        Ambiente amb;
        amb.nfe.xmlAssinado = documentoComItens(textoFixture(QStringLiteral("tela_nfe_autorizada.xml")), 20);
        auto *tela = abrirDanfeNfe(amb);
        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("proximaPagina")), Qt::LeftButton);
        QCOMPARE(tela->paginaAtual(), 1);

        // A sending batch is kept as read.
        const QString arquivo = teste::dados(QStringLiteral("danfe_nfe_lote.xml"));
        // The page is on page 2 before loading, so the reset to page 0 below can be seen.
        amb.plataforma.proximoArquivo = arquivo;
        QSignalSpy avisos(&amb.nfe, &NfeState::changed);
        QTest::mouseClick(teste::botao(tela, "carregarXml"), Qt::LeftButton);
        QTRY_COMPARE(amb.snackBars(), QStringList{"NF-e Modelo 55 carregada com sucesso!"});
        // The picker is asked only for "xml" files.
        QCOMPARE(amb.plataforma.extensoesPedidas, QStringList{"xml"});
        // The state receives the file's exact UTF-8 text, as read, yet emits no changed signal.
        QCOMPARE(*amb.nfe.xmlAssinado, QString::fromUtf8(teste::ler(arquivo)));
        QCOMPARE(avisos.count(), 0);
        QCOMPARE(tela->caminhoXml(), arquivo);
        QCOMPARE(tela->paginaAtual(), 0);
        QCOMPARE(rotulo(tela, "numeroNfe"), QStringLiteral("NF-e Nº 4568"));
    }

    void recusas_data()
    {
        // Each row is a file the load must refuse; the previous document must then stay on screen
        // and in the state.
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("modelo 65") << teste::ler(teste::dados(QStringLiteral("tela_nfce_assinada.xml")))
                                   << "Modelo 65 inválido! Selecione apenas XML de NF-e (Modelo 55).";
        // mod outside ide is not read as the model, so the message shows an empty model.
        QTest::newRow("sem ide/mod") << QByteArray("<NFe><mod>55</mod><ide/></NFe>")
                                     << "Modelo  inválido! Selecione apenas XML de NF-e (Modelo 55).";
        // The root element is never closed.
        QTest::newRow("nao abre") << QByteArray("<NFe><ide><mod>55</mod></ide>")
                                  << "Arquivo XML inválido ou corrompido.";
        // A lone 0xE7 byte is not valid UTF-8. The message gets error detail appended, hence the
        // prefix match below.
        QTest::newRow("nao e UTF-8") << QByteArray("<NFe><ide><mod>55</mod></ide><x>\xE7</x></NFe>")
                                     << "Erro ao ler arquivo: ";
    }
    void recusas()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, mensagem);
        Ambiente amb;
        const QString anterior = textoFixture(QStringLiteral("tela_nfe_autorizada.xml"));
        amb.nfe.xmlAssinado = anterior;
        auto *tela = abrirDanfeNfe(amb);
        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("outro.xml"));
        teste::escrever(arquivo, conteudo);
        amb.plataforma.proximoArquivo = arquivo;
        QTest::mouseClick(teste::botao(tela, "carregarXml"), Qt::LeftButton);
        QTRY_COMPARE(amb.snackBars().size(), 1);
        QVERIFY2(amb.snackBars().constFirst().startsWith(mensagem), qPrintable(amb.snackBars().constFirst()));
        // A refused file leaves the state's XML, the recorded path and the shown number as they
        // were.
        QCOMPARE(*amb.nfe.xmlAssinado, anterior);
        QCOMPARE(tela->caminhoXml(), QString());
        QCOMPARE(rotulo(tela, "numeroNfe"), QStringLiteral("NF-e Nº 4567"));
    }

    void cancelarOArquivoNaoMudaNada()
    {
        Ambiente amb;
        auto *tela = abrirDanfeNfe(amb);
        // With no proximoArquivo set, the picker is still asked for xml files, and the page
        // changes nothing.
        QTest::mouseClick(teste::botao(tela, "carregarXml"), Qt::LeftButton);
        QTest::qWait(20);
        QCOMPARE(amb.plataforma.extensoesPedidas, QStringList{"xml"});
        QVERIFY(amb.snackBars().isEmpty());
        // xmlAssinado stays unset, not set to empty text.
        QVERIFY(!amb.nfe.xmlAssinado);
    }
};

// A test class declared in a .cpp needs its moc output included here for Q_OBJECT to link.
QTEST_MAIN(TstDanfeRendererNfePage)
#include "tst_danfe_renderer_nfe_page.moc"
