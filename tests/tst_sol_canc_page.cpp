// The cancellation screens driven offscreen: a cancellation in homologation against the stand-in
// local service (after it authorised the document), then a second one for the same key; the form's
// rules, the dialogs and the out-of-time question against a scripted server.
#include "fiscal/chave_acesso.h"
#include "fiscal/evento_cancelamento.h"
#include "modules/sefaz_transmitter.h"
#include "modules/sefaz_transmitter_nfe.h"
#include "modules/sol_canc_nfce_page.h"
#include "modules/sol_canc_nfe_page.h"
#include "modules/xml_signer.h"
#include "modules/xml_signer_nfe.h"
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

#include <QCoroTask>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QtTest>
#include <pugixml.hpp>

using teste::estadoDe;
using teste::rotulo;
using teste::visivel;

namespace {

// Timeout in milliseconds for the waits that reach the local signing and transmission service,
// three times the 5000 ms that QTRY_VERIFY waits by default.
constexpr int esperaServico = 15000;

// Opens the NF-e or the NFC-e cancellation screen and returns it as the shared TelaCancelamento
// type, so every test drives both screens through one interface.
TelaCancelamento *abrirCancelamento(Ambiente &amb, bool nfe)
{
    // The casts give both arms of the conditional one pointer type; two different page pointer
    // types would not form a common type.
    TelaCancelamento *t = nfe ? static_cast<TelaCancelamento *>(amb.abrir<SolCancNfePage>())
                              : static_cast<TelaCancelamento *>(amb.abrir<SolCancNfcePage>());
    QTest::qWait(20); // the first frame, after which the screen prepares the event fields
    return t;
}

// Finds the justification editor by object name; findChildren gives null if the page has no such
// child, so callers rely on the page having built it.
QPlainTextEdit *campoJustificativa(QWidget *pagina)
{
    return pagina->findChild<QPlainTextEdit *>(QStringLiteral("excJustificativa"));
}

// The title and the message of the dialog on top.
QPair<QString, QString> dialogo(Ambiente &amb)
{
    DialogoMaterial *d = amb.dialogoAberto();
    // With no dialog open the pair is two empty strings, which fails any comparison with a real
    // title or message.
    if (!d)
        return {};
    // The title comes from the dialog's title label and the message from its child label named
    // mensagemDialogo.
    return {d->rotuloTitulo()->text(), rotulo(d, QStringLiteral("mensagemDialogo"))};
}

// Builds one scripted server reply from an HTTP status, a body and an optional delay in
// milliseconds; the other fields keep the type's defaults.
ServidorHttpTeste::Roteiro resposta(int status, const QByteArray &corpo, int atrasoMs = 0)
{
    ServidorHttpTeste::Roteiro r;
    r.status = status;
    r.corpo = corpo;
    r.atrasoMs = atrasoMs;
    return r;
}

// The successful signing reply shared by tests that need signing to pass; when the later send
// reply has no xmlAutorizado, this xmlAssinado is what ends up saved as the event file.
const ServidorHttpTeste::Roteiro assinado = resposta(200, "{\"xmlAssinado\":\"<evento>assinado</evento>\"}");

// Uses the library's own naming rule, so the tests check the same path the screen writes without
// restating the rule.
QString arquivoEvento(const QString &pasta, const QString &chave)
{
    return fiscal::arquivoEventoCancelamento(pasta, chave);
}

// A key of 44 digits for the screens' tests that need no authorised document.
const QString chaveQualquer = QStringLiteral("35260111222333000181650010000012341000043214");

} // namespace

