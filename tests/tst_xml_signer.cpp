// The signing clients against the stand-in local service (run as its executable) and against a
// scripted HTTP server for the request's exact bytes and every kind of reply.
#include "modules/xml_signer.h"
#include "modules/xml_signer_nfe.h"
#include "plataforma/instalacao.h"
#include "suporte/arquivos.h"
#include "suporte/certificado_teste.h"
#include "suporte/ferramentas_xml.h"
#include "suporte/servico_processo.h"
#include "suporte/servidor_http_teste.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <pugixml.hpp>

namespace {

// Production and homologation addresses differ by host, so a test can tell from the request body
// or the signed XML which of the pair the client picked for the given environment.
const QString qrProducao =
    QStringLiteral("https://prod.nfce.example/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx");
const QString qrHomologacao =
    QStringLiteral("https://hom.nfce.example/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx");
const QString consultaNfceProducao = QStringLiteral("https://prod.nfce.example/consulta");
const QString consultaNfceHomologacao = QStringLiteral("https://hom.nfce.example/consulta");
const QString consultaNfeProducao = QStringLiteral("https://prod.nfe.example/consulta");
const QString consultaNfeHomologacao = QStringLiteral("https://hom.nfe.example/consulta");
// The NF-e rows below expect these portal pages as urlConsulta, while the NF-e consultation
// addresses go into urlBaseQRCode; NFC-e uses the QR and NFC-e consultation pairs instead.
const QString portalProducao = QStringLiteral("https://portal.example/portal/consultaRecaptcha.aspx");
const QString portalHomologacao = QStringLiteral("https://hom.portal.example/portal/consultaRecaptcha.aspx");

Instalacao instalacaoNaPorta(quint16 porta)
{
    Instalacao i;
    i.servicoHost = QStringLiteral("127.0.0.1");
    i.servicoPorta = porta;
    i.urlConsultaQrCodeNfceProducao = qrProducao;
    i.urlConsultaQrCodeNfceHomologacao = qrHomologacao;
    i.urlConsultaNfceProducao = consultaNfceProducao;
    i.urlConsultaNfceHomologacao = consultaNfceHomologacao;
    i.urlConsultaNfeProducao = consultaNfeProducao;
    i.urlConsultaNfeHomologacao = consultaNfeHomologacao;
    i.urlPortalNfeProducao = portalProducao;
    i.urlPortalNfeHomologacao = portalHomologacao;
    return i;
}

// Defaults for one signing request. The certificate path holds backslashes and the password a
// double quote, so the request body must escape both. The default environment 2 selects the
// homologation addresses.
struct Pedido
{
    bool nfe = false;
    QString caminho = QStringLiteral("/notas/NFe1.xml");
    QString a3 = QString();
    QString certificado = QStringLiteral("C:\\certs\\empresa.pfx");
    int tipo = 1;
    QString csc = QStringLiteral("CSC-1");
    QString idToken = QStringLiteral("000001");
    QString senha = QStringLiteral("s3nh@\"x");
    int ambiente = 2;
    QString xml = QStringLiteral("<NFe/>");
};

// Maps a Pedido onto PedidoAssinatura and calls the NF-e client when nfe is set, otherwise the
// NFC-e one. QCoro::waitFor runs an event loop until the coroutine finishes, so every test reads a
// finished result synchronously.
ResultadoAssinatura assinar(QNetworkAccessManager &rede, const Instalacao &instalacao, const Pedido &p)
{
    PedidoAssinatura pedido{.xml = p.xml,
                            .caminhoArquivoXml = p.caminho,
                            .certificadoTipo = p.tipo,
                            .certificadoA3ID = p.a3,
                            .caminhoCertificado = p.certificado,
                            .senhaCertificado = p.senha,
                            .csc = p.csc,
                            .idToken = p.idToken,
                            .ambiente = p.ambiente};
    if (p.nfe)
        return QCoro::waitFor(XmlSignerNfe::assinarViaApi(rede, instalacao, std::move(pedido)));
    return QCoro::waitFor(XmlSigner::assinarViaApi(rede, instalacao, std::move(pedido)));
}

// Messages for transport or parse failures start with this prefix followed by detail text that is
// not fixed. Tests therefore only require the prefix plus at least one more character.
const QString prefixoFalha = QStringLiteral("Falha na conexão com o assinador: ");

} // namespace

