// What every call to the local service shares: the request body, the reading of a reply, and the
// one POST (http::postar), seen from a loopback server that records the request's bytes as they
// arrive and answers scripted bytes.
#include "plataforma/http.h"
#include "suporte/servidor_http_teste.h"

#include <QCoroTask>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;

// Each test starts its own ServidorHttpTeste, sets what it answers through roteiro, runs one
// http::postar against it, then checks both the http::Resposta the caller gets and the requests
// the server recorded.
class TstHttp : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_rede;

    // Blocks until the http::postar task finishes, so each test reads as straight-line code. Only
    // the manager's proxy setting is handed over, and an absent limite means the call runs with no
    // time-out of its own.
    http::Resposta postar(const QString &url, const QByteArray &corpo, const QByteArray &contentType,
                          std::optional<std::chrono::milliseconds> limite = std::nullopt)
    {
        // QCoro::waitFor runs a local event loop while it waits, which lets timers and other
        // objects of this thread run during the call.
        return QCoro::waitFor(http::postar(m_rede.proxy(), QUrl(url), corpo, contentType, limite));
    }

private slots:
    // The request carries the one header of the protocol and what HTTP/1.1 itself needs (Host and
    // the body's length), nothing added.
    void somenteOsCabecalhosDoProtocolo_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<bool>("comTempoLimite");
        QTest::newRow("transmissão") << "127.0.0.1"
                                     << "/Transmissao/enviar" << QByteArray("application/json; charset=utf-8")
                                     << QByteArray("{\"xmlAssinado\":\"<NFe>p\xc3\xa3o</NFe>\"}") << true;
        // Leaving the limit unset must not change the bytes sent.
        QTest::newRow("evento, sem tempo limite")
            << "127.0.0.1"
            << "/api/TransmissaoEventoNfe/enviarEventoNFe" << QByteArray("application/json")
            << QByteArray("{\"XmlAssinado\":\"<envEvento/>\"}") << false;
        // Host carries the name as given, not the address it resolves to: esperado is built from
        // the host text.
        QTest::newRow("localhost") << "localhost"
                                   << "/api/DanfeNF/enviarDanfeNF" << QByteArray("application/json")
                                   << QByteArray("{\"xml\":\"\"}") << false;
        // An empty body still sends Content-Length: 0, and nothing follows the blank line.
        QTest::newRow("corpo vazio") << "127.0.0.1"
                                     << "/api/Assinatura/assinar"
                                     << QByteArray("application/json; charset=utf-8") << QByteArray() << true;
        // 1 << 20 is 1048576 bytes of 'x'. With the 16-byte prefix and the 2-byte suffix, the
        // expected Content-Length is 1048594.
        QTest::newRow("corpo de 1 MB")
            << "127.0.0.1"
            << "/api/TransmissaoNfe/enviarNFe" << QByteArray("application/json; charset=utf-8")
            << "{\"xmlAssinado\":\"" + QByteArray(1 << 20, 'x') + "\"}" << true;
    }

    void somenteOsCabecalhosDoProtocolo()
    {
        QFETCH(QString, host);
        QFETCH(QString, caminho);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, corpo);
        QFETCH(bool, comTempoLimite);
        // Skipped rather than failed when the name does not resolve, since then no request could
        // reach the server.
        if (QHostInfo::fromName(host).addresses().isEmpty()) // a bare system without /etc/hosts
            QSKIP("este sistema não resolve o nome localhost");
        ServidorHttpTeste servidor;
        // The answer only needs to be a valid reply; this test looks at what was sent, not at what
        // came back.
        servidor.roteiro.corpo = "{}";
        const QString url = QStringLiteral("http://%1:%2%3").arg(host).arg(servidor.porta()).arg(caminho);
        const http::Resposta r =
            postar(url, corpo, contentType, comTempoLimite ? std::optional(45000ms) : std::nullopt);
        QVERIFY2(r.respondeu, qPrintable(r.falha));
        // Exactly one request: no retry and no second connection.
        QCOMPARE(servidor.requisicoes.size(), 1);
        const QByteArray esperado =
            "POST " + caminho.toLatin1() + " HTTP/1.1\r\nHost: " + host.toLatin1() + ':' +
            QByteArray::number(servidor.porta()) + "\r\nContent-Type: " + contentType +
            "\r\nContent-Length: " + QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo;
        // Comparing the first 400 bytes first makes a mismatch in the head show up as a short
        // difference, before the whole request, which can pass 1 MB, is compared.
        QCOMPARE(servidor.requisicoes.first().bruta.left(400), esperado.left(400));
        QCOMPARE(servidor.requisicoes.first().bruta, esperado);
    }

    // However the reply comes, the caller gets its status, Content-Type and whole body.
    void respostas_data()
    {
        QTest::addColumn<QByteArray>("bruta");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QByteArray>("corpo");
        // Content-Length 13 covers the 12 bytes of the JSON and the trailing newline.
        QTest::newRow("com Content-Length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 13\r\n\r\n"
                          "{\"status\":1}\n")
            << 200 << "application/json" << QByteArray("{\"status\":1}\n");
        // Chunk sizes are hex: 6, 9 (its ;ext=1 extension ignored) and 1 give the 16 bytes of the
        // body. The 0 chunk ends it and the X-Fim trailer is dropped. The lower-case header name
        // must still be found, and a 400 is still a reply.
        QTest::newRow("em pedaços (chunked)")
            << QByteArray("HTTP/1.1 400 Bad Request\r\ncontent-type: application/json; charset=utf-8\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n6\r\n{\"stat\r\n9;ext=1\r\nus\":\"100\"\r\n"
                          "1\r\n}\r\n0\r\nX-Fim: 1\r\n\r\n")
            << 400 << "application/json; charset=utf-8" << QByteArray("{\"status\":\"100\"}");
        // No length and no chunking: the body is whatever arrives until the server closes. A 503
        // is a reply, not a failure.
        QTest::newRow("até o fim da conexão")
            << QByteArray(
                   "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html\r\n\r\n<html>fora</html>")
            << 503 << "text/html" << QByteArray("<html>fora</html>");
        // The interim 100 is skipped and the final reply is the one returned. It has no
        // Content-Type, so the caller gets an empty one.
        QTest::newRow("100 Continue antes")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}")
            << 200 << "" << QByteArray("{}");
        // The 302 comes back as it is; the single recorded request checked in respostas shows no
        // second call was made to Location.
        QTest::newRow("redirecionamento não é seguido")
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/outro\r\nContent-Type: "
                          "application/json\r\nContent-Length: 18\r\n\r\n{\"motivo\":\"mudou\"}")
            << 302 << "application/json" << QByteArray("{\"motivo\":\"mudou\"}");
        // A 204 without Content-Length: the body is empty.
        QTest::newRow("sem corpo") << QByteArray(
                                          "HTTP/1.1 204 No Content\r\nContent-Type: application/json\r\n\r\n")
                                   << 204 << "application/json" << QByteArray();
        // An HTTP/1.0 reply without a length is read until the connection closes.
        QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n{}")
                                  << 200 << "application/json" << QByteArray("{}");
    }

    void respostas()
    {
        QFETCH(QByteArray, bruta);
        QFETCH(int, status);
        QFETCH(QString, contentType);
        QFETCH(QByteArray, corpo);
        ServidorHttpTeste servidor;
        servidor.roteiro.bruta = bruta;
        // Every row sends the same small POST with a 5 s limit, so a row that hung would end as a
        // failure rather than block.
        const http::Resposta r =
            postar(servidor.url() + QStringLiteral("/x"), "{}", "application/json", 5000ms);
        QVERIFY2(r.respondeu, qPrintable(r.falha));
        QCOMPARE(r.status, status);
        QCOMPARE(r.contentType, contentType);
        QCOMPARE(r.corpo, corpo);
        // Still one request: neither the redirect nor the interim reply makes the client send
        // again.
        QCOMPARE(servidor.requisicoes.size(), 1);
    }

    // A reply that breaks off or is not HTTP is a failure with a text, never a reply.
    void respostasQueFalham_data()
    {
        QTest::addColumn<QByteArray>("bruta");
        // Promises 50 bytes, sends 4, then the connection closes.
        QTest::newRow("cortada no corpo") << QByteArray(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 50\r\n\r\n{\"st");
        // Closed in the middle of a header line.
        QTest::newRow("cortada nos cabeçalhos") << QByteArray("HTTP/1.1 200 OK\r\nContent-Ty");
        // Chunk size 10 hex is 16 bytes, but only 4 arrive before the close.
        QTest::newRow("pedaço cortado")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n{\"a\"");
        // A status line that is not HTTP at all.
        QTest::newRow("não é HTTP") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n\r\n");
        QTest::newRow("tamanho inválido") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n{}");
        // A single space and then the close: no status line.
        QTest::newRow("nada") << QByteArray(" ");
    }

    void respostasQueFalham()
    {
        QFETCH(QByteArray, bruta);
        ServidorHttpTeste servidor;
        servidor.roteiro.bruta = bruta;
        const http::Resposta r =
            postar(servidor.url() + QStringLiteral("/x"), "{}", "application/json", 5000ms);
        // Failure means respondeu is false and falha explains why; an empty falha would leave the
        // caller nothing to show.
        QVERIFY(!r.respondeu);
        QVERIFY(!r.falha.isEmpty());
    }

    // A reply beyond what the client accepts (a head, a body, interim replies) ends the call with a
    // failure that says which bound it passed, with or without a time-out, and without holding the
    // reply in memory past it.
    void respostasAlemDosLimites_data()
    {
        // Roteiro is a table column type, so each row carries a whole script for the server.
        QTest::addColumn<ServidorHttpTeste::Roteiro>("roteiro");
        QTest::addColumn<bool>("comTempoLimite");
        QTest::addColumn<QString>("motivo");
        // Enough 64 kB pieces to pass limiteCorpo by 16 pieces. With the 64 MB the expected text
        // names, that is 1024 + 16 = 1040 pieces.
        const qint64 corpoDemais = http::limiteCorpo / (64 * 1024) + 16; // pieces of 64 kB
        const QByteArray pedaco(64 * 1024, 'x');
        // Builds a script: bruta is sent first, then repetir repeticoes times, then fim. The rows
        // use -1 for a piece that repeats without end.
        const auto roteiro = [](QByteArray bruta, QByteArray repetir, qint64 repeticoes,
                                QByteArray fim = {}) {
            ServidorHttpTeste::Roteiro r;
            r.bruta = std::move(bruta);
            r.repetir = std::move(repetir);
            r.repeticoes = repeticoes;
            r.fim = std::move(fim);
            return r;
        };
        const QString corpo = QStringLiteral("corpo acima do limite de 64 MB");
        // With no time-out and no length, only the size bound can end this call.
        QTest::newRow("corpo até o fim da conexão, sem tempo limite")
            << roteiro("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n", pedaco, corpoDemais)
            << false << corpo;
        // A body that never ends. If the bound were not kept while reading, neither the call nor
        // the test would ever finish.
        QTest::newRow("corpo que nunca acaba")
            << roteiro("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", pedaco, -1) << false << corpo;
        // The declared length alone is one byte over the limit; the pieces that follow only keep
        // the connection busy.
        QTest::newRow("Content-Length acima do limite")
            << roteiro("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(http::limiteCorpo + 1) +
                           "\r\n\r\n",
                       pedaco, corpoDemais)
            << true << corpo;
        // Chunk size 10000 hex is 65536, exactly one pedaco, so each repeat is one well-formed
        // chunk, and corpoDemais of them pass the limit before the 0 chunk in fim.
        QTest::newRow("pedaços além do limite")
            << roteiro("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "10000\r\n" + pedaco + "\r\n",
                       corpoDemais, "0\r\n\r\n")
            << true << corpo;
        // Each header line is 14 + 1000 + 2 = 1016 bytes and they never end, so the 64 kB head
        // bound is passed within about 65 lines.
        QTest::newRow("cabeçalho sem fim")
            << roteiro("HTTP/1.1 200 OK\r\n", "X-Enchimento: " + QByteArray(1000, 'a') + "\r\n", -1) << false
            << QStringLiteral("cabeçalhos acima de 64 kB");
        // A chunk-size line that starts with 1 and goes on with zeros forever never ends, so the
        // line bound, not the body bound, is the one passed.
        QTest::newRow("linha de pedaço sem fim")
            << roteiro("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1", QByteArray(1000, '0'), -1)
            << false << QStringLiteral("linha acima de 64 kB");
        // A final reply does follow, but only after 1000 interim ones. The call must fail on their
        // count anyway.
        QTest::newRow("respostas provisórias demais")
            << roteiro({}, "HTTP/1.1 100 Continue\r\n\r\n", 1000,
                       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}")
            << true << QStringLiteral("mais de 32 respostas provisórias (1xx)");
        QTest::newRow("respostas provisórias sem fim")
            << roteiro({}, "HTTP/1.1 100 Continue\r\n\r\n", -1) << false
            << QStringLiteral("mais de 32 respostas provisórias (1xx)");
    }

    void respostasAlemDosLimites()
    {
        QFETCH(ServidorHttpTeste::Roteiro, roteiro);
        QFETCH(bool, comTempoLimite);
        QFETCH(QString, motivo);
        ServidorHttpTeste servidor;
        servidor.roteiro = roteiro;
        const http::Resposta r = postar(servidor.url() + QStringLiteral("/x"), "{}", "application/json",
                                        comTempoLimite ? std::optional(60000ms) : std::nullopt);
        QVERIFY(!r.respondeu);
        // Nothing of the oversized reply is handed back.
        QVERIFY(r.corpo.isEmpty());
        // The failure names both the bound passed and the URL that was called.
        QVERIFY2(r.falha.contains(motivo) && r.falha.contains(servidor.url()), qPrintable(r.falha));
    }

    // Within the bounds, interim replies before the reply and a body right at the limit come through.
    void respostasNosLimites()
    {
        ServidorHttpTeste servidor;
        // Exactly maximoInterinas interim replies, then a final reply whose body is exactly
        // limiteCorpo bytes, with no time-out. Both bounds must let their own maximum through.
        servidor.roteiro.repetir = "HTTP/1.1 102 Processing\r\n\r\n";
        servidor.roteiro.repeticoes = http::maximoInterinas;
        servidor.roteiro.fim = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(http::limiteCorpo) +
                               "\r\n\r\n" + QByteArray(http::limiteCorpo, '7');
        const http::Resposta r = postar(servidor.url() + QStringLiteral("/x"), "{}", "application/json");
        QVERIFY2(r.respondeu, qPrintable(r.falha));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.corpo.size(), http::limiteCorpo);
        // Counting the '7's checks the body holds the bytes sent, not just the right length.
        QCOMPARE(r.corpo.count('7'), http::limiteCorpo);
    }

    // A reply of tiny chunks is read in bounded steps, each returning to the event loop: a timer
    // of the window fires at least once for every 64 kB that arrive (one step never takes more off
    // the connection), however fast they come; the reply is whole all the same. And when such a
    // reply never ends, the time-out ends the call.
    void lacoSegueDuranteRespostaHostil()
    {
        // 1400000 chunks of 6 bytes, plus the 47-byte head and the 5-byte last chunk, make 8400052
        // bytes. So the timer must fire at least 8400052 / 65536 = 128 times.
        const qsizetype pedacos = 1400000;
        ServidorHttpTeste servidor;
        servidor.roteiro.bruta = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                 QByteArray("1\r\nx\r\n").repeated(pedacos) + "0\r\n\r\n";
        int disparos = 0;
        QTimer relogio;
        connect(&relogio, &QTimer::timeout, this, [&disparos] { ++disparos; });
        // A zero-interval timer fires whenever the event loop gets a turn, so disparos counts how
        // often the reading gave control back.
        relogio.start(0);
        const http::Resposta r = postar(servidor.url() + QStringLiteral("/x"), "{}", "application/json");
        relogio.stop();
        QVERIFY2(r.respondeu, qPrintable(r.falha));
        QCOMPARE(r.corpo, QByteArray(pedacos, 'x'));
        QVERIFY2(disparos >= servidor.roteiro.bruta.size() / (64 * 1024),
                 qPrintable(QString::number(disparos)));

        // The same chunks again, now without end and on the same server; only the 500 ms limit can
        // end this call.
        servidor.roteiro.bruta = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        servidor.roteiro.repetir = "1\r\nx\r\n";
        servidor.roteiro.repeticoes = -1;
        const http::Resposta semFim =
            postar(servidor.url() + QStringLiteral("/x"), "{}", "application/json", 500ms);
        QVERIFY(!semFim.respondeu);
        QVERIFY2(semFim.falha.contains(QStringLiteral("Tempo limite")), qPrintable(semFim.falha));
    }

    void semServicoFalhaLogo()
    {
        // Listening on port 0 gets a free port from the system; closing it right away leaves a
        // port where nothing listens.
        QTcpServer reservada;
        QVERIFY(reservada.listen(QHostAddress::LocalHost, 0));
        const quint16 porta = reservada.serverPort();
        reservada.close();
        QElapsedTimer relogio;
        relogio.start();
        const http::Resposta r =
            postar(QStringLiteral("http://127.0.0.1:%1/x").arg(porta), "{}", "application/json");
        QVERIFY(!r.respondeu);
        QVERIFY(!r.falha.isEmpty());
        // With no time-out given, the refused connection must still end the call, well within 5 s.
        QVERIFY(relogio.elapsed() < 5000);
    }

    // The limit counts from the start until the whole reply is in, also when the reply trickles.
    void tempoLimiteContaAteORespostaCompleta()
    {
        ServidorHttpTeste servidor;
        // The server takes the request but never answers, so only the time-out can end the call.
        servidor.roteiro.responder = false;
        QElapsedTimer relogio;
        relogio.start();
        const http::Resposta r =
            postar(servidor.url() + QStringLiteral("/x"), "{}", "application/json", 300ms);
        // At least 250 ms, a little slack under the 300 ms limit, and far from 5 s: the limit is
        // neither skipped nor ignored.
        QVERIFY(relogio.elapsed() >= 250 && relogio.elapsed() < 5000);
        QVERIFY(!r.respondeu);
        QVERIFY2(r.falha.contains(QStringLiteral("Tempo limite")), qPrintable(r.falha));
        QVERIFY(r.falha.contains(servidor.url()));
    }

    // A text goes into the body as Qt's own JSON writer writes it, and reads back as the same text.
    void corpoJson_data()
    {
        QTest::addColumn<QString>("valor");
        QString ascii;
        // All 128 ASCII code points, controls, quote and backslash included, each of which the
        // JSON writer may escape.
        for (int c = 0; c < 0x80; ++c)
            ascii += QChar(c);
        QTest::newRow("every ASCII character") << ascii;
        QTest::newRow("accents, emoji, line separator")
            << QStringLiteral("AÇÃO é \U0001F600 \u2028 fim \uFFFF");
        // Unpaired surrogates, which are not valid Unicode text on their own.
        QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00);
        QTest::newRow("empty") << QString();
        // A large XML text of 5000 items with quotes, backslashes, CR, LF and tabs, to check
        // escaping at size.
        QString documento = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        for (int i = 0; i < 5000; ++i)
            documento +=
                QStringLiteral("<det nItem=\"%1\"><xProd>PRODUTO \"%1\" \\ Ç</xProd></det>\r\n\t").arg(i);
        QTest::newRow("a document") << documento;
    }
    void corpoJson()
    {
        QFETCH(QString, valor);
        // CorpoJson is a builder: each call adds a key and a value, and bytes() gives the finished
        // object.
        const QByteArray corpo = http::CorpoJson().texto(QStringLiteral("xmlOriginal"), valor).bytes();
        // Byte for byte the compact output of QJsonDocument, so the service receives what Qt's own
        // writer would send.
        QCOMPARE(corpo, QJsonDocument(QJsonObject{{QStringLiteral("xmlOriginal"), valor}})
                            .toJson(QJsonDocument::Compact));
        // The lone-surrogate row is checked as bytes only; for the others the text must also read
        // back unchanged.
        if (!valor.contains(QChar(0xD800)))
            QCOMPARE(QJsonDocument::fromJson(corpo).object().value(QLatin1String("xmlOriginal")).toString(),
                     valor);
    }

    // The keys keep the order in which they are written, numbers and null included.
    void corpoJsonNaOrdem()
    {
        // The keys are out of alphabetical order. QJsonObject would keep them sorted, so this
        // checks that the builder keeps the order of the calls.
        const QByteArray corpo = http::CorpoJson()
                                     .texto(QStringLiteral("z"), QStringLiteral("1"))
                                     .numero(QStringLiteral("a"), -7)
                                     .textoOuNulo(QStringLiteral("m"), std::nullopt)
                                     .textoOuNulo(QStringLiteral("b"), QStringLiteral("\""))
                                     .bytes();
        // textoOuNulo writes null for std::nullopt and escapes the quote inside the string.
        QCOMPARE(corpo, QByteArray("{\"z\":\"1\",\"a\":-7,\"m\":null,\"b\":\"\\\"\"}"));
        // No keys gives an empty object.
        QCOMPARE(http::CorpoJson().bytes(), QByteArray("{}"));
    }

    // A reply for the JSON parser: UTF-8 bytes pass unchanged (one leading byte-order mark left
    // off), other charsets are re-encoded, invalid bytes give nothing.
    void bytesParaOParser_data()
    {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<QByteArray>("esperado");
        QTest::newRow("json utf-8") << QByteArray("{\"a\":\"\xC3\xA9\"}")
                                    << QStringLiteral("application/json") << true
                                    << QByteArray("{\"a\":\"\xC3\xA9\"}");
        // One leading byte-order mark is dropped.
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF{}") << QStringLiteral("application/json; charset=utf-8") << true
            << QByteArray("{}");
        // A broken UTF-8 sequence gives nothing, not a repaired text.
        QTest::newRow("invalid utf-8") << QByteArray("{\"a\":\"\xC3\x28\"}")
                                       << QStringLiteral("application/json") << false << QByteArray();
        // An encoded surrogate is rejected as UTF-8.
        QTest::newRow("surrogate in utf-8")
            << QByteArray("\"\xED\xA0\x80\"") << QStringLiteral("application/json") << false << QByteArray();
        // No charset is named and the type is not JSON: the bytes are read as Latin-1 and
        // re-encoded to UTF-8.
        QTest::newRow("latin-1") << QByteArray("{\"a\":\"\xE9\"}") << QStringLiteral("text/plain") << true
                                 << QByteArray("{\"a\":\"\xC3\xA9\"}");
        // A named charset wins over the JSON type.
        QTest::newRow("named charset")
            << QByteArray("{\"a\":\"\xE9\"}") << QStringLiteral("application/json; charset=ISO-8859-1")
            << true << QByteArray("{\"a\":\"\xC3\xA9\"}");
    }
    void bytesParaOParser()
    {
        QFETCH(QByteArray, corpo);
        QFETCH(QString, contentType);
        QFETCH(bool, valido);
        QFETCH(QByteArray, esperado);
        // utf8PorCharset returns std::nullopt when the bytes cannot be read in the charset it
        // chose.
        const std::optional<QByteArray> bytes = http::utf8PorCharset(corpo, contentType);
        QCOMPARE(bytes.has_value(), valido);
        if (valido) {
            QCOMPARE(*bytes, esperado);
            // textoPorCharset must give the same text as decoding the bytes utf8PorCharset
            // returned.
            QCOMPARE(QString::fromUtf8(*bytes), *http::textoPorCharset(corpo, contentType));
        }
        // utf8Valido takes no charset, so it is compared only on rows where the bytes are meant as
        // UTF-8 JSON; there its verdict must match.
        if (contentType.startsWith(QLatin1String("application/json")) &&
            !contentType.contains(QLatin1String("8859")))
            QCOMPARE(http::utf8Valido(corpo).has_value(), valido);
    }
};

QTEST_GUILESS_MAIN(TstHttp)
#include "tst_http.moc"
