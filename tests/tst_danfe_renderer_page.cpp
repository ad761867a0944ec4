/*
 * Tests the NFC-e DANFE screen, DanfeRendererPage, through the Ambiente test environment. Each
 * slot fills or loads an NfceState, opens the screen with abrirDanfeNfce, then reads widgets by
 * object name with rotulo and existe, plus the two local helpers that flatten item and payment
 * rows into strings. Together the cases fix what is drawn from the state alone versus from a
 * signed and authorised XML, and show that markup is displayed literally. They also cover how the
 * ten-row pager moves, and how "CARREGAR XML" reads a file off the window thread, rejects anything
 * but a readable model-65 document, and replaces the state's XML without emitting
 * NfceState::changed. Many checks wait with qWait or QTRY_* because the XML texts are read
 * asynchronously.
 */
#include "danfe_itens.h"
#include "danfe_telas.h"
#include "menu/menu_principal.h"
#include "modules/danfe_renderer_nfe_page.h"
#include "modules/danfe_renderer_page.h"
#include "suporte/ambiente.h"
#include "suporte/arquivos.h"
#include "suporte/documentos_exemplo.h"
#include "ui/codigo_qr.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThreadPool>
#include <QToolButton>
#include <QtTest>

namespace {

// Each item row as its six cells joined by "|", in the order shown.
QStringList linhasItens(QWidget *pagina)
{
    // Rows come back in findChildren order, which the assertions treat as display order, so a
    // layout that creates rows out of order would break every comparison of whole lists.
    QStringList linhas;
    for (QWidget *linha : pagina->findChildren<QWidget *>(QStringLiteral("linhaItem"))) {
        QStringList celulas;
        // Every QLabel under the row counts as a cell. For the first item of preencher this yields
        // code, description, quantity, unit, unit price and total, as in "A1|ARROZ TIPO 1 PACOTE
        // 5KG|2|UN|25,90|51,80", where 2 × 25,90 = 51,80.
        for (QLabel *c : linha->findChildren<QLabel *>())
            celulas << c->text();
        linhas << celulas.join(QLatin1Char('|'));
    }
    return linhas;
}

// Each payment line is one label named linhaPagamento holding the whole formatted text, for
// example "• PIX: R$ 60,30".
QStringList linhasPagamento(QWidget *pagina)
{
    QStringList linhas;
    for (QLabel *l : pagina->findChildren<QLabel *>(QStringLiteral("linhaPagamento")))
        linhas << l->text();
    return linhas;
}

// The QR-code text the signed fixture carries, read from the file itself.
QString qrCodeDaFixture()
{
    static const QRegularExpression cdata(QStringLiteral("<qrCode><!\\[CDATA\\[(.*?)\\]\\]></qrCode>"));
    return cdata.match(textoFixture(QStringLiteral("tela_nfce_assinada.xml"))).captured(1);
}

// An NFC-e entered on the form: emitter, numbering, CSC and token, two items and a payment.
void preencher(NfceState &e)
{
    // The CNPJ and IE are given with punctuation and the name in lower case, so the assertions can
    // show that the screen keeps digits only and upper-cases the name.
    e.setEmitente(QStringLiteral("11.222.333/0001-81"), QStringLiteral("111.222.333.444"),
                  QStringLiteral("mercadinho são josé"));
    e.setNumeracao(QStringLiteral("77"), QStringLiteral("2"));
    e.csc = QStringLiteral("CSC-PRODUCAO");
    e.idToken = QStringLiteral("000001");
    // The first item has no "unidade", so its row falls back to "UN". The second gives "8.5",
    // which the screen shows as "8,50". The item totals add up to 51,80 + 8,50 = 60,30.
    e.setProdutos({
        {{"codigo", "A1"}, {"descricao", "ARROZ TIPO 1 PACOTE 5KG"}, {"quantidade", "2"}, {"valor", "25.90"}},
        {{"codigo", "B2"}, {"descricao", "FEIJÃO"}, {"quantidade", "1"}, {"valor", "8.5"}, {"unidade", "KG"}},
    });
    // The two payments sum to 60,30, matching the total. The zero-valued one is still listed, as
    // "• Outros: R$ 0,00".
    e.setPagamentos({{{"tPag", "17"}, {"vPag", "60.3"}}, {{"tPag", "06"}, {"vPag", "0"}}});
}

} // namespace

