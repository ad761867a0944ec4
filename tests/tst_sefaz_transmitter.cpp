// The transmission clients: the whole road through the stand-in local service (sign, transmit,
// duplicate, restart) and every row of their failure table against a scripted HTTP server.
#include "modules/sefaz_transmitter.h"
#include "modules/sefaz_transmitter_nfe.h"
#include "modules/xml_signer.h"
#include "modules/xml_signer_nfe.h"
#include "plataforma/http.h"
#include "plataforma/instalacao.h"
#include "suporte/arquivos.h"
#include "suporte/certificado_teste.h"
#include "suporte/pedidos_servico.h"
#include "suporte/servico_processo.h"
#include "suporte/servidor_http_teste.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <pugixml.hpp>

using namespace std::chrono_literals;

namespace {

const QString prefixoFalha = QStringLiteral("Falha de conexão com a API de Transmissão: ");
// The key of the NFC-e fixture as it is issued now (the year and month of the present).
QString chaveNfce()
{
    // Compiled once and reused on every call; it captures the 44 digits after "NFe" in the Id
    // attribute. The fixture is re-dated on each call by teste::emitidoAgora, and the key carries
    // the issue year and month, so the key is recomputed here rather than written as a constant.
    static const QRegularExpression id(QStringLiteral("Id=\"NFe([0-9]{44})\""));
    return id
        .match(teste::emitidoAgora(
            QString::fromUtf8(teste::ler(teste::dados(QStringLiteral("nfce_homologacao.xml"))))))
        .captured(1);
}
// The NF-e fixture is sent as it is read, never re-dated, so its key is fixed. Every NF-e sent
// through envioAoServico is therefore written to the same path.
const QString chaveNfe = QStringLiteral("35250611222333000181550010000004561876543211");

// Shape of a reply 200 or 400 with a JSON object: every member at its default, then `valores`.
RetornoTransmissao formaA(int httpStatus, const RetornoTransmissao &valores = {})
{
    // This is the full shape of a 200 or 400 reply carrying a JSON object, with 16 members;
    // autorizaDuplicaESobreviveAoReinicio checks that same count. The defaults (status 999,
    // protocolo Pendente, sucesso false) are what a reply leaves in place for any member it omits
    // or sends as null.
    RetornoTransmissao r{{"status", "999"},
                         {"motivo", "Erro de resposta da API"},
                         {"protocolo", "Pendente"},
                         {"chaveNFe", ""},
                         {"dataRecebimento", ""},
                         {"verAplic", ""},
                         {"digVal", ""},
                         {"soapResponse", ""},
                         {"xmlAutorizado", ""},
                         {"httpStatus", QString::number(httpStatus)},
                         {"endpoint", ""},
                         {"caminhoGravado", ""},
                         {"sucesso", "false"},
                         {"debugHash", ""},
                         {"cscUtilizado", "Em Branco"},
                         {"idTokenUtilizado", "Em Branco X"}};
    // insert overwrites a member that is already present, so each entry of valores replaces its
    // default. For example, formaA(200, {{"status","100"},{"sucesso","true"}}) keeps 16 members,
    // with status 100, sucesso true and httpStatus "200".
    for (auto it = valores.begin(); it != valores.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// This is the shape of every other outcome: a non-200/400 status, an empty body, a body that is
// not a JSON object, a timeout, or a refused connection. Only these four members are present, and
// several tests compare keys() against exactly them.
RetornoTransmissao quatroChaves(const QString &motivo, const QString &httpStatus)
{
    return {{"status", "999"}, {"motivo", motivo}, {"sucesso", "false"}, {"httpStatus", httpStatus}};
}

// These are the defaults of a transmission to the scripted server. Tests change only nfe, porta,
// ip or limite, so the request body stays predictable.
struct Envio
{
    bool nfe = false;
    // The leading byte-order mark, the surrounding spaces and the non-ASCII letter test that the
    // XML reaches the server untouched. The expected body in corpoDaRequisicao_data spells this
    // same text in UTF-8 bytes.
    QString xml = QStringLiteral("\uFEFF <NFe>p\u00e3o</NFe> ");
    int tipo = 1;
    QString a3 = QStringLiteral("A3-ID");
    QString certificado = QStringLiteral("/certs/a1.pfx");
    QString senha = QStringLiteral("segredo-da-senha");
    int tpAmb = 2;
    QString idToken = QStringLiteral("000001");
    QString csc = QStringLiteral("segredo-do-csc");
    QString caminho = QStringLiteral("/notas/NFe1.xml");
    // The scheme is part of the address. enderecoInvalidoNaoEnvia varies it to show that addresses
    // without it, or with another scheme, are never sent.
    QString ip = QStringLiteral("http://127.0.0.1");
    // Empty by default because each test fills it with the port of the server it just started.
    QString porta;
    // Defaults to the client's own limit, which tempoLimite pins at 45 seconds and then lowers to
    // 300 ms.
    std::chrono::milliseconds limite = SefazTransmitter::tempoLimitePadrao;
};

// Builds the request from an Envio and blocks on the chosen client's coroutine with
// QCoro::waitFor. waitFor spins an event loop until the task ends, which lets the test server in
// this same thread accept and answer.
RetornoTransmissao transmitir(QNetworkAccessManager &rede, const Envio &e)
{
    PedidoTransmissao pedido{.xmlAssinado = e.xml,
                             .certificadoTipo = e.tipo,
                             .certificadoA3ID = e.a3,
                             .certificadoPath = e.certificado,
                             .senha = e.senha,
                             .tpAmb = e.tpAmb,
                             .idToken = e.idToken,
                             .csc = e.csc,
                             .caminhoXml = e.caminho,
                             .ipServer = e.ip,
                             .portaServer = e.porta};
    // The NF-e client posts to a different path and adds certificadoTipo and certificadoA3ID to
    // the body; the NFC-e client leaves both out. corpoDaRequisicao checks each form.
    if (e.nfe)
        return QCoro::waitFor(SefazTransmitterNfe::transmitir(rede, std::move(pedido), e.limite));
    return QCoro::waitFor(SefazTransmitter::transmitir(rede, std::move(pedido), e.limite));
}

// Every message of the debug console while it lives.
QStringList *g_linhas = nullptr;
// Keeps only the text of each message and drops its type and context. It writes through g_linhas,
// so it must only be installed while a CapturaDeLog points that at its list.
void guardarLinha(QtMsgType, const QMessageLogContext &, const QString &texto)
{
    g_linhas->append(texto);
}
// Scoped capture of the debug console. The constructor sets the pointer before installing the
// handler, and the destructor restores the previous handler before clearing the pointer, so no
// message ever reaches a null list. Because g_linhas is a single global, only one capture may be
// alive at a time.
struct CapturaDeLog
{
    QStringList linhas;
    QtMessageHandler anterior;
    CapturaDeLog()
    {
        g_linhas = &linhas;
        anterior = qInstallMessageHandler(guardarLinha);
    }
    ~CapturaDeLog()
    {
        qInstallMessageHandler(anterior);
        g_linhas = nullptr;
    }
};

} // namespace

class TstSefazTransmitter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    teste::CertificadoTeste m_cert;
    // One network manager serves every signing and transmission call in the test.
    QNetworkAccessManager m_rede;

    Instalacao instalacao(quint16 porta) const
    {
        Instalacao i;
        i.servicoPorta = porta;
        i.urlConsultaQrCodeNfceHomologacao = QStringLiteral(
            "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx");
        i.urlConsultaNfceHomologacao =
            QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
        i.urlConsultaNfeHomologacao =
            QStringLiteral("https://www.homologacao.nfe.fazenda.sp.gov.br/consulta");
        i.urlPortalNfeHomologacao =
            QStringLiteral("https://hom.nfe.fazenda.gov.br/portal/consultaRecaptcha.aspx");
        return i;
    }

    // The fixture signed by the stand-in; empty on failure.
    QString assinado(const ServicoLocalProcesso &servico, bool nfe)
    {
        // The NFC-e as if issued now: the stand-in receives an NFC-e within 5 minutes of its dhEmi.
        const QString xml =
            nfe ? QString::fromUtf8(teste::ler(teste::dados(QStringLiteral("nfe_homologacao.xml"))))
                : teste::emitidoAgora(
                      QString::fromUtf8(teste::ler(teste::dados(QStringLiteral("nfce_homologacao.xml")))));
        const Instalacao inst = instalacao(servico.porta());
        PedidoAssinatura pedido{.xml = xml,
                                .caminhoCertificado = m_cert.pfx,
                                .senhaCertificado = m_cert.senha,
                                .csc = QStringLiteral("CSC-TESTE"),
                                .idToken = QStringLiteral("000001"),
                                .ambiente = 2};
        // Both signers must return the same task type for this conditional to compile; the NF-e
        // flag picks which one receives the request.
        const auto tarefa = nfe ? XmlSignerNfe::assinarViaApi(m_rede, inst, std::move(pedido))
                                : XmlSigner::assinarViaApi(m_rede, inst, std::move(pedido));
        const ResultadoAssinatura r = QCoro::waitFor(tarefa);
        // A failed signing, or a success without XML, yields an empty string. Callers check this
        // with QVERIFY(!xml.isEmpty()) before going on.
        return r.sucesso && r.xmlAssinado ? *r.xmlAssinado : QString();
    }

    Envio envioAoServico(const ServicoLocalProcesso &servico, bool nfe, const QString &xml) const
    {
        Envio e;
        e.nfe = nfe;
        e.xml = xml;
        e.certificado = m_cert.pfx;
        e.senha = m_cert.senha;
        e.csc = QStringLiteral("CSC-TESTE");
        e.caminho =
            QDir(m_pasta.path())
                .filePath(QStringLiteral("NFe") + (nfe ? chaveNfe : chaveNfce()) + QStringLiteral(".xml"));
        e.porta = QString::number(servico.porta());
        return e;
    }

private slots:
    void initTestCase()
    {
        // Runs before every other slot; a certificate that could not be created fails the whole
        // run here rather than in each test.
        m_cert = teste::criarCertificado(m_pasta.path());
        QVERIFY(m_cert.ok);
    }

    // The first send is authorized with status 100. The second send of the same key is rejected
    // with status 204 and HTTP 400. After a restart on the same state folder the rejection
    // persists, and its motivo still names the first protocol.
    void autorizaDuplicaESobreviveAoReinicio()
    {
        // The state folder is kept across parar() and iniciar(), which is what the third
        // transmission relies on.
        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("estado-nfce")));
        QVERIFY(servico.iniciar());
        const QString xml = assinado(servico, false);
        QVERIFY(!xml.isEmpty());
        const Envio envio = envioAoServico(servico, false, xml);

