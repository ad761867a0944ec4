// The transmission screens driven offscreen: the road from a generated document through the signing
// screen to an authorisation by the stand-in local service (homologation simulator), and every
// other outcome against a scripted server.
#include "modules/danfe_renderer_nfe_page.h"
#include "modules/danfe_renderer_page.h"
#include "modules/sefaz_transmitter_nfe_page.h"
#include "modules/sefaz_transmitter_page.h"
#include "modules/xml_signer_nfe_page.h"
#include "modules/xml_signer_page.h"
#include "suporte/ambiente.h"
#include "suporte/arquivos.h"
#include "suporte/certificado_teste.h"
#include "suporte/documento_pronto.h"
#include "suporte/log_capturado.h"
#include "suporte/servico_processo.h"
#include "suporte/servidor_http_teste.h"
#include "suporte/telas_envio.h"
#include "suporte/widgets_teste.h"
#include "ui/dialogos.h"
#include "ui/tema.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>
#include <memory>
#include <pugixml.hpp>

using teste::estadoDe;
using teste::rotulo;
using teste::TelaAbaixo;
using teste::visivel;

namespace {

constexpr int esperaServico = 15000;

// Opens the transmission screen of the chosen model and returns it through the shared
// TelaTransmissao type, so each data-driven test can run the same checks for NFC-e (false) and
// NF-e (true).
TelaTransmissao *abrirTransmissao(Ambiente &amb, bool nfe)
{
    if (nfe)
        return amb.abrir<SefazTransmitterNfePage>();
    return amb.abrir<SefazTransmitterPage>();
}

// A transmission counts as finished only when a result is stored and the busy flag is down; the
// tests poll this with QTRY, so they go on only once both hold.
bool comResultado(TelaTransmissao *t)
{
    return t->resultado().has_value() && !t->transmitindo();
}

// Looks up the header label's style sheet and tests for each theme colour's CSS text, in the order
// green, orange, red. When none matches, it returns the raw style sheet, so a failing QCOMPARE
// prints what was actually there.
QString corDoCabecalho(QWidget *pagina)
{
    const QString estilo = teste::filho<QLabel>(pagina, QStringLiteral("statusLinha1"))->styleSheet();
    if (estilo.contains(tema::css(tema::cor::verde)))
        return QStringLiteral("verde");
    if (estilo.contains(tema::css(tema::cor::laranja)))
        return QStringLiteral("laranja");
    if (estilo.contains(tema::css(tema::cor::vermelho)))
        return QStringLiteral("vermelho");
    return estilo;
}

// Expected text that each model's screen puts before a failure detail. The NFC-e and NF-e screens
// word it differently, as the "sem XML assinado" rows of desfechos show.
const QString prefixoNfce = QStringLiteral("Falha na integração com o serviço: ");
const QString prefixoNfe = QStringLiteral(
    "Erro de Conexão: Verifique se o Vazev Arevodo C# está rodando e se está acessível. Detalhe: ");

} // namespace

// Each private slot is one Qt Test case, run in declaration order. A slot with a _data companion
// runs once per row of that table.
class TstSefazTransmitterPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Created once in initTestCase and shared by every case. Its pfx path and password must reach
    // the request body, and the password must never reach the log.
    teste::CertificadoTeste m_cert;

    // A document ready to go: prepared, its key computed, a signed text in the state and the
    // service's port in the settings.
    QString preparar(Ambiente &amb, bool nfe, quint16 porta)
    {
        // Returns the notes folder that prepararDocumento sets up. Callers build the expected
        // document file path from it as folder + "NFe" + key + ".xml".
        const QString notas = teste::prepararDocumento(amb, nfe, m_cert);
        DocumentoState &e = estadoDe(amb, nfe);
        // A stand-in for the signed text: what the screen reads of it is the key in its Id.
        e.setXmlAssinado(
            QStringLiteral("<NFe><infNFe Id=\"NFe%1\">assinada</infNFe></NFe>").arg(*e.chaveAcesso));
        // Only the port is set and the address stays empty, so the screen sends to the local
        // machine, where the scripted server or the service listens.
        e.setportaServer(QString::number(porta));
        return notas;
    }