// QtTest runs the private slots as test functions, and a slot ending in _data feeds rows to the
// slot of the same name. Each slot builds its own Ambiente, so no screen or state carries over
// from one case to the next.
class TstDanfeRendererPage : public QObject
{
    Q_OBJECT
private slots:
    void semXmlAssinadoMostraOEstado()
    {
        Ambiente amb;
        preencher(amb.nfce);
        const QString chave = QStringLiteral("35260111222333000181650020000000771123456780");
        const QString qrCode = QStringLiteral("https://qr.example/nfce?chNFe=") + chave;
        amb.nfce.chaveAcesso = chave;
        amb.nfce.qrCode = qrCode;
        // The spy is attached before the screen opens, so any write the screen makes to the state
        // while building would raise the count checked below.
        QSignalSpy avisos(&amb.nfce, &NfceState::changed);
        auto *tela = abrirDanfeNfce(amb);
        QCOMPARE(tela->appBar()->titulo(), QStringLiteral("Visualização NFC-e (Resumo)"));

        // Opening the screen only reads the state: its key and QR-code text stay as they were.
        QTest::qWait(50);
        QCOMPARE(avisos.count(), 0);
        QCOMPARE(amb.nfce.chaveAcesso, std::optional<QString>(chave));
        QCOMPARE(amb.nfce.qrCode, std::optional<QString>(qrCode));

        QCOMPARE(rotulo(tela, "emitenteNome"), QStringLiteral("MERCADINHO SÃO JOSÉ"));
        QCOMPARE(rotulo(tela, "emitenteDocumentos"),
                 QStringLiteral("CNPJ: 11222333000181  IE: 111222333444"));
        QCOMPARE(rotulo(tela, "numeroSerie"), QStringLiteral("NFC-e Nº: 77  Série: 2"));
        const QString emissao = rotulo(tela, "dataEmissao");
        // The date is compared only up to the day, because the time of opening is not known. The
        // extra clause accepts the first five seconds after midnight, when the day may have
        // changed between opening and this check.
        QVERIFY2(emissao.startsWith(QStringLiteral("Data de Emissão    : ") +
                                    QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy "))) ||
                     QTime::currentTime() < QTime(0, 0, 5),
                 qPrintable(emissao));
        QCOMPARE(rotulo(tela, "ambiente"), QStringLiteral("PRODUÇÃO"));
        // Without an XML there is no protocol or nature of operation to show, so those widgets are
        // not created at all rather than left empty.
        QVERIFY(!existe(tela, "protocolo"));
        QVERIFY(!existe(tela, "naturezaOperacao"));
        // preencher sets no consumer, so all three consumer lines fall back to their "not
        // identified" texts.
        QCOMPARE(rotulo(tela, "consumidorNome"), QStringLiteral("CONSUMIDOR: CONSUMIDOR NÃO IDENTIFICADO"));
        QCOMPARE(rotulo(tela, "consumidorDocumento"), QStringLiteral("CPF/CNPJ: NÃO IDENTIFICADO"));
        QCOMPARE(rotulo(tela, "consumidorTipo"), QStringLiteral("TIPO: 9 - NÃO CONTRIBUINTE"));
        QCOMPARE(linhasItens(tela),
                 QStringList({"A1|ARROZ TIPO 1 PACOTE 5KG|2|UN|25,90|51,80", "B2|FEIJÃO|1|KG|8,50|8,50"}));
        // Two items fit on one page, so no pager is built.
        QVERIFY(!existe(tela, "paginador"));
        QCOMPARE(rotulo(tela, "valorTotal"), QStringLiteral("R$ 60,30"));
        QCOMPARE(linhasPagamento(tela), QStringList({"• PIX: R$ 60,30", "• Outros: R$ 0,00"}));
        // The key label groups the digits with spaces. Removing them must give back exactly the
        // state's key.
        QCOMPARE(rotulo(tela, "chaveAcesso").remove(QLatin1Char(' ')), *amb.nfce.chaveAcesso);

        // The QR code of the production consultation page alone, shown whole under it.
        auto *qr = tela->findChild<CodigoQr *>(QStringLiteral("qrCode"));
        QVERIFY(qr);
        // With no document, the QR encodes the installation's production consultation address, not
        // the qrCode string stored in the state.
        QCOMPARE(qr->texto(), amb.instalacao.urlConsultaNfceProducao);
        QCOMPARE(qr->size(), QSize(160, 160));
        QCOMPARE(rotulo(tela, "urlConsulta"), amb.instalacao.urlConsultaNfceProducao);
        QVERIFY(!existe(tela, "infCpl"));

        // Printing needs a signed document, which this state lacks, while loading stays available.
        QVERIFY(!tela->findChild<QPushButton *>(QStringLiteral("imprimirNfce"))->isEnabled());
        QVERIFY(tela->findChild<QPushButton *>(QStringLiteral("carregarXml"))->isEnabled());

        // Drawing again computes nothing.
        amb.nfce.setInfCplMensagem(QStringLiteral("x"));
        QTest::qWait(20);
        QCOMPARE(avisos.count(), 1);
        QCOMPARE(amb.nfce.chaveAcesso, std::optional<QString>(chave));
        QCOMPARE(amb.nfce.qrCode, std::optional<QString>(qrCode));
    }

    // A document loaded or signed is shown alone: without dest its consumer is not identified, and
    // without a protocol it shows none, whatever the state keeps of another sale (its consumer, the
    // authorised XML of another note).
    void documentoSemDestNemProtocoloNaoMostraOutraVenda()
    {
        Ambiente amb;
        preencher(amb.nfce);
        // The consumer and the authorised return set here belong to a different sale. The loaded
        // file has neither dest nor protocol, so none of this data may leak onto the card.
        amb.nfce.setConsumidor(QStringLiteral("fulano da venda anterior"), QStringLiteral("987.654.321-00"),
                               QString(), QStringLiteral("9"));
        amb.nfce.retornoXml = textoFixture(QStringLiteral("tela_nfce_autorizada.xml"));
        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("externa.xml"));
        // The note is written to the temporary folder, and proximoArquivo below makes the
        // platform's file picker return it when the button is clicked.
        teste::escrever(arquivo, teste::notaResumida({}).toUtf8());
        auto *tela = abrirDanfeNfce(amb);
        amb.plataforma.proximoArquivo = arquivo;
        QTest::mouseClick(tela->findChild<QPushButton *>(QStringLiteral("carregarXml")), Qt::LeftButton);
        // Loading finishes asynchronously, so QTRY polls until the success snack bar appears.
        QTRY_COMPARE(amb.snackBars(), QStringList{"XML NFC-e Modelo 65 Carregado com Sucesso!"});
        // Number 123 and the total of 49,80 come from the loaded file, not from the numbering 77
        // or the 60,30 built by preencher.
        QCOMPARE(rotulo(tela, "numeroSerie"), QStringLiteral("NFC-e Nº: 123  Série: 1"));
        QCOMPARE(rotulo(tela, "consumidorNome"), QStringLiteral("CONSUMIDOR: CONSUMIDOR NÃO IDENTIFICADO"));
        QCOMPARE(rotulo(tela, "consumidorDocumento"), QStringLiteral("CPF/CNPJ: NÃO IDENTIFICADO"));
        QVERIFY(!existe(tela, "protocolo"));
        QCOMPARE(rotulo(tela, "valorTotal"), QStringLiteral("R$ 49,80"));
    }

