// The print of both DANFE screens against a scripted HTTP server: which file and which XML go,
// the body, the modal progress, the print dialog and every failure the operator is told about.
#include "danfe_itens.h"
#include "danfe_pdf.h"
#include "danfe_telas.h"
#include "fiscal/erros.h"
#include "fiscal/identificacao.h"
#include "modules/danfe_api.h"
#include "modules/danfe_renderer_nfe_page.h"
#include "modules/danfe_renderer_page.h"
#include "plataforma/caminhos.h"
#include "suporte/ambiente.h"
#include "suporte/arquivos.h"
#include "suporte/impressao_teste.h"
#include "suporte/log_capturado.h"
#include "suporte/servidor_http_teste.h"
#include "ui/dialogos.h"

#include <QBuffer>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {

QByteArray pdfDeTeste()
{
    // QPdfWriter writes through the QBuffer into bytes; pintor.end() finishes the PDF there before
    // the bytes are returned.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter escritor(&buffer);
    QPainter pintor(&escritor);
    pintor.drawText(QPointF(100, 100), QStringLiteral("DANFE de teste"));
    pintor.end();
    return bytes;
}

QByteArray respostaComPdf(const QByteArray &pdf)
{
    // Base64 uses only letters, digits, '+', '/' and '=', none of which needs escaping in JSON, so
    // plain concatenation gives valid JSON.
    return "{\"pdfBase64\":\"" + pdf.toBase64() + "\"}";
}

void apontar(DocumentoState &estado, const ServidorHttpTeste &servidor)
{
    // Points the state at the test server on loopback, at the port that server listens on.
    estado.ipServer = QStringLiteral("http://127.0.0.1");
    estado.portaServer = QString::number(servidor.porta());
}

// Emitter and numbering, so that the screen's opening computes a key.
void numerar(NfceState &e)
{
    e.setEmitente(QStringLiteral("11222333000181"), QStringLiteral("123456789012"),
                  QStringLiteral("PADARIA"));
    e.setNumeracao(QStringLiteral("123"), QStringLiteral("1"));
}

QJsonObject corpoJson(const ServidorHttpTeste::Requisicao &r)
{
    // A body that is not a JSON object gives an empty object, so the field checks fail as
    // comparisons instead of crashing.
    return QJsonDocument::fromJson(r.corpo).object();
}

// What a failing call raises, as the screens show it; empty when it succeeds.
QCoro::Task<QString> textoDaFalha(QCoro::Task<QByteArray> chamada)
{
    try {
        // co_await rethrows any exception the call raised, which the catch turns into the screen's
        // text.
        co_await std::move(chamada);
    } catch (const std::exception &e) {
        co_return textoDoErro(e);
    }
    co_return QString();
}

QPushButton *botaoImprimir(QWidget *tela)
{
    // The NFC-e screen names its button "imprimirNfce" and the NF-e screen "imprimirNfe"; the
    // result is null if neither exists.
    auto *b = tela->findChild<QPushButton *>(QStringLiteral("imprimirNfce"));
    return b ? b : tela->findChild<QPushButton *>(QStringLiteral("imprimirNfe"));
}

} // namespace