        const RetornoTransmissao r = transmitir(m_rede, envio);
        QCOMPARE(r.value("status"), QStringLiteral("100"));
        QCOMPARE(r.value("sucesso"), QStringLiteral("true"));
        QCOMPARE(r.value("httpStatus"), QStringLiteral("200"));
        QCOMPARE(r.value("chaveNFe"), chaveNfce());
        QCOMPARE(r.value("caminhoGravado"), envio.caminho);
        QCOMPARE(r.value("idTokenUtilizado"), QStringLiteral("000001"));
        // All 16 members of the formaA shape are present; none are added beyond them.
        QCOMPARE(r.size(), 16);
        const QString protocolo = r.value("protocolo");
        // The protocol must be exactly 15 digits, and the same value must appear as nProt both in
        // the written file and in xmlAutorizado.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{15}$")).match(protocolo).hasMatch());
        const QByteArray arquivo = teste::ler(envio.caminho);
        // The file written at caminho must parse as an nfeProc document whose
        // protNFe/infProt/nProt holds the returned protocol.
        pugi::xml_document doc;
        QVERIFY(doc.load_string(arquivo.constData()));
        QCOMPARE(
            QString::fromUtf8(doc.child("nfeProc").child("protNFe").child("infProt").child_value("nProt")),
            protocolo);
        QVERIFY(r.value("xmlAutorizado")
                    .contains(QStringLiteral("<nProt>") + protocolo + QStringLiteral("</nProt>")));