    void semPagamentoNemChave()
    {
        Ambiente amb;
        // The state is empty: no emitter, no items and no payments.
        auto *tela = abrirDanfeNfce(amb);
        QTest::qWait(20);
        QVERIFY(!amb.nfce.chaveAcesso); // no emitter: no key
        // An empty payment list is replaced by a single "Não Informado" line rather than shown as
        // nothing.
        QCOMPARE(linhasPagamento(tela), QStringList{"• Não Informado"});
        QCOMPARE(rotulo(tela, "chaveAcesso"), QStringLiteral("CHAVE NÃO IDENTIFICADA"));
        QCOMPARE(rotulo(tela, "valorTotal"), QStringLiteral("R$ 0,00"));
        // Even with no key, copying puts an empty string on the clipboard and still reports
        // success.
        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("copiarChave")), Qt::LeftButton);
        QCOMPARE(amb.plataforma.areaDeTransferencia, QString());
        QCOMPARE(amb.snackBars(), QStringList{"Chave copiada com sucesso!"});
    }

    void assinadoEAutorizado()
    {
        Ambiente amb;
        preencher(amb.nfce);
        // Both XML texts are set before opening, so the very first draw uses the document, and
        // preencher's values are overridden wherever the document has its own.
        amb.nfce.xmlAssinado = textoFixture(QStringLiteral("tela_nfce_assinada.xml"));
        amb.nfce.retornoXml = textoFixture(QStringLiteral("tela_nfce_autorizada.xml"));
        auto *tela = abrirDanfeNfce(amb);
        QTest::qWait(20);

        QCOMPARE(rotulo(tela, "emitenteNome"), QStringLiteral("PADARIA PÃO DOURADO LTDA"));
        QCOMPARE(rotulo(tela, "numeroSerie"), QStringLiteral("NFC-e Nº: 123  Série: 1"));
        QCOMPARE(rotulo(tela, "dataEmissao"), QStringLiteral("Data de Emissão    : 01/05/2024 10:15:30"));
        QCOMPARE(rotulo(tela, "ambiente"), QStringLiteral("HOMOLOGAÇÃO"));
        // The protocol number and its time come from the authorised return, not from the signed
        // note.
        QCOMPARE(rotulo(tela, "protocolo"),
                 QStringLiteral("Protocolo          : 135240000123456 - 01/05/2024 10:16:02"));
        QCOMPARE(rotulo(tela, "naturezaOperacao"),
                 QStringLiteral("Natureza Operação: VENDA DENTRO DO ESTADO - CFOP: 5102"));
        QCOMPARE(rotulo(tela, "consumidorNome"), QStringLiteral("CONSUMIDOR: MARIA DA SILVA"));
        QCOMPARE(rotulo(tela, "consumidorDocumento"), QStringLiteral("CPF/CNPJ: 12345678909"));
        // Quantities keep the document's four decimals with a dot, while money uses a comma: 0.5 ×
        // 15,90 = 7,95 and 2 × 8,50 = 17,00. The long description is cut and ends in "...".
        QCOMPARE(linhasItens(tela),
                 QStringList({"7891000100103|PÃO FRANCÊS|0.5000|KG|15,90|7,95",
                              "7894900011517|REFRIGERANTE COLA GARRAFA PET ...|2.0000|UN|8,50|17,00"}));
        // The total is 7,95 + 17,00 = 24,95, which matches the two payments 10,00 + 14,95.
        QCOMPARE(rotulo(tela, "valorTotal"), QStringLiteral("R$ 24,95"));
        QCOMPARE(linhasPagamento(tela), QStringList({"• Dinheiro: R$ 10,00", "• PIX: R$ 14,95"}));
        // The 44 digits are shown in eleven groups of four, each group followed by a space,
        // including the last.
        QCOMPARE(rotulo(tela, "chaveAcesso"),
                 QStringLiteral("3524 0511 2223 3300 0181 6500 1000 0001 2311 2345 6788 "));
        // The document's own QR-code text, not the state's.
        const QString qrCode = qrCodeDaFixture();
        QVERIFY(qrCode.startsWith(QStringLiteral("https://")));
        QCOMPARE(tela->findChild<CodigoQr *>(QStringLiteral("qrCode"))->texto(), qrCode);
        // The consultation label shows the document's environment address, which differs from the
        // full QR text checked above.
        QCOMPARE(rotulo(tela, "urlConsulta"),
                 QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/nfce/qrcode"));
        QCOMPARE(rotulo(tela, "infCpl"), QStringLiteral("Trib aprox R$ 3,20 Federal e R$ 4,49 Estadual"));
        QVERIFY(tela->findChild<QPushButton *>(QStringLiteral("imprimirNfce"))->isEnabled());

        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("copiarChave")), Qt::LeftButton);
        // The clipboard receives the bare 44 digits, without the spacing used in the label.
        QCOMPARE(amb.plataforma.areaDeTransferencia,
                 QStringLiteral("35240511222333000181650010000001231123456788"));
        QCOMPARE(amb.snackBars(), QStringList{"Chave copiada com sucesso!"});
    }

    // The date and time the document writes, whatever the zone of this machine's clock.
    void horaComoODocumentoDiz()
    {
        verificarFusoDiferente();
        Ambiente amb;
        // Both timestamps carry a -03:00 offset. The expected output is the wall time exactly as
        // written, so the screen must not convert it to the machine's zone.
        amb.nfce.xmlAssinado = textoFixture(QStringLiteral("tela_nfce_assinada.xml"))
                                   .replace(QStringLiteral("2024-05-01T10:15:30-03:00</dhEmi>"),
                                            QStringLiteral("2024-05-01T08:45:33-03:00</dhEmi>"));
        // The protocol time is edited the same way, so both date parsers are covered by this case.
        amb.nfce.retornoXml = textoFixture(QStringLiteral("tela_nfce_autorizada.xml"))
                                  .replace(QStringLiteral("2024-05-01T10:16:02-03:00"),
                                           QStringLiteral("2024-05-01T08:46:10-03:00"));
        auto *tela = abrirDanfeNfce(amb);
        QCOMPARE(rotulo(tela, "dataEmissao"), QStringLiteral("Data de Emissão    : 01/05/2024 08:45:33"));
        QCOMPARE(rotulo(tela, "protocolo"),
                 QStringLiteral("Protocolo          : 135240000123456 - 01/05/2024 08:46:10"));
    }

    // Names and notes of a document that look like markup are shown as the characters they are:
    // no forged heading, no picture read from a local file.
    void documentoComMarcacaoMostraTextoLiteral()
    {
        Ambiente amb;
        const QString png = amb.pastaTemporaria.filePath(QStringLiteral("selo.png"));
        // A real image file is written so that an img tag pointing at it would actually load if a
        // label interpreted rich text.
        QImage(40, 40, QImage::Format_RGB32).save(png);
        const QString emitente = tituloForjado;
        const QString consumidor = QStringLiteral("<b>Maria</b>") + imagemLocal(png);
        const QString infCpl = tituloForjado + imagemLocal(png);
        // forjar swaps each original text of the signed document for its marked-up replacement,
        // covering emitter, consumer, nature of operation, an item description and infCpl.
        amb.nfce.xmlAssinado =
            forjar(textoFixture(QStringLiteral("tela_nfce_assinada.xml")),
                   {{QStringLiteral("Padaria Pão Dourado Ltda"), emitente},
                    {QStringLiteral("Maria da Silva"), consumidor},
                    {QStringLiteral("Venda Dentro do Estado"), QStringLiteral("<i>Venda</i>")},
                    {QStringLiteral("PÃO FRANCÊS"), QStringLiteral("<u>PÃO</u>")},
                    {QStringLiteral("Trib aprox R$ 3,20 Federal e R$ 4,49 Estadual"), infCpl}});
        auto *tela = abrirDanfeNfce(amb);
        QTest::qWait(20);
        // Emitter and consumer names are upper-cased tags and all, which shows the tags are
        // treated as plain characters.
        QCOMPARE(rotulo(tela, "emitenteNome"), emitente.toUpper());
        QCOMPARE(rotulo(tela, "consumidorNome"), QStringLiteral("CONSUMIDOR: ") + consumidor.toUpper());
        QCOMPARE(rotulo(tela, "naturezaOperacao"),
                 QStringLiteral("Natureza Operação: <I>VENDA</I> - CFOP: 5102"));
        // The item description keeps its case, unlike the header names, and its tags stay visible
        // as text.
        QCOMPARE(linhasItens(tela).constFirst(),
                 QStringLiteral("7891000100103|<u>PÃO</u>|0.5000|KG|15,90|7,95"));
        // infCpl is shown unchanged, with neither case change nor rendering.
        QCOMPARE(rotulo(tela, "infCpl"), infCpl);
        QCOMPARE(rotulo(tela, "valorTotal"), QStringLiteral("R$ 24,95"));
        verificarTextoSimples(tela);
    }

    // A page change rebuilds the item rows and the pager only; the rest of the card stays.
    void trocaDePaginaRefazSoOsItens()
    {
        Ambiente amb;
        // With 25 items and ten rows per page there are three pages: 10, 10 and 5 rows.
        amb.nfce.xmlAssinado = documentoComItens(textoFixture(QStringLiteral("tela_nfce_assinada.xml")), 25);
        auto *tela = abrirDanfeNfce(amb);
        QTest::qWait(20);
        // A QPointer becomes null if its widget is deleted, so holding these pointers across the
        // page change detects both deletion and replacement.
        const QPointer<QLabel> emitente = tela->findChild<QLabel *>(QStringLiteral("emitenteNome"));
        const QPointer<CodigoQr> qr = tela->findChild<CodigoQr *>(QStringLiteral("qrCode"));
        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("proximaPagina")), Qt::LeftButton);
        QCOMPARE(rotulo(tela, "paginaTexto"), QStringLiteral("Pág 2 de 3"));
        // Page two starts at the eleventh item.
        QVERIFY(linhasItens(tela).constFirst().contains(QStringLiteral("|PRODUTO 011|")));
        // qWait also delivers pending deferred deletions, so a widget dropped with deleteLater
        // would already be gone when the checks below run.
        QTest::qWait(20);
        QVERIFY(emitente && qr);
        QCOMPARE(tela->findChild<QLabel *>(QStringLiteral("emitenteNome")), emitente.data());
        QCOMPARE(tela->findChild<CodigoQr *>(QStringLiteral("qrCode")), qr.data());
        // Exactly one pager must exist, showing that the old pager was removed when the new one
        // was built.
        QCOMPARE(tela->findChildren<QWidget *>(QStringLiteral("paginador")).size(), 1);
    }

