#include "plataforma/caminhos.h"
#include "plataforma/instalacao.h"
#include "suporte/arquivos.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TstInstalacao : public QObject {
    Q_OBJECT
private slots:
    void leValoresEResolveCaminhos()
    {
        QTemporaryDir pasta;
        const QString ini = pasta.filePath(QStringLiteral("instalacao.ini"));
        teste::escrever(ini, QByteArrayLiteral("; comentario\n"
                                               "[emitente]\n"
                                               "cnpj = 11222333000181\n"
                                               "cep=01001000\n"
                                               "[configuracao]\n"
                                               "pastaBase = dados\n"
                                               "[servicoLocal]\n"
                                               "porta = 5123\n"
                                               "launcher = C:\\Arevodo\\iniciar.vbs\n"
                                               "pasta = servico\n"
                                               "[sefaz]\n"
                                               "qrCodeNfce = https://www.nfce.fazenda.sp.gov.br/nfce/qrcode\n"
                                               "[cifra]\n"
                                               "chave = 0123-abcd, com virgula\n"));
        const Instalacao inst = Instalacao::carregar(ini);
        QCOMPARE(inst.arquivo, QFileInfo(ini).absoluteFilePath());
        QCOMPARE(inst.emitenteCnpj, QStringLiteral("11222333000181"));
        QCOMPARE(inst.emitenteCep, QStringLiteral("01001000"));
        QCOMPARE(inst.servicoPorta, 5123);
        QCOMPARE(inst.urlServicoLocal(), QStringLiteral("http://127.0.0.1:5123"));
        QCOMPARE(inst.pastaBaseConfiguracao, QDir::toNativeSeparators(pasta.filePath(QStringLiteral("dados"))));
        QCOMPARE(inst.servicoPasta, QDir::toNativeSeparators(pasta.filePath(QStringLiteral("servico"))));
        QCOMPARE(inst.urlQrCodeNfce, QStringLiteral("https://www.nfce.fazenda.sp.gov.br/nfce/qrcode"));
        // Values are literal: commas and backslashes are not interpreted.
        QCOMPARE(inst.cifraChave, std::optional<QString>(QStringLiteral("0123-abcd, com virgula")));
        QVERIFY(inst.servicoLauncher.contains(QStringLiteral("iniciar.vbs")));
        // Keys that the file does not hold keep their defaults; no cipher text is invented.
        QVERIFY(!inst.cifraContador.has_value());
        QCOMPARE(inst.servicoHost, QStringLiteral("127.0.0.1"));
    }

    void semArquivo()
    {
        const Instalacao inst = Instalacao::carregar(QStringLiteral("/nao/existe/instalacao.ini"));
        QVERIFY(inst.arquivo.isEmpty());
        QCOMPARE(inst.servicoPorta, 5000);
        QVERIFY(!inst.cifraChave && !inst.cifraContador);
        QVERIFY(!inst.servicoHostScript.isEmpty());
    }

    void portaInvalidaMantemPadrao()
    {
        QTemporaryDir pasta;
        const QString ini = pasta.filePath(QStringLiteral("i.ini"));
        teste::escrever(ini, QByteArrayLiteral("[servicoLocal]\nporta = 99999\n"));
        QCOMPARE(Instalacao::carregar(ini).servicoPorta, 5000);
    }

    void variavelDeAmbiente()
    {
        QTemporaryDir pasta;
        const QString ini = pasta.filePath(QStringLiteral("outra.ini"));
        teste::escrever(ini, QByteArrayLiteral("[emitente]\nie = 123\n"));
        qputenv("EMISSOR_INSTALACAO", ini.toUtf8());
        const Instalacao inst = Instalacao::doAmbiente();
        qunsetenv("EMISSOR_INSTALACAO");
        QCOMPARE(inst.emitenteIe, QStringLiteral("123"));
    }

    void arquivoDeDocumentoSemCaixa()
    {
        QTemporaryDir pasta;
        const QString chave = QStringLiteral("35260111222333000181550010000000011123456780");
        const QString escrito = caminhos::arquivoDocumento(pasta.path(), chave, QStringLiteral("Nfe"));
        QCOMPARE(escrito, QDir::toNativeSeparators(pasta.path()) + QDir::separator() + QStringLiteral("Nfe") + chave +
                              QStringLiteral(".xml"));
        // Nothing exists yet: the name is used as given.
        QCOMPARE(caminhos::resolverSemCaixa(escrito), escrito);
        teste::escrever(escrito, "<NFe/>");
        // Another spelling of the prefix reaches the same file.
        const QString lido = caminhos::arquivoDocumento(pasta.path(), chave);
        QCOMPARE(QFileInfo(caminhos::resolverSemCaixa(lido)).fileName(), QStringLiteral("Nfe") + chave + QStringLiteral(".xml"));
        QCOMPARE(teste::ler(caminhos::resolverSemCaixa(lido)), QByteArray("<NFe/>"));
        // A folder that does not exist is no error.
        QCOMPARE(caminhos::resolverSemCaixa(QStringLiteral("/nao/existe/NFe1.xml")), QStringLiteral("/nao/existe/NFe1.xml"));
    }
};

QTEST_GUILESS_MAIN(TstInstalacao)
#include "tst_instalacao.moc"
