// The signing screens driven offscreen: against the stand-in local service on a free port for the
// road from a generated document to its signed file, and against a scripted server for the checks
// and failures.
#include "fiscal/chave_acesso.h"
#include "fiscal/identificacao.h"
#include "fiscal/xml_nfce.h"
#include "fiscal/xml_nfe.h"
#include "modules/sefaz_transmitter_nfe_page.h"
#include "modules/sefaz_transmitter_page.h"
#include "modules/xml_signer_nfe_page.h"
#include "modules/xml_signer_page.h"
#include "suporte/ambiente.h"
#include "suporte/arquivos.h"
#include "suporte/certificado_teste.h"
#include "suporte/documento_pronto.h"
#include "suporte/documentos_exemplo.h"
#include "suporte/ferramentas_xml.h"
#include "suporte/log_capturado.h"
#include "suporte/servico_processo.h"
#include "suporte/servidor_http_teste.h"
#include "suporte/telas_envio.h"
#include "suporte/widgets_teste.h"
#include "ui/dialogos.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <pugixml.hpp>

using teste::estadoDe;
using teste::rotulo;
using teste::TelaAbaixo;
using teste::visivel;

namespace {

constexpr int esperaServico = 15000;

// Opens the signing screen for the model the row asks for: XmlSignerNfePage when nfe is true,
// XmlSignerPage otherwise. Both are handled through the TelaAssinatura pointer that
// Ambiente::abrir returns.
TelaAssinatura *abrirAssinatura(Ambiente &amb, bool nfe)
{
    if (nfe)
        return amb.abrir<XmlSignerNfePage>();
    return amb.abrir<XmlSignerPage>();
}

// Signing runs after the page opens, so tests poll this with QTRY until the page settles one way
// or the other. Success shows cabecalhoSucesso and failure shows cartaoErro; the tests also check
// that only one of them is visible.
bool terminou(QWidget *pagina)
{
    return visivel(pagina, QStringLiteral("cabecalhoSucesso")) ||
           visivel(pagina, QStringLiteral("cartaoErro"));
}

// The body a successful signing service returns, such as {"xmlAssinado":"<NFe/>"}. The
// falhasDaChamada rows show that a 200 answer without this key, or one that is not JSON, becomes
// an error.
QByteArray respostaAssinada(const QString &xml)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("xmlAssinado"), xml}}).toJson(QJsonDocument::Compact);
}

} // namespace

// The certificate and the local service are made once, in initTestCase, and shared by every test.
// The certificate, the service's state folder and anything they write live in m_pasta, which is
// removed when the object is destroyed.
class TstXmlSignerPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Created once inside m_pasta. Tests use its pfx as the certificate path, its pem to verify
    // signatures, and its senha to prove the password never reaches the log.
    teste::CertificadoTeste m_cert;
    // The real local signing process. Only assinaEGravaODocumento points a page at its port; every
    // other test uses its own ServidorHttpTeste so it can script the answer and inspect the
    // request.
    std::unique_ptr<ServicoLocalProcesso> m_servico;

    // The state ready to sign, with the notes folder of the environment's temporary folder.
    QString preparar(Ambiente &amb, bool nfe, quint16 portaServico)
    {
        // The port must be set before prepararDocumento, so the prepared state names the service
        // the page will call. Callers pass the local service's port, a scripted server's port, a
        // port nothing listens on, or 1 in copiarErro, where the page fails before any call.
        amb.instalacao.servicoPorta = portaServico;
        // Returns the notes folder, where tests look for the file named "NFe" plus the access key
        // plus ".xml".
        return teste::prepararDocumento(amb, nfe, m_cert);
    }