// Each slot builds its own Ambiente, so screens, states and dialogs do not carry over between
// rows, while the temporary folder and the certificate last for the whole run.
class TstSolCancPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Made once in initTestCase inside m_pasta; its pfx path and password feed both the settings
    // and the signing requests.
    teste::CertificadoTeste m_cert;

    // The states' settings for a cancellation: homologation, the certificate, the notes folder and
    // the port of the local service's fixed calls.
    QString preparar(Ambiente &amb, bool nfe, quint16 porta)
    {
        // The notes folder sits in the environment's own temporary folder, so it starts empty and
        // the file checks see only this test's output.
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        QDir().mkpath(notas);
        DocumentoState &e = estadoDe(amb, nfe);
        // Fixed issuer data; this CNPJ belongs to the settings, which
        // eventoDaFilialComJustificativaLimpa expects the event to ignore in favour of the key's.
        e.setEmitente(QStringLiteral("11.222.333/0001-81"), QStringLiteral("123"), QStringLiteral("MERCADO"));
        // 2 is homologation; formulario overrides it afterwards for its production row.
        e.setTpAmb(2);
        e.setCertificado(m_cert.pfx, m_cert.senha);
        e.setnotasFiscaisPath(notas);
        // Tests with a scripted server pass its port here, so the screen's signing and send
        // requests reach that server; formulario passes 1 because it never sends.
        amb.instalacao.servicoPorta = porta;
        // Returned so tests can list the folder and build the expected event path.
        return notas;
    }

    // The document signed and authorised by the stand-in; its key and protocol.
    QPair<QString, QString> autorizar(Ambiente &amb, bool nfe, const ServicoLocalProcesso &servico,
                                      const QString &notas)
    {
        // Fills the state with a ready document, which provides the key, CSC, token and generated
        // XML dereferenced below.
        teste::prepararDocumento(amb, nfe, m_cert);
        DocumentoState &e = estadoDe(amb, nfe);
        const QString chave = *e.chaveAcesso;
        // The signed document is saved as NFe followed by the key and .xml in the notes folder,
        // for both models.
        const QString caminho = QDir(notas).filePath(QStringLiteral("NFe") + chave + QStringLiteral(".xml"));
        const QString csc = *e.cscHomo;
        const QString token = *e.idTokenHomo;
        PedidoAssinatura assinatura{.xml = *e.xmlGerado,
                                    .caminhoArquivoXml = caminho,
                                    .caminhoCertificado = m_cert.pfx,
                                    .senhaCertificado = m_cert.senha,
                                    .csc = csc,
                                    .idToken = token,
                                    .ambiente = 2};
        // QCoro::waitFor runs the coroutine to completion in a nested event loop, which makes this
        // helper synchronous.
        const ResultadoAssinatura a =
            nfe ? QCoro::waitFor(XmlSignerNfe::assinarViaApi(amb.rede, amb.instalacao, std::move(assinatura)))
                : QCoro::waitFor(XmlSigner::assinarViaApi(amb.rede, amb.instalacao, std::move(assinatura)));
        // qFatal ends the whole run rather than one row, since nothing after this can work without
        // a signed document; the message carries the service's reason.
        if (!a.sucesso || !a.xmlAssinado)
            qFatal("assinatura: %s", qPrintable(a.mensagem));
        // portaServer is the started service's port as text; the transmission goes there.
        PedidoTransmissao envio{.xmlAssinado = *a.xmlAssinado,
                                .certificadoPath = m_cert.pfx,
                                .senha = m_cert.senha,
                                .tpAmb = 2,
                                .idToken = token,
                                .csc = csc,
                                .caminhoXml = caminho,
                                .portaServer = QString::number(servico.porta())};
        const RetornoTransmissao r =
            nfe ? QCoro::waitFor(SefazTransmitterNfe::transmitir(amb.rede, std::move(envio)))
                : QCoro::waitFor(SefazTransmitter::transmitir(amb.rede, std::move(envio)));
        // Any status other than "100" ends the run, since the cancellation steps need a document
        // the service accepted.
        if (r.value(QStringLiteral("status")) != QLatin1String("100"))
            qFatal("transmissão: %s", qPrintable(r.value(QStringLiteral("motivo"))));
        // The key and the protocol from the transmission are what the test later types into the
        // cancellation screen.
        return {chave, r.value(QStringLiteral("protocolo"))};
    }