#ifdef Q_OS_UNIX
    // "CARREGAR XML" reads the file off the window's thread: while a slow file arrives the screen
    // works (the pager moves), and the document shows once it is in.
    void carregarNaoPrendeAJanela()
    {
        Ambiente amb;
        amb.nfce.xmlAssinado = documentoComItens(textoFixture(QStringLiteral("tela_nfce_assinada.xml")), 25);
        auto *tela = abrirDanfeNfce(amb);
        QTest::qWait(20);
        const QString caminho = amb.pastaTemporaria.filePath(QStringLiteral("chegando.xml"));
        // The file's content is held back until liberar is set further down, which keeps the load
        // in progress for as long as the test needs.
        ArquivoLento arquivo(caminho, teste::ler(teste::dados(QStringLiteral("tela_nfce_assinada.xml"))));
        amb.plataforma.proximoArquivo = caminho;
        QTest::mouseClick(tela->findChild<QPushButton *>(QStringLiteral("carregarXml")), Qt::LeftButton);
        QTest::qWait(50);
        // No snack bar yet means the load has not finished, even though the click has already
        // returned.
        QVERIFY(amb.snackBars().isEmpty());
        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("proximaPagina")), Qt::LeftButton);
        // The pager still responds while the file is pending, which shows the window thread is not
        // blocked.
        QCOMPARE(tela->paginaAtual(), 1);
        arquivo.liberar = true;
        QTRY_COMPARE(amb.snackBars(), QStringList{"XML NFC-e Modelo 65 Carregado com Sucesso!"});
        // Once the loaded document arrives, the screen goes back to the first page and shows only
        // its two items.
        QCOMPARE(tela->paginaAtual(), 0);
        QCOMPARE(linhasItens(tela).size(), 2);
        QCOMPARE(tela->caminhoXml(), caminho);
    }
