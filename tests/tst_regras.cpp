/*
 * Checks the fiscal rule helpers with Qt's data-driven tests: lenient and strict number reading,
 * digit extraction, defaults for empty text, XML escaping, rounding to fixed decimals, the
 * emission timestamp, provisional totals and the error text shown to the operator. Each slot
 * ending in _data adds rows that the slot of the same name without the suffix reads with QFETCH
 * and checks against the helper's result. Slots without a _data pair check fixed cases inline. The
 * slots share no state, and QTEST_GUILESS_MAIN runs them without creating widgets.
 */
#include "fiscal/erros.h"
#include "fiscal/regras.h"

#include <QtTest>

using namespace fiscal;

class TstRegras : public QObject
{
    Q_OBJECT
private slots:
    // The lenient reader never fails. Absent, blank or unreadable text, a currency prefix and the
    // words Infinity and NaN all give 0, and it accepts an exponent.
    void numeroLeniente_data()
    {
        QTest::addColumn<QVariant>("texto");
        QTest::addColumn<double>("esperado");
        QTest::newRow("ausente") << QVariant() << 0.0;
        QTest::newRow("vazio") << QVariant(QString()) << 0.0;
        QTest::newRow("brancos") << QVariant(QStringLiteral("   ")) << 0.0;
        QTest::newRow("letras") << QVariant(QStringLiteral("abc")) << 0.0;
        QTest::newRow("milhar e virgula") << QVariant(QStringLiteral("1.234,56")) << 1234.56;
        QTest::newRow("virgula decimal") << QVariant(QStringLiteral("12,5")) << 12.5;
        QTest::newRow("ponto decimal") << QVariant(QStringLiteral("12.5")) << 12.5;
        // Worked example: with a comma present, points are dropped and the comma becomes the
        // decimal point. So "1,234.56" becomes "1,23456" and reads as 1.23456, not 1234.56.
        QTest::newRow("virgula milhar e ponto") << QVariant(QStringLiteral("1,234.56")) << 1.23456;
        QTest::newRow("brancos em volta") << QVariant(QStringLiteral("  7 ")) << 7.0;
        QTest::newRow("cifrao") << QVariant(QStringLiteral("R$ 10,00")) << 0.0;
        QTest::newRow("negativo") << QVariant(QStringLiteral("-3,5")) << -3.5;
        // Without a comma, the point is taken as the decimal point, so "1.000" reads as one and
        // not a thousand.
        QTest::newRow("ponto sem virgula") << QVariant(QStringLiteral("1.000")) << 1.0;
        QTest::newRow("milhar com centavos") << QVariant(QStringLiteral("1.000,00")) << 1000.0;
        QTest::newRow("expoente") << QVariant(QStringLiteral("1e3")) << 1000.0;
        QTest::newRow("infinito nao e numero") << QVariant(QStringLiteral("Infinity")) << 0.0;
        QTest::newRow("nan nao e numero") << QVariant(QStringLiteral("NaN")) << 0.0;
        QTest::newRow("dois pontos") << QVariant(QStringLiteral("1.2.3")) << 0.0;
    }
    void numeroLeniente()
    {
        QFETCH(QVariant, texto);
        QFETCH(double, esperado);
        // A row with an invalid QVariant is passed as nullopt, so the absent case goes through the
        // same comparison as the texts.
        const std::optional<QString> entrada =
            texto.isValid() ? std::optional<QString>(texto.toString()) : std::nullopt;
        QCOMPARE(_toNum(entrada), esperado);
    }

    void digitos()
    {
        QCOMPARE(_digitos(QStringLiteral("11.222.333/0001-81")), QStringLiteral("11222333000181"));
        // Absent input gives an empty string rather than failing.
        QCOMPARE(_digitos(std::nullopt), QString());
        QCOMPARE(_digitos(QStringLiteral("abc")), QString());
        // Only ASCII digits count; other scripts' digits are dropped too.
        QCOMPARE(_digitos(QStringLiteral("1\u0662 3")), QStringLiteral("13"));
    }

    void safe()
    {
        QCOMPARE(_safe(QString(), QStringLiteral("PADRAO")), QStringLiteral("PADRAO"));
        QCOMPARE(_safe(std::nullopt, QStringLiteral("PADRAO")), QStringLiteral("PADRAO"));
        // The default replaces only empty or absent text. A single space is returned as given.
        QCOMPARE(_safe(QStringLiteral(" "), QStringLiteral("PADRAO")), QStringLiteral(" "));
        QCOMPARE(_safe(std::nullopt), QString());
        QCOMPARE(_safe(QStringLiteral("valor"), QStringLiteral("PADRAO")), QStringLiteral("valor"));
    }

