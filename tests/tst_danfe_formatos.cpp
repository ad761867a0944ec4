/*
 * Checks the text helpers through which the DANFE screens display values: money amounts, access
 * keys in groups of four, dates and times in the NFC-e and NF-e layouts, truncated texts, payment
 * and recipient labels, and per-item totals. Each data function feeds QVariant rows so that a
 * missing value and an empty string reach the helpers as distinct inputs: opcional turns an
 * invalid QVariant into std::nullopt and anything else into a QString. Where two helpers cover the
 * same field, one row checks both, so they must agree or differ exactly as the expected columns
 * say.
 */
#include "fiscal/danfe_formatos.h"
#include "fiscal/regras.h"

#include <QtTest>

using namespace fiscal::danfe;

namespace {

std::optional<QString> opcional(const QVariant &v)
{
    // Only an invalid QVariant means absent; an empty QString still becomes a present, empty
    // value.
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

} // namespace

class TstDanfeFormatos : public QObject
{
    Q_OBJECT
private slots:
    void moeda_data()
    {
        QTest::addColumn<QVariant>("texto");
        QTest::addColumn<QString>("esperado");
        // Absent and empty both read as zero.
        QTest::newRow("ausente") << QVariant() << "0,00";
        QTest::newRow("vazio") << QVariant(QString()) << "0,00";
        QTest::newRow("ponto") << QVariant("12.5") << "12,50";
        QTest::newRow("virgula") << QVariant("12,5") << "12,50";
        // A value that already has a thousands dot and a decimal comma is left as written, not
        // reparsed.
        QTest::newRow("milhar fica como esta") << QVariant("1.234,56") << "1.234,56";
        // Text that is not a number comes back unchanged instead of becoming zero.
        QTest::newRow("texto fica como esta") << QVariant("abc") << "abc";
        QTest::newRow("inteiro") << QVariant("150") << "150,00";
        QTest::newRow("negativo") << QVariant("-3") << "-3,00";
        // No thousands separators are added, and the third decimal rounds away: .891 becomes ,89.
        QTest::newRow("sem agrupamento") << QVariant("1234567.891") << "1234567,89";
        // 0.125 is exact in binary: a true half rounds up; 2.675 is stored just below the half.
        QTest::newRow("meio exato") << QVariant("0,125") << "0,13";
        QTest::newRow("abaixo do meio") << QVariant("2.675") << "2,67";
        // Surrounding blanks are dropped before parsing.
        QTest::newRow("brancos em volta") << QVariant(" 7 ") << "7,00";
        QTest::newRow("quatro casas") << QVariant("0.3163") << "0,32";
    }
    void moeda()
    {
        QFETCH(QVariant, texto);
        QFETCH(QString, esperado);
        // Both money helpers must give the same text for every row.
        QCOMPARE(_formatMoeda(opcional(texto)), esperado);
        QCOMPARE(_formatarMoeda(opcional(texto)), esperado);
    }

    void chaveEmGrupos_data()
    {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("esperado");
        // An empty key shows a fixed placeholder instead of an empty line.
        QTest::newRow("vazia") << QString() << "CHAVE NÃO IDENTIFICADA";
        // Each complete group of four is followed by a space, so 44 digits give 11 groups and a
        // trailing space.
        QTest::newRow("44 digitos") << "35240511222333000181650010000001231123456788"
                                    << "3524 0511 2223 3300 0181 6500 1000 0001 2311 2345 6788 ";
        // The space goes only after a full group: "1234" gets one, the remaining "56" none.
        QTest::newRow("ultimo grupo curto") << "123456"
                                            << "1234 56";
        QTest::newRow("dois grupos inteiros") << "12345678"
                                              << "1234 5678 ";
        // Fewer than four digits form no full group, so no space is added.
        QTest::newRow("menos de quatro") << "123"
                                         << "123";
    }
    void chaveEmGrupos()
    {
        QFETCH(QString, chave);
        QFETCH(QString, esperado);
        QCOMPARE(_formatarChaveAcesso(chave), esperado);
    }

