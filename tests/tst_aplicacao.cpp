/*
 * Runs the application's whole start-up with a temporary settings folder, a fake platform and a
 * process starter that records its calls. Each case checks that the main menu becomes the current
 * page. The cases differ in the settings file and in whether anything listens on the service port.
 * With a listener nothing is launched; with a free port the configured launcher is started once in
 * the service folder. A missing launcher is logged, and the menu still comes up.
 */
#include "aplicacao.h"
#include "menu/menu_principal.h"
#include "modules/zelvoconfig.h"
#include "suporte/arquivos.h"
#include "suporte/instalacao_teste.h"
#include "suporte/log_capturado.h"
#include "suporte/plataforma_falsa.h"
#include "suporte/processos_falsos.h"
#include "ui/navegacao.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A free loopback port with nothing listening on it.
int portaLivre()
{
    // Port 0 lets the system pick a free port. The server closes when `s` goes out of scope, so
    // nothing is listening on the returned port afterwards.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace

// The whole start-up as the executable runs it: settings, service probe, menu.
class TstAplicacao : public QObject
{
    Q_OBJECT
private slots:
    void semArquivoDeConfiguracaoMostraOMenuComOsPadroes()
    {
        QTemporaryDir pasta;
        Instalacao inst = instalacaoDeTeste();
        // A folder that is never created, so no settings file can be found below it.
        inst.pastaBaseConfiguracao = pasta.filePath(QStringLiteral("base"));
        QTcpServer servico;
        // A real listener on the service port makes the service look like it is running.
        QVERIFY(servico.listen(QHostAddress::LocalHost, 0));
        inst.servicoPorta = servico.serverPort();
        PlataformaFalsa plataforma;
        IniciadorProcessoFalso processos;
        Aplicacao app(inst, plataforma, processos);

        iniciarAplicacao(app);
        QTRY_VERIFY(qobject_cast<MenuPrincipal *>(app.janela.navegacao().atual()) != nullptr);
        QVERIFY(app.janela.isVisible());
        // The service answered: nothing is started.
        QVERIFY(processos.chamadas.isEmpty());
        for (const DocumentoState *estado :
             {static_cast<DocumentoState *>(&app.nfe), static_cast<DocumentoState *>(&app.nfce)}) {
            // With no file, both states start with environment 1, certificate kind 1 and CRT 3.
            QCOMPARE(estado->tpAmb, 1);
            QCOMPARE(estado->certificadoTipo, 1);
            QCOMPARE(estado->crt, 3);
        }
        // With no file setting it, the NFC-e QR code base comes from the installation.
        QCOMPARE(app.nfce.urlBaseQrCode, inst.urlQrCodeNfce);
    }

    void configuracaoCarregadaAntesDoMenu()
    {
        QTemporaryDir pasta;
        Instalacao inst = instalacaoDeTeste();
        inst.pastaBaseConfiguracao = pasta.path();
        inst.servicoPorta = portaLivre();
        inst.servicoLauncher = pasta.filePath(QStringLiteral("iniciar.sh"));
        inst.servicoPasta = pasta.path();
        // Unlike the last case, the launcher file exists here, so start-up can start it.
        teste::escrever(inst.servicoLauncher, "exit 0\n");
        // Settings lines are `key|value`; this file sets only the company name and the
        // environment.
        teste::escrever(zelvoconfig::caminhoArquivo(inst),
                        QStringLiteral("Empresa|MERCADO CENTRAL\nAmbiente Emissão|2\n").toUtf8());
        PlataformaFalsa plataforma;
        IniciadorProcessoFalso processos;
        Aplicacao app(inst, plataforma, processos);

        iniciarAplicacao(app);
        QTRY_VERIFY(qobject_cast<MenuPrincipal *>(app.janela.navegacao().atual()) != nullptr);
        QCOMPARE(app.nfe.emitXNome, std::optional<QString>(QStringLiteral("MERCADO CENTRAL")));
        QCOMPARE(app.nfce.tpAmb, 2);
        // Nothing answered on the port: the launcher was started once, in the service folder.
        QCOMPARE(processos.chamadas.size(), 1);
        QCOMPARE(processos.chamadas.first().argumentos, QStringList{inst.servicoLauncher});
        QCOMPARE(processos.chamadas.first().pasta, inst.servicoPasta);
    }

    void servicoQueNaoIniciaNaoImpedeOMenu()
    {
        QTemporaryDir pasta;
        Instalacao inst = instalacaoDeTeste();
        inst.pastaBaseConfiguracao = pasta.path();
        inst.servicoPorta = portaLivre();
        // A launcher path with no file behind it: start-up logs the error, starts no process and
        // still reaches the menu.
        inst.servicoLauncher = pasta.filePath(QStringLiteral("nao_existe.vbs"));
        inst.servicoPasta = pasta.path();
        PlataformaFalsa plataforma;
        IniciadorProcessoFalso processos;
        LogCapturado log;
        Aplicacao app(inst, plataforma, processos);

        iniciarAplicacao(app);
        QTRY_VERIFY(qobject_cast<MenuPrincipal *>(app.janela.navegacao().atual()) != nullptr);
        // Only the prefix is checked; the logged message goes on with the error's detail.
        QVERIFY(log.tudo().contains(QStringLiteral("QUELTA: Erro ao Iniciar o Vazev Arevodo: ")));
        QVERIFY(processos.chamadas.isEmpty());
    }
};

// Creates the QApplication that the widgets need and runs each private slot as a test case.
QTEST_MAIN(TstAplicacao)
#include "tst_aplicacao.moc"