private slots:
    // Runs once before all tests. If the certificate cannot be made or the service does not start,
    // QVERIFY aborts the run, because no signing test can pass without them.
    void initTestCase()
    {
        m_cert = teste::criarCertificado(m_pasta.path());
        QVERIFY(m_cert.ok);
        // The service keeps its state under m_pasta/estado, so it disappears with the temporary
        // folder.
        m_servico = std::make_unique<ServicoLocalProcesso>(m_pasta.filePath(QStringLiteral("estado")));
        QVERIFY(m_servico->iniciar());
    }

    // The expected numbering and total come from the document that prepararDocumento builds for
    // each model; the NF-e total is its items plus freight, 664.80 + 15.00 = 679.80.
    void assinaEGravaODocumento_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("total");
        QTest::newRow("NFC-e") << false << "NFC-e: 1234 | Série: 1"
                               << "Valor Total: R$ 65.30";
        // The document's own numbering and vNF (its items, 664.80, with the freight).
        QTest::newRow("NF-e") << true << "NFe: 457 | Série: 1"
                              << "Valor Total: R$ 679.80";
    }

    // The only test that signs for real. The certificate is a real one and the result is verified
    // cryptographically, so it checks the whole path from the generated XML to a signed file on
    // disk.
    void assinaEGravaODocumento()
    {
        QFETCH(bool, nfe);
        QFETCH(QString, numero);
        QFETCH(QString, total);
        LogCapturado log;
        Ambiente amb;
        // The local process's port, so the page calls the real signer and not a scripted server.
        const QString notas = preparar(amb, nfe, m_servico->porta());
        DocumentoState &estado = estadoDe(amb, nfe);
        TelaAssinatura *pagina = abrirAssinatura(amb, nfe);
        QCOMPARE(pagina->appBar()->titulo(),
                 nfe ? QStringLiteral("Assinatura NFe") : QStringLiteral("Assinatura NFC-e"));
        // Uses the longer esperaServico wait, because the real service needs longer than the
        // default QTRY wait of five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(terminou(pagina), esperaServico);

        // If the page failed instead, the message printed is the page's own error text, which
        // shows why signing failed.
        QVERIFY2(visivel(pagina, QStringLiteral("cabecalhoSucesso")),
                 qPrintable(rotulo(pagina, QStringLiteral("textoErro"))));
        QCOMPARE(rotulo(pagina, QStringLiteral("textoSucesso")),
                 QStringLiteral("XML assinado com sucesso e pronto para envio!"));
        QVERIFY(!visivel(pagina, QStringLiteral("cartaoErro")));
        // The key is set as part of signing, and an access key always has 44 characters.
        QVERIFY(estado.chaveAcesso && estado.chaveAcesso->size() == 44);
        const QString chave = *estado.chaveAcesso;

        // The signed XML is in the state and, as it came, in the document file.
        QVERIFY(estado.xmlAssinado);
        // Both models write "NFe" + key + ".xml" into the notes folder that preparar returned.
        const QString arquivo = QDir(notas).filePath(QStringLiteral("NFe") + chave + QStringLiteral(".xml"));
        // The file is read back as UTF-8 and must equal the state's text exactly. That holds here
        // because the real service's answer has nothing to sanitise; salvarXml shows a case where
        // the file and the state differ.
        QCOMPARE(QString::fromUtf8(teste::ler(arquivo)), *estado.xmlAssinado);
        // Checks the signature over the infNFe element against the certificate's public PEM; the
        // tool's output is printed if verification fails.
        const teste::ResultadoFerramenta assinatura =
            teste::verificarAssinatura(*estado.xmlAssinado, m_cert.pem, QStringLiteral("infNFe"));
        QVERIFY2(assinatura.ok, qPrintable(assinatura.saida));

        QCOMPARE(rotulo(pagina, QStringLiteral("emitente")),
                 QStringLiteral("Emitente: MERCADO BOA VISTA LTDA"));
        // The signed document's own values: the CNPJ as emit writes it.
        QCOMPARE(rotulo(pagina, QStringLiteral("cnpjEmitente")), QStringLiteral("CNPJ: 11222333000181"));
        // The numbering and total rows come from the _data function: 1234/65.30 for NFC-e and
        // 457/679.80 for NF-e.
        QCOMPARE(rotulo(pagina, QStringLiteral("numeroSerie")), numero);
        QCOMPARE(rotulo(pagina, QStringLiteral("valorTotal")), total);
        QCOMPARE(rotulo(pagina, QStringLiteral("chaveAcesso")), chave);
        // Both buttons are enabled only after a successful signing; every failure test checks that
        // they are disabled.
        QVERIFY(teste::botao(pagina, QStringLiteral("salvarXml"))->isEnabled());
        QVERIFY(teste::botao(pagina, QStringLiteral("transmitirSefaz"))->isEnabled());

        // Only the NFC-e carries infNFeSupl/qrCode, so the NF-e row skips this block.
        if (!nfe) {
            // The QR-code text now is the one the signed XML carries.
            pugi::xml_document doc;
            QVERIFY(doc.load_string(estado.xmlAssinado->toUtf8().constData()));
            // pugixml matches element names literally, without their namespaces, so this reads the
            // unprefixed NFe/infNFeSupl/qrCode path. A missing element yields an empty string,
            // which then fails the startsWith check below.
            const QString qr = QString::fromUtf8(doc.child("NFe").child("infNFeSupl").child_value("qrCode"));
            // The QR text must start with the installation's homologation lookup URL, so it was
            // built for this environment and not copied from elsewhere.
            QVERIFY(qr.startsWith(amb.instalacao.urlConsultaQrCodeNfceHomologacao));
            QCOMPARE(amb.nfce.qrCode, std::optional<QString>(qr));
            QVERIFY(visivel(pagina, QStringLiteral("qrCode")));
            QCOMPARE(rotulo(pagina, QStringLiteral("qrCode")), qr);
        }
        // Everything logged during the run is captured, and the certificate password must appear
        // nowhere in it.
        QVERIFY(!log.tudo().contains(m_cert.senha));
    }

    // Each row names a state change made before the page opens and the exact message the page must
    // show without calling the service. The first eight checks run for both models; the token and
    // CSC checks apply to NFC-e only.
    void mensagensAntesDaChamada_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<int>("ajuste");
        QTest::addColumn<QString>("mensagem");
        // The values are read by position in the switch of mensagensAntesDaChamada: SemXml is 0
        // and SemAmbos is 10. Inserting a value anywhere but at the end shifts every case after
        // it.
        enum {
            SemXml,
            XmlVazio,
            SemCaminho,
            SemNada,
            SemSenha,
            A3SemId,
            Tipo0,
            Tipo3,
            SemToken,
            SemCsc,
            SemAmbos
        };
        // A missing XML (nullopt) and an empty one give the same message.
        const QString sem = QStringLiteral("Exception: XML não gerado antes da assinatura.");
        for (const bool nfe : {false, true}) {
            const char *m = nfe ? "NF-e " : "NFC-e ";
            QTest::addRow("%ssem XML", m) << nfe << int(SemXml) << sem;
            QTest::addRow("%sXML vazio", m) << nfe << int(XmlVazio) << sem;
            QTest::addRow("%sA1 sem caminho", m)
                << nfe << int(SemCaminho) << "Exception: Caminho do certificado não informado.";
            // With both the path and the password missing, the path message wins, so the path is
            // checked before the password.
            QTest::addRow("%sA1 sem caminho nem senha", m)
                << nfe << int(SemNada) << "Exception: Caminho do certificado não informado.";
            QTest::addRow("%sA1 sem senha", m)
                << nfe << int(SemSenha) << "Exception: Senha do certificado não informada.";
            QTest::addRow("%sA3 sem identificação", m)
                << nfe << int(A3SemId) << "Exception: Nome ou Number Serial, do certificado não informado.";
            QTest::addRow("%stipo 0", m)
                << nfe << int(Tipo0) << "Exception: Tipo de certificado inválido ou não selecionado.";
            QTest::addRow("%stipo 3", m)
                << nfe << int(Tipo3) << "Exception: Tipo de certificado inválido ou não selecionado.";
        }
        // These three rows exist only for NFC-e. tokenECscEnviados shows that the NF-e sends an
        // empty token and no CSC without complaint.
        QTest::newRow("NFC-e token vazio")
            << false << int(SemToken) << "Exception: idToken (cIdToken) não informado.";
        QTest::newRow("NFC-e homologação sem CSC") << false << int(SemCsc) << "Exception: CSC não informado.";
        // With both the token and the CSC empty, only the token message appears, so the token is
        // checked first.
        QTest::newRow("NFC-e token e CSC vazios: o token primeiro")
            << false << int(SemAmbos) << "Exception: idToken (cIdToken) não informado.";
    }

    void mensagensAntesDaChamada()
    {
        QFETCH(bool, nfe);
        QFETCH(int, ajuste);
        QFETCH(QString, mensagem);
        // Nothing should reach this server. It only gives the page a live port, so that a call, if
        // one were made, would show up in requisicoes.
        ServidorHttpTeste servidor;
        Ambiente amb;
        preparar(amb, nfe, servidor.porta());
        DocumentoState &e = estadoDe(amb, nfe);
        // Cases 0 to 10 follow the enum in mensagensAntesDaChamada_data. The model's
        // DocumentoState is changed before the page opens, because the checks run as soon as the
        // page starts signing.
        switch (ajuste) {
        case 0:
            e.setXmlGerado(std::nullopt);
            break;
        case 1:
            e.setXmlGerado(QString());
            break;
        case 2:
            e.setCertificadoPath(QString());
            break;
        case 3:
            // Case 3 clears both the certificate and the password; the expected message is still
            // the path one.
            e.setCertificado(std::nullopt, std::nullopt);
            break;
        case 4:
            // Case 4 keeps the test certificate's pfx and empties only the password.
            e.setCertificado(m_cert.pfx, QString());
            break;
        case 5:
            // Case 5 sets type 2, which the rows label A3. The prepared state gives no name or
            // serial number for it, so the A3 identification message appears.
            e.setCertificadoTipo(2);
            break;
        case 6:
            // Types 0 and 3 both fall outside the accepted types and give the same message.
            e.setCertificadoTipo(0);
            break;
        case 7:
            e.setCertificadoTipo(3);
            break;
        case 8:
            e.setIdTokenHomo(QString());
            break;
        case 9:
            // Case 9 removes the homologation CSC (nullopt) and keeps the token. Case 10 below
            // sets both to empty strings, which must be reported as missing too.
            e.setCSCHomo(std::nullopt);
            break;
        case 10:
            e.setIdTokenHomo(QString());
            e.setCSCHomo(QString());
            break;
        }
        TelaAssinatura *pagina = abrirAssinatura(amb, nfe);
        // The default QTRY wait is enough, since no network call is expected.
        QTRY_VERIFY(terminou(pagina));
        QVERIFY(visivel(pagina, QStringLiteral("cartaoErro")));
        QVERIFY(!visivel(pagina, QStringLiteral("cabecalhoSucesso")));
        QCOMPARE(rotulo(pagina, QStringLiteral("tituloErro")), QStringLiteral("❌ Erro no Processo:"));
        QCOMPARE(rotulo(pagina, QStringLiteral("textoErro")), mensagem);
        // The document being signed was read before the checks: its own total (the NF-e's vNF with
        // its freight); without a generated document there is none.
        const bool semDocumento = ajuste == 0 || ajuste == 1; // SemXml, XmlVazio
        QCOMPARE(rotulo(pagina, QStringLiteral("valorTotal")),
                 semDocumento ? QStringLiteral("Valor Total: R$ 0.00")
                 : nfe        ? QStringLiteral("Valor Total: R$ 679.80")
                              : QStringLiteral("Valor Total: R$ 65.30"));
        QVERIFY(!teste::botao(pagina, QStringLiteral("salvarXml"))->isEnabled());
        QVERIFY(!teste::botao(pagina, QStringLiteral("transmitirSefaz"))->isEnabled());
        // The strongest check: no HTTP request reached the server, so every one of these checks
        // runs before the call.
        QVERIFY(servidor.requisicoes.isEmpty());
        // A failed check never stores a signed XML.
        QVERIFY(!e.xmlAssinado);
    }

    // The token and CSC are optional, so a row can tell a missing value (nullopt) from an empty
    // one (an empty QString); the NF-e row uses both.
    void tokenECscEnviados_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<int>("tpAmb");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<std::optional<QString>>("csc");
        QTest::addColumn<QByteArray>("enviado");
        // Production takes the production pair, whatever the homologation one holds.
        QTest::newRow("NFC-e produção") << false << 1 << std::optional<QString>(QStringLiteral("000009"))
                                        << std::optional<QString>(QStringLiteral("CSC-PROD"))
                                        << QByteArray("\"csc\":\"CSC-PROD\",\"idToken\":\"000009\"");
        // With tpAmb 2 and no homologation token, the request carries idToken "000001" along with
        // the CSC that was set.
        QTest::newRow("NFC-e homologação sem token vai 000001")
            << false << 2 << std::optional<QString>() << std::optional<QString>(QStringLiteral("CSC-H"))
            << QByteArray("\"csc\":\"CSC-H\",\"idToken\":\"000001\"");
        // The NF-e checks neither and sends what it has.
        QTest::newRow("NF-e token vazio e sem CSC")
            << true << 2 << std::optional<QString>(QString()) << std::optional<QString>()
            << QByteArray("\"csc\":\"\",\"idToken\":\"\"");
    }

    void tokenECscEnviados()
    {
        QFETCH(bool, nfe);
        QFETCH(int, tpAmb);
        QFETCH(std::optional<QString>, token);
        QFETCH(std::optional<QString>, csc);
        QFETCH(QByteArray, enviado);
        ServidorHttpTeste servidor;
        // A minimal valid answer, so the page reaches success and exactly one request is recorded.
        servidor.roteiro.corpo = respostaAssinada(QStringLiteral("<NFe/>"));
        Ambiente amb;
        preparar(amb, nfe, servidor.porta());
        DocumentoState &e = estadoDe(amb, nfe);
        // tpAmb 1 fills the production pair and anything else fills the homologation pair. The
        // first row therefore proves that production ignores whatever the prepared homologation
        // values hold.
        e.setTpAmb(tpAmb);
        if (tpAmb == 1) {
            e.setIdToken(token);
            e.setCSC(csc);
        } else {
            e.setIdTokenHomo(token);
            e.setCSCHomo(csc);
        }
        TelaAssinatura *pagina = abrirAssinatura(amb, nfe);
        QTRY_VERIFY(terminou(pagina));
        QVERIFY2(visivel(pagina, QStringLiteral("cabecalhoSucesso")),
                 qPrintable(rotulo(pagina, QStringLiteral("textoErro"))));
        QCOMPARE(servidor.requisicoes.size(), 1);
        // The expected bytes must appear as one run of text, so the match relies on csc and
        // idToken being written side by side, in that order, in the request body. If it fails, the
        // whole body is printed.
        QVERIFY2(servidor.requisicoes.first().corpo.contains(enviado),
                 servidor.requisicoes.first().corpo.constData());
    }

    // Each row scripts one answer from the server. A 500 echoes its body inside the message. A 200
    // without xmlAssinado gets its own message. A 200 that is not JSON is reported as a connection
    // failure.
    void falhasDaChamada_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("500") << 500 << QByteArray("{\"motivo\":\"certificado vencido\"}")
                             << "Exception: Erro na API (500): {\"motivo\":\"certificado vencido\"}";
        QTest::newRow("200 sem o XML assinado")
            << 200 << QByteArray("{}") << "Exception: A API de assinatura não devolveu o XML assinado.";
        QTest::newRow("200 que não é JSON")
            << 200 << QByteArray("<html/>") << "Exception: Falha na conexão com o assinador: ";
    }

    // Messages are compared with startsWith, so the non-JSON row fixes only the prefix and allows
    // any detail after it.
    void falhasDaChamada()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        QFETCH(QString, mensagem);
        ServidorHttpTeste servidor;
        servidor.roteiro.status = status;
        servidor.roteiro.corpo = corpo;
        LogCapturado log;
        Ambiente amb;
        // NFC-e only; the folder is kept so the test can show that nothing was written there.
        const QString notas = preparar(amb, false, servidor.porta());
        TelaAssinatura *pagina = abrirAssinatura(amb, false);
        QTRY_VERIFY(terminou(pagina));
        QVERIFY(rotulo(pagina, QStringLiteral("textoErro")).startsWith(mensagem));
        // The same message is logged behind "Falha na assinatura: ", and the log must still not
        // contain the password.
        QVERIFY(log.tudo().contains(QStringLiteral("Falha na assinatura: ") + mensagem));
        QVERIFY(!log.tudo().contains(m_cert.senha));
        QVERIFY(!amb.nfce.xmlAssinado);
        // The notes folder holds no files, so a failed call writes nothing, not even the unsigned
        // XML.
        QCOMPARE(QDir(notas).entryList(QDir::Files), QStringList());
    }

    // Opens a server and destroys it at the end of the inner block. This gives a port that was
    // free a moment ago and now has nothing listening, so the connection is refused.
    void servicoForaDoAr()
    {
        quint16 porta = 0;
        {
            ServidorHttpTeste fechado;
            porta = fechado.porta();
        }
        Ambiente amb;
        preparar(amb, true, porta);
        TelaAssinatura *pagina = abrirAssinatura(amb, true);
        QTRY_VERIFY(terminou(pagina));
        // A refused connection gives the same prefix as a 200 answer that is not JSON in
        // falhasDaChamada.
        QVERIFY(rotulo(pagina, QStringLiteral("textoErro"))
                    .startsWith(QStringLiteral("Exception: Falha na conexão com o assinador: ")));
    }

    void documentoJaAutorizado_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::newRow("NFC-e") << false;
        QTest::newRow("NF-e") << true;
    }

    // A file that already holds an authorised nfeProc, at the path the page will use, must block
    // signing before any call and leave that file untouched.
    void documentoJaAutorizado()
    {
        QFETCH(bool, nfe);
        ServidorHttpTeste servidor;
        Ambiente amb;
        const QString notas = preparar(amb, nfe, servidor.porta());
        DocumentoState &e = estadoDe(amb, nfe);
        // Makes the key from the state's fields now, so the file can be written at the path the
        // page will look at.
        e.gerarChaveAcesso();
        // Written by the entry form, spelled "Nfe": the same file on Windows.
        const QString arquivo =
            QDir(notas).filePath(QStringLiteral("Nfe") + *e.chaveAcesso + QStringLiteral(".xml"));
        const QByteArray autorizado =
            teste::ler(teste::dados(QStringLiteral("guarda/nfeProc_autorizado.xml")));
        teste::escrever(arquivo, autorizado);
        // The screen under the signing page; returning from the block dialog must bring it back as
        // the current page.
        QWidget *abaixo = amb.abrir<TelaAbaixo>();
        // QPointer becomes null when the page is deleted, which lets the test wait for the page to
        // close after the dialog.
        QPointer<TelaAssinatura> pagina = abrirAssinatura(amb, nfe);

        // The dialog opens after the page starts, so the test polls for it and then identifies it
        // by objectName.
        QTRY_VERIFY(amb.dialogoAberto());
        QCOMPARE(amb.dialogoAberto()->objectName(), QStringLiteral("dialogoXmlBloqueado"));
        QVERIFY(pagina->bloqueado());
        QVERIFY(visivel(pagina, QStringLiteral("cartaoErro")));
        QCOMPARE(rotulo(pagina, QStringLiteral("textoErro")),
                 QStringLiteral("Este documento já foi autorizado pela SEFAZ."));
        QVERIFY(!teste::botao(pagina, QStringLiteral("salvarXml"))->isEnabled());
        QVERIFY(!teste::botao(pagina, QStringLiteral("transmitirSefaz"))->isEnabled());
        QVERIFY(servidor.requisicoes.isEmpty());

        // The dialog's return button closes the signing page. The test then checks that the
        // authorised file is byte for byte the same and that no signed XML was stored.
        teste::clicar(amb.dialogoAberto(), QStringLiteral("retornarXmlBloqueado"));
        QTRY_VERIFY(pagina.isNull());
        QCOMPARE(amb.paginaAtual(), abaixo);
        QCOMPARE(teste::ler(arquivo), autorizado);
        QVERIFY(!e.xmlAssinado);
    }

    // With no notes folder set, the page writes to the platform documents folder, and the request
    // names that same path.
    void semPastaDeNotasUsaDocumentos()
    {
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = respostaAssinada(QStringLiteral("<NFe>assinada</NFe>"));
        Ambiente amb;
        preparar(amb, false, servidor.porta());
        // The folder is cleared after preparar, so the rest of the prepared state stays as it was.
        amb.nfce.setnotasFiscaisPath(std::nullopt);
        TelaAssinatura *pagina = abrirAssinatura(amb, false);
        QTRY_VERIFY(terminou(pagina));
        QVERIFY(visivel(pagina, QStringLiteral("cabecalhoSucesso")));
        const QString arquivo =
            QDir(amb.plataforma.documentos)
                .filePath(QStringLiteral("NFe") + *amb.nfce.chaveAcesso + QStringLiteral(".xml"));
        QCOMPARE(teste::ler(arquivo), QByteArray("<NFe>assinada</NFe>"));
        // The path sent for signing names that same file.
        const QJsonObject corpo = QJsonDocument::fromJson(servidor.requisicoes.first().corpo).object();
        QCOMPARE(corpo.value(QStringLiteral("caminhoArquivoXml")).toString(), arquivo);
    }

    // A document generated before midnight of a month's end and signed after it: its key carries the
    // month of its dhEmi, which the state's fields would no longer make. It is signed into the file
    // of its own key, and the already-transmitted check looks at that file.
    void assinaNoArquivoDaChaveDoDocumento_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<bool>("autorizado");
        QTest::newRow("NFC-e") << false << false;
        QTest::newRow("NF-e") << true << false;
        QTest::newRow("NFC-e ja autorizada") << false << true;
    }
    // Builds the document with a fixed dhEmi and compares the key read from its XML with the key
    // that gerarChaveAcesso makes from the state now. The file, the request and the screen must
    // all follow the document's key.
    void assinaNoArquivoDaChaveDoDocumento()
    {
        QFETCH(bool, nfe);
        QFETCH(bool, autorizado);
        ServidorHttpTeste servidor;
        Ambiente amb;
        const QString notas = preparar(amb, nfe, servidor.porta());
        DocumentoState &e = estadoDe(amb, nfe);
        const QString dhEmi = QStringLiteral("2026-01-31T23:58:00-03:00");
        // The XML builders are called directly with the fixed dhEmi and the environment's
        // installation, instead of the prepared document.
        const QString gerado = nfe ? fiscal::_montarXmlNfe(amb.nfe, dhEmi, amb.instalacao)
                                   : fiscal::_montarXmlNfce(amb.nfce, dhEmi, amb.instalacao);
        const QString chaveDoDocumento = *fiscal::chaveDoXml(gerado);
        // The four characters from index 2 are the year and month of the fixed dhEmi. Seeing 2601
        // proves the key came from the document and not from the current clock.
        QCOMPARE(chaveDoDocumento.mid(2, 4), QStringLiteral("2601"));
        e.setXmlGerado(gerado);
        // The key made from the state's fields now must differ from the document's key. The rest
        // of the test tells the two apart by file path.
        e.gerarChaveAcesso(); // what the state's fields make at this moment
        QVERIFY(*e.chaveAcesso != chaveDoDocumento);
        const QString daChaveDoEstado = QDir(notas).filePath(QStringLiteral("NFe") + *e.chaveAcesso + ".xml");
        const QString doDocumento = QDir(notas).filePath(QStringLiteral("NFe") + chaveDoDocumento + ".xml");
        // Only the authorised row puts the authorised nfeProc at the document's key path, which is
        // the path the block check must look at.
        if (autorizado)
            teste::escrever(doDocumento,
                            teste::ler(teste::dados(QStringLiteral("guarda/nfeProc_autorizado.xml"))));
        // The scripted answer is the generated XML with an empty Signature after infNFe, so the
        // key inside the answer stays the document's key.
        const QString assinado =
            QString(gerado).replace(QStringLiteral("</infNFe>"), QStringLiteral("</infNFe><Signature/>"));
        servidor.roteiro.corpo = respostaAssinada(assinado);

        TelaAssinatura *pagina = abrirAssinatura(amb, nfe);
        // The block check finds the file at the document's key path: the dialog opens, no request
        // is made, the file is unchanged, and nothing is created at the state's key path.
        if (autorizado) {
            QTRY_VERIFY(amb.dialogoAberto());
            QVERIFY(servidor.requisicoes.isEmpty());
            QCOMPARE(teste::ler(doDocumento),
                     teste::ler(teste::dados(QStringLiteral("guarda/nfeProc_autorizado.xml"))));
            QVERIFY(!QFileInfo::exists(daChaveDoEstado));
            return;
        }
        QTRY_VERIFY(terminou(pagina));
        QVERIFY(visivel(pagina, QStringLiteral("cabecalhoSucesso")));
        // The signed answer is written at the document's key path and never at the path of the key
        // the state had made.
        QCOMPARE(QString::fromUtf8(teste::ler(doDocumento)), assinado);
        QVERIFY(!QFileInfo::exists(daChaveDoEstado));
        const QJsonObject corpo = QJsonDocument::fromJson(servidor.requisicoes.first().corpo).object();
        QCOMPARE(corpo.value(QStringLiteral("caminhoArquivoXml")).toString(), doDocumento);
        // The state and the screen name the document signed.
        QCOMPARE(e.chaveAcesso, std::optional<QString>(chaveDoDocumento));
        QCOMPARE(rotulo(pagina, QStringLiteral("chaveAcesso")), chaveDoDocumento);
    }

    void salvarXml()
    {
        ServidorHttpTeste servidor;
        // A byte-order mark and blanks before the document: the file gets it sanitised.
        servidor.roteiro.corpo = respostaAssinada(QStringLiteral("\uFEFF \n<NFe>assinada</NFe>\n"));
        Ambiente amb;
        const QString notas = preparar(amb, true, servidor.porta());
        TelaAssinatura *pagina = abrirAssinatura(amb, true);
        QTRY_VERIFY(terminou(pagina));
        const QString nome = QStringLiteral("NFe") + *amb.nfe.chaveAcesso + QStringLiteral(".xml");
        QCOMPARE(teste::ler(QDir(notas).filePath(nome)), QByteArray("<NFe>assinada</NFe>\n"));
        QCOMPARE(amb.nfe.xmlAssinado,
                 std::optional<QString>(QStringLiteral("\uFEFF \n<NFe>assinada</NFe>\n")));
        QCOMPARE(amb.snackBars(), QStringList()); // the automatic save says nothing

        // The automatic file is deleted first, so the click must write it again; the button alone
        // then produces the same sanitised bytes and a snack bar with the file name.
        QFile::remove(QDir(notas).filePath(nome));
        teste::clicar(pagina, QStringLiteral("salvarXml"));
        QTRY_COMPARE(teste::ler(QDir(notas).filePath(nome)), QByteArray("<NFe>assinada</NFe>\n"));
        QTRY_COMPARE(amb.snackBars(), QStringList({QStringLiteral("✅ XML Assinado e Sanitizado: ") + nome}));
    }

    // Points the notes folder at a path that does not exist, so the automatic write fails. Signing
    // still counts as a success: the header shows, Transmitir stays enabled, one failure snack bar
    // appears, and the error is logged.
    void gravacaoQueFalhaMantemOResultado()
    {
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = respostaAssinada(QStringLiteral("<NFe/>"));
        LogCapturado log;
        Ambiente amb;
        preparar(amb, false, servidor.porta());
        amb.nfce.setnotasFiscaisPath(amb.pastaTemporaria.filePath(QStringLiteral("nao-existe")));
        TelaAssinatura *pagina = abrirAssinatura(amb, false);
        QTRY_VERIFY(terminou(pagina));
        QVERIFY(visivel(pagina, QStringLiteral("cabecalhoSucesso")));
        QVERIFY(teste::botao(pagina, QStringLiteral("transmitirSefaz"))->isEnabled());
        QCOMPARE(amb.snackBars().size(), 1);
        QVERIFY(amb.snackBars().first().startsWith(QStringLiteral("❌ Falha ao atualizar arquivo: ")));
        QVERIFY(log.tudo().contains(QLatin1String("Erro ao salvar XML Assinado: ")));
    }

    // After signing, the file is replaced with an authorised nfeProc. A manual save must refuse to
    // overwrite it, give the reason in a snack bar naming the file, and leave the bytes unchanged.
    void arquivoAutorizadoNaoESubstituido()
    {
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = respostaAssinada(QStringLiteral("<NFe/>"));
        Ambiente amb;
        const QString notas = preparar(amb, false, servidor.porta());
        TelaAssinatura *pagina = abrirAssinatura(amb, false);
        QTRY_VERIFY(terminou(pagina));
        // Meanwhile the document was transmitted and its file holds the authorisation.
        const QString nome = QStringLiteral("NFe") + *amb.nfce.chaveAcesso + QStringLiteral(".xml");
        const QByteArray autorizado =
            teste::ler(teste::dados(QStringLiteral("guarda/nfeProc_autorizado.xml")));
        teste::escrever(QDir(notas).filePath(nome), autorizado);
        teste::clicar(pagina, QStringLiteral("salvarXml"));
        QTRY_COMPARE(
            amb.snackBars(),
            QStringList({QStringLiteral("❌ Falha ao atualizar arquivo: o arquivo ") + nome +
                         QStringLiteral(" já contém a autorização da SEFAZ e não foi substituído.")}));
        QCOMPARE(teste::ler(QDir(notas).filePath(nome)), autorizado);
    }

    // Port 1 is never called, because the missing XML stops signing first. The copy button puts
    // the exact error text into the environment's clipboard and confirms it with a snack bar.
    void copiarErro()
    {
        Ambiente amb;
        preparar(amb, false, 1);
        amb.nfce.setXmlGerado(std::nullopt);
        TelaAssinatura *pagina = abrirAssinatura(amb, false);
        QTRY_VERIFY(terminou(pagina));
        // Clicks through QTest directly, after finding the button by objectName as a
        // QAbstractButton.
        QTest::mouseClick(pagina->findChild<QAbstractButton *>(QStringLiteral("copiarErro")), Qt::LeftButton);
        QCOMPARE(amb.plataforma.areaDeTransferencia,
                 QStringLiteral("Exception: XML não gerado antes da assinatura."));
        QCOMPARE(amb.snackBars(),
                 QStringList({QStringLiteral("Erro copiado para a área de transferência!")}));
    }

    // The QR-code text of the signed XML is kept by the state and shown; a signed XML without one (an
    // element with a prefix is not read) keeps the state's text, and the card shows none.
    void qrCodeDoXmlAssinado_data()
    {
        // Each row is the signed XML the server returns, the QR text the state must hold
        // afterwards, and whether the card shows it.
        QTest::addColumn<QString>("assinado");
        QTest::addColumn<QString>("qrCode");
        QTest::addColumn<bool>("mostrado");
        // A default namespace does not stop the unprefixed qrCode from being read, and the "|"
        // characters in the URL come through unchanged.
        QTest::newRow("com qrCode") << "<NFe xmlns=\"urn:x\"><infNFeSupl><qrCode>https://qr?p=1|2</qrCode>"
                                       "</infNFeSupl></NFe>"
                                    << "https://qr?p=1|2" << true;
        QTest::newRow("qrCode com prefixo")
            << "<n:NFe xmlns:n=\"urn:x\"><n:qrCode>https://qr?p=3</n:qrCode></n:NFe>"
            << "ANTERIOR" << false;
        QTest::newRow("sem qrCode mantém o anterior") << "<NFe/>"
                                                      << "ANTERIOR" << false;
        // "<NFe>" is never closed, so it cannot be parsed; like the rows without a readable
        // qrCode, it leaves "ANTERIOR" in place.
        QTest::newRow("XML ilegível mantém o anterior") << "<NFe>"
                                                        << "ANTERIOR" << false;
    }

    void qrCodeDoXmlAssinado()
    {
        QFETCH(QString, assinado);
        QFETCH(QString, qrCode);
        QFETCH(bool, mostrado);
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = respostaAssinada(assinado);
        Ambiente amb;
        preparar(amb, false, servidor.porta());
        // Set before the page opens, so the test can tell a replaced value from a kept one. It is
        // assigned as a field, which the spy below does not count.
        amb.nfce.qrCode = QStringLiteral("ANTERIOR");
        // The spy starts after preparar and the direct assignment, so it counts only the changed
        // signals emitted while signing.
        QSignalSpy avisos(&amb.nfce, &DocumentoState::changed);
        TelaAssinatura *pagina = abrirAssinatura(amb, false);
        QTRY_VERIFY(terminou(pagina));
        QCOMPARE(amb.nfce.qrCode, std::optional<QString>(qrCode));
        QCOMPARE(visivel(pagina, QStringLiteral("qrCode")), mostrado);
        if (mostrado)
            QCOMPARE(rotulo(pagina, QStringLiteral("qrCode")), qrCode);
        // The key and the signed XML notify; the QR-code text does not.
        QCOMPARE(avisos.count(), 2);
    }

    // The server waits 300 ms before answering. The test waits until the request has arrived, then
    // closes the page while the answer is still pending.
    void telaFechadaDuranteAAssinatura()
    {
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = respostaAssinada(QStringLiteral("<NFe>tarde</NFe>"));
        servidor.roteiro.atrasoMs = 300;
        Ambiente amb;
        const QString notas = preparar(amb, false, servidor.porta());
        amb.abrir<TelaAbaixo>();
        QPointer<TelaAssinatura> pagina = abrirAssinatura(amb, false);
        QTRY_COMPARE(servidor.requisicoes.size(), 1);
        pagina->fechar();
        QTRY_VERIFY(pagina.isNull());
        // The call finishes: the state keeps the signed XML, and nothing is written or shown.
        QTRY_COMPARE_WITH_TIMEOUT(amb.nfce.xmlAssinado,
                                  std::optional<QString>(QStringLiteral("<NFe>tarde</NFe>")), 3000);
        // A short pause lets any late write or snack bar happen before the checks; then the notes
        // folder must be empty and no snack bar shown.
        QTest::qWait(50);
        QCOMPARE(QDir(notas).entryList(QDir::Files), QStringList());
        QCOMPARE(amb.snackBars(), QStringList());
    }

    // Another document stored while the service signs (an import, another screen): the signed XML
    // of the old one is dropped, whether or not the screen is still open, and nothing is written.
    void documentoTrocadoDuranteAAssinatura_data()
    {
        QTest::addColumn<bool>("fechar");
        QTest::newRow("tela aberta") << false;
        QTest::newRow("tela fechada") << true;
    }
    // The generated XML is replaced after the request has reached the server but before the
    // delayed answer returns. The answer for the old document must then be dropped in both rows.
    void documentoTrocadoDuranteAAssinatura()
    {
        QFETCH(bool, fechar);
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = respostaAssinada(QStringLiteral("<NFe>antigo assinado</NFe>"));
        servidor.roteiro.atrasoMs = 300;
        Ambiente amb;
        const QString notas = preparar(amb, false, servidor.porta());
        // Whatever signed XML the prepared state held before; it must still be there after the
        // dropped answer.
        const std::optional<QString> assinadoAntes = amb.nfce.xmlAssinado;
        amb.abrir<TelaAbaixo>();
        QPointer<TelaAssinatura> pagina = abrirAssinatura(amb, false);
        QTRY_COMPARE(servidor.requisicoes.size(), 1);
        amb.nfce.setXmlGerado(QStringLiteral("<NFe>novo</NFe>"));
        if (fechar) {
            pagina->fechar();
            QTRY_VERIFY(pagina.isNull());
            // Waits twice the server's delay, so the answer has surely arrived before the checks,
            // although no page is left to poll.
            QTest::qWait(600);
        } else {
            // With the page open, the error card explains that the answer was discarded, and both
            // buttons stay disabled.
            QTRY_VERIFY_WITH_TIMEOUT(terminou(pagina), 3000);
            QCOMPARE(rotulo(pagina, QStringLiteral("textoErro")),
                     QStringLiteral("Exception: O XML gerado mudou durante a assinatura; o XML assinado foi "
                                    "descartado. Abra a assinatura de novo para assinar o documento atual."));
            QVERIFY(!teste::botao(pagina, QStringLiteral("transmitirSefaz"))->isEnabled());
            QVERIFY(!teste::botao(pagina, QStringLiteral("salvarXml"))->isEnabled());
        }
        QCOMPARE(amb.nfce.xmlAssinado, assinadoAntes);
        // The new generated XML stays in place, and no file is written for either document.
        QCOMPARE(amb.nfce.xmlGerado, std::optional<QString>(QStringLiteral("<NFe>novo</NFe>")));
        QCOMPARE(QDir(notas).entryList(QDir::Files), QStringList());
    }

    // "Transmitir SEFAZ" checks the payments of the signed document against its own total, as the
    // tax authority does; the state holds those of another sale (an NFC-e payment typed "65,30", an
    // NF-e state emptied by a restart but for the freight its validation copied).
    void transmitirConfereODocumento_data()
    {
        // Each row describes the signed document the server returns; pagamentos are "tPag=vPag"
        // pairs. For example, the change row pays 10.50 against vNF 10.45 with vTroco 0.05, and
        // 10.50 − 0.05 = 10.45, so it opens the transmission screen.
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<QString>("vNF");
        QTest::addColumn<QStringList>("pagamentos");
        QTest::addColumn<QString>("vTroco");
        QTest::addColumn<QString>("finNFe");
        QTest::addColumn<QString>("mensagem"); // empty: the transmission screen opens
        const QString corrija = QStringLiteral(" Corrija antes de transmitir.");
        QTest::newRow("NFC-e com troco") << false << "10.45" << QStringList{"01=10.50"} << "0.05"
                                         << "1" << QString();
        QTest::newRow("NFC-e com desconto") << false << "60.00" << QStringList{"01=60.00"} << ""
                                            << "1" << QString();
        QTest::newRow("NFC-e com frete") << false << "55.00" << QStringList{"01=30.00", "03=25.00"} << ""
                                         << "1" << QString();
        // 65.29 is below the document's 65.30, so the check blocks even though the state's own
        // payment, typed "65,30", would match.
        QTest::newRow("NFC-e pagamento a menos")
            << false << "65.30" << QStringList{"01=65.29"} << ""
            << "1"
            << QStringLiteral("A soma dos pagamentos (R$ 65.29) é menor que o total da nota (R$ 65.30).") +
                   corrija;
        // The same 10.50 against 10.45, but without vTroco, so the surplus is an error.
        QTest::newRow("NFC-e excesso sem troco")
            << false << "10.45" << QStringList{"01=10.50"} << ""
            << "1"
            << QStringLiteral(
                   "A soma dos pagamentos (R$ 10.50) excede o total da nota (R$ 10.45) e o troco (vTroco) "
                   "não foi informado.") +
                   corrija;
        QTest::newRow("NF-e após reinício") << true << "15.00" << QStringList{"01=15.00"} << ""
                                            << "1" << QString();
        QTest::newRow("NF-e frete e desconto") << true << "64.00" << QStringList{"01=64.00"} << ""
                                               << "1" << QString();
        QTest::newRow("NF-e sem pagamentos")
            << true << "15.00" << QStringList() << ""
            << "1"
            << QStringLiteral("A soma dos pagamentos (R$ 0.00) é menor que o total da nota (R$ 15.00).") +
                   corrija;
        // With finNFe 4, a payment of 1.00 against 15.00 is not compared; neither is the tPag 90
        // row with 0.00.
        QTest::newRow("NF-e devolução não confere") << true << "15.00" << QStringList{"01=1.00"} << ""
                                                    << "4" << QString();
        QTest::newRow("NF-e sem pagamento (90) não confere")
            << true << "15.00" << QStringList{"90=0.00"} << ""
            << "1" << QString();
    }
    void transmitirConfereODocumento()
    {
        QFETCH(bool, nfe);
        QFETCH(QString, vNF);
        QFETCH(QStringList, pagamentos);
        QFETCH(QString, vTroco);
        QFETCH(QString, finNFe);
        QFETCH(QString, mensagem);
        teste::NotaResumida nota;
        nota.mod = nfe ? QStringLiteral("55") : QStringLiteral("65");
        nota.vNF = vNF;
        nota.pagamentos = pagamentos;
        nota.vTroco = vTroco;
        nota.finNFe = finNFe;
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = respostaAssinada(teste::notaResumida(nota));
        Ambiente amb;
        preparar(amb, nfe, servidor.porta());
        if (nfe) {
            // These state values would give a different verdict if they were checked. The NFC-e
            // change row's document totals 10.45, while the state pays 65,30, which would be an
            // excess without change. So a pass proves that the document is what gets checked.
            amb.nfe.setProdutos({});
            amb.nfe.setPagamentos({});
            amb.nfe.setTotaisFiscais(TotaisFiscaisNfe{.vFrete = 15});
        } else {
            amb.nfce.setPagamentos({{{QStringLiteral("tPag"), QStringLiteral("01")},
                                     {QStringLiteral("vPag"), QStringLiteral("65,30")}}});
        }
        estadoDe(amb, nfe).setportaServer(QString::number(servidor.porta()));
        TelaAssinatura *pagina = abrirAssinatura(amb, nfe);
        QTRY_VERIFY(terminou(pagina));
        QVERIFY2(visivel(pagina, QStringLiteral("cabecalhoSucesso")),
                 qPrintable(rotulo(pagina, QStringLiteral("textoErro"))));
        // An empty message means the click opens the model's transmission page with no snack bar.
        // Otherwise the signing page stays current and shows exactly that message.
        teste::clicar(pagina, QStringLiteral("transmitirSefaz"));
        if (mensagem.isEmpty()) {
            QVERIFY(nfe ? qobject_cast<SefazTransmitterNfePage *>(amb.paginaAtual()) != nullptr
                        : qobject_cast<SefazTransmitterPage *>(amb.paginaAtual()) != nullptr);
            QCOMPARE(amb.snackBars(), QStringList());
        } else {
            QCOMPARE(amb.paginaAtual(), pagina);
            QCOMPARE(amb.snackBars(), QStringList({mensagem}));
        }
    }

    // The information card shows the signed document's own emitter, numbering, total, key and QR-code
    // text, not the state's fields of the sale it holds (another number, another total).
    void cartaoMostraODocumentoAssinado_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<QString>("vNF");
        QTest::addColumn<QString>("numero");
        QTest::newRow("NFC-e externa") << false << "49.80"
                                       << "NFC-e: 123 | Série: 1";
        QTest::newRow("NF-e com frete e desconto") << true << "64.00"
                                                   << "NFe: 123 | Série: 1";
    }
    // The signed answer is a document summary whose number, total and emitter differ from the
    // prepared sale, so each card row shows where its value came from.
    void cartaoMostraODocumentoAssinado()
    {
        QFETCH(bool, nfe);
        QFETCH(QString, vNF);
        QFETCH(QString, numero);
        teste::NotaResumida nota;
        nota.mod = nfe ? QStringLiteral("55") : QStringLiteral("65");
        nota.vNF = vNF;
        // A single payment equal to vNF keeps the summary consistent with itself.
        nota.pagamentos = {QStringLiteral("01=") + vNF};
        // Only the NFC-e summary gets a QR text, built around the summary's own key.
        if (!nfe)
            nota.qrCode =
                QStringLiteral("https://qr.example/nfce?p=") + nota.chave + QStringLiteral("|2|2|1|HASH");
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = respostaAssinada(teste::notaResumida(nota));
        Ambiente amb;
        preparar(amb, nfe, servidor.porta());
        TelaAssinatura *pagina = abrirAssinatura(amb, nfe);
        QTRY_VERIFY(terminou(pagina));
        // The prepared state's emitter is MERCADO BOA VISTA LTDA, so this name can only come from
        // the signed document.
        QCOMPARE(rotulo(pagina, QStringLiteral("emitente")),
                 QStringLiteral("Emitente: LOJA DO DOCUMENTO LTDA"));
        QCOMPARE(rotulo(pagina, QStringLiteral("cnpjEmitente")), QStringLiteral("CNPJ: 11222333000181"));
        QCOMPARE(rotulo(pagina, QStringLiteral("numeroSerie")), numero);
        QCOMPARE(rotulo(pagina, QStringLiteral("valorTotal")), QStringLiteral("Valor Total: R$ ") + vNF);
        QCOMPARE(rotulo(pagina, QStringLiteral("chaveAcesso")), nota.chave);
        // The QR row is shown for the NFC-e and hidden for the NF-e.
        QCOMPARE(visivel(pagina, QStringLiteral("qrCode")), !nfe);
        if (!nfe)
            QCOMPARE(rotulo(pagina, QStringLiteral("qrCode")), nota.qrCode);
    }

    // A signing that fails shows the document it was signing (the generated one): its key, and no
    // QR-code text of another key kept by the state.
    void falhaMostraODocumentoGerado()
    {
        // A 500 answer makes signing fail after the generated document has been read.
        ServidorHttpTeste servidor;
        servidor.roteiro.status = 500;
        servidor.roteiro.corpo = QByteArray("{\"motivo\":\"certificado vencido\"}");
        Ambiente amb;
        preparar(amb, false, servidor.porta());
        // The generated document's key is read before the state is altered, so it is the value the
        // card must show.
        const QString chave = *fiscal::chaveDoXml(*amb.nfce.xmlGerado);
        // The state is given another key and a QR text built on that other key. The card must show
        // neither the key nor the QR, only the generated document's key, numbering and total.
        amb.nfce.chaveAcesso = QStringLiteral("35250199888777000166650030000000511000000999");
        amb.nfce.qrCode =
            QStringLiteral("https://qr.example/nfce?chNFe=35250199888777000166650030000000511000000999");
        TelaAssinatura *pagina = abrirAssinatura(amb, false);
        QTRY_VERIFY(terminou(pagina));
        QVERIFY(visivel(pagina, QStringLiteral("cartaoErro")));
        QCOMPARE(rotulo(pagina, QStringLiteral("chaveAcesso")), chave);
        QCOMPARE(rotulo(pagina, QStringLiteral("numeroSerie")), QStringLiteral("NFC-e: 1234 | Série: 1"));
        QCOMPARE(rotulo(pagina, QStringLiteral("valorTotal")), QStringLiteral("Valor Total: R$ 65.30"));
        QVERIFY(!visivel(pagina, QStringLiteral("qrCode")));
    }
};

// Builds the test application and runs each private slot in declaration order, with every _data
// function feeding its rows first. The moc include below is needed because Q_OBJECT is declared in
// this .cpp file.
QTEST_MAIN(TstXmlSignerPage)
#include "tst_xml_signer_page.moc"
