// The cancellation event: its XML, its file name, the two calls to the local service (bodies and
// every kind of reply, against a scripted server) and the signed event against the official schema
// (signed by the stand-in local service).
#include "fiscal/chave_acesso.h"
#include "fiscal/evento_cancelamento.h"
#include "fiscal/regras.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "plataforma/http.h"
#include "suporte/arquivos.h"
#include "suporte/certificado_teste.h"
#include "suporte/ferramentas_xml.h"
#include "suporte/instalacao_teste.h"
#include "suporte/servico_processo.h"
#include "suporte/servidor_http_teste.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

using fiscal::DesfechoCancelamento;
// Registering the enum as a metatype is what lets respostas_data declare a column of type
// DesfechoCancelamento::Tipo and respostas read it back with QFETCH.
Q_DECLARE_METATYPE(DesfechoCancelamento::Tipo)

namespace {

// Shared key for the helpers and most rows. The "matriz" row shows that tests expect its CNPJ
// digits, 11222333000181, as the event author. Those digits match the emitter set in preencher, so
// a test only notices the key-over-state rule when it swaps the key for another one.
const QString chave = QStringLiteral("35260111222333000181650010000012341000043214");

// Fills every state field the event XML reads, including a fixed dhEvento, so the built XML can be
// compared byte for byte. Tests call it first and then overwrite single fields such as the key or
// the justification.
void preencher(DocumentoState &e)
{
    e.setEmitente(QStringLiteral("11.222.333/0001-81"), QStringLiteral("123"), QStringLiteral("MERCADO"));
    e.setTpAmb(2);
    e.setExcChave(chave);
    e.setExcProtocolo(QStringLiteral("135260000000007"));
    e.setExcJustificativa(QStringLiteral("PRECO ERRADO NO ITEM 2 DA NOTA"));
    e.dhEvento = QStringLiteral("2026-01-05T10:20:30-03:00");
}

// Builds a request aimed at the given server and output folder. The "<envEvento/>" body is only
// echoed to the scripted server, which never parses it. The backslashed path and the quote in the
// password exist so corposDasRequisicoes can check JSON escaping of both.
fiscal::PedidoCancelamento pedidoPara(const QString &url, const QString &pasta)
{
    fiscal::PedidoCancelamento p;
    p.urlServico = url;
    p.pasta = pasta;
    p.chave = chave;
    p.xmlEvento = QStringLiteral("<envEvento/>");
    p.certificadoPath = QStringLiteral("C:\\certs\\a1.pfx");
    p.certificadoSenha = QStringLiteral("s\"enha");
    return p;
}

// QCoro::waitFor runs the coroutine to completion, so each slot stays a plain synchronous
// function. The one network manager of the test object is reused by every call.
DesfechoCancelamento executar(QNetworkAccessManager &rede, const fiscal::PedidoCancelamento &p)
{
    return QCoro::waitFor(fiscal::executarCancelamento(rede, p));
}

// Builds a scripted reply with only status and body set. The text and HTML rows change contentType
// on the returned copy afterwards.
ServidorHttpTeste::Roteiro json(int status, const QByteArray &corpo)
{
    ServidorHttpTeste::Roteiro r;
    r.status = status;
    r.corpo = corpo;
    return r;
}

} // namespace

// Each slot creates its own temporary folder and server, so rows share no files and no queued
// replies; only m_rede lives across slots.
class TstEventoCancelamento : public QObject
{
    Q_OBJECT
    QNetworkAccessManager m_rede;

private slots:
    void xmlDoEvento()
    {
        NfceState e;
        preencher(e);
        // The ampersand and angle brackets are there to prove escaping: the expected xJust holds
        // &amp;, &lt; and &gt;.
        e.setExcJustificativa(QStringLiteral("PRECO & QUANTIDADE <ERRADOS>"));
        const QString esperado = QStringLiteral(
            "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
            "<evento versao=\"1.00\"><infEvento "
            "Id=\"ID1101113526011122233300018165001000001234100004321401\">"
            "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
            "<chNFe>35260111222333000181650010000012341000043214</chNFe>"
            "<dhEvento>2026-01-05T10:20:30-03:00</dhEvento><tpEvento>110111</tpEvento>"
            "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
            "<descEvento>Cancelamento</descEvento><nProt>135260000000007</nProt>"
            "<xJust>PRECO &amp; QUANTIDADE "
            "&lt;ERRADOS&gt;</xJust></detEvento></infEvento></evento></envEvento>");
        // The comparison is exact, so attribute order, namespace placement and the absence of
        // whitespace between elements are all part of the contract.
        QCOMPARE(fiscal::_montarXmlEvento(e, instalacaoDeTeste()), esperado);
    }