private slots:
    void initTestCase()
    {
        // Certificate files go in the temporary folder, which is removed when the run ends.
        m_cert = teste::criarCertificado(m_pasta.path());
        QVERIFY(m_cert.ok);
    }

    // Both models take the full path through the real service process.
    void caminhoAteAAutorizacao_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::newRow("NFC-e") << false;
        QTest::newRow("NF-e") << true;
    }

    void caminhoAteAAutorizacao()
    {
        QFETCH(bool, nfe);
        // Each row gets its own state folder ("estado-0" or "estado-1", from the bool), so the two
        // runs do not share what the service stores.
        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("estado-") + QString::number(nfe)));
        QVERIFY(servico.iniciar());
        // Captures log output for the whole case, so the last check can confirm the certificate
        // password was never logged.
        LogCapturado log;
        Ambiente amb;
        const QString notas = teste::prepararDocumento(amb, nfe, m_cert);
        DocumentoState &e = estadoDe(amb, nfe);
        // The port goes both into the installation settings and into the document state, since the
        // signing screen and the transmission screen are both used here.
        amb.instalacao.servicoPorta = servico.porta();
        e.setportaServer(QString::number(servico.porta())); // the address stays unset: the local machine

        // From the generated XML: signing first.
        QWidget *assinatura = nfe ? static_cast<QWidget *>(amb.abrir<XmlSignerNfePage>())
                                  : static_cast<QWidget *>(amb.abrir<XmlSignerPage>());
        // Signing talks to the service, so this waits with the long timeout until the success
        // header shows before the key is read.
        QTRY_VERIFY_WITH_TIMEOUT(visivel(assinatura, QStringLiteral("cabecalhoSucesso")), esperaServico);
        const QString chave = *e.chaveAcesso;
        // The file the service writes the authorised document into. It is read back later to
        // compare the protocol and to prove the blocked resend left it unchanged.
        const QString arquivo = QDir(notas).filePath(QStringLiteral("NFe") + chave + QStringLiteral(".xml"));
        // The spy is created before the click, so it counts only the state changes made by the
        // transmission.
        QSignalSpy avisos(&e, &DocumentoState::changed);
        teste::clicar(assinatura, QStringLiteral("transmitirSefaz"));
        // The button replaces the current page. The cast gives null if any other page opened, and
        // the QVERIFY then fails.
        auto *pagina = qobject_cast<TelaTransmissao *>(amb.paginaAtual());
        QVERIFY(pagina);
        QCOMPARE(pagina->appBar()->titulo(), nfe ? QStringLiteral("Transmissão NFe para SEFAZ-SP")
                                                 : QStringLiteral("Transmissão NFC-e para SEFAZ-SP"));
        // The real service may take a while, so this uses the long timeout as well.
        QTRY_VERIFY_WITH_TIMEOUT(comResultado(pagina), esperaServico);

        QCOMPARE(rotulo(pagina, QStringLiteral("statusLinha1")), QStringLiteral("SUCESSO"));
        QCOMPARE(rotulo(pagina, QStringLiteral("statusLinha2")),
                 nfe ? QStringLiteral("NFe Autorizada!") : QStringLiteral("NFC-e Autorizada!"));
        QCOMPARE(corDoCabecalho(pagina), QStringLiteral("verde"));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorStatus")), QStringLiteral("100"));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorMotivo")), QStringLiteral("Autorizado o uso da NF-e"));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorChave")), chave);
        // The protocol shown is the one the service wrote into the document file.
        const QByteArray gravado = teste::ler(arquivo);
        pugi::xml_document doc;
        // load_string returns a result that converts to false on a parse failure, so a missing or
        // malformed file fails here.
        QVERIFY(doc.load_string(gravado.constData()));
        // child_value gives an empty string when any element on the nfeProc/protNFe/infProt/nProt
        // path is missing, hence the isEmpty check before comparing.
        const QString nProt =
            QString::fromUtf8(doc.child("nfeProc").child("protNFe").child("infProt").child_value("nProt"));
        QVERIFY(!nProt.isEmpty());
        QCOMPARE(rotulo(pagina, QStringLiteral("valorProtocolo")), nProt);
        QVERIFY(visivel(pagina, QStringLiteral("valorArquivo")));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorArquivo")),
                 QStringLiteral("NFe") + chave + QStringLiteral(".xml"));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorIdToken")), QStringLiteral("000002"));
        QVERIFY(visivel(pagina, QStringLiteral("reenviar")));
        // Diagnostics, the protocol, and for the NFC-e its authorised XML; one heavy haptic impact.
        QCOMPARE(avisos.count(), 3);
        // Only the NFC-e state keeps the authorised XML. It must equal the written file byte for
        // byte.
        if (!nfe)
            QCOMPARE(amb.nfce.retornoXml, std::optional<QString>(QString::fromUtf8(gravado)));
        QCOMPARE(amb.plataforma.vibracoes, 1);
        // No homologation token was configured, so the one the service reports using is stored
        // (tokenUtilizado covers this rule).
        QCOMPARE(e.idTokenHomo, std::optional<QString>(QStringLiteral("000002")));

        // The DANFE screen of the model opens over this one, and closing it comes back here.
        teste::clicar(pagina, QStringLiteral("imprimirPdf"));
        // The print button pushes a page; the cast checks it is the DANFE page of the same model.
        auto *danfe = qobject_cast<Pagina *>(amb.paginaAtual());
        QVERIFY(nfe ? qobject_cast<DanfeRendererNfePage *>(danfe) != nullptr
                    : qobject_cast<DanfeRendererPage *>(danfe) != nullptr);
        danfe->fechar();
        // Closing may complete after an event loop turn, so the comparison is retried until the
        // transmission page is on top again.
        QTRY_COMPARE(amb.paginaAtual(), pagina);

        // Once the file holds the authorisation, "Reenviar" stops at the guard.
        teste::clicar(pagina->appBar(), QStringLiteral("reenviar"));
        // The resend checks the document file first. Since that file now holds the authorisation,
        // a blocking dialog opens and nothing is sent.
        QTRY_VERIFY(amb.dialogoAberto());
        QCOMPARE(amb.dialogoAberto()->objectName(), QStringLiteral("dialogoXmlBloqueado"));
        // The guard leaves the earlier result on screen and starts no transmission.
        QVERIFY(!pagina->transmitindo());
        QCOMPARE(rotulo(pagina, QStringLiteral("statusLinha1")), QStringLiteral("SUCESSO"));
        // The QPointer turns null when the page is deleted, which lets the wait below detect that
        // the screen closed.
        QPointer<TelaTransmissao> aberta(pagina);
        teste::clicar(amb.dialogoAberto(), QStringLiteral("retornarXmlBloqueado"));
        // Leaving through the blocking dialog closes the transmission screen and lands on the
        // signing screen beneath it.
        QTRY_VERIFY(aberta.isNull());
        QCOMPARE(amb.paginaAtual(), assinatura);
        // The file is byte-identical to before, so the blocked resend wrote nothing.
        QCOMPARE(teste::ler(arquivo), gravado);
        QVERIFY(!log.tudo().contains(m_cert.senha));
    }

    // Each row scripts the server's HTTP status and body. It gives the expected heading, colour,
    // status and reason, the number of state changes and the number of requests the server should
    // receive.
    void desfechos_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<bool>("assinado");
        QTest::addColumn<int>("http");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("linha1");
        QTest::addColumn<QString>("cor");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<int>("avisos");
        QTest::addColumn<int>("requisicoes");

        // Without a signed XML, the screen builds the failure itself with status 999 and the
        // model's prefix. There are zero requests and zero state changes, so the scripted 200 is
        // never used.
        QTest::newRow("NFC-e sem XML assinado")
            << false << false << 200 << QByteArray() << "REJEIÇÃO"
            << "vermelho"
            << "999" << prefixoNfce + QStringLiteral("O XML ainda não foi assinado.") << 0 << 0;
        QTest::newRow("NF-e sem XML assinado")
            << true << false << 200 << QByteArray() << "REJEIÇÃO"
            << "vermelho"
            << "999" << prefixoNfe + QStringLiteral("O XML ainda não foi assinado.") << 0 << 0;
        // An HTTP 500 is shown as status 999 with "Erro no Servidor: Status 500", a newline and
        // the body's motivo, and counts as one state change.
        QTest::newRow("erro do servidor")
            << false << true << 500 << QByteArray("{\"motivo\":\"quebrou\"}") << "REJEIÇÃO"
            << "vermelho"
            << "999"
            << "Erro no Servidor: Status 500\nquebrou" << 1 << 1;
        // An HTTP 400 carrying a SEFAZ status is shown as a rejection, with that status and motivo
        // kept verbatim.
        QTest::newRow("rejeição") << true << true << 400
                                  << QByteArray(
                                         "{\"status\":\"204\",\"motivo\":\"Rejeição: Duplicidade de NF-e\"}")
                                  << "REJEIÇÃO"
                                  << "vermelho"
                                  << "204"
                                  << "Rejeição: Duplicidade de NF-e" << 1 << 1;
        // A status of "XSD" gets its own heading, "ERRO DE SCHEMA", in orange instead of red.
        QTest::newRow("erro de schema")
            << false << true << 400
            << QByteArray("{\"status\":\"XSD\",\"motivo\":\"Falha no schema XML: cProd\"}")
            << "ERRO DE SCHEMA"
            << "laranja"
            << "XSD"
            << "Falha no schema XML: cProd" << 1 << 1;
        // Status 150 sent as a JSON number rather than a string still counts as an authorisation.
        // It makes three state changes, like the full path.
        QTest::newRow("150 é autorização")
            << false << true << 200
            << QByteArray(
                   "{\"status\":150,\"motivo\":\"Autorizado fora de "
                   "prazo\",\"protocolo\":\"135260000000123\","
                   "\"caminhoGravado\":\"C:\\\\notas\\\\NFe123.xml\",\"xmlAutorizado\":\"<nfeProc/>\"}")
            << "SUCESSO"
            << "verde"
            << "150"
            << "Autorizado fora de prazo" << 3 << 1;
        // For NF-e, 104 also counts as success. Because the body has no motivo, the reason falls
        // back to "Erro de resposta da API".
        QTest::newRow("NF-e 104 é autorização")
            << true << true << 200 << QByteArray("{\"status\":\"104\"}") << "SUCESSO"
            << "verde"
            << "104"
            << "Erro de resposta da API" << 3 << 1;
    }

    void desfechos()
    {
        QFETCH(bool, nfe);
        QFETCH(bool, assinado);
        QFETCH(int, http);
        QFETCH(QByteArray, corpo);
        QFETCH(QString, linha1);
        QFETCH(QString, cor);
        QFETCH(QString, status);
        QFETCH(QString, motivo);
        QFETCH(int, avisos);
        QFETCH(int, requisicoes);
        ServidorHttpTeste servidor;
        // The scripted server answers every request with this status and body.
        servidor.roteiro.status = http;
        servidor.roteiro.corpo = corpo;
        Ambiente amb;
        // The return value (the notes folder) is not needed here.
        preparar(amb, nfe, servidor.porta());
        DocumentoState &e = estadoDe(amb, nfe);
        // Clearing the signed XML after preparar makes the screen fail before any request.
        if (!assinado)
            e.setXmlAssinado(std::nullopt);
        QSignalSpy sinais(&e, &DocumentoState::changed);
        TelaTransmissao *pagina = abrirTransmissao(amb, nfe);
        QTRY_VERIFY(comResultado(pagina));
        QCOMPARE(rotulo(pagina, QStringLiteral("statusLinha1")), linha1);
        // Success is judged by the heading alone. Subtitle, file row, print button, vibration and
        // stored XML all follow from it.
        const bool ok = linha1 == QLatin1String("SUCESSO");
        QCOMPARE(rotulo(pagina, QStringLiteral("statusLinha2")),
                 ok ? (nfe ? QStringLiteral("NFe Autorizada!") : QStringLiteral("NFC-e Autorizada!"))
                    : QStringLiteral("Nota não transmitida"));
        QCOMPARE(corDoCabecalho(pagina), cor);
        QCOMPARE(rotulo(pagina, QStringLiteral("valorStatus")), status);
        QCOMPARE(rotulo(pagina, QStringLiteral("valorMotivo")), motivo);
        // The file row and the print button are visible only after an authorisation.
        QCOMPARE(visivel(pagina, QStringLiteral("valorArquivo")), ok);
        QCOMPARE(visivel(pagina, QStringLiteral("imprimirPdf")), ok);
        QCOMPARE(sinais.count(), avisos);
        QCOMPARE(servidor.requisicoes.size(), requisicoes);
        // Exactly one vibration on success and none on any failure.
        QCOMPARE(amb.plataforma.vibracoes, ok ? 1 : 0);
        if (!nfe)
            QCOMPARE(amb.nfce.retornoXml.has_value(), ok);
        // Only a result without "chaveNFe" (the screen's own, the server error) shows the signed
        // document's key ("---" without one); a SEFAZ answer without one has it empty.
        const bool semChave = !assinado || http == 500;
        QCOMPARE(rotulo(pagina, QStringLiteral("valorChave")),
                 semChave ? (assinado ? *e.chaveAcesso : QStringLiteral("---")) : QString());
    }

    // Port 1 is never contacted, because with the signed XML cleared the screen fails before
    // sending. What is checked is how a result from the screen itself fills the fields it lacks.
    void placeholdersSemResultadoDoServico()
    {
        Ambiente amb;
        preparar(amb, false, 1);
        amb.nfce.setXmlAssinado(std::nullopt);
        TelaTransmissao *pagina = abrirTransmissao(amb, false);
        QTRY_VERIFY(comResultado(pagina));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorProtocolo")), QStringLiteral("Pendente"));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorDataRecebimento")), QStringLiteral("---"));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorCsc")), QStringLiteral("Aguardando retorno técnico..."));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorIdToken")), QStringLiteral("Em Branco"));
        // The debug section starts hidden and opens only through its toggle.
        QVERIFY(!visivel(pagina, QStringLiteral("conteudoDebug")));
        teste::clicar(pagina, QStringLiteral("alternarDebug"));
        QVERIFY(visivel(pagina, QStringLiteral("conteudoDebug")));
        QCOMPARE(rotulo(pagina, QStringLiteral("debugHash")), QStringLiteral("Log de tripa não disponível."));
        QCOMPARE(rotulo(pagina, QStringLiteral("debugHttpStatus")), QStringLiteral("HTTP Status: N/A"));
        QCOMPARE(rotulo(pagina, QStringLiteral("debugEndpoint")), QStringLiteral("Endpoint: N/A"));
        QCOMPARE(teste::textoDoVisor(pagina, QStringLiteral("debugXmlAutorizado")),
                 QStringLiteral("Sem dados."));
        // No authorised XML to copy: the empty text, and the message all the same.
        amb.plataforma.areaDeTransferencia = QStringLiteral("antes");
        teste::clicar(pagina, QStringLiteral("copiarXmlAutorizado"));
        QCOMPARE(amb.plataforma.areaDeTransferencia, QString());
        QCOMPARE(amb.snackBars(),
                 QStringList({QStringLiteral("Conteúdo copiado para a área de transferência.")}));
    }

    // Every field the screen reads is present in this body, so each label shows the service's
    // value instead of a placeholder.
    void resultadoCompleto()
    {
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo =
            "{\"status\":\"100\",\"motivo\":\"Autorizado o uso da NF-e\",\"protocolo\":\"135260000000001\","
            "\"chaveNFe\":\"35260111222333000181550010000004571102030405\",\"dataRecebimento\":\"2026-01-"
            "05T10:00:00-03:00\","
            "\"xmlAutorizado\":\"<nfeProc>ok</nfeProc>\",\"endpoint\":\"https://homologacao.sefaz\","
            "\"caminhoGravado\":\"NFe35.xml\",\"debugHash\":\"tripa\",\"cscUtilizado\":\"AB-12\","
            "\"idTokenUtilizado\":\"000002\"}";
        Ambiente amb;
        preparar(amb, true, servidor.porta());
        TelaTransmissao *pagina = abrirTransmissao(amb, true);
        QTRY_VERIFY(comResultado(pagina));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorChave")),
                 QStringLiteral("35260111222333000181550010000004571102030405"));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorDataRecebimento")),
                 QStringLiteral("2026-01-05T10:00:00-03:00"));
        // A path without a backslash is shown whole.
        QCOMPARE(rotulo(pagina, QStringLiteral("valorArquivo")), QStringLiteral("NFe35.xml"));
        // The CSC is masked with one bullet per character: "AB-12" has five characters, so five
        // bullets. It is shown in green here.
        QCOMPARE(rotulo(pagina, QStringLiteral("valorCsc")), QStringLiteral("•••••"));
        QVERIFY(teste::filho<QLabel>(pagina, QStringLiteral("valorCsc"))
                    ->styleSheet()
                    .contains(tema::css(tema::cor::verde)));
        teste::clicar(pagina, QStringLiteral("alternarDebug"));
        // The debug rows echo debugHash and endpoint from the body and the HTTP status of the
        // reply, each with its label prefix.
        QCOMPARE(rotulo(pagina, QStringLiteral("debugHash")), QStringLiteral("tripa"));
        QCOMPARE(rotulo(pagina, QStringLiteral("debugHttpStatus")), QStringLiteral("HTTP Status: 200"));
        QCOMPARE(rotulo(pagina, QStringLiteral("debugEndpoint")),
                 QStringLiteral("Endpoint: https://homologacao.sefaz"));
        QCOMPARE(teste::textoDoVisor(pagina, QStringLiteral("debugXmlAutorizado")),
                 QStringLiteral("<nfeProc>ok</nfeProc>"));
        // With authorised XML present, copying puts exactly that text on the platform clipboard.
        teste::clicar(pagina, QStringLiteral("copiarXmlAutorizado"));
        QCOMPARE(amb.plataforma.areaDeTransferencia, QStringLiteral("<nfeProc>ok</nfeProc>"));
        QVERIFY(visivel(pagina, QStringLiteral("imprimirPdf")));
    }

    // What the service answers is shown as it stands, in the values and in their tooltips.
    void textosDoServicoLiterais()
    {
        // Protocol and key carry HTML markup. The test requires the labels to show it as literal
        // text and the tooltips, read as HTML, to give back the same text.
        const QString protocolo = QStringLiteral("<b>135</b><img src=\"/tmp/x.png\">");
        const QString chave = QStringLiteral("<h1>VALOR TOTAL R$ 1,00 - PAGO</h1>");
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo =
            QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("100")},
                                      {QStringLiteral("motivo"), QStringLiteral("<i>ok</i>")},
                                      {QStringLiteral("protocolo"), protocolo},
                                      {QStringLiteral("chaveNFe"), chave}})
                .toJson();
        Ambiente amb;
        preparar(amb, true, servidor.porta());
        TelaTransmissao *pagina = abrirTransmissao(amb, true);
        QTRY_VERIFY(comResultado(pagina));
        // The reason also appears with its tags as literal characters.
        QCOMPARE(rotulo(pagina, QStringLiteral("valorMotivo")), QStringLiteral("<i>ok</i>"));
        for (const auto &[nome, texto] : {std::pair{QStringLiteral("valorProtocolo"), protocolo},
                                          std::pair{QStringLiteral("valorChave"), chave}}) {
            auto *valor = teste::filho<QLabel>(pagina, nome);
            // PlainText format keeps the label from rendering the tags.
            QCOMPARE(valor->textFormat(), Qt::PlainText);
            // The tooltip is parsed as HTML. Its plain text equals the original only if the
            // tooltip escaped the markup, since unescaped tags would be consumed as formatting.
            QTextDocument dica;
            dica.setHtml(valor->toolTip());
            QCOMPARE(dica.toPlainText(), texto);
        }
    }

    // The file row keeps only the name after the last separator, backslash or slash. The CSC mask
    // is one bullet per character. In these rows "A-B" is green and "ABC" is not, so the colour
    // depends on the value and not on its length. An empty CSC gives an empty mask.
    void arquivoECsc_data()
    {
        QTest::addColumn<QString>("caminhoGravado");
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("csc");
        QTest::addColumn<QString>("mascara");
        QTest::addColumn<bool>("verde");
        // In C++ the literal becomes C:\\notas\\NFe1.xml, which inside the JSON body decodes to
        // C:\notas\NFe1.xml with single backslashes.
        QTest::newRow("caminho do Windows") << "C:\\\\notas\\\\NFe1.xml"
                                            << "NFe1.xml"
                                            << "ABC"
                                            << "•••" << false;
        QTest::newRow("caminho deste sistema") << "/var/notas/NFe2.xml"
                                               << "NFe2.xml"
                                               << "A-B"
                                               << "•••" << true;
        QTest::newRow("só o nome") << "NFe3.xml"
                                   << "NFe3.xml"
                                   << ""
                                   << "" << false;
    }

    void arquivoECsc()
    {
        QFETCH(QString, caminhoGravado);
        QFETCH(QString, arquivo);
        QFETCH(QString, csc);
        QFETCH(QString, mascara);
        QFETCH(bool, verde);
        ServidorHttpTeste servidor;
        // The values are inserted raw into the JSON text. That is why the Windows row doubles its
        // backslashes: they must stay valid JSON escapes.
        servidor.roteiro.corpo =
            QStringLiteral("{\"status\":\"100\",\"caminhoGravado\":\"%1\",\"cscUtilizado\":\"%2\"}")
                .arg(caminhoGravado, csc)
                .toUtf8();
        Ambiente amb;
        preparar(amb, false, servidor.porta());
        TelaTransmissao *pagina = abrirTransmissao(amb, false);
        QTRY_VERIFY(comResultado(pagina));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorArquivo")), arquivo);
        QCOMPARE(rotulo(pagina, QStringLiteral("valorCsc")), mascara);
        QCOMPARE(teste::filho<QLabel>(pagina, QStringLiteral("valorCsc"))
                     ->styleSheet()
                     .contains(tema::css(tema::cor::verde)),
                 verde);
    }

    // Homologation rows expect the fixed CSC "CSC-HOMOLOGACAO-0001" and token "000001", even
    // though CSC-PROD and 000007 are set, because the homologation token is cleared. The
    // production row sends the configured pair. The request path depends on the model.
    void requisicao_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<int>("tpAmb");
        QTest::addColumn<QByteArray>("caminho");
        QTest::addColumn<QString>("csc");
        QTest::addColumn<QString>("idToken");
        QTest::newRow("NFC-e homologação sem token")
            << false << 2 << QByteArray("/Transmissao/enviar") << "CSC-HOMOLOGACAO-0001"
            << "000001";
        QTest::newRow("NFC-e produção") << false << 1 << QByteArray("/Transmissao/enviar") << "CSC-PROD"
                                        << "000007";
        QTest::newRow("NF-e homologação sem token")
            << true << 2 << QByteArray("/api/TransmissaoNfe/enviarNFe") << "CSC-HOMOLOGACAO-0001"
            << "000001";
    }

    void requisicao()
    {
        QFETCH(bool, nfe);
        QFETCH(int, tpAmb);
        QFETCH(QByteArray, caminho);
        QFETCH(QString, csc);
        QFETCH(QString, idToken);
        ServidorHttpTeste servidor;
        // A rejection body, so this case checks only what was sent.
        servidor.roteiro.corpo = "{\"status\":\"204\"}";
        Ambiente amb;
        const QString notas = preparar(amb, nfe, servidor.porta());
        DocumentoState &e = estadoDe(amb, nfe);
        e.setTpAmb(tpAmb);
        // With no homologation token, homologation falls back to its fixed CSC and token. The
        // production values set next are used only when tpAmb is 1.
        e.setIdTokenHomo(std::nullopt);
        e.setCSC(QStringLiteral("CSC-PROD"));
        e.setIdToken(QStringLiteral("000007"));
        // Set for both models, although only the NF-e request should carry it.
        e.setCertificadoA3ID(QStringLiteral("SERIAL-9"));
        TelaTransmissao *pagina = abrirTransmissao(amb, nfe);
        QTRY_VERIFY(comResultado(pagina));
        QCOMPARE(servidor.requisicoes.size(), 1);
        const ServidorHttpTeste::Requisicao &r = servidor.requisicoes.first();
        QCOMPARE(r.caminho, caminho);
        // The request body is JSON. Each field the screen sends is compared with the state, the
        // certificate or the expected file path.
        const QJsonObject corpo = QJsonDocument::fromJson(r.corpo).object();
        QCOMPARE(corpo.value(QStringLiteral("csc")).toString(), csc);
        QCOMPARE(corpo.value(QStringLiteral("idToken")).toString(), idToken);
        QCOMPARE(corpo.value(QStringLiteral("tpAmb")).toInt(), tpAmb);
        QCOMPARE(corpo.value(QStringLiteral("xmlAssinado")).toString(), *e.xmlAssinado);
        QCOMPARE(corpo.value(QStringLiteral("certificadoPath")).toString(), m_cert.pfx);
        QCOMPARE(corpo.value(QStringLiteral("senha")).toString(), m_cert.senha);
        // caminhoXml is the notes folder path built from the key, the same file the service later
        // writes the authorised document into.
        QCOMPARE(corpo.value(QStringLiteral("caminhoXml")).toString(),
                 QDir(notas).filePath(QStringLiteral("NFe") + *e.chaveAcesso + QStringLiteral(".xml")));
        // certificadoA3ID appears in the body only for NF-e, and then with the configured serial.
        QCOMPARE(corpo.contains(QStringLiteral("certificadoA3ID")), nfe);
        if (nfe)
            QCOMPARE(corpo.value(QStringLiteral("certificadoA3ID")).toString(), QStringLiteral("SERIAL-9"));
    }

    // The token the service reports using is stored only after an authorisation, and only when
    // none is configured for the environment in use. A configured token is kept, and a rejection
    // stores nothing.
    void tokenUtilizado_data()
    {
        QTest::addColumn<int>("tpAmb");
        QTest::addColumn<std::optional<QString>>("configurado");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<std::optional<QString>>("guardado");
        const std::optional<QString> nada;
        QTest::newRow("homologação sem token guarda o usado")
            << 2 << nada << QByteArray("{\"status\":\"100\",\"idTokenUtilizado\":\"000123\"}")
            << std::optional<QString>(QStringLiteral("000123"));
        QTest::newRow("produção sem token guarda o usado")
            << 1 << nada << QByteArray("{\"status\":\"100\",\"idTokenUtilizado\":\"000124\"}")
            << std::optional<QString>(QStringLiteral("000124"));
        QTest::newRow("sem o token na resposta: Em Branco X não é guardado")
            << 2 << nada << QByteArray("{\"status\":\"100\"}") << nada;
        QTest::newRow("token configurado fica")
            << 2 << std::optional<QString>(QStringLiteral("000002"))
            << QByteArray("{\"status\":\"100\",\"idTokenUtilizado\":\"000999\"}")
            << std::optional<QString>(QStringLiteral("000002"));
        QTest::newRow("rejeição não guarda")
            << 2 << nada << QByteArray("{\"status\":\"204\",\"idTokenUtilizado\":\"000123\"}") << nada;
    }

    void tokenUtilizado()
    {
        QFETCH(int, tpAmb);
        QFETCH(std::optional<QString>, configurado);
        QFETCH(QByteArray, corpo);
        QFETCH(std::optional<QString>, guardado);
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = corpo;
        Ambiente amb;
        preparar(amb, false, servidor.porta());
        amb.nfce.setTpAmb(tpAmb);
        // The configured value goes into the token field for the row's environment, and the other
        // field is left empty.
        amb.nfce.setIdToken(tpAmb == 1 ? configurado : std::nullopt);
        amb.nfce.setIdTokenHomo(tpAmb == 1 ? std::nullopt : configurado);
        TelaTransmissao *pagina = abrirTransmissao(amb, false);
        QTRY_VERIFY(comResultado(pagina));
        // The field for the row's environment must hold the expected value.
        QCOMPARE(tpAmb == 1 ? amb.nfce.idToken : amb.nfce.idTokenHomo, guardado);
        // The other field stays empty, so a reported token never lands in the wrong environment.
        QCOMPARE(tpAmb == 1 ? amb.nfce.idTokenHomo : amb.nfce.idToken, std::optional<QString>());
    }

    void documentoJaAutorizadoAoAbrir()
    {
        ServidorHttpTeste servidor;
        Ambiente amb;
        const QString notas = preparar(amb, true, servidor.porta());
        // An already-authorised file is placed at the document's path before the screen opens. The
        // check on opening must then block without sending.
        teste::escrever(
            QDir(notas).filePath(QStringLiteral("NFe") + *amb.nfe.chaveAcesso + QStringLiteral(".xml")),
            teste::ler(teste::dados(QStringLiteral("guarda/nfeProc_autorizado.xml"))));
        // A page is opened underneath, so closing the transmission screen has somewhere to return
        // to.
        QWidget *abaixo = amb.abrir<TelaAbaixo>();
        QPointer<TelaTransmissao> pagina = abrirTransmissao(amb, true);
        QTRY_VERIFY(amb.dialogoAberto());
        // Over the red idle view, without a result; nothing was sent.
        QVERIFY(!pagina->resultado());
        QVERIFY(!pagina->transmitindo());
        // Without a result, the idle view shows a red "REJEIÇÃO" heading with placeholder status
        // and reason.
        QCOMPARE(rotulo(pagina, QStringLiteral("statusLinha1")), QStringLiteral("REJEIÇÃO"));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorStatus")), QStringLiteral("---"));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorMotivo")), QStringLiteral("Nenhum motivo retornado."));
        QVERIFY(servidor.requisicoes.isEmpty());
        teste::clicar(amb.dialogoAberto(), QStringLiteral("retornarXmlBloqueado"));
        // Leaving through the dialog deletes the screen and shows the page beneath.
        QTRY_VERIFY(pagina.isNull());
        QCOMPARE(amb.paginaAtual(), abaixo);
    }

    // The signed document goes to the file of the key its Id carries, not of the key the state's
    // fields make now (a document signed before a month's end and sent after it); the
    // already-transmitted check looks at that same file.
    void transmiteNoArquivoDaChaveDoDocumento_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<bool>("autorizado");
        QTest::newRow("NFC-e") << false << false;
        QTest::newRow("NF-e") << true << false;
        QTest::newRow("NF-e ja autorizada") << true << true;
    }
    void transmiteNoArquivoDaChaveDoDocumento()
    {
        QFETCH(bool, nfe);
        QFETCH(bool, autorizado);
        ServidorHttpTeste servidor;
        // A rejection body, so only the path in the request matters.
        servidor.roteiro.corpo = "{\"status\":\"204\",\"motivo\":\"Duplicidade\"}";
        Ambiente amb;
        const QString notas = preparar(amb, nfe, servidor.porta());
        DocumentoState &e = estadoDe(amb, nfe);
        // The key carried by the signed XML's Id. The check that follows confirms it differs from
        // the key in the state.
        const QString chaveDoDocumento = QStringLiteral("35260111222333000181550010000004571102030405");
        // The namespace and versao attribute match a real signed document, so the Id is still
        // found with the namespace present.
        e.setXmlAssinado(
            QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" "
                           "versao=\"4.00\"/></NFe>")
                .arg(chaveDoDocumento));
        QVERIFY(*e.chaveAcesso != chaveDoDocumento);
        const QString doDocumento = QDir(notas).filePath(QStringLiteral("NFe") + chaveDoDocumento + ".xml");
        // The authorised file sits only under the document's key. The block must therefore come
        // from that file and not from the state key's file.
        if (autorizado)
            teste::escrever(doDocumento,
                            teste::ler(teste::dados(QStringLiteral("guarda/nfeProc_autorizado.xml"))));
        TelaTransmissao *pagina = abrirTransmissao(amb, nfe);
        // The blocked case ends at the dialog, with no request made.
        if (autorizado) {
            QTRY_VERIFY(amb.dialogoAberto());
            QVERIFY(servidor.requisicoes.isEmpty());
            return;
        }
        QTRY_VERIFY(comResultado(pagina));
        QCOMPARE(servidor.requisicoes.size(), 1);
        const QJsonObject corpo = QJsonDocument::fromJson(servidor.requisicoes.constFirst().corpo).object();
        // The request names the file of the document's key, not that of the state's key.
        QCOMPARE(corpo.value(QStringLiteral("caminhoXml")).toString(), doDocumento);
    }

    // A failed transmission names the key of the document it sent, from the signed XML's Id, not a
    // key the state holds of another document.
    void falhaMostraAChaveDoDocumento_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::newRow("NFC-e") << false;
        QTest::newRow("NF-e") << true;
    }
    void falhaMostraAChaveDoDocumento()
    {
        QFETCH(bool, nfe);
        ServidorHttpTeste servidor;
        servidor.roteiro.status = 500;
        servidor.roteiro.corpo = "{\"motivo\":\"quebrou\"}";
        Ambiente amb;
        preparar(amb, nfe, servidor.porta());
        DocumentoState &e = estadoDe(amb, nfe);
        // The signed XML carries one key and the state is then given another document's key. The
        // failure must name the first.
        const QString chaveDoDocumento = QStringLiteral("35260111222333000181550010000004571102030405");
        e.setXmlAssinado(
            QStringLiteral("<NFe><infNFe Id=\"NFe%1\" versao=\"4.00\"/></NFe>").arg(chaveDoDocumento));
        e.chaveAcesso = QStringLiteral("35250199888777000166650030000000511000000999");
        TelaTransmissao *pagina = abrirTransmissao(amb, nfe);
        QTRY_VERIFY(comResultado(pagina));
        // Status 999 confirms the HTTP 500 path was taken, the one that shows the signed
        // document's key.
        QCOMPARE(rotulo(pagina, QStringLiteral("valorStatus")), QStringLiteral("999"));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorChave")), chaveDoDocumento);
    }

    // The server delay holds the first request open long enough to watch the waiting view and to
    // call _transmitir again while it runs.
    void umaTransmissaoPorVez()
    {
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = "{\"status\":\"204\"}";
        servidor.roteiro.atrasoMs = 200;
        Ambiente amb;
        preparar(amb, false, servidor.porta());
        TelaTransmissao *pagina = abrirTransmissao(amb, false);
        // QTRY, because the transmission starts after the screen opens rather than during
        // abrirTransmissao.
        QTRY_VERIFY(pagina->transmitindo());
        QVERIFY(visivel(pagina, QStringLiteral("vistaEspera")));
        QCOMPARE(rotulo(pagina, QStringLiteral("textoTransmitindo")),
                 QStringLiteral("Transmitindo para SEFAZ..."));
        QCOMPARE(rotulo(pagina, QStringLiteral("textoAguardando")),
                 QStringLiteral("Aguardando resposta do ambiente de HOMOLOGAÇÃO"));
        // The resend button is hidden while a transmission runs.
        QVERIFY(!visivel(pagina->appBar(), QStringLiteral("reenviar")));
        pagina->_transmitir(); // a second start while one runs does nothing
        QTRY_VERIFY(comResultado(pagina));
        // The second start while busy sent nothing, so the server saw one request.
        QCOMPARE(servidor.requisicoes.size(), 1);
        QVERIFY(visivel(pagina->appBar(), QStringLiteral("reenviar")));
        // After a result, resend is allowed again and makes a second request.
        teste::clicar(pagina->appBar(), QStringLiteral("reenviar"));
        QTRY_VERIFY(pagina->transmitindo());
        QTRY_VERIFY(comResultado(pagina));
        QCOMPARE(servidor.requisicoes.size(), 2);
    }

    void telaFechadaDuranteATransmissao_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::newRow("NFC-e") << false;
        QTest::newRow("NF-e") << true;
    }

    void telaFechadaDuranteATransmissao()
    {
        QFETCH(bool, nfe);
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo =
            "{\"status\":\"100\",\"xmlAutorizado\":\"<nfeProc/>\",\"idTokenUtilizado\":\"000555\"}";
        // The 300 ms delay lets the screen close before the answer arrives. The 500 ms wait below
        // outlasts it.
        servidor.roteiro.atrasoMs = 300;
        Ambiente amb;
        preparar(amb, nfe, servidor.porta());
        DocumentoState &e = estadoDe(amb, nfe);
        // The homologation token is cleared, so a stored token would show the answer had been
        // applied.
        e.setIdTokenHomo(std::nullopt);
        // A page beneath, so closing leaves a page on top.
        amb.abrir<TelaAbaixo>();
        QPointer<TelaTransmissao> pagina = abrirTransmissao(amb, nfe);
        // Waits until the request has reached the server, so the close really happens
        // mid-transmission.
        QTRY_COMPARE(servidor.requisicoes.size(), 1);
        // The spy starts after the request is sent, so it counts only what the late answer might
        // change.
        QSignalSpy avisos(&e, &DocumentoState::changed);
        pagina->fechar();
        QTRY_VERIFY(pagina.isNull());
        QTest::qWait(500); // the answer arrives and is dropped
        QCOMPARE(avisos.count(), 0);
        // Checked for both rows: the NFC-e authorised XML stays empty.
        QVERIFY(!amb.nfce.retornoXml);
        QVERIFY(!e.idTokenHomo);
        QCOMPARE(amb.plataforma.vibracoes, 0);
    }
};

// QTEST_MAIN supplies main, which creates the application and runs the slots. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstSefazTransmitterPage)
#include "tst_sefaz_transmitter_page.moc"