class TstXmlSigner : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Declared after m_pasta, so it and the service are destroyed before the folder holding their
    // files.
    teste::CertificadoTeste m_cert;
    // Started once in initTestCase and shared by every signing case; its state lives in a
    // subfolder of m_pasta.
    std::unique_ptr<ServicoLocalProcesso> m_servico;
    QNetworkAccessManager m_rede;

private slots:
    // Runs once before all cases; if the certificate cannot be made or the service does not start,
    // the whole run stops here.
    void initTestCase()
    {
        m_cert = teste::criarCertificado(m_pasta.path());
        QVERIFY(m_cert.ok);
        m_servico = std::make_unique<ServicoLocalProcesso>(m_pasta.filePath(QStringLiteral("estado")));
        QVERIFY(m_servico->iniciar());
    }

    void assinaPeloServicoLocal_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<QString>("arquivo");
        QTest::newRow("NFC-e") << false << "nfce_homologacao.xml";
        QTest::newRow("NF-e") << true << "nfe_homologacao.xml";
    }

    // Full round trip through the real service. It checks that the XML was written to the
    // requested path and that the signature over infNFe verifies against the certificate's PEM.
    // Only NFC-e must carry infNFeSupl, with a QR code built on the homologation base followed by
    // "?p=" and urlChave set to the homologation consultation address.
    void assinaPeloServicoLocal()
    {
        QFETCH(bool, nfe);
        QFETCH(QString, arquivo);
        Pedido p;
        p.nfe = nfe;
        // A path inside the temporary folder, so the service can write there and caminhoGravado
        // can be compared with it.
        p.caminho = m_pasta.filePath(QStringLiteral("NFe.xml"));
        p.certificado = m_cert.pfx;
        p.senha = m_cert.senha;
        p.csc = QStringLiteral("CSC-DE-TESTE");
        // Real homologation samples are needed because the signature verification needs an infNFe
        // element to check.
        p.xml = QString::fromUtf8(teste::ler(teste::dados(arquivo)));
        const ResultadoAssinatura r = assinar(m_rede, instalacaoNaPorta(m_servico->porta()), p);
        QVERIFY2(r.sucesso, qPrintable(r.mensagem));
        QCOMPARE(r.caminhoGravado, p.caminho);
        QVERIFY(r.xmlAssinado);
        const teste::ResultadoFerramenta v =
            teste::verificarAssinatura(*r.xmlAssinado, m_cert.pem, QStringLiteral("infNFe"));
        QVERIFY2(v.ok, qPrintable(v.saida));

        pugi::xml_document doc;
        QVERIFY(doc.load_string(r.xmlAssinado->toUtf8().constData()));
        const pugi::xml_node supl = doc.child("NFe").child("infNFeSupl");
        // pugixml returns an empty node that converts to false when the child is missing, so this
        // asserts presence for NFC-e and absence for NF-e.
        QCOMPARE(bool(supl), !nfe);
        if (!nfe) {
            QVERIFY(QString::fromUtf8(supl.child_value("qrCode"))
                        .startsWith(qrHomologacao + QStringLiteral("?p=")));
            QCOMPARE(QString::fromUtf8(supl.child_value("urlChave")), consultaNfceHomologacao);
        }
    }

    // Each row fixes the endpoint path and the two addresses the body must carry for its kind of
    // note and its environment.
    void corpoDaRequisicao_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<int>("ambiente");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("a3");
        QTest::addColumn<QByteArray>("caminho");
        QTest::addColumn<QString>("urlBase");
        QTest::addColumn<QString>("urlConsulta");
        QTest::newRow("NFC-e homologação") << false << 2 << 1 << "" << QByteArray("/api/Assinatura/assinar")
                                           << qrHomologacao << consultaNfceHomologacao;
        QTest::newRow("NFC-e produção") << false << 1 << 1 << "" << QByteArray("/api/Assinatura/assinar")
                                        << qrProducao << consultaNfceProducao;
        QTest::newRow("NF-e homologação") << true << 2 << 1 << "" << QByteArray("/api/AssinaturaNfe/assinar")
                                          << consultaNfeHomologacao << portalHomologacao;
        QTest::newRow("NF-e produção, A3")
            << true << 1 << 2 << "SERIAL 01" << QByteArray("/api/AssinaturaNfe/assinar")
            << consultaNfeProducao << portalProducao;
        // Any environment other than 1 takes the homologation addresses.
        QTest::newRow("NFC-e ambiente 0") << false << 0 << 1 << "" << QByteArray("/api/Assinatura/assinar")
                                          << qrHomologacao << consultaNfceHomologacao;
    }

    // Sends one request to a scripted server and compares the whole body byte for byte. This also
    // fixes the key order, the escaping and which fields are strings.
    void corpoDaRequisicao()
    {
        QFETCH(bool, nfe);
        QFETCH(int, ambiente);
        QFETCH(int, tipo);
        QFETCH(QString, a3);
        QFETCH(QByteArray, caminho);
        QFETCH(QString, urlBase);
        QFETCH(QString, urlConsulta);
        ServidorHttpTeste servidor;
        // A minimal 2xx reply with xmlAssinado, enough for the client to report success so the
        // request can be examined.
        servidor.roteiro.corpo = "{\"xmlAssinado\":\"<NFe/>\"}";
        Pedido p;
        p.nfe = nfe;
        p.ambiente = ambiente;
        p.tipo = tipo;
        p.a3 = a3;
        // A byte-order mark at the start and another inside, white space around.
        p.xml = QStringLiteral(
            "\uFEFF \n<NFe xmlns=\"urn:nfe\"><infNFe Id=\"NFe1\">p\u00e3o\uFEFF\nx</infNFe></NFe>\n ");
        const ResultadoAssinatura r = assinar(m_rede, instalacaoNaPorta(servidor.porta()), p);
        QVERIFY(r.sucesso);

        QCOMPARE(servidor.requisicoes.size(), 1);
        const ServidorHttpTeste::Requisicao &req = servidor.requisicoes.first();
        QCOMPARE(req.metodo, QByteArray("POST"));
        QCOMPARE(req.caminho, caminho);
        QCOMPARE(req.cabecalho("Content-Type"), QByteArray("application/json; charset=utf-8"));
        // Worked example: both byte-order marks are dropped, and the leading space and newline and
        // the trailing newline and space are trimmed. The inner newline is kept and escaped as \n,
        // and ã is sent as the UTF-8 bytes C3 A3. certificadoTipo is a JSON number while ambiente
        // is a quoted string. The Windows path's backslashes are doubled and the password s3nh@"x
        // becomes s3nh@\"x.
        const QByteArray esperado =
            QByteArray("{\"xmlOriginal\":\"<NFe xmlns=\\\"urn:nfe\\\"><infNFe Id=\\\"NFe1\\\">p") +
            "\xc3\xa3" + "o\\nx</infNFe></NFe>\",\"certificadoTipo\":" + QByteArray::number(tipo) +
            ",\"certificadoA3ID\":\"" + a3.toUtf8() +
            "\",\"caminhoCertificado\":\"C:\\\\certs\\\\empresa.pfx\",\"senhaCertificado\":\"s3nh@\\\"x\"," +
            "\"csc\":\"CSC-1\",\"idToken\":\"000001\",\"ambiente\":\"" + QByteArray::number(ambiente) +
            "\",\"urlBaseQRCode\":\"" + urlBase.toUtf8() + "\",\"urlConsulta\":\"" + urlConsulta.toUtf8() +
            "\",\"caminhoArquivoXml\":\"/notas/NFe1.xml\"}";
        QCOMPARE(req.corpo, esperado);
    }

    // Each row scripts one reply and states whether the client must succeed, the exact error text,
    // and the XML it must return.
    void respostas_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<bool>("sucesso");
        QTest::addColumn<QString>("mensagem"); // a failure of the way: the prefix alone
        QTest::addColumn<QString>("xmlAssinado");
        // A non-2xx status yields "Erro na API (status): " followed by the body decoded as text.
        QTest::newRow("500 com texto") << 500 << QByteArray("text/plain; charset=utf-8")
                                       << QByteArray("Falha ao assinar: senha inv\xc3\xa1lida") << false
                                       << "Erro na API (500): Falha ao assinar: senha inválida"
                                       << "";
        QTest::newRow("400 do serviço")
            << 400 << QByteArray("application/json; charset=utf-8")
            << QByteArray("{\"motivo\":\"Senha do certificado A1 incorreta.\"}") << false
            << "Erro na API (400): {\"motivo\":\"Senha do certificado A1 incorreta.\"}"
            << "";
        // With no charset the body is read as Latin-1, so the single bytes E7 and ED become ç and
        // í.
        QTest::newRow("500 texto sem charset é Latin-1")
            << 500 << QByteArray("text/plain") << QByteArray("Servi\xe7o indispon\xedvel") << false
            << "Erro na API (500): Serviço indisponível"
            << "";
        // An empty body leaves nothing after the colon and space.
        QTest::newRow("503 vazio sem Content-Type")
            << 503 << QByteArray() << QByteArray() << false << "Erro na API (503): "
            << "";
        QTest::newRow("200 com xmlAssinado")
            << 200 << QByteArray("application/json")
            << QByteArray("{\"xmlAssinado\":\"<NFe>\xc3\xa7</NFe>\"}") << true << ""
            << "<NFe>ç</NFe>";
        // Success does not require xmlAssinado; the result then simply has none.
        QTest::newRow("200 sem xmlAssinado")
            << 200 << QByteArray("application/json") << QByteArray("{\"outro\":1}") << true << ""
            << "";
        // On success the body is decoded as UTF-8 even though the header claims ISO-8859-1: C3 A7
        // C3 A3 gives "ação".
        QTest::newRow("200 lido como UTF-8 seja qual for o charset")
            << 200 << QByteArray("application/json; charset=iso-8859-1")
            << QByteArray("{\"xmlAssinado\":\"a\xc3\xa7\xc3\xa3o\"}") << true << ""
            << "ação";
        // The lone byte FF is not valid UTF-8, so the reply counts as a failure even with status
        // 200.
        QTest::newRow("200 que não é UTF-8")
            << 200 << QByteArray("application/json") << QByteArray("{\"xmlAssinado\":\"\xff\"}") << false
            << prefixoFalha << "";
        QTest::newRow("200 que não é JSON") << 200 << QByteArray("text/html")
                                            << QByteArray("<html>erro</html>") << false << prefixoFalha << "";
        // Valid JSON that is an array rather than an object is rejected like non-JSON.
        QTest::newRow("200 com lista JSON")
            << 200 << QByteArray("application/json") << QByteArray("[1,2]") << false << prefixoFalha << "";
    }

    // Dispatches on the row. On success it checks the written path and the returned XML, with an
    // empty expected string meaning no XML at all. A mensagem equal to prefixoFalha only checks
    // the prefix; any other failure message must match exactly.
    void respostas()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, corpo);
        QFETCH(bool, sucesso);
        QFETCH(QString, mensagem);
        QFETCH(QString, xmlAssinado);
        ServidorHttpTeste servidor;
        servidor.roteiro = {status, contentType, corpo, true};
        Pedido p;
        // A path different from the Pedido default, so the check on caminhoGravado shows it is
        // taken from the request.
        p.caminho = QStringLiteral("/notas/NFe35.xml");
        const ResultadoAssinatura r = assinar(m_rede, instalacaoNaPorta(servidor.porta()), p);
        QCOMPARE(r.sucesso, sucesso);
        if (sucesso) {
            QCOMPARE(r.caminhoGravado, p.caminho);
            QCOMPARE(r.xmlAssinado.has_value(), !xmlAssinado.isEmpty());
            if (r.xmlAssinado)
                QCOMPARE(*r.xmlAssinado, xmlAssinado);
        } else if (mensagem == prefixoFalha) {
            QVERIFY2(r.mensagem.startsWith(prefixoFalha) && r.mensagem.size() > prefixoFalha.size(),
                     qPrintable(r.mensagem));
        } else {
            QCOMPARE(r.mensagem, mensagem);
        }
    }

    // Binding to port 0 obtains a free local port, and closing it leaves nothing listening there,
    // so the connection is refused. The result must be a prefixed failure with no XML.
    void servicoForaDoAr()
    {
        QTcpServer reservada;
        QVERIFY(reservada.listen(QHostAddress::LocalHost, 0));
        const quint16 porta = reservada.serverPort();
        reservada.close();
        const ResultadoAssinatura r = assinar(m_rede, instalacaoNaPorta(porta), Pedido{});
        QVERIFY(!r.sucesso);
        QVERIFY2(r.mensagem.startsWith(prefixoFalha) && r.mensagem.size() > prefixoFalha.size(),
                 qPrintable(r.mensagem));
        QVERIFY(!r.xmlAssinado);
    }
};

// A GUI-less application object still provides the event loop that the network manager and
// QCoro::waitFor depend on. The moc include is needed because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(TstXmlSigner)
#include "tst_xml_signer.moc"