        const RetornoTransmissao segunda = transmitir(m_rede, envio);
        QCOMPARE(segunda.value("status"), QStringLiteral("204"));
        QCOMPARE(segunda.value("sucesso"), QStringLiteral("false"));
        QCOMPARE(segunda.value("httpStatus"), QStringLiteral("400"));
        QCOMPARE(segunda.value("protocolo"), QStringLiteral("Pendente"));

        servico.parar();
        QVERIFY(servico.iniciar());
        // The port may change after a restart, so a copy of the request is updated rather than
        // resending envio as is.
        Envio depois = envio;
        depois.porta = QString::number(servico.porta());
        const RetornoTransmissao terceira = transmitir(m_rede, depois);
        QCOMPARE(terceira.value("status"), QStringLiteral("204"));
        QVERIFY(terceira.value("motivo").contains(protocolo));
    }

    // A production send (tpAmb 1) is refused with status 109 and writes nothing. The same XML in
    // homologation is then authorized, and it is written to the same path, because the NF-e key is
    // fixed.
    void nfeAutorizaEProducaoRecusada()
    {
        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("estado-nfe")));
        QVERIFY(servico.iniciar());
        const QString xml = assinado(servico, true);
        QVERIFY(!xml.isEmpty());
        Envio producao = envioAoServico(servico, true, xml);
        producao.tpAmb = 1;
        const RetornoTransmissao recusada = transmitir(m_rede, producao);
        QCOMPARE(recusada.value("status"), QStringLiteral("109"));
        QCOMPARE(recusada.value("sucesso"), QStringLiteral("false"));
        QVERIFY(recusada.value("motivo").contains(QStringLiteral("produção")));
        QVERIFY(!QFileInfo::exists(producao.caminho));

        const RetornoTransmissao r = transmitir(m_rede, envioAoServico(servico, true, xml));
        QCOMPARE(r.value("status"), QStringLiteral("100"));
        QCOMPARE(r.value("sucesso"), QStringLiteral("true"));
        // producao.caminho is reused here because envioAoServico derives the same path from the
        // fixed NF-e key.
        QVERIFY(
            teste::ler(producao.caminho).contains("<nProt>" + r.value("protocolo").toUtf8() + "</nProt>"));
    }

    // Each row gives an HTTP status, a content type, a body and the exact map expected. Within
    // this table, sucesso is true only for status 100, 104 and 150, whatever the HTTP code.
    void respostas_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<RetornoTransmissao>("esperado");

        const QByteArray json = "application/json";
        // A numeric status becomes the text "100", and that alone turns sucesso true.
        QTest::newRow("200 só status numérico") << 200 << json << QByteArray("{\"status\":100}")
                                                << formaA(200, {{"status", "100"}, {"sucesso", "true"}});
        QTest::newRow("200 objeto vazio") << 200 << json << QByteArray("{}") << formaA(200);
        QTest::newRow("200 completo")
            << 200 << QByteArray("application/json; charset=utf-8")
            << QByteArray(
                   "{\"status\":\"100\",\"motivo\":\"Autorizado o uso da "
                   "NF-e\",\"protocolo\":\"135250000000001\","
                   "\"chaveNFe\":\"352506\",\"dataRecebimento\":\"2025-06-10T10:00:00-03:00\",\"verAplic\":"
                   "\"SP\","
                   "\"digVal\":\"abc=\",\"soapResponse\":\"<s/>\",\"xmlAutorizado\":\"<nfeProc/>\","
                   "\"endpoint\":\"https://sefaz\",\"caminhoGravado\":\"C:\\\\notas\\\\NFe1.xml\","
                   "\"debugHash\":\"tripa\",\"cscUtilizado\":\"AB-12\",\"idTokenUtilizado\":\"000001\","
                   "\"extra\":\"ignorado\"}")
            << formaA(200, {{"status", "100"},
                            {"motivo", "Autorizado o uso da NF-e"},
                            {"protocolo", "135250000000001"},
                            {"chaveNFe", "352506"},
                            {"dataRecebimento", "2025-06-10T10:00:00-03:00"},
                            {"verAplic", "SP"},
                            {"digVal", "abc="},
                            {"soapResponse", "<s/>"},
                            {"xmlAutorizado", "<nfeProc/>"},
                            {"endpoint", "https://sefaz"},
                            {"caminhoGravado", "C:\\notas\\NFe1.xml"},
                            {"sucesso", "true"},
                            {"debugHash", "tripa"},
                            {"cscUtilizado", "AB-12"},
                            {"idTokenUtilizado", "000001"}});
        // A 400 reply is read like a 200: its members are kept, and status 150 still counts as
        // success.
        QTest::newRow("400 com 150")
            << 400 << json << QByteArray("{\"status\":\"150\",\"motivo\":\"Fora de prazo\"}")
            << formaA(400, {{"status", "150"}, {"motivo", "Fora de prazo"}, {"sucesso", "true"}});
        QTest::newRow("200 com 104") << 200 << json << QByteArray("{\"status\":\"104\"}")
                                     << formaA(200, {{"status", "104"}, {"sucesso", "true"}});
        QTest::newRow("400 rejeição 204")
            << 400 << json << QByteArray("{\"status\":\"204\",\"motivo\":\"Duplicidade\"}")
            << formaA(400, {{"status", "204"}, {"motivo", "Duplicidade"}});
        QTest::newRow("200 XSD") << 200 << json << QByteArray("{\"status\":\"XSD\",\"motivo\":\"schema\"}")
                                 << formaA(200, {{"status", "XSD"}, {"motivo", "schema"}});
        // Non-string members become text. Numbers are written without exponent (1000000 stays
        // "1000000"), booleans become "true", and objects and arrays become compact JSON. A null
        // member keeps its default, so digVal stays empty.
        QTest::newRow("membros de outros tipos")
            << 200 << json
            << QByteArray(
                   "{\"status\":\"100\",\"protocolo\":135250000000001,\"digVal\":null,\"verAplic\":true,"
                   "\"chaveNFe\":1000000,\"debugHash\":{\"a\":1},\"endpoint\":[1,\"x\"],\"motivo\":1.5}")
            << formaA(200, {{"status", "100"},
                            {"sucesso", "true"},
                            {"protocolo", "135250000000001"},
                            {"verAplic", "true"},
                            {"chaveNFe", "1000000"},
                            {"debugHash", "{\"a\":1}"},
                            {"endpoint", "[1,\"x\"]"},
                            {"motivo", "1.5"}});
        // A null status or motivo behaves like an absent one, leaving 999 and the default error
        // motivo.
        QTest::newRow("status nulo") << 200 << json << QByteArray("{\"status\":null,\"motivo\":null}")
                                     << formaA(200);
        // Without a declared charset, a text/plain body is read as Latin-1 bytes and must yield
        // the expected accented motivo.
        QTest::newRow("texto sem charset é Latin-1")
            << 200 << QByteArray("text/plain")
            << QByteArray("{\"status\":\"100\",\"motivo\":\"Autoriza\xe7\xe3o\"}")
            << formaA(200, {{"status", "100"}, {"motivo", "Autorização"}, {"sucesso", "true"}});
        QTest::newRow("charset ISO-8859-1 declarado")
            << 400 << QByteArray("application/json; charset=ISO-8859-1")
            << QByteArray("{\"status\":\"539\",\"motivo\":\"Rejei\xe7\xe3o\"}")
            << formaA(400, {{"status", "539"}, {"motivo", "Rejeição"}});
        // Any status other than 200 or 400 gives a motivo of "Erro no Servidor: Status N", a
        // newline, and the body's motivo, which is empty for {}. httpStatus keeps the real code.
        QTest::newRow("500 com motivo") << 500 << json << QByteArray("{\"motivo\":\"falha interna\"}")
                                        << quatroChaves("Erro no Servidor: Status 500\nfalha interna", "500");
        QTest::newRow("500 objeto vazio")
            << 500 << json << QByteArray("{}") << quatroChaves("Erro no Servidor: Status 500\n", "500");
        // The redirect is not followed: a 302 is reported like any other server error, and
        // httpStatus stays "302".
        QTest::newRow("302 não é seguido") << 302 << json << QByteArray("{\"motivo\":\"movido\"}")
                                           << quatroChaves("Erro no Servidor: Status 302\nmovido", "302");
        // An empty body is a connection-style failure with httpStatus "500", so the real 404 or
        // 200 code is lost.
        QTest::newRow("404 vazio") << 404 << QByteArray() << QByteArray()
                                   << quatroChaves(prefixoFalha + "Exception: Resposta vazia da API.", "500");
        QTest::newRow("200 vazio") << 200 << json << QByteArray()
                                   << quatroChaves(prefixoFalha + "Exception: Resposta vazia da API.", "500");
        // Non-JSON bodies are quoted after the message so the failure shows what came back.
        const QByteArray html = "<html><body><h1>503 Service Unavailable</h1></body></html>";
        QTest::newRow("503 HTML") << 503 << QByteArray("text/html") << html
                                  << quatroChaves(prefixoFalha + "Exception: Resposta não é JSON válido: " +
                                                      QString::fromLatin1(html),
                                                  "500");
        // A long reply that is not JSON is quoted by its beginning only.
        const QByteArray pagina = "<html>" + QByteArray(1024 * 1024, 'z') + "</html>";
        // Only http::limiteTrecho characters of the page are quoted, followed by a count of the
        // rest. That count is the page size (6 + 1048576 + 7 = 1048589 bytes) minus the limit.
        QTest::newRow("502 HTML de 1 MB")
            << 502 << QByteArray("text/html") << pagina
            << quatroChaves(prefixoFalha + "Exception: Resposta não é JSON válido: " +
                                QString::fromLatin1(pagina.left(http::limiteTrecho)) +
                                QStringLiteral("… (mais %1 caracteres não mostrados)")
                                    .arg(pagina.size() - http::limiteTrecho),
                            "500");
        // JSON that parses but is not an object (a list, a number or a string) is reported the
        // same way as text that does not parse.
        QTest::newRow("lista JSON")
            << 200 << json << QByteArray("[{\"status\":\"100\"}]")
            << quatroChaves(prefixoFalha + "Exception: Resposta não é JSON válido: [{\"status\":\"100\"}]",
                            "500");
        QTest::newRow("número JSON") << 200 << json << QByteArray("42")
                                     << quatroChaves(prefixoFalha +
                                                         "Exception: Resposta não é JSON válido: 42",
                                                     "500");
        QTest::newRow("texto JSON") << 400 << json << QByteArray("\"ok\"")
                                    << quatroChaves(prefixoFalha +
                                                        "Exception: Resposta não é JSON válido: \"ok\"",
                                                    "500");
    }

    // Each row runs against both clients, each with a fresh scripted server. Exactly one request
    // must arrive, so no reply leads to a retry.
    void respostas()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, corpo);
        QFETCH(RetornoTransmissao, esperado);
        for (const bool nfe : {false, true}) {
            ServidorHttpTeste servidor;
            servidor.roteiro = {status, contentType, corpo, true, 0};
            Envio e;
            e.nfe = nfe;
            e.porta = QString::number(servidor.porta());
            QCOMPARE(transmitir(m_rede, e), esperado);
            QCOMPARE(servidor.requisicoes.size(), 1);
        }
    }

    // Bytes that are invalid in the declared charset fail with the connection prefix. Unlike a
    // parse failure, the message carries no "Exception: " text, and only the four failure members
    // remain.
    void bytesInvalidosNoConjuntoDeclarado()
    {
        ServidorHttpTeste servidor;
        servidor.roteiro = {200, "application/json",
                            QByteArray("{\"status\":\"100\",\"motivo\":\"\xff\xfe\"}"), true, 0};
        Envio e;
        e.porta = QString::number(servidor.porta());
        const RetornoTransmissao r = transmitir(m_rede, e);
        QCOMPARE(r.keys(), (QStringList{"httpStatus", "motivo", "status", "sucesso"}));
        QCOMPARE(r.value("status"), QStringLiteral("999"));
        QCOMPARE(r.value("httpStatus"), QStringLiteral("500"));
        QVERIFY(r.value("motivo").startsWith(prefixoFalha));
        QVERIFY(!r.value("motivo").contains(QStringLiteral("Exception: ")));
    }

    void tempoLimite()
    {
        // Pins the default limit; the slow reply below is only meaningful against it.
        QCOMPARE(SefazTransmitter::tempoLimitePadrao, 45000ms);
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = "{\"status\":\"100\"}";
        servidor.roteiro.atrasoMs = 800;
        Envio e;
        e.porta = QString::number(servidor.porta());
        // The default limit waits for a slow answer.
        QCOMPARE(transmitir(m_rede, e).value("status"), QStringLiteral("100"));

        // The server now accepts the request but never answers, so only the 300 ms limit ends the
        // wait.
        servidor.roteiro.responder = false;
        e.limite = 300ms;
        QElapsedTimer relogio;
        relogio.start();
        const RetornoTransmissao r = transmitir(m_rede, e);
        // The lower bound allows for timer slack. The upper bound shows the call did not fall back
        // to the 45 second default.
        QVERIFY(relogio.elapsed() >= 250 && relogio.elapsed() < 5000);
        QCOMPARE(r.keys(), (QStringList{"httpStatus", "motivo", "status", "sucesso"}));
        QCOMPARE(r.value("status"), QStringLiteral("999"));
        QCOMPARE(r.value("httpStatus"), QStringLiteral("500"));
        QVERIFY2(r.value("motivo").startsWith(prefixoFalha) && r.value("motivo").size() > prefixoFalha.size(),
                 qPrintable(r.value("motivo")));
    }

    // Listening on port 0 gets a free port, and closing the server leaves nothing listening on it,
    // so the connection is refused.
    void semConexao()
    {
        QTcpServer reservada;
        QVERIFY(reservada.listen(QHostAddress::LocalHost, 0));
        Envio e;
        e.porta = QString::number(reservada.serverPort());
        reservada.close();
        const RetornoTransmissao r = transmitir(m_rede, e);
        QCOMPARE(r.keys(), (QStringList{"httpStatus", "motivo", "status", "sucesso"}));
        QCOMPARE(r.value("httpStatus"), QStringLiteral("500"));
        QVERIFY(r.value("motivo").startsWith(prefixoFalha) && r.value("motivo").size() > prefixoFalha.size());
    }

    // Covers a missing scheme, a non-numeric port, a non-HTTP scheme and an empty address; none of
    // these may reach the server.
    void enderecoInvalidoNaoEnvia_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("porta");
        QTest::newRow("sem esquema") << "127.0.0.1"
                                     << "";
        QTest::newRow("porta não numérica") << "http://127.0.0.1"
                                            << "abc";
        QTest::newRow("esquema que não é HTTP") << "ftp://127.0.0.1"
                                                << "";
        QTest::newRow("endereço vazio") << ""
                                        << "";
    }

    void enderecoInvalidoNaoEnvia()
    {
        QFETCH(QString, ip);
        QFETCH(QString, porta);
        ServidorHttpTeste servidor;
        Envio e;
        e.ip = ip;
        // An empty port in the row is replaced by the live server's port, so only the address in
        // that row is at fault.
        e.porta = porta.isEmpty() ? QString::number(servidor.porta()) : porta;
        const RetornoTransmissao r = transmitir(m_rede, e);
        QCOMPARE(r.value("status"), QStringLiteral("999"));
        QCOMPARE(r.value("httpStatus"), QStringLiteral("500"));
        QVERIFY(r.value("motivo").startsWith(prefixoFalha));
        // The short wait gives any stray request time to arrive before checking that none did.
        QTest::qWait(50);
        QVERIFY(servidor.requisicoes.isEmpty());
    }

    // The body is compared byte for byte, so member order, escaping and the numeric tpAmb all
    // matter. The XML must keep its byte-order mark and spaces.
    void corpoDaRequisicao_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<QByteArray>("caminho");
        QTest::addColumn<QByteArray>("corpo");
        const QByteArray xml = "\"xmlAssinado\":\"\xef\xbb\xbf <NFe>p\xc3\xa3o</NFe> \"";
        QTest::newRow("NFC-e")
            << false << QByteArray("/Transmissao/enviar")
            << "{" + xml +
                   ",\"certificadoPath\":\"/certs/a1.pfx\",\"senha\":\"segredo-da-senha\",\"tpAmb\":2,"
                   "\"idToken\":\"000001\",\"csc\":\"segredo-do-csc\",\"caminhoXml\":\"/notas/NFe1.xml\"}";
        QTest::newRow("NF-e") << true << QByteArray("/api/TransmissaoNfe/enviarNFe")
                              << "{" + xml +
                                     ",\"certificadoTipo\":1,\"certificadoA3ID\":\"A3-ID\","
                                     "\"certificadoPath\":\"/certs/a1.pfx\","
                                     "\"senha\":\"segredo-da-senha\",\"tpAmb\":2,\"idToken\":\"000001\","
                                     "\"csc\":\"segredo-do-csc\","
                                     "\"caminhoXml\":\"/notas/NFe1.xml\"}";
    }

    // The request must be a single POST to the row's path, with a JSON content type that declares
    // UTF-8.
    void corpoDaRequisicao()
    {
        QFETCH(bool, nfe);
        QFETCH(QByteArray, caminho);
        QFETCH(QByteArray, corpo);
        ServidorHttpTeste servidor;
        servidor.roteiro.corpo = "{\"status\":\"100\"}";
        Envio e;
        e.nfe = nfe;
        e.porta = QString::number(servidor.porta());
        transmitir(m_rede, e);
        QCOMPARE(servidor.requisicoes.size(), 1);
        const ServidorHttpTeste::Requisicao &r = servidor.requisicoes.first();
        QCOMPARE(r.metodo, QByteArray("POST"));
        QCOMPARE(r.caminho, caminho);
        QCOMPARE(r.cabecalho("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(r.corpo, corpo);
    }

    // Each transmission must log exactly two lines: the start line with the environment, then
    // either the SEFAZ status or a critical error.
    void linhasDoLogSemSegredos_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<QString>("primeira");
        QTest::newRow("NFC-e") << false << "Iniciando transmissão NFC-e para ambiente: 2";
        QTest::newRow("NF-e") << true << "Iniciando transmissão NFe para ambiente: 2";
    }

    void linhasDoLogSemSegredos()
    {
        QFETCH(bool, nfe);
        QFETCH(QString, primeira);
        ServidorHttpTeste servidor;
        Envio e;
        e.nfe = nfe;
        e.porta = QString::number(servidor.porta());
        // The lines are copied out before the capture ends, so the checks below run with the
        // previous handler restored.
        QStringList linhas;
        {
            CapturaDeLog log;
            servidor.roteiro.corpo = "{\"motivo\":\"sem status\"}";
            transmitir(m_rede, e);
            servidor.roteiro.corpo = "{\"status\":150}";
            transmitir(m_rede, e);
            servidor.roteiro.corpo = "nada";
            transmitir(m_rede, e);
            linhas = log.linhas;
        }
        QCOMPARE(linhas.value(0), primeira);
        // A reply without status is logged as null rather than as the 999 default it receives.
        QCOMPARE(linhas.value(1), QStringLiteral("Resposta da API recebida. Status SEFAZ: null"));
        QCOMPARE(linhas.value(2), primeira);
        QCOMPARE(linhas.value(3), QStringLiteral("Resposta da API recebida. Status SEFAZ: 150"));
        QCOMPARE(linhas.value(4), primeira);
        // The third body is not JSON, so its second line is the critical error quoting that body.
        QVERIFY(linhas.value(5).startsWith(QStringLiteral("Erro crítico na transmissão")));
        QVERIFY(linhas.value(5).contains(QStringLiteral("Resposta não é JSON válido: nada")));
        QCOMPARE(linhas.size(), 6);
        // No line may contain the password or the CSC of the request.
        for (const QString &linha : std::as_const(linhas))
            QVERIFY(!linha.contains(e.senha) && !linha.contains(e.csc));
    }
};

// A console-only test; QCoreApplication provides the event loop that the network calls and the
// scripted servers need.
QTEST_GUILESS_MAIN(TstSefazTransmitter)
#include "tst_sefaz_transmitter.moc"