#endif

    void redesenhaQuandoOEstadoAvisa()
    {
        Ambiente amb;
        auto *tela = abrirDanfeNfce(amb);
        QTest::qWait(20);
        amb.nfce.setNumeracao(QStringLiteral("9"), QStringLiteral("4"));
        // A numbering change is drawn at once, with no wait, because the state alone is drawn
        // synchronously.
        QCOMPARE(rotulo(tela, "numeroSerie"), QStringLiteral("NFC-e Nº: 9  Série: 4"));
        amb.nfce.setXmlAssinado(textoFixture(QStringLiteral("tela_nfce_assinada.xml")));
        // A new signed XML has to be parsed in the worker first, so QTRY waits for the card to
        // update.
        QTRY_COMPARE(rotulo(tela, "numeroSerie"), QStringLiteral("NFC-e Nº: 123  Série: 1"));
        QVERIFY(tela->findChild<QPushButton *>(QStringLiteral("imprimirNfce"))->isEnabled());
    }

    // The texts are read in a worker: the screen opens at once, with nothing on it to print, and a
    // document replaced while it is read never shows.
    void leOsTextosNumTrabalho()
    {
        Ambiente amb;
        // 990 items make the first reading slow enough that it is still running right after the
        // screen opens.
        amb.nfce.xmlAssinado = documentoComItens(textoFixture(QStringLiteral("tela_nfce_assinada.xml")), 990);
        // The page is built and opened directly rather than through abrirDanfeNfce, so its state
        // can be checked before any event is processed.
        auto *tela = new DanfeRendererPage(amb.contexto());
        amb.janela.navegacao().abrir(tela);
        QVERIFY(tela->lendo());
        // While reading, no card exists and printing is disabled.
        QVERIFY(!existe(tela, "cartaoDanfe"));
        QVERIFY(!tela->findChild<QPushButton *>(QStringLiteral("imprimirNfce"))->isEnabled());

        // The small second text may be read before the worker is awaited, so whether it is still
        // being read at this point is a race; what counts is that the first never shows.
        amb.nfce.setXmlAssinado(textoFixture(QStringLiteral("tela_nfce_assinada.xml")));
        QTRY_VERIFY(!tela->lendo());
        // Both readings over, the first one's too.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(tela->findChildren<QWidget *>(QStringLiteral("cartaoDanfe")).size(), 1);
        QCOMPARE(linhasItens(tela).size(), 2);
        QVERIFY(!existe(tela, "paginador"));
        QCOMPARE(rotulo(tela, "numeroSerie"), QStringLiteral("NFC-e Nº: 123  Série: 1"));
        QVERIFY(tela->findChild<QPushButton *>(QStringLiteral("imprimirNfce"))->isEnabled());
    }

    void paginador_data()
    {
        // Ten items fill one page exactly, and eleven spill a single row onto a second page.
        QTest::addColumn<int>("itens");
        QTest::addColumn<bool>("comPaginador");
        QTest::newRow("10 itens") << 10 << false;
        QTest::newRow("11 itens") << 11 << true;
    }
    void paginador()
    {
        QFETCH(int, itens);
        QFETCH(bool, comPaginador);
        Ambiente amb;
        amb.nfce.xmlAssinado =
            documentoComItens(textoFixture(QStringLiteral("tela_nfce_assinada.xml")), itens);
        auto *tela = abrirDanfeNfce(amb);
        QTest::qWait(20);
        // In both rows of data, the first page shows ten item rows.
        QCOMPARE(linhasItens(tela).size(), 10);
        QCOMPARE(existe(tela, "paginador"), comPaginador);
        if (!comPaginador)
            return;
        QCOMPARE(rotulo(tela, "paginaTexto"), QStringLiteral("Pág 1 de 2"));
        // On the first page only "next" is enabled, and on the last page only "previous".
        QVERIFY(!tela->findChild<QToolButton *>(QStringLiteral("paginaAnterior"))->isEnabled());
        QVERIFY(tela->findChild<QToolButton *>(QStringLiteral("proximaPagina"))->isEnabled());

        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("proximaPagina")), Qt::LeftButton);
        QCOMPARE(tela->paginaAtual(), 1);
        QCOMPARE(rotulo(tela, "paginaTexto"), QStringLiteral("Pág 2 de 2"));
        QVERIFY(!tela->findChild<QToolButton *>(QStringLiteral("proximaPagina"))->isEnabled());
        QVERIFY(tela->findChild<QToolButton *>(QStringLiteral("paginaAnterior"))->isEnabled());
        const QStringList pagina2 = linhasItens(tela);
        QCOMPARE(pagina2.size(), 1);
        QVERIFY2(pagina2.constFirst().contains(QStringLiteral("|PRODUTO 011|")),
                 qPrintable(pagina2.constFirst()));

        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("paginaAnterior")), Qt::LeftButton);
        QCOMPARE(rotulo(tela, "paginaTexto"), QStringLiteral("Pág 1 de 2"));
        QVERIFY(linhasItens(tela).constFirst().contains(QStringLiteral("|PRODUTO 001|")));
    }

    void carregaXmlModelo65SemAvisarOEstado()
    {
        Ambiente amb;
        amb.nfce.xmlAssinado = documentoComItens(textoFixture(QStringLiteral("tela_nfce_assinada.xml")), 25);
        auto *tela = abrirDanfeNfce(amb);
        QTest::qWait(20);
        // Moving to the last page first lets the test check that loading resets the page to zero.
        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("proximaPagina")), Qt::LeftButton);
        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("proximaPagina")), Qt::LeftButton);
        QCOMPARE(rotulo(tela, "paginaTexto"), QStringLiteral("Pág 3 de 3"));

        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("nfce.xml"));
        const QByteArray conteudo = teste::ler(teste::dados(QStringLiteral("tela_nfce_assinada.xml")));
        teste::escrever(arquivo, conteudo);
        amb.plataforma.proximoArquivo = arquivo;
        // The spy starts just before the click, so it counts only what the load emits.
        QSignalSpy avisos(&amb.nfce, &NfceState::changed);
        QTest::mouseClick(tela->findChild<QPushButton *>(QStringLiteral("carregarXml")), Qt::LeftButton);

        QTRY_COMPARE(amb.snackBars(), QStringList{"XML NFC-e Modelo 65 Carregado com Sucesso!"});
        // The picker is asked for the xml extension only.
        QCOMPARE(amb.plataforma.extensoesPedidas, QStringList{"xml"});
        // The state's XML now holds the file's text byte for byte, yet the spy stays at zero: the
        // load replaces the field without emitting changed.
        QCOMPARE(*amb.nfce.xmlAssinado, QString::fromUtf8(conteudo));
        QCOMPARE(avisos.count(), 0);
        QCOMPARE(tela->caminhoXml(), arquivo);
        QCOMPARE(tela->paginaAtual(), 0);
        // The loaded note has two items, so the pager from the 25-item document disappears.
        QVERIFY(!existe(tela, "paginador"));
        QCOMPARE(linhasItens(tela).size(), 2);
        QCOMPARE(rotulo(tela, "numeroSerie"), QStringLiteral("NFC-e Nº: 123  Série: 1"));
    }

    void loteMostraAPrimeiraNfe()
    {
        Ambiente amb;
        auto *tela = abrirDanfeNfce(amb);
        amb.plataforma.proximoArquivo = teste::dados(QStringLiteral("tela_nfce_lote.xml"));
        // The app bar's open-file action does the same as "CARREGAR XML".
        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("abrirArquivo")), Qt::LeftButton);
        QTRY_COMPARE(amb.snackBars(), QStringList{"XML NFC-e Modelo 65 Carregado com Sucesso!"});
        // The batch file is reduced to a single nfeProc document, with its own XML declaration,
        // before it is stored.
        QVERIFY(amb.nfce.xmlAssinado->startsWith(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc")));
        // Exactly one infNFe element remains from the batch.
        QCOMPARE(amb.nfce.xmlAssinado->count(QStringLiteral("<infNFe ")), 1);
        QCOMPARE(rotulo(tela, "numeroSerie"), QStringLiteral("NFC-e Nº: 123  Série: 1"));
        // The path kept is the batch file itself, even though only one note was taken from it.
        QCOMPARE(tela->caminhoXml(), teste::dados(QStringLiteral("tela_nfce_lote.xml")));
    }

    void recusas_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("mensagem");
        // Model 55 and a document with no mod element get the same refusal. An unterminated XML
        // and invalid UTF-8 both get the generic open error, whose details follow the prefix.
        QTest::newRow("modelo 55") << teste::ler(teste::dados(QStringLiteral("tela_nfe_autorizada.xml")))
                                   << "Apenas XML Modelo 65 (NFC-e) é permitido neste módulo.";
        QTest::newRow("sem mod") << QByteArray("<NFe><infNFe/></NFe>")
                                 << "Apenas XML Modelo 65 (NFC-e) é permitido neste módulo.";
        QTest::newRow("nao abre") << QByteArray("<NFe><mod>65</mod>") << "Erro ao abrir arquivo: ";
        QTest::newRow("nao e UTF-8") << QByteArray("<NFe><mod>65</mod><xNome>S\xC3O</xNome></NFe>")
                                     << "Erro ao abrir arquivo: ";
    }
    void recusas()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, mensagem);
        Ambiente amb;
        auto *tela = abrirDanfeNfce(amb);
        // A document loaded before stays shown and remains the one to print.
        const QString anterior = teste::dados(QStringLiteral("tela_nfce_assinada.xml"));
        amb.plataforma.proximoArquivo = anterior;
        QTest::mouseClick(tela->findChild<QPushButton *>(QStringLiteral("carregarXml")), Qt::LeftButton);
        // The first load must finish before the second starts, so the test waits for its snack
        // bar.
        QTRY_COMPARE(amb.snackBars().size(), 1);
        const QString xmlAnterior = *amb.nfce.xmlAssinado;

        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("outro.xml"));
        teste::escrever(arquivo, conteudo);
        amb.plataforma.proximoArquivo = arquivo;
        QTest::mouseClick(tela->findChild<QPushButton *>(QStringLiteral("carregarXml")), Qt::LeftButton);
        QTRY_COMPARE(amb.snackBars().size(), 2);
        // The message is compared by prefix only, because the open error appends details after
        // "Erro ao abrir arquivo: ".
        QVERIFY2(amb.snackBars().last().startsWith(mensagem), qPrintable(amb.snackBars().last()));
        // After a refusal, the state's XML, the stored path and the card all still belong to the
        // earlier document.
        QCOMPARE(*amb.nfce.xmlAssinado, xmlAnterior);
        QCOMPARE(tela->caminhoXml(), anterior);
        QCOMPARE(rotulo(tela, "numeroSerie"), QStringLiteral("NFC-e Nº: 123  Série: 1"));
    }

    void abertaPeloMenu()
    {
        Ambiente amb;
        auto *menu = amb.abrir<MenuPrincipal>();
        // menuItem8 opens the NFC-e screen and menuItem15 opens the NF-e screen. Closing the first
        // must bring the menu back before the second is opened.
        QTest::mouseClick(menu->findChild<QPushButton *>(QStringLiteral("menuItem8")), Qt::LeftButton);
        QVERIFY(qobject_cast<DanfeRendererPage *>(amb.paginaAtual()));
        // The qobject_cast above has already shown that the current page is a DanfeRendererPage,
        // so the static_cast to Pagina is only reached with a page in hand.
        static_cast<Pagina *>(amb.paginaAtual())->fechar();
        QCOMPARE(amb.paginaAtual(), menu);
        QTest::mouseClick(menu->findChild<QPushButton *>(QStringLiteral("menuItem15")), Qt::LeftButton);
        QVERIFY(qobject_cast<DanfeRendererNfePage *>(amb.paginaAtual()));
    }

    void cancelarOArquivoNaoMudaNada()
    {
        Ambiente amb;
        auto *tela = abrirDanfeNfce(amb);
        // No proximoArquivo is set, so the picker yields no file, which the screen treats as a
        // cancel.
        QTest::mouseClick(tela->findChild<QPushButton *>(QStringLiteral("carregarXml")), Qt::LeftButton);
        QTest::qWait(20);
        QCOMPARE(amb.plataforma.extensoesPedidas, QStringList{"xml"});
        // A cancel produces no snack bar and leaves both the state's XML and the stored path
        // empty.
        QVERIFY(amb.snackBars().isEmpty());
        QVERIFY(!amb.nfce.xmlAssinado);
        QCOMPARE(tela->caminhoXml(), QString());
    }
};

// QTEST_MAIN creates the application and runs every slot. Because the Q_OBJECT class is declared
// in this .cpp file, its moc output has to be included at the end.
QTEST_MAIN(TstDanfeRendererPage)
#include "tst_danfe_renderer_page.moc"