    // The author of the event is the emitter of the document: the CNPJ of its key (a branch's
    // document under a head office's settings), the state's only when the key is not 44 digits.
    // The justification goes trimmed, each line break or tab a space.
    void cnpjDaChaveEJustificativa_data()
    {
        QTest::addColumn<QString>("chaveDigitada");
        QTest::addColumn<QString>("cnpj");
        QTest::newRow("filial") << "35260111222333000262650010000012341000043214"
                                << "11222333000262";
        // Same key as "filial" but split into groups by spaces; the CNPJ still comes from the key,
        // so spacing is dropped before the 44-digit test.
        QTest::newRow("filial em grupos") << "3526 0111 2223 3300 0262 6500 1000 0012 3410 0004 3214"
                                          << "11222333000262";
        QTest::newRow("matriz") << "35260111222333000181650010000012341000043214"
                                << "11222333000181";
        // A 22-digit key is not 44 digits, so the author falls back to the state's CNPJ
        // "11.222.333/0001-81" with its punctuation removed.
        QTest::newRow("chave incompleta") << "3526011122233300026265"
                                          << "11222333000181";
    }
    void cnpjDaChaveEJustificativa()
    {
        QFETCH(QString, chaveDigitada);
        QFETCH(QString, cnpj);
        NfceState e;
        preencher(e);
        e.setExcChave(chaveDigitada);
        // Leading space and tab, a CRLF pair, a bare LF, an inner tab and trailing blanks.
        // Expected output has exactly one space at each break, so CR LF counts as a single space
        // rather than two.
        e.setExcJustificativa(QStringLiteral(" \tPRECO ERRADO\r\nNO ITEM\n2\tDA NOTA  \n"));
        const QString xml = fiscal::_montarXmlEvento(e, instalacaoDeTeste());
        // Matching tpAmb together with CNPJ pins the CNPJ's position in the XML, not merely the
        // presence of the digits somewhere.
        QVERIFY2(xml.contains(QStringLiteral("<tpAmb>2</tpAmb><CNPJ>%1</CNPJ>").arg(cnpj)), qPrintable(xml));
        QVERIFY2(xml.contains(QStringLiteral("<xJust>PRECO ERRADO NO ITEM 2 DA NOTA</xJust>")),
                 qPrintable(xml));
    }

    void limitesDaJustificativa_data()
    {
        QTest::addColumn<QString>("digitada");
        QTest::addColumn<QString>("esperada"); // empty: refused
        QTest::addColumn<QString>("erro");
        QTest::newRow("15") << QString(15, QLatin1Char('a')) << QString(15, QLatin1Char('a')) << QString();
        // Raw length is 17, but the length is judged after trimming, so 14 letters are refused.
        QTest::newRow("14 entre brancos") << "  " + QString(14, QLatin1Char('a')) + "\n"
                                          << QString() << "Justificativa muito curta";
        QTest::newRow("255") << QString(255, QLatin1Char('a')) << QString(255, QLatin1Char('a')) << QString();
        // The refusal message carries the measured length and the 255 limit, as the 300 row
        // confirms with its own count.
        QTest::newRow("256") << QString(256, QLatin1Char('a')) << QString()
                             << "Justificativa muito longa: 256 caracteres, o máximo é 255";
        QTest::newRow("300") << QString(300, QLatin1Char('a')) << QString()
                             << "Justificativa muito longa: 300 caracteres, o máximo é 255";
        QTest::newRow("quebra CR LF é um espaço") << QStringLiteral("PRECO ERRADO\r\nNO ITEM")
                                                  << QStringLiteral("PRECO ERRADO NO ITEM") << QString();
    }
    void limitesDaJustificativa()
    {
        QFETCH(QString, digitada);
        QFETCH(QString, esperada);
        QFETCH(QString, erro);
        // ok() and the bool conversion must agree; valor() is only read on success and erro() only
        // on refusal.
        const Resultado<QString> r = fiscal::justificativaDoEvento(digitada);
        QCOMPARE(r.ok(), erro.isEmpty());
        if (r)
            QCOMPARE(r.valor(), esperada);
        else
            QCOMPARE(r.erro(), erro);
    }

