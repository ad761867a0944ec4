// The checks made before signing and transmitting, and the reading of an A1 certificate, without a
// screen: what passes, and the text each failure carries.
#include "modules/conferencia_envio.h"
#include "modules/documento_state.h"
#include "plataforma/certificado_a1.h"
#include "suporte/arquivos.h"
#include "suporte/certificado_teste.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Turns a result into the text the tables compare: empty on success, the error message otherwise,
// so a row expecting an empty string expects a pass.
QString falhaDe(const Resultado<void> &r)
{
    return r ? QString() : r.erro();
}

} // namespace

class TstConferenciaEnvio : public QObject
{
    Q_OBJECT
private slots:
    // For A1, an absent or empty path fails before the password is looked at, and an empty string
    // counts as absent. A3 needs only its identifier and ignores filled A1 fields. Types 0 and 3
    // fail even with every field filled.
    void certificado_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<std::optional<QString>>("caminho");
        QTest::addColumn<std::optional<QString>>("senha");
        QTest::addColumn<std::optional<QString>>("a3");
        QTest::addColumn<QString>("falha"); // empty: passes
        const std::optional<QString> nada;
        const std::optional<QString> vazio(QString{});
        const std::optional<QString> pfx(QStringLiteral("/certs/a1.pfx"));
        const std::optional<QString> s(QStringLiteral("1234"));
        const std::optional<QString> id(QStringLiteral("SERIAL-A3"));
        QTest::newRow("A1 completo") << 1 << pfx << s << nada << QString();
        QTest::newRow("A1 sem nada: o caminho primeiro")
            << 1 << nada << nada << nada << QStringLiteral("Caminho do certificado não informado.");
        QTest::newRow("A1 caminho vazio")
            << 1 << vazio << s << nada << QStringLiteral("Caminho do certificado não informado.");
        // A filled A3 identifier does not stand in for the missing A1 password.
        QTest::newRow("A1 sem senha")
            << 1 << pfx << vazio << id << QStringLiteral("Senha do certificado não informada.");
        QTest::newRow("A3 com id") << 2 << nada << nada << id << QString();
        QTest::newRow("A3 sem id, A1 preenchido")
            << 2 << pfx << s << vazio
            << QStringLiteral("Nome ou Number Serial, do certificado não informado.");
        QTest::newRow("tipo 0") << 0 << pfx << s << id
                                << QStringLiteral("Tipo de certificado inválido ou não selecionado.");
        QTest::newRow("tipo 3") << 3 << pfx << s << id
                                << QStringLiteral("Tipo de certificado inválido ou não selecionado.");
    }
    void certificado()
    {
        QFETCH(int, tipo);
        QFETCH(std::optional<QString>, caminho);
        QFETCH(std::optional<QString>, senha);
        QFETCH(std::optional<QString>, a3);
        QFETCH(QString, falha);
        ConfiguracaoDocumento c;
        c.certificadoTipo = tipo;
        c.certificadoPath = caminho;
        c.certificadoSenha = senha;
        c.certificadoA3ID = a3;
        QCOMPARE(falhaDe(conferencia_envio::certificado(c)), falha);
    }

    void tokenECsc()
    {
        QCOMPARE(falhaDe(conferencia_envio::tokenECsc(QStringLiteral("000001"), QStringLiteral("CSC"))),
                 QString());
        // The token is checked first.
        QCOMPARE(falhaDe(conferencia_envio::tokenECsc(QString(), QString())),
                 QStringLiteral("idToken (cIdToken) não informado."));
        // With the token present, an empty CSC is the failure that remains.
        QCOMPARE(falhaDe(conferencia_envio::tokenECsc(QStringLiteral("000001"), QString())),
                 QStringLiteral("CSC não informado."));
    }

    // The payments of the document itself against its own total: the change a sale carries, a
    // discount or freight in vNF, and the exceptions of the NF-e; a stop names the amounts.
    void pagamentos_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("falha"); // empty: passes
        // Builds a minimal note: each "tPag=vPag" string becomes one detPag, a null vTroco leaves
        // the element out (unlike "0.00"), and vFrete is always 5.00.
        const auto nota = [](const char *mod, const char *finNFe, const char *vNF,
                             const QStringList &pagamentos, const char *vTroco) {
            QString pag;
            for (const QString &p : pagamentos) {
                const QStringList partes = p.split(QLatin1Char('='));
                pag += QStringLiteral("<detPag><tPag>%1</tPag><vPag>%2</vPag></detPag>")
                           .arg(partes.at(0), partes.at(1));
            }
            if (vTroco)
                pag += QStringLiteral("<vTroco>%1</vTroco>").arg(QLatin1String(vTroco));
            return QStringLiteral("<NFe><infNFe Id=\"NFe1\"><ide><mod>%1</mod><finNFe>%2</finNFe></ide>"
                                  "<total><ICMSTot><vFrete>5.00</vFrete><vNF>%3</vNF></ICMSTot></total>"
                                  "<pag>%4</pag></infNFe></NFe>")
                .arg(QLatin1String(mod), QLatin1String(finNFe), QLatin1String(vNF), pag);
        };
        // Appended only to amount mismatches; malformed values and unreadable XML carry no such
        // suffix.
        const QString corrija = QStringLiteral(" Corrija antes de transmitir.");
        QTest::newRow("NFC-e igual") << nota("65", "1", "65.30", {"01=65.30"}, nullptr) << QString();
        // 10.50 paid against 10.45 with 0.05 change: the excess equals vTroco exactly.
        QTest::newRow("NFC-e com troco") << nota("65", "1", "10.45", {"01=10.50"}, "0.05") << QString();
        // 40.00 + 20.00 = 60.00, and 60.00 - 49.80 = 10.20 is the change declared.
        QTest::newRow("NFC-e dois pagamentos e troco")
            << nota("65", "1", "49.80", {"01=40.00", "03=20.00"}, "10.20") << QString();
        QTest::newRow("NFC-e com desconto no vNF")
            << nota("65", "1", "60.00", {"01=60.00"}, nullptr) << QString();
        // A change of 0.00 with no excess passes, whereas 1.00 in the same situation fails below.
        QTest::newRow("NFC-e troco zero sem excesso")
            << nota("65", "1", "55.00", {"01=55.00"}, "0.00") << QString();
        // One cent short is enough to fail; both amounts are shown with two decimals.
        QTest::newRow("NFC-e um centavo a menos")
            << nota("65", "1", "65.30", {"01=65.29"}, nullptr)
            << QStringLiteral("A soma dos pagamentos (R$ 65.29) é menor que o total da nota (R$ 65.30).") +
                   corrija;
        QTest::newRow("NFC-e excesso sem troco")
            << nota("65", "1", "10.45", {"01=10.50"}, nullptr)
            << QStringLiteral("A soma dos pagamentos (R$ 10.50) excede o total da nota (R$ 10.45) e o troco "
                              "(vTroco) não foi informado.") +
                   corrija;
        // The excess is 0.05, so a change of 0.50 fails, and the message quotes the two amounts
        // the change is derived from.
        QTest::newRow("NFC-e troco errado")
            << nota("65", "1", "10.45", {"01=10.50"}, "0.50")
            << QStringLiteral(
                   "O troco (R$ 0.50) difere da soma dos pagamentos (R$ 10.50) menos o total da nota "
                   "(R$ 10.45).") +
                   corrija;
        QTest::newRow("NFC-e troco sem excesso")
            << nota("65", "1", "10.00", {"01=10.00"}, "1.00")
            << QStringLiteral(
                   "O troco (R$ 1.00) difere da soma dos pagamentos (R$ 10.00) menos o total da nota "
                   "(R$ 10.00).") +
                   corrija;
        // A comma decimal is rejected as not a value and quoted as written.
        QTest::newRow("NFC-e vírgula no vPag não é valor")
            << nota("65", "1", "65.30", {"01=65,30"}, nullptr)
            << QStringLiteral("O valor de um pagamento (vPag) no XML não é um valor: \"65,30\".");
        // With no detPag the sum is 0.00 and fails as less than the total.
        QTest::newRow("NFC-e sem pagamentos")
            << nota("65", "1", "65.30", {}, nullptr)
            << QStringLiteral("A soma dos pagamentos (R$ 0.00) é menor que o total da nota (R$ 65.30).") +
                   corrija;
        // vNF 64.00 paid exactly passes although vFrete is 5.00: payments are compared with vNF
        // alone.
        QTest::newRow("NF-e frete e desconto no vNF")
            << nota("55", "1", "64.00", {"01=64.00"}, nullptr) << QString();
        QTest::newRow("NF-e com troco") << nota("55", "1", "15.00", {"01=20.00"}, "5.00") << QString();
        QTest::newRow("NF-e sem pagamentos")
            << nota("55", "1", "15.00", {}, nullptr)
            << QStringLiteral("A soma dos pagamentos (R$ 0.00) é menor que o total da nota (R$ 15.00).") +
                   corrija;
        // finNFe 4 and 3 skip the comparison, so underpaid or unpaid notes pass, and a tPag 90 row
        // exempts the note even when the other payments fall short.
        QTest::newRow("NF-e devolução não confere")
            << nota("55", "4", "15.00", {"01=1.00"}, nullptr) << QString();
        QTest::newRow("NF-e complementar não confere") << nota("55", "3", "15.00", {}, nullptr) << QString();
        QTest::newRow("NF-e sem pagamento (90) não confere")
            << nota("55", "1", "15.00", {"01=1.00", "90=0.00"}, nullptr) << QString();
        // The missing total is reported with an empty quoted value.
        QTest::newRow("sem vNF") << QStringLiteral("<NFe><infNFe><pag/></infNFe></NFe>")
                                 << QStringLiteral("O total da nota (vNF) no XML não é um valor: \"\".");
        // Only the prefix is fixed; the parser's reason follows the colon.
        QTest::newRow("XML ilegível")
            << QStringLiteral("<NFe>") << QStringLiteral("O XML assinado não pôde ser lido: ");
    }
    void pagamentos()
    {
        QFETCH(QString, documento);
        QFETCH(QString, falha);
        // The parse result is handed straight to pagamentos, whose failure text is what each row
        // names.
        const QString obtida = falhaDe(conferencia_envio::pagamentos(fiscal::lerDocumento(documento)));
        // Expected texts ending in ": " are prefixes followed by a varying reason; every other
        // text must match exactly.
        if (falha.endsWith(QLatin1String(": ")))
            QVERIFY2(obtida.startsWith(falha), qPrintable(obtida));
        else
            QCOMPARE(obtida, falha);
    }

    void certificadoA1_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("falha"); // how a failure begins; empty: read
        // Every case but ausente reads a file made with password 1234; the rows vary the file and
        // the password offered.
        QTest::newRow("lido") << "valido"
                              << "1234" << QString();
        QTest::newRow("senha errada") << "valido"
                                      << "errada" << QStringLiteral("❌ Erro ao validar certificado: ");
        QTest::newRow("não é PKCS#12") << "danificado"
                                       << "1234" << QStringLiteral("❌ Erro ao validar certificado: ");
        QTest::newRow("arquivo ausente") << "ausente"
                                         << "1234" << QStringLiteral("❌ Erro ao validar certificado: ");
        QTest::newRow("só o certificado") << "somenteCertificado"
                                          << "1234" << QStringLiteral("❌ Falha ao abrir o certificado");
    }
    void certificadoA1()
    {
        QFETCH(QString, caso);
        QFETCH(QString, senha);
        QFETCH(QString, falha);
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("a1.pfx"));
        teste::OpcoesCertificado opcoes;
        // This option is set only for its own row, the one case whose failure has a different
        // prefix.
        opcoes.somenteCertificado = caso == QLatin1String("somenteCertificado");
        // A short byte string followed by text, written where the PKCS#12 would be, so the file
        // exists but cannot be parsed.
        if (caso == QLatin1String("danificado"))
            teste::escrever(caminho, QByteArray("\x30\x82\x01\x00 não é um PKCS#12"));
        else if (caso != QLatin1String("ausente"))
            teste::criarPkcs12(caminho, QStringLiteral("1234"), opcoes);

        // No moment is passed here, so ler's own default decides expiry.
        const Resultado<CertificadoA1> lido = certificado_a1::ler(caminho, senha);
        // Success must match exactly the rows with an empty expected failure.
        QCOMPARE(lido.ok(), falha.isEmpty());
        if (!lido) {
            QVERIFY2(lido.erro().startsWith(falha), qPrintable(lido.erro()));
            if (falha.endsWith(QLatin1String(": ")))
                QVERIFY(lido.erro().size() > falha.size()); // the reason follows
            return;
        }
        // The description begins with the issuer and carries the subject on a later line.
        QVERIFY2(lido.valor().informacao.startsWith(QStringLiteral("Emissor: ")),
                 qPrintable(lido.valor().informacao));
        QVERIFY(lido.valor().informacao.contains(QStringLiteral("\nSujeito: ")));
        QVERIFY(!lido.valor().expirado);
    }

    // Expired means the validity ended before the moment given.
    void expiradoPeloMomento()
    {
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("a1.pfx"));
        teste::OpcoesCertificado opcoes;
        // Offsets in seconds: validity starts an hour back and ends a day ahead, so the present
        // lies inside it and two days on lies past the end.
        opcoes.inicio = -3600;
        opcoes.fim = 24 * 3600;
        teste::criarPkcs12(caminho, QStringLiteral("1234"), opcoes);
        const QDateTime agora = QDateTime::currentDateTimeUtc();
        const Resultado<CertificadoA1> hoje = certificado_a1::ler(caminho, QStringLiteral("1234"), agora);
        const Resultado<CertificadoA1> depois =
            certificado_a1::ler(caminho, QStringLiteral("1234"), agora.addDays(2));
        // Expiry does not stop the reading: both calls succeed.
        QVERIFY(hoje && depois);
        QVERIFY(!hoje.valor().expirado);
        QVERIFY(depois.valor().expirado);
        // Only expirado changes with the moment; the descriptive text stays identical.
        QCOMPARE(depois.valor().informacao, hoje.valor().informacao);
    }
};

// No screen is needed, so the GUI-less main is used.
QTEST_GUILESS_MAIN(TstConferenciaEnvio)
#include "tst_conferencia_envio.moc"