    void dataHora_data()
    {
        QTest::addColumn<QVariant>("texto");
        // NFC-e layout: date, one space, time with seconds; NF-e layout: date, two spaces, hours
        // and minutes.
        QTest::addColumn<QString>("nfce");
        QTest::addColumn<QString>("nfe");
        // The document's own date and time, as written before the offset.
        QTest::newRow("com fuso: os campos do documento")
            << QVariant("2024-05-01T10:15:30-03:00") << "01/05/2024 10:15:30"
            << "01/05/2024  10:15";
        QTest::newRow("08:45:33-03:00") << QVariant("2024-05-01T08:45:33-03:00") << "01/05/2024 08:45:33"
                                        << "01/05/2024  08:45";
        QTest::newRow("sem fuso") << QVariant("2024-05-01T10:15:30") << "01/05/2024 10:15:30"
                                  << "01/05/2024  10:15";
        QTest::newRow("Z") << QVariant("2024-05-01T10:15:30Z") << "01/05/2024 10:15:30"
                           << "01/05/2024  10:15";
        // A positive offset is not applied either: converting to UTC would move 01:15 to 23:15 of
        // the previous day.
        QTest::newRow("fuso positivo") << QVariant("2024-05-01T01:15:30+02:00") << "01/05/2024 01:15:30"
                                       << "01/05/2024  01:15";
        // 22:00 at -03:00 is 01:00 of the next year in UTC, yet the date stays as written.
        QTest::newRow("nao vira o dia") << QVariant("2024-12-31T22:00:00-03:00") << "31/12/2024 22:00:00"
                                        << "31/12/2024  22:00";
        // Fractions of a second are dropped, not rounded: 30.750 stays 30.
        QTest::newRow("fracao de segundo")
            << QVariant("2024-05-01T10:15:30.750-03:00") << "01/05/2024 10:15:30"
            << "01/05/2024  10:15";
        // An offset written without a colon still parses.
        QTest::newRow("fuso sem dois pontos") << QVariant("2024-05-01T10:15:30-0300") << "01/05/2024 10:15:30"
                                              << "01/05/2024  10:15";
        QTest::newRow("ausente") << QVariant() << ""
                                 << "";
        QTest::newRow("vazio") << QVariant(QString()) << ""
                               << "";
        // Text that does not parse as a date is returned as given.
        QTest::newRow("nao e data") << QVariant("ontem") << "ontem"
                                    << "ontem";
        // February 30 does not exist, so the text comes back unchanged rather than rolled into
        // March.
        QTest::newRow("dia inexistente") << QVariant("2024-02-30T10:00:00") << "2024-02-30T10:00:00"
                                         << "2024-02-30T10:00:00";
    }
    void dataHora()
    {
        QFETCH(QVariant, texto);
        QFETCH(QString, nfce);
        QFETCH(QString, nfe);
        QCOMPARE(_formatarDataHora(opcional(texto)), nfce);
        QCOMPARE(_formatarDataHoraNfe(opcional(texto)), nfe);
    }

    // The QDateTime overload formats the moment in the NFC-e layout, zero-padding each field: 5
    // January at 9:07:03 gives 05/01/2026 09:07:03.
    void dataHoraDoMomentoLocal()
    {
        const QDateTime momento(QDate(2026, 1, 5), QTime(9, 7, 3));
        QCOMPARE(_formatarDataHora(momento), QStringLiteral("05/01/2026 09:07:03"));
    }

    void limitarTexto_data()
    {
        QTest::addColumn<QVariant>("texto");
        QTest::addColumn<QString>("esperado");
        const QString trinta = QStringLiteral("ABCDEFGHIJ").repeated(3);
        QTest::newRow("30 inteiro") << QVariant(trinta) << trinta;
        // The cut keeps 30 characters and appends "...", giving 33 characters, more than the
        // original 31.
        QTest::newRow("31 cortado") << QVariant(trinta + "K") << trinta + "...";
        // Characters are counted, not UTF-8 bytes: 30 'Ç' take 60 bytes yet are kept whole.
        QTest::newRow("acentos contam um")
            << QVariant(QStringLiteral("Ç").repeated(30)) << QStringLiteral("Ç").repeated(30);
        // Absent text becomes empty.
        QTest::newRow("ausente") << QVariant() << "";
    }
    void limitarTexto()
    {
        QFETCH(QVariant, texto);
        QFETCH(QString, esperado);
        QCOMPARE(_limitarTexto(opcional(texto)), esperado);
    }

