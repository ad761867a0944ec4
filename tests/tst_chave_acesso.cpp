/*
 * Checks how an NFC-e access key and its consultation QR code are built. montarChaveAcesso
 * assembles the 44-digit key from the emitter's parts and an emission date. _calcularDV supplies
 * the key's final check digit. montarQrCodeNfce turns a finished key, amounts, token and CSC into
 * the query URL with its hash. The key tests pin each field's offset and padding, the check-digit
 * rows cover each branch of the remainder rule, and the QR test compares whole URLs, so any change
 * in field order or number formatting fails here.
 */
#include "fiscal/chave_acesso.h"

#include <QRegularExpression>
#include <QtTest>

using namespace fiscal;

class TstChaveAcesso : public QObject
{
    Q_OBJECT
private slots:
    // Only the date's year and month reach the key (20 January 2026 gives 2601); the leading 35
    // comes from none of the five parts, and the absent cNF becomes 12345678.
    void exemploTrabalhado()
    {
        // January 2026, CNPJ of fourteen zeros, model 65, series 1, number 1, no cNF: the weighted
        // sum of the 43 digits is 340, remainder 10, check digit 1.
        const QString chave = montarChaveAcesso({QStringLiteral("00000000000000"), QStringLiteral("65"),
                                                 QStringLiteral("1"), QStringLiteral("1"), std::nullopt},
                                                QDate(2026, 1, 20));
        // Read in order: 35, 2601, the fourteen zeros, 65, 001, 000000001, a fixed 1, 12345678 and
        // the check digit 1 from the sum above, 44 characters in all.
        QCOMPARE(chave, QStringLiteral("35260100000000000000650010000000011123456781"));
        QCOMPARE(chave.size(), 44);
    }

    // The first four rows differ only in the number field, so the remainder changes: remainders 0
    // and 1 both give 0, and any other remainder r gives 11 - r (2 gives 9, 10 gives 1).
    void digitoVerificador_data()
    {
        QTest::addColumn<QString>("digitos");
        QTest::addColumn<int>("dv");
        QTest::newRow("resto 0") << QStringLiteral("3526010000000000000065001000000005112345678") << 0;
        QTest::newRow("resto 1") << QStringLiteral("3526010000000000000065001000000009112345678") << 0;
        QTest::newRow("resto 2") << QStringLiteral("3526010000000000000065001000000002112345678") << 9;
        QTest::newRow("resto 10") << QStringLiteral("3526010000000000000065001000000001112345678") << 1;
        // The tenth digit from the right carries weight 3 (2 to 9, then 2, 3): sum 3, 11 - 3 = 8.
        QTest::newRow("pesos recomecam em 2") << QStringLiteral("1000000000") << 8;
    }
    void digitoVerificador()
    {
        QFETCH(QString, digitos);
        QFETCH(int, dv);
        // _calcularDV takes the digits without their check digit; the last row shows it accepts
        // fewer than 43 digits and weighs them from the right.
        QCOMPARE(_calcularDV(digitos), dv);
    }

    void partesDaChave()
    {
        const QDate data(2026, 11, 3);
        // Every variant uses the same November 2026 date, so any difference between keys comes
        // from the parts alone.
        const auto chave = [&](PartesChave p) { return montarChaveAcesso(p, data); };
        const PartesChave base{QStringLiteral("11222333000181"), QStringLiteral("55"), QStringLiteral("1"),
                               QStringLiteral("123"), QStringLiteral("87654321")};
        // Layout traced on one key: UF and YYMM at 0 to 5, CNPJ at 6 to 19, model at 20 to 21,
        // series zero-padded to 3, number to 9, a fixed 1 at 34, cNF at 35 to 42, check digit at
        // 43.
        const QString k = chave(base);
        QCOMPARE(k.left(6), QStringLiteral("352611"));
        QCOMPARE(k.mid(6, 14), QStringLiteral("11222333000181"));
        QCOMPARE(k.mid(20, 2), QStringLiteral("55"));
        QCOMPARE(k.mid(22, 3), QStringLiteral("001"));
        QCOMPARE(k.mid(25, 9), QStringLiteral("000000123"));
        QCOMPARE(k.mid(34, 1), QStringLiteral("1"));
        QCOMPARE(k.mid(35, 8), QStringLiteral("87654321"));

        // Dots, slash and dash are dropped from the CNPJ before it is placed, giving the identical
        // key.
        PartesChave pontuado = base;
        pontuado.cnpj = QStringLiteral("11.222.333/0001-81");
        QCOMPARE(chave(pontuado), k);

        // An absent cNF and an empty one differ: absent gets the default 12345678, while empty is
        // zero-padded to 00000000.
        PartesChave semCnf = base;
        semCnf.cNF = std::nullopt;
        QCOMPARE(chave(semCnf).mid(35, 8), QStringLiteral("12345678"));
        PartesChave cnfVazio = base;
        cnfVazio.cNF = QString();
        QCOMPARE(chave(cnfVazio).mid(35, 8), QStringLiteral("00000000"));

        // A part longer than its width is kept whole and the key grows.
        PartesChave longo = base;
        // Ten digits against a width of nine give 45 characters, and every field after the number
        // moves one place right.
        longo.nNF = QStringLiteral("1234567890");
        QCOMPARE(chave(longo).size(), 45);
    }

    void qrCode()
    {
        ParametrosQrCode p;
        p.urlBase = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/nfce/qrcode");
        p.chave = QStringLiteral("35260100000000000000650010000000011123456781");
        p.tpAmb = 2;
        p.cDest = QStringLiteral("12345678909");
        p.dhEmi = QStringLiteral("2026-01-05T09:07:03-03:00");
        p.vNF = 10;
        p.vICMS = 1.8;
        p.idToken = QStringLiteral("000001");
        p.csc = QStringLiteral("CSCPRODUCAO123");
        // Parameters come as chNFe, nVersao fixed at 100, tpAmb, cDest, dhEmi, vNF and vICMS with
        // two decimals (10 becomes 10.00, 1.8 becomes 1.80), a fixed digVal and cIdToken; the CSC
        // never appears in the URL, only in the hashed text.
        const QString texto = montarQrCodeNfce(p);
        // Hash computed independently (SHA-1 of the parameter text followed by the CSC).
        QCOMPARE(texto,
                 QStringLiteral("https://www.nfce.fazenda.sp.gov.br/nfce/qrcode?"
                                "chNFe=35260100000000000000650010000000011123456781&nVersao=100&tpAmb=2"
                                "&cDest=12345678909&dhEmi=2026-01-05T09:07:03-03:00&vNF=10.00&vICMS=1.80"
                                "&digVal=HASHXML&cIdToken=000001"
                                "&cHashQRCode=209B832307B0D5BABA32D3491FC6ECF13369E972"));

        // The same parameters are reused with an empty cDest, tpAmb 1 and new amounts: the cDest
        // pair is left out entirely and the expected hash differs.
        p.cDest.clear();
        p.tpAmb = 1;
        p.vNF = 39.8;
        p.vICMS = 7.164;
        const QString semConsumidor = montarQrCodeNfce(p);
        QVERIFY(!semConsumidor.contains(QStringLiteral("cDest")));
        QVERIFY(
            semConsumidor.endsWith(QStringLiteral("&cHashQRCode=1FAD1D620B4E35ADA058E4120DFB472D7CDC8375")));
    }
};

// The GUI-less main suffices because only strings are built here.
QTEST_GUILESS_MAIN(TstChaveAcesso)
#include "tst_chave_acesso.moc"