    void escapeXml()
    {
        // Double quotes and apostrophes are left as they are here. Only the ampersand and the
        // angle brackets are replaced.
        QCOMPARE(_xmlEscape(QStringLiteral("A & B <c> \"d\" 'e'")),
                 QStringLiteral("A &amp; B &lt;c&gt; \"d\" 'e'"));
        // Text that is already escaped is escaped again, so callers must pass the raw text.
        QCOMPARE(_xmlEscape(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
    }

    // What XML cannot hold at all is left out; a carriage return is written as a reference, so that
    // it reads back as typed (a parser turns a literal one into a line feed). Tabs and line feeds stay.
    void escapeXmlDeCaracteresDeControle_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("escapado");
        QTest::newRow("U+0001 e U+001F") << QStringLiteral("A\u0001B\u001FC") << QStringLiteral("ABC");
        QTest::newRow("nulo") << QString(QStringLiteral("A") + QChar(0) + QStringLiteral("B"))
                              << QStringLiteral("AB");
        QTest::newRow("U+FFFE e U+FFFF") << QStringLiteral("A\uFFFEB\uFFFF") << QStringLiteral("AB");
        QTest::newRow("substituto sozinho")
            << QString(QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B")) << QStringLiteral("AB");
        // A surrogate pair that forms one valid character is kept, unlike the lone surrogate of
        // the row above.
        QTest::newRow("par de substitutos fica")
            << QStringLiteral("A\U0001F600B") << QStringLiteral("A\U0001F600B");
        QTest::newRow("quebras e tabulacao")
            << QStringLiteral("A\r\nB\tC\n") << QStringLiteral("A&#13;\nB\tC\n");
        QTest::newRow("com marcacao") << QStringLiteral("<\u0002&>") << QStringLiteral("&lt;&amp;&gt;");
    }
    void escapeXmlDeCaracteresDeControle()
    {
        QFETCH(QString, texto);
        QFETCH(QString, escapado);
        QCOMPARE(_xmlEscape(texto), escapado);
        // The quoting variant drops and replaces the same characters and also writes the double
        // quote as &quot;. Appending one quote to every row checks both behaviours at once.
        QCOMPARE(_xmlEscapeComAspas(texto + QLatin1Char('"')), escapado + QStringLiteral("&quot;"));
    }

    void duasCasas_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        // The double nearest 2.675 lies just below it, so it rounds down. 0.125 is exact in
        // binary, and its exact half rounds away from zero, to 0.13 or to -0.13.
        QTest::newRow("2.675 fica abaixo da metade") << 2.675 << QStringLiteral("2.67");
        QTest::newRow("0.125 metade exata sobe") << 0.125 << QStringLiteral("0.13");
        QTest::newRow("inteiro") << 10.0 << QStringLiteral("10.00");
        QTest::newRow("negativo metade exata") << -0.125 << QStringLiteral("-0.13");
        QTest::newRow("1.005 abaixo da metade") << 1.005 << QStringLiteral("1.00");
        // The double for 9.995 is below the half, so there is no carry. 9.9951 is above it and
        // carries into 10.00.
        QTest::newRow("vai um") << 9.995 << QStringLiteral("9.99");
        QTest::newRow("vai um exato") << 9.9951 << QStringLiteral("10.00");
        // A negative value that rounds to zero prints without a minus sign.
        QTest::newRow("zero negativo sem sinal") << -0.001 << QStringLiteral("0.00");
        QTest::newRow("grande") << 1234567.891 << QStringLiteral("1234567.89");
    }
    void duasCasas()
    {
        QFETCH(double, valor);
        QFETCH(QString, texto);
        QCOMPARE(_fmt2(valor), texto);
        // The rounded double must equal the printed text read back, so the two helpers cannot
        // disagree.
        QCOMPARE(_round2(valor), texto.toDouble());
    }

    void outrasCasas()
    {
        QCOMPARE(_fixo(19.9, 4), QStringLiteral("19.9000"));
        // An exact half rounds up even with no decimal places, so 2.5 gives "3".
        QCOMPARE(_fixo(2.5, 0), QStringLiteral("3"));
        QCOMPARE(_fixo(1.2345, 3), QStringLiteral("1.234")); // 1.2345 is just below the half in binary
        QCOMPARE(_fixo(0.0005, 3), QStringLiteral("0.001"));
        QCOMPARE(_fixo(-12.5, 1), QStringLiteral("-12.5"));
    }

    void dataHoraEmissao_data()
    {
        QTest::addColumn<QDateTime>("momento");
        QTest::addColumn<QString>("texto");
        // The output is always at -03:00, whatever zone the QDateTime carries. 01:30 UTC on 1
        // January becomes 22:30 on the day before.
        QTest::newRow("atravessa a meia-noite UTC") << QDateTime(QDate(2026, 1, 1), QTime(1, 30, 0), Qt::UTC)
                                                    << QStringLiteral("2025-12-31T22:30:00-03:00");
        QTest::newRow("campos de um digito") << QDateTime(QDate(2026, 1, 5), QTime(12, 7, 3), Qt::UTC)
                                             << QStringLiteral("2026-01-05T09:07:03-03:00");
        // 02:00 in Tokyo is 17:00 UTC on 28 February. Three hours back, that gives 14:00.
        QTest::newRow("fuso da maquina nao conta")
            << QDateTime(QDate(2026, 3, 1), QTime(2, 0, 0), QTimeZone("Asia/Tokyo"))
            << QStringLiteral("2026-02-28T14:00:00-03:00");
        // Milliseconds are dropped, not rounded, so 23:59:59.999 stays in the same second.
        QTest::newRow("fracao descartada") << QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59, 999), Qt::UTC)
                                           << QStringLiteral("2026-06-30T20:59:59-03:00");
    }
    void dataHoraEmissao()
    {
        QFETCH(QDateTime, momento);
        QFETCH(QString, texto);
        QCOMPARE(_formatDhEmiSp(momento), texto);
    }

    void totaisProvisorios()
    {
        // An empty item list gives zero for both the total and the ICMS.
        QCOMPARE(_calcularTotais({}), std::make_pair(0.0, 0.0));
        const auto [total, icms] = _calcularTotais({{{QStringLiteral("quantidade"), QStringLiteral("2")},
                                                     {QStringLiteral("valor"), QStringLiteral("10,50")}}});
        QCOMPARE(total, 21.0);
        // 2 × 10,50 gives 21.00, and the ICMS of 3.78 is 18% of that total.
        QCOMPARE(icms, 3.78);
        // A missing key counts as 0; items add up in order.
        const auto dois = _calcularTotais({{{QStringLiteral("quantidade"), QStringLiteral("3")}},
                                           {{QStringLiteral("quantidade"), QStringLiteral("1")},
                                            {QStringLiteral("valor"), QStringLiteral("1.000,00")}}});
        // The first item has no value, so it adds 3 × 0. The second adds 1 × 1000.00, which makes
        // 1000.
        QCOMPARE(dois.first, 1000.0);
        // Each line counts as the document writes it, rounded to the cent: 0.13 + 0.13, not 0.25.
        const ProdutoItem centavo{{QStringLiteral("quantidade"), QStringLiteral("1")},
                                  {QStringLiteral("valor"), QStringLiteral("0,125")}};
        QCOMPARE(_fmt2(_calcularTotais({centavo, centavo}).first), QStringLiteral("0.26"));
        const ProdutoItem terco{{QStringLiteral("quantidade"), QStringLiteral("3")},
                                {QStringLiteral("valor"), QStringLiteral("0,335")}};
        // Each line of 3 × 0,335 rounds to 1.01, so three lines make 3.03.
        QCOMPARE(_fmt2(_calcularTotais({terco, terco, terco}).first), QStringLiteral("3.03"));
        // 0.55 matches 18% of the rounded 3.03 total (0.5454), brought to the cent. Three per-line
        // amounts of 0.18 would give 0.54 instead.
        QCOMPARE(_fmt2(_calcularTotais({terco, terco, terco}).second), QStringLiteral("0.55"));
    }

    void textoDoErroExibido()
    {
        // An application error is shown with the "Exception: " prefix. Plain text errors and
        // standard exceptions are shown as their message alone.
        QCOMPARE(textoDoErro(ErroAplicacao(QStringLiteral("Chave de acesso inválida."))),
                 QStringLiteral("Exception: Chave de acesso inválida."));
        QCOMPARE(textoDoErro(ErroTexto(QStringLiteral("sem prefixo"))), QStringLiteral("sem prefixo"));
        QCOMPARE(textoDoErro(std::runtime_error("falha da plataforma")),
                 QStringLiteral("falha da plataforma"));
    }

    // What an operator types: the comma of Brazil or the point of the layout, never 0 for a number
    // that is not one.
    void numeroDigitado_data()
    {
        // Unlike the lenient reader, a wrong grouping is rejected. Points need a comma after them,
        // each group after a point must have three digits, and the American layout fails.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("lido");
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("comPonto");
        QTest::newRow("virgula") << "5,30" << true << 5.30 << "5.30";
        QTest::newRow("ponto") << " 5.30 " << true << 5.30 << "5.30";
        QTest::newRow("milhar e virgula") << "1.234,56" << true << 1234.56 << "1234.56";
        QTest::newRow("milhoes") << "12.345.678,9" << true << 12345678.9 << "12345678.9";
        QTest::newRow("inteiro") << "3" << true << 3.0 << "3";
        QTest::newRow("virgula sem inteiros") << ",5" << true << 0.5 << "0.5";
        QTest::newRow("virgula no fim") << "5," << true << 5.0 << "5";
        QTest::newRow("negativo") << "-3,5" << true << -3.5 << "-3.5";
        // Blank text reads as 0 but converts to an empty string, not to "0".
        QTest::newRow("branco") << "  " << true << 0.0 << "";
        // Rejected text is returned unchanged by the point conversion, so the operator still sees
        // what was typed.
        QTest::newRow("letras") << "abc" << false << 0.0 << "abc";
        QTest::newRow("moeda") << "R$ 5,30" << false << 0.0 << "R$ 5,30";
        QTest::newRow("milhar americano") << "1,234.56" << false << 0.0 << "1,234.56";
        QTest::newRow("duas virgulas") << "1,2,3" << false << 0.0 << "1,2,3";
        QTest::newRow("grupo torto") << "1.23,4" << false << 0.0 << "1.23,4";
        QTest::newRow("pontos sem virgula") << "1.234.567" << false << 0.0 << "1.234.567";
        QTest::newRow("so virgula") << "," << false << 0.0 << ",";
    }
    void numeroDigitado()
    {
        QFETCH(QString, texto);
        QFETCH(bool, lido);
        QFETCH(double, valor);
        QFETCH(QString, comPonto);
        // The optional reader and the point conversion are checked on every row, whether or not
        // the text is a number.
        QCOMPARE(lerNumeroDigitado(texto).has_value(), lido);
        QCOMPARE(numeroDigitadoComPonto(texto), comPonto);
        if (lido) {
            QCOMPARE(*lerNumeroDigitado(texto), valor);
            QCOMPARE(fiscal::numeroDigitado(texto, QStringLiteral("Desconto")), valor);
            return;
        }
        try {
            // On rejection, the throwing reader raises ErroAplicacao. Its message names the field
            // and quotes the trimmed text with an example of valid input.
            fiscal::numeroDigitado(texto, QStringLiteral("Desconto (vDesc)"));
            QFAIL("aceito");
        } catch (const ErroAplicacao &e) {
            QCOMPARE(textoDoErro(e), QStringLiteral("Exception: Desconto (vDesc): \"%1\" não é um número "
                                                    "(digite, por exemplo, 5,30 ou 1.234,56).")
                                         .arg(texto.trimmed()));
        }
        // An absent value reads as 0 without raising an error.
        QCOMPARE(fiscal::numeroDigitado(std::nullopt, QStringLiteral("Desconto")), 0.0);
    }

    void leiturasEstritas()
    {
        // The strict reader accepts only the point as a decimal separator, so "50,5" gives 0 and
        // not 50.5.
        QCOMPARE(numeroComPonto(QStringLiteral("100")), 100.0);
        QCOMPARE(numeroComPonto(QStringLiteral("50.5")), 50.5);
        QCOMPARE(numeroComPonto(QStringLiteral("50,5")), 0.0);
        QCOMPARE(numeroComPonto(std::nullopt), 0.0);
        // Leading zeros are accepted. Trailing letters and empty text give nullopt, not 0.
        QCOMPARE(inteiro(QStringLiteral("007")), std::optional<qint64>(7));
        QCOMPARE(inteiro(QStringLiteral("1a")), std::optional<qint64>());
        QCOMPARE(inteiro(QStringLiteral("")), std::optional<qint64>());
    }
};

QTEST_GUILESS_MAIN(TstRegras)
#include "tst_regras.moc"
