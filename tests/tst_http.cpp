#include "plataforma/http.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// The request body and the reading of a reply that every call to the local service shares.
class TstHttp : public QObject
{
    Q_OBJECT
private slots:
    // A text goes into the body as Qt's own JSON writer writes it, and reads back as the same text.
    void corpoJson_data()
    {
        QTest::addColumn<QString>("valor");
        QString ascii;
        for (int c = 0; c < 0x80; ++c)
            ascii += QChar(c);
        QTest::newRow("every ASCII character") << ascii;
        QTest::newRow("accents, emoji, line separator")
            << QStringLiteral("AÇÃO é \U0001F600 \u2028 fim \uFFFF");
        QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00);
        QTest::newRow("empty") << QString();
        QString documento = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        for (int i = 0; i < 5000; ++i)
            documento +=
                QStringLiteral("<det nItem=\"%1\"><xProd>PRODUTO \"%1\" \\ Ç</xProd></det>\r\n\t").arg(i);
        QTest::newRow("a document") << documento;
    }
    void corpoJson()
    {
        QFETCH(QString, valor);
        const QByteArray corpo = http::CorpoJson().texto(QStringLiteral("xmlOriginal"), valor).bytes();
        QCOMPARE(corpo, QJsonDocument(QJsonObject{{QStringLiteral("xmlOriginal"), valor}})
                            .toJson(QJsonDocument::Compact));
        if (!valor.contains(QChar(0xD800)))
            QCOMPARE(QJsonDocument::fromJson(corpo).object().value(QLatin1String("xmlOriginal")).toString(),
                     valor);
    }

    // The keys keep the order in which they are written, numbers and null included.
    void corpoJsonNaOrdem()
    {
        const QByteArray corpo = http::CorpoJson()
                                     .texto(QStringLiteral("z"), QStringLiteral("1"))
                                     .numero(QStringLiteral("a"), -7)
                                     .textoOuNulo(QStringLiteral("m"), std::nullopt)
                                     .textoOuNulo(QStringLiteral("b"), QStringLiteral("\""))
                                     .bytes();
        QCOMPARE(corpo, QByteArray("{\"z\":\"1\",\"a\":-7,\"m\":null,\"b\":\"\\\"\"}"));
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
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF{}") << QStringLiteral("application/json; charset=utf-8") << true
            << QByteArray("{}");
        QTest::newRow("invalid utf-8") << QByteArray("{\"a\":\"\xC3\x28\"}")
                                       << QStringLiteral("application/json") << false << QByteArray();
        QTest::newRow("surrogate in utf-8")
            << QByteArray("\"\xED\xA0\x80\"") << QStringLiteral("application/json") << false << QByteArray();
        QTest::newRow("latin-1") << QByteArray("{\"a\":\"\xE9\"}") << QStringLiteral("text/plain") << true
                                 << QByteArray("{\"a\":\"\xC3\xA9\"}");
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
        const std::optional<QByteArray> bytes = http::utf8PorCharset(corpo, contentType);
        QCOMPARE(bytes.has_value(), valido);
        if (valido) {
            QCOMPARE(*bytes, esperado);
            QCOMPARE(QString::fromUtf8(*bytes), *http::textoPorCharset(corpo, contentType));
        }
        if (contentType.startsWith(QLatin1String("application/json")) &&
            !contentType.contains(QLatin1String("8859")))
            QCOMPARE(http::utf8Valido(corpo).has_value(), valido);
    }
};

QTEST_MAIN(TstHttp)
#include "tst_http.moc"