    // The event time is São Paulo's, whatever zone the machine is set to: the UTC moment minus three
    // hours, as the emission time is written.
    void horaDoEventoDeSaoPaulo_data()
    {
        // POSIX TZ strings. "<-03>3" is the quoted-name form for a fixed three-hour offset, and
        // the New York rule has daylight saving, so the machine's offset differs by row.
        QTest::addColumn<QByteArray>("fuso");
        QTest::newRow("UTC") << QByteArray("UTC0");
        QTest::newRow("Toquio") << QByteArray("JST-9");
        QTest::newRow("Sao Paulo") << QByteArray("<-03>3");
        QTest::newRow("Nova York") << QByteArray("EST5EDT,M3.2.0,M11.1.0");
    }
    void horaDoEventoDeSaoPaulo()
    {
        QFETCH(QByteArray, fuso);
        // Both the old value and whether TZ was set are kept, since an empty but set TZ is not the
        // same as an unset one. Restoring happens before any QVERIFY so that a failing check,
        // which returns from the slot, cannot leave the zone changed for later slots.
        const QByteArray anterior = qgetenv("TZ");
        const bool tinha = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", fuso);
        // tzset makes the C library reread TZ. Without it the process could keep the zone it
        // started with and every row would test the same zone.
        tzset();
        NfeState e;
        // Bracketing the call with two UTC readings means a second ticking over during
        // prepararDadosCancelamento still passes. Example: readings of 13:20:30Z and 13:20:31Z
        // accept "...T10:20:30-03:00" or "...T10:20:31-03:00".
        const QDateTime antes = QDateTime::currentDateTimeUtc();
        e.prepararDadosCancelamento();
        const QDateTime depois = QDateTime::currentDateTimeUtc();
        if (tinha)
            qputenv("TZ", anterior);
        else
            qunsetenv("TZ");
        tzset();
        const QStringList possiveis{fiscal::_formatDhEmiSp(antes), fiscal::_formatDhEmiSp(depois)};
        QVERIFY2(possiveis.contains(e.dhEvento),
                 qPrintable(e.dhEvento + QLatin1String(" / ") + possiveis.join(' ')));
        // The offset must be -03:00 in every row, including New York during daylight saving.
        QVERIFY(e.dhEvento.endsWith(QLatin1String("-03:00")));
    }

    void xmlSemCnpjNemChave()
    {
        NfeState e;
        e.setTpAmb(1);
        Instalacao inst = instalacaoDeTeste();
        // Only the installation carries a CNPJ here, since the state was never given an emitter.
        // The expected <CNPJ> is that value without punctuation.
        inst.emitenteCnpj = QStringLiteral("99.888.777/0001-66");
        const QString xml = fiscal::_montarXmlEvento(e, inst);
        // No emitter CNPJ: the installation's, as the document builders do; empty key and protocol.
        QVERIFY(xml.contains(QLatin1String("<infEvento Id=\"ID11011101\">")));
        QVERIFY(xml.contains(QLatin1String("<tpAmb>1</tpAmb><CNPJ>99888777000166</CNPJ><chNFe></chNFe>")));
        QVERIFY(xml.contains(QLatin1String("<nProt></nProt>")));
    }

    void chaveComoNomeDeArquivo_data()
    {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<bool>("aceita");
        // Only fitness as a file name is judged: an empty key and letters with spaces pass, while
        // separators, ".." and line breaks are refused.
        QTest::newRow("44 dígitos") << chave << true;
        QTest::newRow("vazia") << "" << true;
        QTest::newRow("com espaços e letras") << "3526 0111 ABC" << true;
        QTest::newRow("sobe de pasta") << "../../fora" << false;
        QTest::newRow("barra") << "sub/chave" << false;
        QTest::newRow("barra invertida") << "sub\\chave" << false;
        QTest::newRow("dois pontos seguidos") << "35..26" << false;
        QTest::newRow("quebra de linha") << "3526\n01" << false;
    }

    void chaveComoNomeDeArquivo()
    {
        QFETCH(QString, chave);
        QFETCH(bool, aceita);
        QCOMPARE(fiscal::chaveNomeiaArquivo(chave).ok(), aceita);
    }