class TstDanfeImpressao : public QObject
{
    Q_OBJECT
private slots:
    // After a transmission the document file holds the authorised XML while the screen shows the
    // signed one: the file is what goes, under a progress dialog that cannot be dismissed.
    void nfceImprimeOArquivoAutorizado()
    {
        Ambiente amb;
        ServidorHttpTeste servidor;
        const QByteArray pdf = pdfDeTeste();
        servidor.roteiro.corpo = respostaComPdf(pdf);
        // The delay keeps the request pending long enough for the progress dialog to be found and
        // tested before the PDF arrives.
        servidor.roteiro.atrasoMs = 300;
        apontar(amb.nfce, servidor);
        numerar(amb.nfce);
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        QDir().mkpath(notas);
        amb.nfce.notasFiscaisPath = notas;
        amb.nfce.xmlAssinado = textoFixture(QStringLiteral("tela_nfce_assinada.xml"));
        // A key of the state's fields (another month, another number).
        amb.nfce.chaveAcesso = QStringLiteral("35260111222333000181650010000000771123456780");
        auto *tela = abrirDanfeNfce(amb);
        // The document file of the key the shown document carries, whatever the state's fields make
        // now. The entry forms spell the prefix "Nfe": the same file as "NFe" on Windows.
        const QString chave = *fiscal::chaveDoXml(*amb.nfce.xmlAssinado);
        // The signed XML's key differs from the state's key, so finding the file below shows its
        // name comes from the shown XML.
        QVERIFY(chave != *amb.nfce.chaveAcesso);
        const QString arquivo = QDir(notas).filePath(QStringLiteral("Nfe") + chave + ".xml");
        const QByteArray autorizado = teste::ler(teste::dados(QStringLiteral("tela_nfce_autorizada.xml")));
        // The file holds the authorised XML, unlike the signed one in memory, so the body shows
        // which of the two was sent.
        teste::escrever(arquivo, autorizado);

        QTest::mouseClick(botaoImprimir(tela), Qt::LeftButton);
        QTRY_VERIFY(amb.dialogoAberto());
        DialogoMaterial *progresso = amb.dialogoAberto();
        QCOMPARE(progresso->objectName(), QStringLiteral("dialogoProgresso"));
        // Neither Escape nor a click on the veil outside the dialog may close it while the request
        // is pending.
        QTest::keyClick(progresso, Qt::Key_Escape);
        QTest::mouseClick(progresso, Qt::LeftButton, {}, QPoint(3, 3)); // on the veil
        QCOMPARE(amb.dialogoAberto(), progresso);

        // QTRY_COMPARE keeps the event loop running, so the delayed reply arrives and the print
        // completes.
        QTRY_COMPARE(amb.plataforma.impressoes.size(), 1);
        QCOMPARE(amb.plataforma.impressoes.constFirst().pdf, pdf);
        QCOMPARE(amb.plataforma.impressoes.constFirst().nome, QStringLiteral("Document"));
        // After the print the progress dialog is gone, no message was shown and the screen stays
        // current.
        QVERIFY(!amb.dialogoAberto());
        QVERIFY(amb.snackBars().isEmpty());
        QCOMPARE(amb.paginaAtual(), tela);

        QCOMPARE(servidor.requisicoes.size(), 1);
        const ServidorHttpTeste::Requisicao &r = servidor.requisicoes.constFirst();
        QCOMPARE(r.metodo, QByteArray("POST"));
        QCOMPARE(r.caminho, QByteArray("/api/DanfeNF/enviarDanfeNF"));
        QCOMPARE(r.cabecalho("Content-Type"), QByteArray("application/json"));
        // The raw body is matched to check the key order and that tpImp and tpAmb are JSON
        // numbers; a failure prints the first 200 bytes.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\{\"xml\":\".*\",\"tpImp\":4,\"tpAmb\":2,\"path\":\".*\"\\}$"),
                     QRegularExpression::DotMatchesEverythingOption)
                     .match(QString::fromUtf8(r.corpo))
                     .hasMatch(),
                 r.corpo.left(200).constData());
        const QJsonObject corpo = corpoJson(r);
        // The xml field carries the file's bytes read as UTF-8, not the screen's copy.
        QCOMPARE(corpo.value("xml").toString(), QString::fromUtf8(autorizado));
        QCOMPARE(corpo.value("path").toString(), arquivo);
        // Printing leaves the screen's signed XML as it was.
        QCOMPARE(*amb.nfce.xmlAssinado, textoFixture(QStringLiteral("tela_nfce_assinada.xml")));
    }

    void nfceQualXmlEQualCaminho_data()
    {
        QTest::addColumn<QString>("caso");
        // Each row picks where the XML comes from; caminho and xml end up as the path and XML the
        // body must carry.
        QTest::newRow("sem pasta de notas") << "documentos";
        QTest::newRow("arquivo que nao e UTF-8") << "latin1";
        QTest::newRow("arquivo carregado que sumiu") << "sumiu";
        QTest::newRow("lote carregado vai como o arquivo o tem") << "lote";
    }
    void nfceQualXmlEQualCaminho()
    {
        QFETCH(QString, caso);
        Ambiente amb;
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = respostaComPdf(pdfDeTeste());
        apontar(amb.nfce, servidor);
        numerar(amb.nfce);
        const QString memoria = textoFixture(QStringLiteral("tela_nfce_assinada.xml"));
        amb.nfce.xmlAssinado = memoria;
        auto *tela = abrirDanfeNfce(amb);
        const QString nome = QStringLiteral("NFe") + *fiscal::chaveDoXml(memoria) + ".xml";

        // Without a notes folder the path falls back to the platform's documents folder, and the
        // XML in memory goes.
        QString caminho = caminhos::juntar(amb.plataforma.documentos, nome);
        QString xml = memoria;
        if (caso == QLatin1String("latin1")) {
            amb.nfce.notasFiscaisPath = amb.pastaTemporaria.path();
            caminho = caminhos::juntar(amb.pastaTemporaria.path(), nome);
            // 0xC3 followed by 'O' is not valid UTF-8, so the file's bytes are not sent: the body
            // carries the XML in memory with this file's path.
            teste::escrever(caminho, QByteArray("<NFe><xNome>S\xC3O</xNome></NFe>"));
        } else if (caso != QLatin1String("documentos")) {
            // The loaded batch is the fixture itself; the vanishing file is a copy written just
            // before loading.
            caminho = caso == QLatin1String("lote")
                          ? teste::dados(QStringLiteral("tela_nfce_lote.xml"))
                          : amb.pastaTemporaria.filePath(QStringLiteral("carregado.xml"));
            if (caso == QLatin1String("sumiu"))
                teste::escrever(caminho, memoria.toUtf8());
            // The test platform hands this path to the load button.
            amb.plataforma.proximoArquivo = caminho;
            QTest::mouseClick(tela->findChild<QPushButton *>(QStringLiteral("carregarXml")), Qt::LeftButton);
            // The single message marks the end of the load before the file is removed or the
            // expected XML is changed.
            QTRY_COMPARE(amb.snackBars().size(), 1);
            if (caso == QLatin1String("sumiu"))
                QVERIFY(QFile::remove(caminho));
            else
                xml = textoFixture(QStringLiteral("tela_nfce_lote.xml"));
        }

        QTest::mouseClick(botaoImprimir(tela), Qt::LeftButton);
        QTRY_COMPARE(amb.plataforma.impressoes.size(), 1);
        const QJsonObject corpo = corpoJson(servidor.requisicoes.constFirst());
        QCOMPARE(corpo.value("path").toString(), caminho);
        QCOMPARE(corpo.value("xml").toString(), xml);
    }

    void nfceFormatoEAmbienteDoXmlMostrado_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<int>("ambienteEstado");
        QTest::addColumn<int>("tpImp");
        QTest::addColumn<int>("tpAmb");
        QTest::newRow("do documento")
            << "<NFe><ide><tpImp>5</tpImp><tpAmb>2</tpAmb></ide></NFe>" << 1 << 5 << 2;
        // Without tpImp the format falls back to 4.
        QTest::newRow("sem tpImp") << "<NFe><ide><tpAmb>1</tpAmb></ide></NFe>" << 2 << 4 << 1;
        // A non-numeric tpImp also gives 4, and a well-formed XML without tpAmb gives 1, not the
        // state's 2.
        QTest::newRow("sem tpAmb nem numero") << "<NFe><ide><tpImp>x</tpImp></ide></NFe>" << 2 << 4 << 1;
        // Only an XML that does not parse takes its environment from the state.
        QTest::newRow("XML que nao abre") << "<NFe><ide>" << 2 << 4 << 2;
    }
    void nfceFormatoEAmbienteDoXmlMostrado()
    {
        QFETCH(QString, xml);
        QFETCH(int, ambienteEstado);
        QFETCH(int, tpImp);
        QFETCH(int, tpAmb);
        Ambiente amb;
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = respostaComPdf(pdfDeTeste());
        apontar(amb.nfce, servidor);
        amb.nfce.tpAmb = ambienteEstado;
        amb.nfce.xmlAssinado = xml;
        // No numbering or notes folder is set, so the shown XML itself goes.
        auto *tela = abrirDanfeNfce(amb);
        QTest::mouseClick(botaoImprimir(tela), Qt::LeftButton);
        QTRY_COMPARE(servidor.requisicoes.size(), 1);
        const QJsonObject corpo = corpoJson(servidor.requisicoes.constFirst());
        QCOMPARE(corpo.value("tpImp").toInt(), tpImp);
        QCOMPARE(corpo.value("tpAmb").toInt(), tpAmb);
        QCOMPARE(corpo.value("xml").toString(), xml);
    }

    // The NF-e always goes with the DANFE format 1 and the state's environment.
    void nfeImprimeComFormato1EAmbienteDoEstado()
    {
        Ambiente amb;
        ServidorHttpTeste servidor;
        const QByteArray pdf = pdfDeTeste();
        servidor.roteiro.corpo = respostaComPdf(pdf);
        apontar(amb.nfe, servidor);
        amb.nfe.tpAmb = 1;
        amb.nfe.chaveAcesso = QStringLiteral("35240511222333000181550010000045671123456780");
        amb.nfe.notasFiscaisPath = amb.pastaTemporaria.path();
        const QString arquivo = caminhos::arquivoDocumento(amb.pastaTemporaria.path(), *amb.nfe.chaveAcesso);
        const QByteArray noDisco = teste::ler(teste::dados(QStringLiteral("tela_nfe_autorizada.xml")));
        teste::escrever(arquivo, noDisco);
        // The screen's copy is switched to tpImp 4 and loses its protNFe, so a format of 1 cannot
        // come from the shown XML and the file's content can only come from the disk.
        amb.nfe.xmlAssinado =
            textoFixture(QStringLiteral("tela_nfe_autorizada.xml"))
                .replace(QStringLiteral("<tpImp>1</tpImp>"), QStringLiteral("<tpImp>4</tpImp>"))
                .replace(QStringLiteral("<protNFe"), QStringLiteral("<semProt"))
                .replace(QStringLiteral("</protNFe>"), QStringLiteral("</semProt>"));
        auto *tela = abrirDanfeNfe(amb);
        QTest::mouseClick(botaoImprimir(tela), Qt::LeftButton);
        QTRY_COMPARE(amb.plataforma.impressoes.size(), 1);
        QCOMPARE(amb.plataforma.impressoes.constFirst().pdf, pdf);
        QCOMPARE(amb.plataforma.impressoes.constFirst().nome, QStringLiteral("Document"));
        QVERIFY(amb.snackBars().isEmpty());
        const QJsonObject corpo = corpoJson(servidor.requisicoes.constFirst());
        QCOMPARE(corpo.value("tpImp").toInt(), 1);
        QCOMPARE(corpo.value("tpAmb").toInt(), 1);
        QCOMPARE(corpo.value("path").toString(), arquivo);
        QCOMPARE(corpo.value("xml").toString(), QString::fromUtf8(noDisco));
        QVERIFY(!amb.dialogoAberto());
    }

    void falhasDaResposta_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("contem");
        QTest::newRow("NFC-e 500") << false << 500 << QByteArray("text/plain") << QByteArray("falha interna")
                                   << "Erro: Exception: Erro ao gerar DANFE na API: falha interna"
                                   << QString();
        // A Latin-1 body must still show with its accented characters as the expected text spells
        // them.
        QTest::newRow("NFC-e 500 em Latin-1")
            << false << 500 << QByteArray("text/plain") << QByteArray("falha na gera\xE7\xE3o")
            << "Erro: Exception: Erro ao gerar DANFE na API: falha na geração" << QString();
        // Rows with a keyword check only that the message starts with the prefix, contains the
        // keyword and adds something after the prefix, leaving the rest of the wording free.
        QTest::newRow("NFC-e sem pdfBase64")
            << false << 200 << QByteArray("application/json") << QByteArray("{\"ok\":true}") << "Erro: "
            << "pdfBase64";
        QTest::newRow("NFC-e Base64 invalido") << false << 200 << QByteArray("application/json")
                                               << QByteArray("{\"pdfBase64\":\"@@@@\"}") << "Erro: "
                                               << "Base64";
        QTest::newRow("NFC-e sem JSON")
            << false << 200 << QByteArray("application/json") << QByteArray("PDF!") << "Erro: "
            << "JSON";
        // The NF-e screen uses the prefix "Erro na API: " and a different text before the body.
        QTest::newRow("NF-e 500") << true << 500 << QByteArray("application/json")
                                  << QByteArray("{\"erro\":1}")
                                  << "Erro na API: Exception: Erro ao gerar DANFE: {\"erro\":1}" << QString();
        QTest::newRow("NF-e sem pdfBase64") << true << 200 << QByteArray("application/json")
                                            << QByteArray("{\"pdf\":\"JVBE\"}") << "Erro na API: "
                                            << "pdfBase64";
    }
    void falhasDaResposta()
    {
        QFETCH(bool, nfe);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, corpo);
        QFETCH(QString, mensagem);
        QFETCH(QString, contem);
        Ambiente amb;
        ServidorHttpTeste servidor;
        // Fields not named in the designated initializers keep their defaults.
        servidor.roteiro = {.status = status, .contentType = contentType, .corpo = corpo};
        // Both screens share DocumentoState, so one reference serves either row.
        DocumentoState &estado = nfe ? static_cast<DocumentoState &>(amb.nfe) : amb.nfce;
        apontar(estado, servidor);
        const QString xml = textoFixture(nfe ? QStringLiteral("tela_nfe_autorizada.xml")
                                             : QStringLiteral("tela_nfce_assinada.xml"));
        estado.xmlAssinado = xml;
        QWidget *tela =
            nfe ? static_cast<QWidget *>(abrirDanfeNfe(amb)) : static_cast<QWidget *>(abrirDanfeNfce(amb));
        QTest::mouseClick(botaoImprimir(tela), Qt::LeftButton);
        QTRY_COMPARE(amb.snackBars().size(), 1);
        const QString texto = amb.snackBars().constFirst();
        if (contem.isEmpty())
            QCOMPARE(texto, mensagem);
        else
            QVERIFY2(texto.startsWith(mensagem) && texto.contains(contem) && texto.size() > mensagem.size(),
                     qPrintable(texto));
        // A failure never reaches the print dialog, closes the progress dialog and leaves the
        // screen, its XML and its button as they were.
        QCOMPARE(amb.plataforma.dialogosDeImpressao, 0);
        QVERIFY(!amb.dialogoAberto());
        QCOMPARE(amb.paginaAtual(), tela);
        QCOMPARE(*estado.xmlAssinado, xml);
        QVERIFY(botaoImprimir(tela)->isEnabled()); // the screen stays as it was
    }

    void semServico_data()
    {
        QTest::addColumn<bool>("configurado");
        QTest::newRow("porta sem servico") << true;
        QTest::newRow("endereco nao configurado") << false;
    }
    void semServico()
    {
        QFETCH(bool, configurado);
        Ambiente amb;
        if (configurado) {
            // Listening on port 0 takes a free port; the server is destroyed at the closing brace,
            // so the screen points at a port where nothing listens any more.
            QTcpServer livre;
            QVERIFY(livre.listen(QHostAddress::LocalHost, 0));
            amb.nfce.ipServer = QStringLiteral("http://127.0.0.1");
            amb.nfce.portaServer = QString::number(livre.serverPort());
        }
        amb.nfce.xmlAssinado = textoFixture(QStringLiteral("tela_nfce_assinada.xml"));
        auto *tela = abrirDanfeNfce(amb);
        QTest::mouseClick(botaoImprimir(tela), Qt::LeftButton);
        QTRY_COMPARE(amb.snackBars().size(), 1);
        const QString texto = amb.snackBars().constFirst();
        // The connection failure text is not checked word for word, only the prefix and that more
        // follows.
        if (configurado)
            QVERIFY2(texto.startsWith(QStringLiteral("Erro: ")) && texto.size() > 6, qPrintable(texto));
        else
            QCOMPARE(texto, QStringLiteral("Erro: endereço ou porta do serviço local não configurados"));
        QVERIFY(!amb.dialogoAberto());
        QCOMPARE(amb.plataforma.dialogosDeImpressao, 0);
    }

    void cancelarAImpressaoNaoDizNada_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::newRow("NFC-e") << false;
        QTest::newRow("NF-e") << true;
    }
    void cancelarAImpressaoNaoDizNada()
    {
        QFETCH(bool, nfe);
        Ambiente amb;
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = respostaComPdf(pdfDeTeste());
        // The test platform answers its print dialog with Cancel.
        amb.plataforma.proximaImpressao = Plataforma::Impressao::Cancelado;
        DocumentoState &estado = nfe ? static_cast<DocumentoState &>(amb.nfe) : amb.nfce;
        apontar(estado, servidor);
        estado.xmlAssinado = textoFixture(nfe ? QStringLiteral("tela_nfe_autorizada.xml")
                                              : QStringLiteral("tela_nfce_assinada.xml"));
        QWidget *tela =
            nfe ? static_cast<QWidget *>(abrirDanfeNfe(amb)) : static_cast<QWidget *>(abrirDanfeNfce(amb));
        QTest::mouseClick(botaoImprimir(tela), Qt::LeftButton);
        QTRY_COMPARE(amb.plataforma.dialogosDeImpressao, 1);
        // The short wait gives a late print or message time to appear before the checks.
        QTest::qWait(50);
        // A cancelled dialog prints nothing and shows nothing.
        QVERIFY(amb.plataforma.impressoes.isEmpty());
        QVERIFY(amb.snackBars().isEmpty());
        QVERIFY(!amb.dialogoAberto());
        QCOMPARE(amb.paginaAtual(), tela);
    }

    // The confirmed job is printed by a worker under the progress indicator, which stays until the
    // job is handed to the system; the window's event loop turns all the while.
    void progressoAteEntregarOTrabalho()
    {
        Ambiente amb;
        ServidorHttpTeste servidor;
        const QString xml =
            documentoComItens(textoFixture(QStringLiteral("danfe_nfce_autorizada.xml")), 200, 7);
        const servico::ResultadoDanfe danfe = servico::gerarDanfePdf(xml, 4, 2);
        QVERIFY2(!danfe.pdf.isEmpty(), qPrintable(danfe.erro));
        servidor.roteiro.corpo = respostaComPdf(danfe.pdf);
        apontar(amb.nfce, servidor);
        amb.nfce.xmlAssinado = xml;
        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("impresso.pdf"));
        // The observed printer writes into arquivo and records the sheets it passed and the
        // threads it ran on.
        auto impressora = std::make_shared<teste::ImpressoraObservada>(arquivo);
        amb.plataforma.impressoraConfirmada = impressora;
        auto *tela = abrirDanfeNfce(amb);

        int voltasDuranteOTrabalho = 0, semProgressoDuranteOTrabalho = 0;
        bool confirmado = false, fechouAntesDoFim = false;
        QTimer relogio;
        // A zero interval fires on each pass of the event loop, so each tick stands for one turn
        // of it.
        relogio.setInterval(0);
        connect(&relogio, &QTimer::timeout, this, [&] {
            // Ticks before the confirmed job reaches the platform are ignored.
            if (amb.plataforma.impressoes.isEmpty())
                return;
            DialogoMaterial *aberto = amb.dialogoAberto();
            const bool progresso = aberto && aberto->objectName() == QLatin1String("dialogoProgresso");
            if (!confirmado) {
                // From the confirmation on, the indicator covers the screen.
                confirmado = true;
                if (!progresso)
                    ++semProgressoDuranteOTrabalho;
                return;
            }
            // A tick with the indicator still open and sheets already passing shows the loop
            // turning while the worker prints.
            if (progresso) {
                if (impressora->folhasPassadas > 0)
                    ++voltasDuranteOTrabalho;
                return;
            }
            // The indicator is gone: the job must be whole by now.
            if (teste::PdfLido(arquivo).paginas() < 5)
                fechouAntesDoFim = true;
            relogio.stop();
        });
        relogio.start();
        QTest::mouseClick(botaoImprimir(tela), Qt::LeftButton);
        // The timer stops itself once the indicator is gone; a real render may take long, hence
        // the 60 s limit.
        QTRY_VERIFY_WITH_TIMEOUT(!relogio.isActive(), 60000);
        QVERIFY(amb.snackBars().isEmpty());
        QCOMPARE(semProgressoDuranteOTrabalho, 0);
        QVERIFY(!fechouAntesDoFim);
        // At least 10 such turns show the window's thread was not blocked by the print.
        QVERIFY2(voltasDuranteOTrabalho >= 10, qPrintable(QString::number(voltasDuranteOTrabalho)));
        // The printer never ran on the window's thread.
        QVERIFY(!impressora->threads().contains(QThread::currentThread()));
        // The file holds one page more than the sheets counted as passed.
        QCOMPARE(teste::PdfLido(arquivo).paginas(), impressora->folhasPassadas + 1);
        QCOMPARE(impressora->docName(), QStringLiteral("Document"));
    }

    // The document file is read off the window's thread.
    void arquivoLidoForaDaThreadDaJanela()
    {
        Ambiente amb;
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = respostaComPdf(pdfDeTeste());
        apontar(amb.nfe, servidor);
        amb.nfe.xmlAssinado = textoFixture(QStringLiteral("tela_nfe_autorizada.xml"));
        amb.nfe.chaveAcesso = QStringLiteral("35240511222333000181550010000045671123456780");
        amb.nfe.notasFiscaisPath = amb.pastaTemporaria.path();
        teste::escrever(caminhos::arquivoDocumento(amb.pastaTemporaria.path(), *amb.nfe.chaveAcesso),
                        teste::ler(teste::dados(QStringLiteral("tela_nfe_autorizada.xml"))));
        auto *tela = abrirDanfeNfe(amb);
        // The capture starts before the click so it sees the line the read logs.
        LogCapturado log;
        QTest::mouseClick(botaoImprimir(tela), Qt::LeftButton);
        QTRY_COMPARE(amb.plataforma.impressoes.size(), 1);
        // threadDe gives the thread that logged the line, or null if it was never logged.
        QThread *leitora = log.threadDe(QStringLiteral("Lendo XML atualizado do disco para impressão."));
        QVERIFY(leitora);
        QVERIFY(leitora != QThread::currentThread());
    }

    // A service that takes the request and never answers ends the call as a failure.
    void servicoQueNaoResponde()
    {
        ServidorHttpTeste servidor;
        // The server takes the request but never replies, so only the call's own timeout ends it.
        servidor.roteiro.responder = false;
        QNetworkAccessManager rede;
        QElapsedTimer relogio;
        relogio.start();
        // The call gets a 300 ms timeout instead of the real one; QCoro::waitFor runs an event
        // loop until the task ends.
        const QString falha = QCoro::waitFor(textoDaFalha(solicitarPdfDanfe(
            rede, QUrl(servidor.url() + QStringLiteral("/api/DanfeNF/enviarDanfeNF")), "{}",
            QStringLiteral("Erro ao gerar DANFE na API: "), std::chrono::milliseconds(300))));
        QVERIFY2(falha.contains(QStringLiteral("Tempo limite")), qPrintable(falha));
        QVERIFY(relogio.elapsed() >= 250); // a coarse timer may fire a little early
        // The request was made exactly once, with no retry after the timeout.
        QCOMPARE(servidor.requisicoes.size(), 1);
        QVERIFY(tempoLimiteDanfe >= std::chrono::seconds(60)); // generous for a real render
    }

    // A screen closed while the service works lets the call end but shows nothing of it.
    void telaFechadaDuranteOPedido()
    {
        Ambiente amb;
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = respostaComPdf(pdfDeTeste());
        // The 200 ms delay leaves the request pending while the screen is closed.
        servidor.roteiro.atrasoMs = 200;
        apontar(amb.nfce, servidor);
        amb.nfce.xmlAssinado = textoFixture(QStringLiteral("tela_nfce_assinada.xml"));
        // The QPointer becomes null once the screen is deleted.
        QPointer<DanfeRendererPage> tela = abrirDanfeNfce(amb);
        QTest::mouseClick(botaoImprimir(tela), Qt::LeftButton);
        QTRY_VERIFY(amb.dialogoAberto());
        tela->fechar();
        QTRY_VERIFY(tela.isNull());
        // Closing the screen also takes down the progress dialog.
        QTRY_VERIFY(!amb.dialogoAberto());
        // 300 ms is past the server's delay, so the reply has arrived before the checks.
        QTest::qWait(300);
        QCOMPARE(servidor.requisicoes.size(), 1);
        // The late PDF reaches neither the print dialog nor a message.
        QCOMPARE(amb.plataforma.dialogosDeImpressao, 0);
        QVERIFY(amb.snackBars().isEmpty());
    }
};

// QTEST_MAIN creates a QApplication, which the screens and dialogs need.
QTEST_MAIN(TstDanfeImpressao)
#include "tst_danfe_impressao.moc"