    void pagamento_data()
    {
        QTest::addColumn<QVariant>("tPag");
        QTest::addColumn<QString>("rotulo");
        QTest::newRow("01") << QVariant("01") << "Dinheiro";
        QTest::newRow("02") << QVariant("02") << "Cheque";
        QTest::newRow("03") << QVariant("03") << "C. Crédito";
        QTest::newRow("04") << QVariant("04") << "C. Débito";
        QTest::newRow("05") << QVariant("05") << "Crédito Loja";
        QTest::newRow("10") << QVariant("10") << "V. Alimentação";
        QTest::newRow("11") << QVariant("11") << "V. Refeição";
        QTest::newRow("15") << QVariant("15") << "Boleto";
        QTest::newRow("17") << QVariant("17") << "PIX";
        QTest::newRow("99") << QVariant("99") << "Outros";
        // Codes outside the table map to "Outros".
        QTest::newRow("06 fora da tabela") << QVariant("06") << "Outros";
        // The lookup matches the two-digit text exactly, so "1" does not find "01".
        QTest::newRow("1 sem zero") << QVariant("1") << "Outros";
        QTest::newRow("ausente") << QVariant() << "Outros";
    }
    void pagamento()
    {
        QFETCH(QVariant, tPag);
        QFETCH(QString, rotulo);
        QCOMPARE(_getDescricaoPagamento(opcional(tPag)), rotulo);
    }

    void tipoDestinatario_data()
    {
        QTest::addColumn<QVariant>("indIEDest");
        QTest::addColumn<QString>("nfce");
        QTest::addColumn<QString>("nfe");
        QTest::newRow("1") << QVariant("1") << "1 - CONTRIBUINTE ICMS"
                           << "Contribuinte ICMS";
        QTest::newRow("2") << QVariant("2") << "2 - CONTRIBUINTE ISENTO"
                           << "Contribuinte Isento de Inscrição Estadual";
        QTest::newRow("9") << QVariant("9") << "9 - NÃO CONTRIBUINTE"
                           << "Não Contribuinte ICMS";
        // Unknown and absent indicators differ per layout: the NFC-e label falls back to the
        // non-contributor text, the NF-e one to "Não Informado".
        QTest::newRow("outro") << QVariant("3") << "9 - NÃO CONTRIBUINTE"
                               << "Não Informado";
        QTest::newRow("ausente") << QVariant() << "9 - NÃO CONTRIBUINTE"
                                 << "Não Informado";
    }
    void tipoDestinatario()
    {
        QFETCH(QVariant, indIEDest);
        QFETCH(QString, nfce);
        QFETCH(QString, nfe);
        QCOMPARE(_getDescricaoTipoDestinatario(opcional(indIEDest)), nfce);
        // The NFC-e and NF-e labels come from two separate functions fed the same indicator.
        QCOMPARE(_traduzirTipoContribuinte(opcional(indIEDest)), nfe);
    }

    // The screen's totals read numbers with a decimal point only: a comma value counts as 0.
    void totaisPorItem()
    {
        const QList<ProdutoItem> itens{
            {{"valor", "10.5"}, {"quantidade", "2"}},
            {{"valor", "10,50"}, {"quantidade", "2"}},
            {{"quantidade", "3"}},
            {{"valor", "1.25"}, {"quantidade", "4"}},
        };
        // Worked: 10.5 × 2 = 21, the comma row and the row without "valor" add 0, and 1.25 × 4 =
        // 5, for a total of 26; ICMS is 18% of the same two products, so it counts exactly the
        // rows the total counts.
        const auto [total, icms] = fiscal::_calcularTotaisPorItem(itens);
        QCOMPARE(total, 26.0);
        QCOMPARE(icms, 10.5 * 2 * 0.18 + 1.25 * 4 * 0.18);
        // An empty list gives zero for both sums.
        QCOMPARE(fiscal::_calcularTotaisPorItem({}), std::make_pair(0.0, 0.0));
    }
};

// The helpers need no application object, so QTEST_APPLESS_MAIN creates none.
QTEST_APPLESS_MAIN(TstDanfeFormatos)
#include "tst_danfe_formatos.moc"