private slots:
    void initTestCase()
    {
        tema::aplicar(*qApp, false); // the real look: its fonts and paddings size the dialogs
        // The certificate files are written inside m_pasta, which QTemporaryDir removes when the
        // test object is destroyed.
        m_cert = teste::criarCertificado(m_pasta.path());
        // A failed QVERIFY in initTestCase skips every test, as none can sign without the
        // certificate.
        QVERIFY(m_cert.ok);
    }

    // One full run per model: false for NFC-e, true for NF-e.
    void cancelamentoEmHomologacao_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::newRow("NFC-e") << false;
        QTest::newRow("NF-e") << true;
    }

    void cancelamentoEmHomologacao()
    {
        QFETCH(bool, nfe);
        // Each row gets its own service state folder, "estado-0" for NFC-e and "estado-1" for
        // NF-e, so one row never finds the other's cancellation.
        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("estado-") + QString::number(nfe)));
        // Fails here if the service process could not start.
        QVERIFY(servico.iniciar());
        // Captures the log from here on, so the final password check covers authorising, signing,
        // sending and the dialogs.
        LogCapturado log;
        Ambiente amb;
        const QString notas = preparar(amb, nfe, servico.porta());
        const auto [chave, protocolo] = autorizar(amb, nfe, servico, notas);

        TelaCancelamento *pagina = abrirCancelamento(amb, nfe);
        // Typing into the widgets instead of setting the state checks that the fields write
        // through, which the two comparisons below confirm.
        QTest::keyClicks(teste::filho<QLineEdit>(pagina, "excChave"), chave);
        QTest::keyClicks(teste::filho<QLineEdit>(pagina, "excProtocolo"), protocolo);
        DocumentoState &e = estadoDe(amb, nfe);
        QCOMPARE(e.excChave, chave);
        QCOMPARE(e.excProtocolo, protocolo);
        teste::clicar(pagina, QStringLiteral("gerarCancelamento"));
        // The page must turn busy at the click itself, before any reply arrives.
        QVERIFY(pagina->ocupado());
        QTRY_VERIFY_WITH_TIMEOUT(amb.dialogoAberto(), esperaServico);
        // When the dialog appears, the page must already have left its busy state.
        QVERIFY(!pagina->ocupado());
        QCOMPARE(amb.dialogoAberto()->objectName(), QStringLiteral("dialogoSucesso"));
        const auto [titulo, mensagem] = dialogo(amb);
        QCOMPARE(titulo, QStringLiteral("Sucesso"));
        // The message must be the fixed success text, a newline and exactly 15 digits; the
        // captured digits are compared with the saved registration below.
        static const QRegularExpression padrao(
            QStringLiteral("^Cancelamento Processado com Sucesso!\nProtocolo: ([0-9]{15})$"));
        const QRegularExpressionMatch m = padrao.match(mensagem);
        QVERIFY2(m.hasMatch(), qPrintable(mensagem));

        // The event file holds the authorised event: the signed event with SEFAZ's registration.
        const QByteArray registrado = teste::ler(arquivoEvento(notas, chave));
        pugi::xml_document doc;
        // Fails the test unless the saved bytes are well-formed XML.
        QVERIFY(doc.load_string(registrado.constData()));
        // procEventoNFe wraps the signed evento and the service's retEvento; pugixml's child()
        // gives an empty node for a missing name, so a missing part shows up as empty text in the
        // comparisons.
        const pugi::xml_node proc = doc.child("procEventoNFe");
        QVERIFY(proc.child("evento").child("Signature"));
        // The event must cancel the same protocol that the authorisation returned.
        QCOMPARE(QString::fromUtf8(
                     proc.child("evento").child("infEvento").child("detEvento").child_value("nProt")),
                 protocolo);
        QCOMPARE(QString::fromUtf8(proc.child("retEvento").child("infEvento").child_value("cStat")),
                 QStringLiteral("135"));
        // The registration protocol in the file must match the one shown in the dialog.
        QCOMPARE(QString::fromUtf8(proc.child("retEvento").child("infEvento").child_value("nProt")),
                 m.captured(1));
        // The success dialog must close before the second click, or the next wait would find it
        // still open.
        teste::clicar(amb.dialogoAberto(), QStringLiteral("okDialogo"));
        QTRY_VERIFY(!amb.dialogoAberto());

        // A second request for the same note: SEFAZ already has it cancelled.
        teste::clicar(pagina, QStringLiteral("gerarCancelamento"));
        QTRY_VERIFY_WITH_TIMEOUT(amb.dialogoAberto(), esperaServico);
        // For a key already cancelled the service answers 573, which the screen shows as an error
        // dialog with its own text.
        QCOMPARE(amb.dialogoAberto()->objectName(), QStringLiteral("dialogoErro"));
        QCOMPARE(dialogo(amb),
                 qMakePair(QStringLiteral("Erro"),
                           QStringLiteral("Esta nota já foi cancelada na SEFAZ (Rejeição 573).")));
        // The rejected second request must leave the first run's file unchanged, byte for byte.
        QCOMPARE(teste::ler(arquivoEvento(notas, chave)), registrado);
        // The certificate password must never appear in anything logged during the whole flow.
        QVERIFY(!log.tudo().contains(m_cert.senha));
    }

    // Two rows cross model and environment, so both titles and both banner texts are covered.
    void formulario_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<int>("tpAmb");
        QTest::newRow("NFC-e homologação") << false << 2;
        QTest::newRow("NF-e produção") << true << 1;
    }

    void formulario()
    {
        QFETCH(bool, nfe);
        QFETCH(int, tpAmb);
        Ambiente amb;
        // Port 1 is never contacted, because this test never sends.
        preparar(amb, nfe, 1);
        DocumentoState &e = estadoDe(amb, nfe);
        e.setTpAmb(tpAmb);
        // Both are set in the state before the page opens; on opening the key is kept and the
        // justification is replaced by the default.
        e.setExcChave(QStringLiteral("digitada antes"));
        e.setExcJustificativa(QStringLiteral("qualquer"));
        TelaCancelamento *pagina = abrirCancelamento(amb, nfe);
        QCOMPARE(pagina->appBar()->titulo(), nfe ? QStringLiteral("Solicitação de Cancelamento NF-e")
                                                 : QStringLiteral("Solicitação de Cancelamento NFC-e"));
        QCOMPARE(rotulo(pagina, QStringLiteral("textoAmbiente")),
                 tpAmb == 1 ? QStringLiteral("Ambiente SEFAZ: PRODUÇÃO")
                            : QStringLiteral("Ambiente SEFAZ: HOMOLOGAÇÃO"));
        // Joins, with |, the text of every label whose papel property is tituloSecao, so the
        // sections and their order are checked in one comparison.
        const QString secoes = [&] {
            QStringList t;
            for (QLabel *l : pagina->findChildren<QLabel *>())
                if (l->property("papel") == QStringLiteral("tituloSecao"))
                    t << l->text();
            return t.join(QLatin1Char('|'));
        }();
        QCOMPARE(secoes, QStringLiteral("PARÂMETROS PADRÃO (SISTEMA)|") +
                             (nfe ? QStringLiteral("DADOS DA NOTA (NFe) ORIGINAL")
                                  : QStringLiteral("DADOS DA NOTA (NFC-e) ORIGINAL")) +
                             QStringLiteral("|MOTIVAÇÃO DO CANCELAMENTO"));
        // Fixed event parameters: each must show this text and be disabled, so the operator cannot
        // change them.
        const QList<QPair<const char *, QString>> fixos{
            {"tipoEvento", QStringLiteral("110111 - Cancelamento")},
            {"orgao", QStringLiteral("35 - São Paulo")},
            {"versaoDetalhe", QStringLiteral("1.00")},
            {"lote", QStringLiteral("1")},
            {"idEvento", QStringLiteral("1")},
            {"sequenciaEvento", QStringLiteral("1")}};
        for (const auto &[nome, valor] : fixos) {
            QCOMPARE(teste::filho<QLineEdit>(pagina, nome)->text(), valor);
            QVERIFY(!teste::filho<QLineEdit>(pagina, nome)->isEnabled());
        }
        // The key keeps what was typed in this run; the justification is the model's default.
        QCOMPARE(teste::filho<QLineEdit>(pagina, "excChave")->text(), QStringLiteral("digitada antes"));
        // The protocol field starts empty, since nothing set it.
        QCOMPARE(teste::filho<QLineEdit>(pagina, "excProtocolo")->text(), QString());
        // The default justification names the model and is written back to the state, replacing
        // "qualquer".
        const QString padrao =
            nfe ? QStringLiteral("ERRO NO PREENCHIMENTO DOS CAMPOS DA NFe (NOTA FISCAL)")
                : QStringLiteral("ERRO NO PREENCHIMENTO DOS CAMPOS DA NFC-e (NOTA FISCAL)");
        QCOMPARE(campoJustificativa(pagina)->toPlainText(), padrao);
        QCOMPARE(e.excJustificativa, padrao);
        // Opening the page must also fill the event time.
        QVERIFY(!e.dhEvento.isEmpty());
        // A typed character must reach the state at once, with no separate save step.
        QTest::keyClicks(campoJustificativa(pagina), QStringLiteral("!"));
        QCOMPARE(e.excJustificativa, padrao + QLatin1Char('!'));
        // Switching the environment redraws the banner.
        e.setTpAmb(tpAmb == 1 ? 2 : 1);
        QCOMPARE(rotulo(pagina, QStringLiteral("textoAmbiente")),
                 tpAmb == 1 ? QStringLiteral("Ambiente SEFAZ: HOMOLOGAÇÃO")
                            : QStringLiteral("Ambiente SEFAZ: PRODUÇÃO"));
    }

    // The rows show the rule: blanks are trimmed at both ends and line breaks become spaces before
    // counting, with 15 the minimum and 255 the maximum.
    void limiteDaJustificativa_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("erro"); // empty: it passes
        const QString curta = QStringLiteral("Justificativa muito curta");
        QTest::newRow("14 caracteres") << "12345678901234" << curta;
        QTest::newRow("15 caracteres") << "123456789012345" << QString();
        // Trimming leaves 13 characters, below 15.
        QTest::newRow("13 e dois espaços") << "1234567890123  " << curta;
        // Trimming leaves nothing, so it counts as too short.
        QTest::newRow("15 espaços") << "               " << curta;
        QTest::newRow("vazia") << "" << curta;
        QTest::newRow("255 caracteres") << QString(255, QLatin1Char('x')) << QString();
        // The long message reports the counted length and the maximum.
        QTest::newRow("256 caracteres")
            << QString(256, QLatin1Char('x')) << "Justificativa muito longa: 256 caracteres, o máximo é 255";
        // Trimmed, this leaves 250 x, a CR LF and abcd; the CR LF becomes one space, so 250 + 1 +
        // 4 = 255 and it passes.
        QTest::newRow("255 entre brancos e quebras")
            << "\n  " + QString(250, QLatin1Char('x')) + "\r\nabcd  \n"
            << QString();
    }

    void limiteDaJustificativa()
    {
        QFETCH(QString, texto);
        QFETCH(QString, erro);
        ServidorHttpTeste servidor;
        // Every request is answered 500 with a plain "falhou", so a passing justification fails at
        // signing with a known dialog, which proves the request left the screen.
        servidor.roteiro = resposta(500, "falhou");
        servidor.roteiro.contentType = "text/plain";
        Ambiente amb;
        const QString notas = preparar(amb, false, servidor.porta());
        TelaCancelamento *pagina = abrirCancelamento(amb, false);
        QTest::keyClicks(teste::filho<QLineEdit>(pagina, "excChave"), chaveQualquer);
        // setPlainText puts the exact row text in at once, line breaks included.
        campoJustificativa(pagina)->setPlainText(texto);
        teste::clicar(pagina, QStringLiteral("gerarCancelamento"));
        // A passing row makes exactly one request, the signing one, and keeps the inline error
        // hidden.
        if (erro.isEmpty()) {
            QTRY_VERIFY(amb.dialogoAberto());
            QCOMPARE(dialogo(amb).second, QStringLiteral("Erro na Assinatura: falhou"));
            QCOMPARE(servidor.requisicoes.size(), 1);
            QVERIFY(!visivel(pagina, QStringLiteral("erroJustificativa")));
            return;
        }
        // A failing row shows the error inline and leaves the page idle, with no dialog, request
        // or file.
        QVERIFY(visivel(pagina, QStringLiteral("erroJustificativa")));
        QCOMPARE(teste::rotulo(pagina, QStringLiteral("erroJustificativa")), erro);
        QVERIFY(!pagina->ocupado());
        // Gives a wrongly started flow time to open a dialog or reach the server before the
        // checks.
        QTest::qWait(50);
        QVERIFY(!amb.dialogoAberto());
        QVERIFY(servidor.requisicoes.isEmpty());
        QCOMPARE(QDir(notas).entryList(QDir::Files), QStringList());
        // Typed into the limits, the message goes.
        campoJustificativa(pagina)->setPlainText(QStringLiteral("MOTIVO CORRIGIDO PELO OPERADOR"));
        // The message must hide as soon as the text is edited, with no new click.
        QVERIFY(!visivel(pagina, QStringLiteral("erroJustificativa")));
    }

    // The event of a branch's document carries the branch's CNPJ, which its key holds, whatever the
    // settings name; the justification goes without its blanks at either end and with its line
    // breaks as spaces. A refused request leaves no event file.
    void eventoDaFilialComJustificativaLimpa()
    {
        ServidorHttpTeste servidor;
        // Consumed in order: signing succeeds, then the send is refused with status 574.
        servidor.proximos = {assinado,
                             resposta(400, "{\"status\":\"574\",\"motivo\":\"Rejeição: O autor do evento "
                                           "diverge do emissor da NF-e\"}")};
        Ambiente amb;
        const QString notas = preparar(amb, false, servidor.porta());
        // This key's CNPJ digits differ from the settings' CNPJ.
        const QString chaveFilial = QStringLiteral("35260111222333000262650010000012341000043214");
        // left(43) drops the check digit and _calcularDV recomputes it, so the key passes
        // validation with only the CNPJ digits changed.
        const QString chave =
            chaveFilial.left(43) + QString::number(fiscal::_calcularDV(chaveFilial.left(43)));
        TelaCancelamento *pagina = abrirCancelamento(amb, false);
        QTest::keyClicks(teste::filho<QLineEdit>(pagina, "excChave"), chave);
        campoJustificativa(pagina)->setPlainText(QStringLiteral("  PRECO ERRADO\nNO ITEM 2\r\nDA NOTA \n"));
        teste::clicar(pagina, QStringLiteral("gerarCancelamento"));
        QTRY_VERIFY(amb.dialogoAberto());
        QCOMPARE(dialogo(amb).second,
                 QStringLiteral("Rejeição SEFAZ: Rejeição: O autor do evento diverge do emissor da NF-e "
                                "(Status: 574)"));
        // The first request is the signing one; its JSON field XmlOriginal carries the unsigned
        // event as the screen built it.
        const QString evento = QJsonDocument::fromJson(servidor.requisicoes.constFirst().corpo)
                                   .object()
                                   .value(QStringLiteral("XmlOriginal"))
                                   .toString();
        // The CNPJ must be the one inside the key, not 11222333000181 from the settings.
        QVERIFY2(evento.contains(QStringLiteral("<CNPJ>11222333000262</CNPJ>")), qPrintable(evento));
        // "  PRECO ERRADO\nNO ITEM 2\r\nDA NOTA \n", trimmed and with each break, CR LF included,
        // as one space, gives exactly this text.
        QVERIFY2(evento.contains(QStringLiteral("<xJust>PRECO ERRADO NO ITEM 2 DA NOTA</xJust>")),
                 qPrintable(evento));
        // A refused send writes no event file.
        QCOMPARE(QDir(notas).entryList(QDir::Files), QStringList());
    }

    // The protocol field stays empty, yet the screen still builds the event and tries to sign it.
    void protocoloVazio()
    {
        ServidorHttpTeste servidor;
        // The failing signing reply's body is shown as received, JSON braces included.
        servidor.roteiro = resposta(500, "{\"motivo\":\"senha incorreta\"}");
        Ambiente amb;
        const QString notas = preparar(amb, true, servidor.porta());
        TelaCancelamento *pagina = abrirCancelamento(amb, true);
        QTest::keyClicks(teste::filho<QLineEdit>(pagina, "excChave"), chaveQualquer);
        teste::clicar(pagina, QStringLiteral("gerarCancelamento"));
        QTRY_VERIFY(amb.dialogoAberto());
        QCOMPARE(dialogo(amb),
                 qMakePair(QStringLiteral("Erro"),
                           QStringLiteral("Erro na Assinatura: {\"motivo\":\"senha incorreta\"}")));
        // The signing failed: nothing was sent, and no event file was written.
        QCOMPARE(servidor.requisicoes.size(), 1);
        // The only request went to the event signing path; no send followed.
        QCOMPARE(servidor.requisicoes.first().caminho,
                 QByteArray("/api/AssinaturaEventoNfe/assinarEventoNFe"));
        QCOMPARE(QDir(notas).entryList(QDir::Files), QStringList());
        const QString evento = QJsonDocument::fromJson(servidor.requisicoes.first().corpo)
                                   .object()
                                   .value(QStringLiteral("XmlOriginal"))
                                   .toString();
        // The event Id is ID, the event type 110111 shown on the form, the key and 01.
        QVERIFY(evento.contains(QStringLiteral("<infEvento Id=\"ID110111") + chaveQualquer +
                                QStringLiteral("01\">")));
        // An empty protocol still yields an empty nProt element, not a missing one.
        QVERIFY(evento.contains(QLatin1String("<nProt></nProt>")));
        // The body sent for signing carries no signature yet.
        QVERIFY(!evento.contains(QLatin1String("Signature")));
    }

    // Each row scripts the send reply that follows a successful signing and names the dialog and
    // message the screen must show.
    void dialogosDoEnvio_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<ServidorHttpTeste::Roteiro>("envio");
        QTest::addColumn<QString>("dialogo");
        QTest::addColumn<QString>("mensagem");
        // A 155 with a protocol counts as success, and the dialog shows that reply's protocol.
        QTest::newRow("155 sem evento autorizado")
            << false << resposta(200, "{\"status\":\"155\",\"protocolo\":\"135260000000077\"}")
            << "dialogoSucesso"
            << "Cancelamento Processado com Sucesso!\nProtocolo: 135260000000077";
        // The status in the body decides the outcome: 573 is an error even with HTTP 200.
        QTest::newRow("573 com HTTP 200") << true << resposta(200, "{\"status\":\"573\"}") << "dialogoErro"
                                          << "Esta nota já foi cancelada na SEFAZ (Rejeição 573).";
        // For NF-e, 501 is a plain rejection with no question; foraDoPrazo covers the NFC-e case,
        // which asks.
        QTest::newRow("NF-e 501 é uma rejeição")
            << true
            << resposta(400, "{\"status\":\"501\",\"motivo\":\"Rejeição: Prazo de cancelamento superior\"}")
            << "dialogoErro"
            << "Rejeição SEFAZ: Rejeição: Prazo de cancelamento superior (Status: 501)";
        // The status may come as a JSON number, and the message still shows 222.
        QTest::newRow("outra rejeição")
            << false << resposta(400, "{\"status\":222,\"motivo\":\"Protocolo difere\"}") << "dialogoErro"
            << "Rejeição SEFAZ: Protocolo difere (Status: 222)";
    }

    void dialogosDoEnvio()
    {
        QFETCH(bool, nfe);
        QFETCH(ServidorHttpTeste::Roteiro, envio);
        QFETCH(QString, dialogo);
        QFETCH(QString, mensagem);
        ServidorHttpTeste servidor;
        // Consumed in order: the signing reply, then this row's send reply.
        servidor.proximos = {assinado, envio};
        Ambiente amb;
        const QString notas = preparar(amb, nfe, servidor.porta());
        TelaCancelamento *pagina = abrirCancelamento(amb, nfe);
        QTest::keyClicks(teste::filho<QLineEdit>(pagina, "excChave"),
                         QStringLiteral("35260111222333000181650010000012341000043214"));
        teste::clicar(pagina, QStringLiteral("gerarCancelamento"));
        QTRY_VERIFY(amb.dialogoAberto());
        QCOMPARE(amb.dialogoAberto()->objectName(), dialogo);
        // The leading :: reaches the file's dialogo helper, which the QString fetched above hides.
        QCOMPARE(::dialogo(amb).second, mensagem);
        // Both the signing and the send request must have reached the server.
        QCOMPARE(servidor.requisicoes.size(), 2);
        // Only a registered event is saved under the event file's name.
        const QString arquivo = arquivoEvento(notas, chaveQualquer);
        // On success with no xmlAutorizado in the reply, the signed event from the first reply is
        // what gets saved.
        if (dialogo == QLatin1String("dialogoSucesso"))
            QCOMPARE(teste::ler(arquivo), QByteArray("<evento>assinado</evento>"));
        else
            QVERIFY(!QFileInfo::exists(arquivo));
        QVERIFY(!pagina->ocupado());
    }

    void foraDoPrazo_data()
    {
        QTest::addColumn<bool>("prosseguir");
        QTest::newRow("CANCELAR") << false;
        QTest::newRow("PROSSEGUIR MESMO ASSIM") << true;
    }

    void foraDoPrazo()
    {
        QFETCH(bool, prosseguir);
        ServidorHttpTeste servidor;
        // Four replies for the retry path: signing and a 501 refusal, then signing again and a 135
        // success; the CANCELAR row uses only the first two.
        servidor.proximos = {assinado, resposta(400, "{\"status\":\"501\",\"motivo\":\"Prazo expirado\"}"),
                             assinado,
                             resposta(200, "{\"status\":\"135\",\"protocolo\":\"135260000000088\"}")};
        Ambiente amb;
        preparar(amb, false, servidor.porta());
        TelaCancelamento *pagina = abrirCancelamento(amb, false);
        QTest::keyClicks(teste::filho<QLineEdit>(pagina, "excChave"), chaveQualquer);
        teste::clicar(pagina, QStringLiteral("gerarCancelamento"));
        QTRY_VERIFY(amb.dialogoAberto());
        DialogoMaterial *pergunta = amb.dialogoAberto();
        // For NFC-e, the 501 refusal opens this question instead of an error dialog.
        QCOMPARE(pergunta->objectName(), QStringLiteral("dialogoForaDoPrazo"));
        QCOMPARE(pergunta->rotuloTitulo()->text(), QStringLiteral("Fora do Prazo"));
        QCOMPARE(rotulo(pergunta, QStringLiteral("mensagemDialogo")),
                 QStringLiteral(
                     "A SEFAZ rejeitou o cancelamento (Erro 501) pois o prazo de 30 minutos expirou.\n\n"
                     "O cancelamento fora do prazo em SP pode estar sujeito a penalidades fiscais "
                     "(multa).\n\nDeseja tentar a liberação da rotina de cancelamento extemporâneo ou "
                     "prefere emitir uma Nota de Estorno?"));
        // The page stops being busy while the question waits for an answer.
        QVERIFY(!pagina->ocupado());
        // The whole question shows: the card is as tall as its wrapped text needs in the real look.
        QLabel *mensagem = teste::filho<QLabel>(pergunta, QStringLiteral("mensagemDialogo"));
        QVERIFY(mensagem->height() >= mensagem->heightForWidth(mensagem->width()));
        QTest::mouseClick(pergunta, Qt::LeftButton, {}, QPoint(2, 2)); // a tap outside does not close it
        QCOMPARE(amb.dialogoAberto(), pergunta);

        // Cancelling closes the question, sends nothing more and returns the page to its idle form
        // with the button shown.
        if (!prosseguir) {
            teste::clicar(pergunta, QStringLiteral("cancelarForaDoPrazo"));
            QTRY_VERIFY(!amb.dialogoAberto());
            // Gives a wrongly started retry time to reach the server before the count is checked.
            QTest::qWait(50);
            QCOMPARE(servidor.requisicoes.size(), 2);
            QVERIFY(!pagina->ocupado());
            QVERIFY(visivel(pagina, QStringLiteral("gerarCancelamento")));
            return;
        }
        // Proceeding reruns signing and sending; the last dialog must be the success one with the
        // protocol from the fourth reply.
        teste::clicar(pergunta, QStringLiteral("prosseguirForaDoPrazo"));
        QTRY_VERIFY(amb.dialogoAberto() &&
                    amb.dialogoAberto()->objectName() == QLatin1String("dialogoSucesso"));
        QCOMPARE(dialogo(amb).second,
                 QStringLiteral("Cancelamento Processado com Sucesso!\nProtocolo: 135260000000088"));
        // Exactly four requests, two per attempt.
        QCOMPARE(servidor.requisicoes.size(), 4);
        // The whole flow ran again with the same event: the same event time.
        QCOMPARE(servidor.requisicoes.at(2).corpo, servidor.requisicoes.at(0).corpo);
    }

    void semPastaDeNotasUsaDocumentos()
    {
        ServidorHttpTeste servidor;
        // This reply carries xmlAutorizado, which is written instead of the signed event.
        servidor.proximos = {assinado,
                             resposta(200, "{\"status\":\"135\",\"xmlAutorizado\":\"<procEventoNFe/>\"}")};
        Ambiente amb;
        preparar(amb, false, servidor.porta());
        // Cleared after preparar set it, so the event file must fall back to the platform's
        // documents folder.
        amb.nfce.setnotasFiscaisPath(QString());
        TelaCancelamento *pagina = abrirCancelamento(amb, false);
        QTest::keyClicks(teste::filho<QLineEdit>(pagina, "excChave"), chaveQualquer);
        teste::clicar(pagina, QStringLiteral("gerarCancelamento"));
        QTRY_VERIFY(amb.dialogoAberto());
        QCOMPARE(teste::ler(arquivoEvento(amb.plataforma.documentos, chaveQualquer)),
                 QByteArray("<procEventoNFe/>"));
    }

    void chaveInseguraRecusada_data()
    {
        QTest::addColumn<QString>("chave");
        // Each key would place the event file above the notes folder or in a subfolder.
        QTest::newRow("sobe de pasta") << "../../fora";
        QTest::newRow("subpasta") << "sub/chave";
        QTest::newRow("barra invertida") << "..\\fora";
    }

    void chaveInseguraRecusada()
    {
        QFETCH(QString, chave);
        ServidorHttpTeste servidor;
        Ambiente amb;
        const QString notas = preparar(amb, false, servidor.porta());
        TelaCancelamento *pagina = abrirCancelamento(amb, false);
        QTest::keyClicks(teste::filho<QLineEdit>(pagina, "excChave"), chave);
        teste::clicar(pagina, QStringLiteral("gerarCancelamento"));
        QTRY_VERIFY(amb.dialogoAberto());
        QCOMPARE(dialogo(amb).first, QStringLiteral("Erro"));
        // The dialog must show exactly the refusal message the naming check gives for this key.
        QCOMPARE(dialogo(amb).second, fiscal::chaveNomeiaArquivo(chave).erro());
        QVERIFY(dialogo(amb).second.startsWith(QStringLiteral("Chave de Acesso recusada: \"") + chave));
        // Refused before signing, so the server never receives a request.
        QVERIFY(servidor.requisicoes.isEmpty());
        // Nothing was written, inside the notes folder or around it.
        QCOMPARE(QDir(notas).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QDir(amb.pastaTemporaria.path()).entryList(QDir::Files), QStringList());
    }

    // The key as a DANFE shows it, in groups, goes into the event and names its file as its 44
    // digits; anything else is refused before anything is signed or written.
    void chaveDigitadaEmGrupos_data()
    {
        QTest::addColumn<QString>("digitada");
        QTest::addColumn<bool>("aceita");
        // Spaces between groups are removed before the key is used.
        QTest::newRow("grupos de quatro") << "3526 0111 2223 3300 0181 6500 1000 0012 3410 0004 3214" << true;
        // Dots and hyphens are removed as well.
        QTest::newRow("pontos e hifens") << "3526.0111.2223.3300.0181-6500.1000.0012.3410.0004.3214" << true;
        // Blanks around the key are trimmed.
        QTest::newRow("brancos em volta") << " 35260111222333000181650010000012341000043214 " << true;
        // One digit short of 44 is refused.
        QTest::newRow("43 digitos") << "3526011122233300018165001000001234100004321" << false;
        // A letter is refused even at 44 characters.
        QTest::newRow("com letra") << "3526011122233300018165001000001234100004321A" << false;
        // An empty key gets the same invalid-key message.
        QTest::newRow("vazia") << "" << false;
    }
    void chaveDigitadaEmGrupos()
    {
        QFETCH(QString, digitada);
        QFETCH(bool, aceita);
        ServidorHttpTeste servidor;
        // A signing success and a 135 send with an authorised XML; only the accepted rows reach
        // them.
        servidor.proximos = {resposta(200, "{\"xmlAssinado\":\"<evento>assinado</evento>\"}"),
                             resposta(200, "{\"status\":\"135\",\"xmlAutorizado\":\"<procEventoNFe/>\"}")};
        Ambiente amb;
        const QString notas = preparar(amb, false, servidor.porta());
        TelaCancelamento *pagina = abrirCancelamento(amb, false);
        QTest::keyClicks(teste::filho<QLineEdit>(pagina, "excChave"), digitada);
        QTest::keyClicks(teste::filho<QLineEdit>(pagina, "excProtocolo"), QStringLiteral("135260000000001"));
        teste::clicar(pagina, QStringLiteral("gerarCancelamento"));
        QTRY_VERIFY(amb.dialogoAberto());
        if (!aceita) {
            QCOMPARE(dialogo(amb).first, QStringLiteral("Erro"));
            QVERIFY2(dialogo(amb).second.startsWith(QStringLiteral("Chave de Acesso inválida")),
                     qPrintable(dialogo(amb).second));
            QVERIFY(servidor.requisicoes.isEmpty());
            QCOMPARE(QDir(notas).entryList(QDir::Files), QStringList());
            return;
        }
        // The state holds the 44 clean digits, not what was typed.
        QCOMPARE(amb.nfce.excChave, chaveQualquer);
        // The folder then holds only the event file, named after the clean key.
        QCOMPARE(QDir(notas).entryList(QDir::Files),
                 QStringList{QFileInfo(arquivoEvento(notas, chaveQualquer)).fileName()});
        const QJsonObject assinatura =
            QJsonDocument::fromJson(servidor.requisicoes.constFirst().corpo).object();
        const QString evento = assinatura.value(QStringLiteral("XmlOriginal")).toString();
        // The clean key is what the event carries both in chNFe and in its Id.
        QVERIFY2(evento.contains(QStringLiteral("<chNFe>") + chaveQualquer + QStringLiteral("</chNFe>")),
                 qPrintable(evento));
        QVERIFY(evento.contains(QStringLiteral("Id=\"ID110111") + chaveQualquer + QStringLiteral("01\"")));
    }

    void telaFechadaDuranteOCancelamento()
    {
        ServidorHttpTeste servidor;
        // The 300 ms delay on the signing reply keeps the flow in flight while the page is closed.
        servidor.proximos = {resposta(200, "{\"xmlAssinado\":\"<evento>assinado</evento>\"}", 300),
                             resposta(200, "{\"status\":\"135\",\"xmlAutorizado\":\"<procEventoNFe/>\"}")};
        Ambiente amb;
        const QString notas = preparar(amb, false, servidor.porta());
        amb.abrir<SolCancNfePage>(); // any screen below
        // QPointer turns null when the page is destroyed, which is how the test sees it gone.
        QPointer<TelaCancelamento> pagina = abrirCancelamento(amb, false);
        QTest::keyClicks(teste::filho<QLineEdit>(pagina, "excChave"), chaveQualquer);
        teste::clicar(pagina, QStringLiteral("gerarCancelamento"));
        // Busy: the progress indicator alone.
        QVERIFY(visivel(pagina, QStringLiteral("vistaOcupada")));
        QVERIFY(!visivel(pagina, QStringLiteral("gerarCancelamento")));
        // Waits for the signing request to arrive, so the close happens mid-flow.
        QTRY_COMPARE(servidor.requisicoes.size(), 1);
        pagina->fechar();
        QTRY_VERIFY(pagina.isNull());
        // The flow finishes its requests and writes, and shows nothing.
        QTRY_COMPARE(servidor.requisicoes.size(), 2);
        QTRY_COMPARE(teste::ler(arquivoEvento(notas, chaveQualquer)), QByteArray("<procEventoNFe/>"));
        // Gives any late dialog time to appear before checking that none did.
        QTest::qWait(50);
        QVERIFY(!amb.dialogoAberto());
    }
};

// QTEST_MAIN builds the application and runs each private slot; the moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TstSolCancPage)
#include "tst_sol_canc_page.moc"
