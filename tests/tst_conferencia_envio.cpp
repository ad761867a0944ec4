// The checks made before signing and transmitting, and the reading of an A1 certificate, without a
// screen: what passes, and the text each failure carries.
#include "modules/conferencia_envio.h"
#include "modules/nfe_state.h"
#include "plataforma/certificado_a1.h"
#include "suporte/arquivos.h"
#include "suporte/certificado_teste.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

ProdutoItem item(const QString &quantidade, const QString &valor)
{
    return {{QStringLiteral("quantidade"), quantidade}, {QStringLiteral("valor"), valor}};
}

PagamentoItem pagamento(const QString &tPag, const std::optional<QString> &vPag)
{
    PagamentoItem p{{QStringLiteral("tPag"), tPag}};
    if (vPag)
        p.insert(QStringLiteral("vPag"), *vPag);
    return p;
}

QString falhaDe(const Resultado<void> &r)
{
    return r ? QString() : r.erro();
}

} // namespace

class TstConferenciaEnvio : public QObject
{
    Q_OBJECT
private slots:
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
        QCOMPARE(falhaDe(conferencia_envio::tokenECsc(QStringLiteral("000001"), QString())),
                 QStringLiteral("CSC não informado."));
    }

    void totalDosItens()
    {
        QCOMPARE(conferencia_envio::totalDosItens({}), 0.0);
        // The lenient rule: a comma is the decimal mark, a text that is no number counts 0, and an
        // absent value or quantity counts 0.
        QCOMPARE(conferencia_envio::totalDosItens({item(QStringLiteral("2"), QStringLiteral("10,50")),
                                                   item(QStringLiteral("1.000,5"), QStringLiteral("2")),
                                                   item(QStringLiteral("x"), QStringLiteral("9")),
                                                   {{QStringLiteral("valor"), QStringLiteral("7")}}}),
                 21.0 + 2001.0);
    }

    void pagamentosNfce_data()
    {
        QTest::addColumn<QList<PagamentoItem>>("pagamentos");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("conferem");
        QTest::newRow("nenhum pagamento") << QList<PagamentoItem>{} << 99.0 << true;
        QTest::newRow("iguais") << QList<PagamentoItem>{pagamento("01", QStringLiteral("10.00"))} << 10.0
                                << true;
        QTest::newRow("10.004 escreve 10.00")
            << QList<PagamentoItem>{pagamento("01", QStringLiteral("10.00"))} << 10.004 << true;
        QTest::newRow("dois somam") << QList<PagamentoItem>{pagamento("01", QStringLiteral("4.50")),
                                                            pagamento("03", QStringLiteral("5.50"))}
                                    << 10.0 << true;
        QTest::newRow("um centavo a menos")
            << QList<PagamentoItem>{pagamento("01", QStringLiteral("9.99"))} << 10.0 << false;
        QTest::newRow("vírgula conta 0")
            << QList<PagamentoItem>{pagamento("01", QStringLiteral("10,00"))} << 10.0 << false;
        QTest::newRow("sem vPag conta 0")
            << QList<PagamentoItem>{pagamento("01", std::nullopt)} << 0.0 << true;
    }
    void pagamentosNfce()
    {
        QFETCH(QList<PagamentoItem>, pagamentos);
        QFETCH(double, total);
        QFETCH(bool, conferem);
        QCOMPARE(falhaDe(conferencia_envio::pagamentosNfce(pagamentos, total)),
                 conferem ? QString()
                          : QStringLiteral("A soma dos pagamentos diverge do total da nota. Corrija antes de "
                                           "transmitir."));
    }

    void pagamentosNfe_data()
    {
        QTest::addColumn<int>("finNFe");
        QTest::addColumn<QList<PagamentoItem>>("pagamentos");
        QTest::addColumn<QString>("falha");
        // Items 2 x 10.00 = 20.00, freight 5, insurance 1, other 0.50, discount 1.50: 25.00.
        const QString diverge =
            QStringLiteral("A soma dos pagamentos (R$ %1) diverge do total da nota (R$ 25.00).");
        QTest::newRow("igual") << 1 << QList<PagamentoItem>{pagamento("01", QStringLiteral("25.00"))}
                               << QString();
        QTest::newRow("um centavo acima passa")
            << 1 << QList<PagamentoItem>{pagamento("01", QStringLiteral("25.01"))} << QString();
        QTest::newRow("um centavo abaixo passa")
            << 1 << QList<PagamentoItem>{pagamento("01", QStringLiteral("24,99"))} << QString();
        QTest::newRow("dois centavos param")
            << 1 << QList<PagamentoItem>{pagamento("01", QStringLiteral("25.02"))} << diverge.arg("25.02");
        QTest::newRow("sem pagamentos param") << 1 << QList<PagamentoItem>{} << diverge.arg("0.00");
        QTest::newRow("devolução não confere") << 4 << QList<PagamentoItem>{} << QString();
        QTest::newRow("complementar não confere") << 3 << QList<PagamentoItem>{} << QString();
        QTest::newRow("sem pagamento (90) não confere")
            << 1
            << QList<PagamentoItem>{pagamento("01", QStringLiteral("1.00")),
                                    pagamento("90", QStringLiteral("0"))}
            << QString();
    }
    void pagamentosNfe()
    {
        QFETCH(int, finNFe);
        QFETCH(QList<PagamentoItem>, pagamentos);
        QFETCH(QString, falha);
        NfeState e;
        e.finNFe = finNFe;
        e.produtos = QList<ProdutoItem>{item(QStringLiteral("2"), QStringLiteral("10"))};
        e.vFrete = 5;
        e.vSeg = 1;
        e.vOutro = 0.5;
        e.vDesc = 1.5;
        QCOMPARE(falhaDe(conferencia_envio::pagamentosNfe(e, pagamentos)), falha);
    }

    void certificadoA1_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("falha"); // how a failure begins; empty: read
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
        opcoes.somenteCertificado = caso == QLatin1String("somenteCertificado");
        if (caso == QLatin1String("danificado"))
            teste::escrever(caminho, QByteArray("\x30\x82\x01\x00 não é um PKCS#12"));
        else if (caso != QLatin1String("ausente"))
            teste::criarPkcs12(caminho, QStringLiteral("1234"), opcoes);

        const Resultado<CertificadoA1> lido = certificado_a1::ler(caminho, senha);
        QCOMPARE(lido.ok(), falha.isEmpty());
        if (!lido) {
            QVERIFY2(lido.erro().startsWith(falha), qPrintable(lido.erro()));
            if (falha.endsWith(QLatin1String(": ")))
                QVERIFY(lido.erro().size() > falha.size()); // the reason follows
            return;
        }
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
        opcoes.inicio = -3600;
        opcoes.fim = 24 * 3600;
        teste::criarPkcs12(caminho, QStringLiteral("1234"), opcoes);
        const QDateTime agora = QDateTime::currentDateTimeUtc();
        const Resultado<CertificadoA1> hoje = certificado_a1::ler(caminho, QStringLiteral("1234"), agora);
        const Resultado<CertificadoA1> depois =
            certificado_a1::ler(caminho, QStringLiteral("1234"), agora.addDays(2));
        QVERIFY(hoje && depois);
        QVERIFY(!hoje.valor().expirado);
        QVERIFY(depois.valor().expirado);
        QCOMPARE(depois.valor().informacao, hoje.valor().informacao);
    }
};

QTEST_GUILESS_MAIN(TstConferenciaEnvio)
#include "tst_conferencia_envio.moc"