    void nomeDoArquivo()
    {
        // The name is folder, native separator, "NFe", key and "-procEventoNFe.xml".
        QCOMPARE(fiscal::arquivoEventoCancelamento(QStringLiteral("notas"), chave),
                 QStringLiteral("notas") + QDir::separator() + QStringLiteral("NFe") + chave +
                     QStringLiteral("-procEventoNFe.xml"));
        // With an empty key the name degrades to "NFe-procEventoNFe.xml" rather than failing.
        QCOMPARE(fiscal::arquivoEventoCancelamento(QStringLiteral("notas"), QString()),
                 QStringLiteral("notas") + QDir::separator() + QStringLiteral("NFe-procEventoNFe.xml"));
    }

    void corposDasRequisicoes_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<QByteArray>("assinatura");
        QTest::addColumn<QByteArray>("envio");
        // The two rows differ only in the route pair, so request bodies are expected to be
        // identical for both document kinds.
        QTest::newRow("NFC-e") << false << QByteArray("/api/AssinaturaEventoNfce/assinarEventoNFce")
                               << QByteArray("/api/TransmissaoEventoNfce/enviarEventoNFce");
        QTest::newRow("NF-e") << true << QByteArray("/api/AssinaturaEventoNfe/assinarEventoNFe")
                              << QByteArray("/api/TransmissaoEventoNfe/enviarEventoNFe");
    }

    void corposDasRequisicoes()
    {
        QFETCH(bool, nfe);
        QFETCH(QByteArray, assinatura);
        QFETCH(QByteArray, envio);
        QTemporaryDir pasta;
        ServidorHttpTeste servidor;
        // Replies are consumed in order: the first answers the signing call, the second the
        // sending call.
        servidor.proximos = {json(200, "{\"xmlAssinado\":\"<assinado/>\"}"),
                             json(200, "{\"status\":\"135\",\"motivo\":\"ok\",\"protocolo\":\"1\"}")};
        fiscal::PedidoCancelamento p = pedidoPara(servidor.url(), pasta.path());
        // Only this slot sets rotas; the other slots keep whatever PedidoCancelamento starts with.
        p.rotas = nfe ? fiscal::rotasEventoNfe : fiscal::rotasEventoNfce;
        const DesfechoCancelamento d = executar(m_rede, p);
        QCOMPARE(d.tipo, DesfechoCancelamento::Tipo::Sucesso);

        QCOMPARE(servidor.requisicoes.size(), 2);
        const ServidorHttpTeste::Requisicao &a = servidor.requisicoes.at(0);
        QCOMPARE(a.caminho, assinatura);
        QCOMPARE(a.cabecalho("Content-Type"), QByteArray("application/json"));
        // Unset texts go as null; the certificate kind is a number.
        QCOMPARE(a.corpo, QByteArray("{\"XmlOriginal\":\"<envEvento/>\",\"certificadoTipo\":1,"
                                     "\"CaminhoCertificado\":\"C:\\\\certs\\\\a1.pfx\","
                                     "\"SenhaCertificado\":\"s\\\"enha\",\"certificadoA3ID\":null}"));
        // The second request must carry the XML returned by the first, not the original
        // "<envEvento/>".
        const ServidorHttpTeste::Requisicao &e = servidor.requisicoes.at(1);
        QCOMPARE(e.caminho, envio);
        QCOMPARE(e.cabecalho("Content-Type"), QByteArray("application/json"));
        const QString arquivo = fiscal::arquivoEventoCancelamento(pasta.path(), chave);
        // CaminhoXml is the event file's path. Backslashes are doubled because JSON escapes them
        // and the native separator may be a backslash; where it is not, replace changes nothing.
        QByteArray caminhoJson = arquivo.toUtf8();
        caminhoJson.replace("\\", "\\\\");
        // The byte-exact comparison also fixes the key order, so reordering fields in the JSON
        // builder breaks this test even though the JSON would stay equivalent.
        QCOMPARE(e.corpo, QByteArray("{\"XmlAssinado\":\"<assinado/>\",\"certificadoTipo\":1,"
                                     "\"certificadoA3ID\":null,\"CertificadoPath\":\"C:\\\\certs\\\\a1.pfx\","
                                     "\"Senha\":\"s\\\"enha\",\"TpAmb\":2,\"CaminhoXml\":\"") +
                              caminhoJson + "\"}");
    }

    void respostas_data()
    {
        QTest::addColumn<ServidorHttpTeste::Roteiro>("assinatura");
        QTest::addColumn<ServidorHttpTeste::Roteiro>("envio");
        QTest::addColumn<bool>("foraDoPrazoProprio");
        QTest::addColumn<DesfechoCancelamento::Tipo>("tipo");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QByteArray>("arquivo"); // what the event file holds at the end; empty: none
        QTest::addColumn<int>("requisicoes");

        // One successful signing reply is shared by every row whose signing step is not under
        // test.
        const auto assinado = json(200, "{\"xmlAssinado\":\"<assinado/>\"}");
        using T = DesfechoCancelamento::Tipo;
        QTest::newRow("135 com o evento autorizado")
            << assinado
            << json(200,
                    "{\"status\":\"135\",\"motivo\":\"Evento registrado\",\"protocolo\":\"135260000000099\","
                    "\"xmlAutorizado\":\"<procEventoNFe/>\"}")
            << false << T::Sucesso << "Cancelamento Processado com Sucesso!\nProtocolo: 135260000000099"
            << QByteArray("<procEventoNFe/>") << 2;
        // No xmlAutorizado in the reply, so the signed XML is what gets saved. The protocol given
        // as a JSON number is still printed, as 9.
        QTest::newRow("155 sem o evento autorizado fica o assinado")
            << assinado << json(200, "{\"status\":\"155\",\"protocolo\":9}") << false << T::Sucesso
            << "Cancelamento Processado com Sucesso!\nProtocolo: 9" << QByteArray("<assinado/>") << 2;
        // The status may arrive as a JSON number instead of a string and is treated the same.
        QTest::newRow("136 numérico")
            << assinado << json(200, "{\"status\":136,\"protocolo\":\"7\"}") << false << T::Sucesso
            << "Cancelamento Processado com Sucesso!\nProtocolo: 7" << QByteArray("<assinado/>") << 2;
        // HTTP 400 outweighs a success status in the body: the outcome is a rejection quoting
        // motivo and status, and no file is written.
        QTest::newRow("135 com HTTP 400 não é sucesso")
            << assinado << json(400, "{\"status\":\"135\",\"motivo\":\"estranho\"}") << false << T::Falha
            << "Rejeição SEFAZ: estranho (Status: 135)" << QByteArray() << 2;
        // 573 means already cancelled whether HTTP says 400 or 200, and foraDoPrazoProprio does
        // not change that.
        QTest::newRow("573 com HTTP 400")
            << assinado << json(400, "{\"status\":\"573\",\"motivo\":\"Duplicidade\"}") << false
            << T::JaCancelada << "Esta nota já foi cancelada na SEFAZ (Rejeição 573)." << QByteArray() << 2;
        QTest::newRow("573 com HTTP 200")
            << assinado << json(200, "{\"status\":573}") << true << T::JaCancelada
            << "Esta nota já foi cancelada na SEFAZ (Rejeição 573)." << QByteArray() << 2;
        // 501 becomes ForaDoPrazo with an empty message only when the request sets
        // foraDoPrazoProprio; without it, 501 is an ordinary rejection.
        QTest::newRow("501 com a pergunta")
            << assinado << json(400, "{\"status\":\"501\",\"motivo\":\"Prazo\"}") << true << T::ForaDoPrazo
            << "" << QByteArray() << 2;
        QTest::newRow("501 sem a pergunta")
            << assinado << json(400, "{\"status\":\"501\",\"motivo\":\"Prazo\"}") << false << T::Falha
            << "Rejeição SEFAZ: Prazo (Status: 501)" << QByteArray() << 2;
        // A plain-text error body is copied into the message. The request count of 1 proves that
        // sending is skipped after a failed signature.
        ServidorHttpTeste::Roteiro texto = json(500, "certificado ilegível");
        texto.contentType = "text/plain; charset=utf-8";
        QTest::newRow("assinatura 500 para antes do envio")
            << texto << assinado << false << T::Falha << "Erro na Assinatura: certificado ilegível"
            << QByteArray() << 1;
        // A 200 reply without the xmlAssinado field also stops before sending.
        QTest::newRow("assinatura sem xmlAssinado")
            << json(200, "{\"xml\":\"<x/>\"}") << assinado << false << T::Falha
            << "Resposta da assinatura do evento sem o XML assinado (\"xmlAssinado\")." << QByteArray() << 1;
        // A sending reply that is not a JSON object is quoted verbatim in the failure message.
        ServidorHttpTeste::Roteiro html = json(502, "<html>gateway</html>");
        html.contentType = "text/html";
        QTest::newRow("envio que não é JSON") << assinado << html << false << T::Falha
                                              << "Resposta do envio do evento não é um objeto JSON válido: "
                                                 "<html>gateway</html>"
                                              << QByteArray() << 2;
    }

    void respostas()
    {
        QFETCH(ServidorHttpTeste::Roteiro, assinatura);
        QFETCH(ServidorHttpTeste::Roteiro, envio);
        QFETCH(bool, foraDoPrazoProprio);
        QFETCH(DesfechoCancelamento::Tipo, tipo);
        QFETCH(QString, mensagem);
        QFETCH(QByteArray, arquivo);
        QFETCH(int, requisicoes);
        QTemporaryDir pasta;
        ServidorHttpTeste servidor;
        // Unused scripted replies simply stay queued; the count check below is what proves a step
        // was skipped.
        servidor.proximos = {assinatura, envio};
        fiscal::PedidoCancelamento p = pedidoPara(servidor.url(), pasta.path());
        p.foraDoPrazoProprio = foraDoPrazoProprio;
        const DesfechoCancelamento d = executar(m_rede, p);
        QCOMPARE(d.tipo, tipo);
        QCOMPARE(d.mensagem, mensagem);
        QCOMPARE(servidor.requisicoes.size(), requisicoes);
        const QString evento = fiscal::arquivoEventoCancelamento(pasta.path(), chave);
        // An empty expected content means the event file must not exist at all.
        if (arquivo.isEmpty())
            QVERIFY(!QFileInfo::exists(evento));
        else
            QCOMPARE(teste::ler(evento), arquivo);
    }

    void servicoForaDoAr()
    {
        QTemporaryDir pasta;
        quint16 porta = 0;
        {
            // The server is destroyed at the end of this block, so connecting to its port should
            // be refused. The exact message is left unchecked, only that one exists.
            ServidorHttpTeste fechado; // a port that was free a moment ago
            porta = fechado.porta();
        }
        const fiscal::PedidoCancelamento p =
            pedidoPara(QStringLiteral("http://127.0.0.1:%1").arg(porta), pasta.path());
        const DesfechoCancelamento d = executar(m_rede, p);
        QCOMPARE(d.tipo, DesfechoCancelamento::Tipo::Falha);
        QVERIFY(!d.mensagem.isEmpty());
        // Nothing was registered: no event file.
        QVERIFY(!QFileInfo::exists(fiscal::arquivoEventoCancelamento(pasta.path(), chave)));
    }

    void chaveInseguraNaoGravaNada()
    {
        QTemporaryDir base;
        const QString pasta = base.filePath(QStringLiteral("notas"));
        QVERIFY(QDir().mkpath(pasta));
        ServidorHttpTeste servidor;
        fiscal::PedidoCancelamento p = pedidoPara(servidor.url(), pasta);
        // A key that climbs out of the folder must be refused before any request is sent.
        p.chave = QStringLiteral("../fora");
        const DesfechoCancelamento d = executar(m_rede, p);
        QCOMPARE(d.tipo, DesfechoCancelamento::Tipo::Falha);
        QVERIFY(d.mensagem.startsWith(QLatin1String("Chave de Acesso recusada: \"../fora\"")));
        QVERIFY(servidor.requisicoes.isEmpty());
        // The parent folder is checked too, because "../fora" from the notes folder would land
        // there.
        QCOMPARE(QDir(base.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(pasta).entryList(QDir::Files), QStringList());
    }

    void eventoRegistradoNaoESobrescrito()
    {
        QTemporaryDir pasta;
        const QString arquivo = fiscal::arquivoEventoCancelamento(pasta.path(), chave);
        // A previously registered event already sits under the file name this request would use.
        const QByteArray registrado =
            "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento/>"
            "<retEvento "
            "versao=\"1.00\"><infEvento><cStat>135</cStat><nProt>135260000000099</nProt></infEvento>"
            "</retEvento></procEventoNFe>";
        teste::escrever(arquivo, registrado);
        ServidorHttpTeste servidor;
        servidor.proximos = {json(200, "{\"xmlAssinado\":\"<assinado/>\"}"),
                             json(400, "{\"status\":\"573\",\"motivo\":\"Duplicidade de evento\"}")};
        const DesfechoCancelamento d = executar(m_rede, pedidoPara(servidor.url(), pasta.path()));
        QCOMPARE(d.tipo, DesfechoCancelamento::Tipo::JaCancelada);
        QCOMPARE(servidor.requisicoes.size(), 2);
        // A 573 reply must leave that file byte for byte as it was.
        QCOMPARE(teste::ler(arquivo), registrado);
    }

    void eventoAssinadoValidaNoSchema()
    {
        QTemporaryDir pasta;
        const teste::CertificadoTeste cert = teste::criarCertificado(pasta.path());
        QVERIFY(cert.ok);
        // Runs the real local service from a state folder inside the temporary directory;
        // everything below depends on iniciar succeeding.
        ServicoLocalProcesso servico(pasta.filePath(QStringLiteral("estado")));
        QVERIFY(servico.iniciar());

        NfceState e;
        preencher(e);
        // The key comes from montarChaveAcesso with these parts and date, instead of the fixed
        // constant.
        e.setExcChave(fiscal::montarChaveAcesso({QStringLiteral("11222333000181"), QStringLiteral("65"),
                                                 QStringLiteral("1"), QStringLiteral("1234"),
                                                 QStringLiteral("00004321")},
                                                QDate(2026, 1, 5)));
        e.setExcJustificativa(QStringLiteral("PRECO & QUANTIDADE ERRADOS"));
        fiscal::PedidoCancelamento p = pedidoPara(servico.url(), pasta.path());
        p.chave = e.excChave;
        p.xmlEvento = fiscal::_montarXmlEvento(e, instalacaoDeTeste());
        p.certificadoPath = cert.pfx;
        p.certificadoSenha = cert.senha;
        // The simulator never authorised this key, so it refuses to register the event, and the
        // refused request is not saved under the event file's name.
        const DesfechoCancelamento d = executar(m_rede, p);
        QCOMPARE(d.tipo, DesfechoCancelamento::Tipo::Falha);
        QVERIFY2(d.mensagem.contains(QLatin1String("(Status: 217)")), qPrintable(d.mensagem));
        QVERIFY(!QFileInfo::exists(fiscal::arquivoEventoCancelamento(pasta.path(), p.chave)));

        // The event as the service signs it.
        const http::Resposta resposta = QCoro::waitFor(http::postar(
            m_rede.proxy(), QUrl(servico.url() + QLatin1String(fiscal::rotasEventoNfce.assinatura)),
            http::CorpoJson()
                .texto(QStringLiteral("XmlOriginal"), p.xmlEvento)
                .numero(QStringLiteral("certificadoTipo"), 1)
                .texto(QStringLiteral("CaminhoCertificado"), cert.pfx)
                .texto(QStringLiteral("SenhaCertificado"), cert.senha)
                .bytes(),
            QByteArrayLiteral("application/json")));
        QCOMPARE(resposta.status, 200);
        // A missing field yields an empty string, which then fails the Signature check rather than
        // crashing.
        const QString assinado =
            QJsonDocument::fromJson(resposta.corpo).object().value(QStringLiteral("xmlAssinado")).toString();
        QVERIFY(assinado.contains(QLatin1String("<Signature")));
        QVERIFY(assinado.contains(QLatin1String("<xJust>PRECO &amp; QUANTIDADE ERRADOS</xJust>")));
        // Validation uses the schema file from the service's own schema folder.
        const teste::ResultadoFerramenta esquema =
            teste::validarSchema(assinado, QDir(ServicoLocalProcesso::pastaSchemas())
                                               .filePath(QStringLiteral("envEventoCancNFe_v1.00.xsd")));
        QVERIFY2(esquema.ok, qPrintable(esquema.saida));
        // The signature is checked with the certificate's PEM against the infEvento element.
        const teste::ResultadoFerramenta assinatura =
            teste::verificarAssinatura(assinado, cert.pem, QStringLiteral("infEvento"));
        QVERIFY2(assinatura.ok, qPrintable(assinatura.saida));
    }
};

// QTEST_GUILESS_MAIN creates a non-GUI application, which is enough for networking and the event
// loop that QCoro waits on. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(TstEventoCancelamento)
#include "tst_evento_cancelamento.moc"
