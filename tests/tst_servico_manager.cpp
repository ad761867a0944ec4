/*
 * Qt Test cases for ServicoManager, which probes the installation's loopback port and starts the
 * service launcher only when nothing answers. Cenario builds a temporary installation: /bin/sh
 * runs a launcher script, the port has no listener, and a fake starter records each start request
 * instead of running it. Tests check four cases: a listening port starts nothing, a closed port
 * starts the launcher once in the service folder, a missing launcher or failed start is reported
 * and logged, and the real Qt starter returns without waiting for the script.
 */
#include "modules/servico_manager.h"
#include "plataforma/instalacao.h"
#include "suporte/arquivos.h"
#include "suporte/processos_falsos.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A port of the loopback address on which nothing listens.
quint16 portaLivre()
{
    QTcpServer servidor;
    // Port 0 lets the system pick any unused port; closing it right away leaves no listener, so
    // connections to it are refused.
    if (!servidor.listen(QHostAddress::LocalHost, 0))
        qFatal("sem porta livre");
    const quint16 porta = servidor.serverPort();
    servidor.close();
    return porta;
}

// An installation whose launcher script exists in a temporary service folder.
struct Cenario
{
    QTemporaryDir pasta;
    Instalacao instalacao;
    IniciadorProcessoFalso processos;
    // The default script exits at once, so tests that do run it don't leave a process behind.
    explicit Cenario(const QByteArray &script = "exit 0\n")
    {
        instalacao.servicoHostScript = QStringLiteral("/bin/sh");
        instalacao.servicoPasta = QDir::toNativeSeparators(pasta.filePath(QStringLiteral("servico")));
        instalacao.servicoLauncher =
            QDir::toNativeSeparators(pasta.filePath(QStringLiteral("servico/iniciar.sh")));
        // Each scenario gets its own free port, so tests don't see each other's listeners.
        instalacao.servicoPorta = portaLivre();
        teste::escrever(instalacao.servicoLauncher, script);
    }
    Resultado<void> garantir()
    {
        // waitFor runs an event loop until the coroutine finishes, so the tests can read the
        // result in order.
        return QCoro::waitFor(ServicoManager::garantirServicoAtivo(instalacao, processos));
    }
};

// Any non-empty reason after the prefix matches. When passed to ignoreMessage, the test also fails
// if the warning is never emitted.
const QRegularExpression linhaDeFalha(QStringLiteral("^QUELTA: Erro ao Iniciar o Vazev Arevodo: .+"));

} // namespace

class TstServicoManager : public QObject
{
    Q_OBJECT
private slots:
    void comOServicoOuvindoNadaInicia()
    {
        Cenario c;
        QTcpServer servico;
        QVERIFY(servico.listen(QHostAddress::LocalHost, 0));
        // Replaces the scenario's closed port, so the probe finds this listener.
        c.instalacao.servicoPorta = servico.serverPort();
        QVERIFY(c.garantir());
        QVERIFY(c.processos.chamadas.isEmpty());
        // The probe connected and sent nothing.
        QVERIFY(servico.hasPendingConnections() || servico.waitForNewConnection(1000));
        QTcpSocket *sonda = servico.nextPendingConnection();
        QVERIFY(sonda);
        // The short wait gives any bytes the probe sent time to arrive before checking that there
        // are none.
        QTest::qWait(50);
        QCOMPARE(sonda->bytesAvailable(), 0);
    }

    void semServicoIniciaOLauncherNaPastaDoServico()
    {
        Cenario c;
        QElapsedTimer relogio;
        relogio.start();
        QVERIFY(c.garantir());
        // Two seconds is far below any connect timeout, so a refused port must be detected at
        // once.
        QVERIFY(relogio.elapsed() < 2000); // a refused connection fails at once
        QCOMPARE(c.processos.chamadas.size(), 1);
        const auto &chamada = c.processos.chamadas.at(0);
        QCOMPARE(chamada.programa, QStringLiteral("/bin/sh"));
        QCOMPARE(chamada.argumentos, QStringList{c.instalacao.servicoLauncher});
        QCOMPARE(chamada.pasta, c.instalacao.servicoPasta);
    }

    void sondaSoVeAPortaDaInstalacao_data()
    {
        QTest::addColumn<bool>("ouvindo");
        QTest::newRow("ouvindo") << true;
        QTest::newRow("fechada") << false;
    }
    void sondaSoVeAPortaDaInstalacao()
    {
        QFETCH(bool, ouvindo);
        Instalacao inst;
        QTcpServer servico;
        if (ouvindo) {
            QVERIFY(servico.listen(QHostAddress::LocalHost, 0));
            // Only the port is set; the probe must need nothing else from the installation.
            inst.servicoPorta = servico.serverPort();
        } else {
            inst.servicoPorta = portaLivre();
        }
        QCOMPARE(QCoro::waitFor(ServicoManager::_verificarPorta(inst)), ouvindo);
    }

    // A shell starts even without its script, so a missing launcher is caught before the start;
    // with the port closed, the caller is told why nothing started.
    void launcherAusenteRelataEContinua_data()
    {
        QTest::addColumn<QString>("launcher");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("arquivo inexistente")
            << QStringLiteral("nao-existe.sh") << QStringLiteral("script de inicialização não encontrado: ");
        QTest::newRow("não configurado")
            << QString() << QStringLiteral("a instalação não define o script de inicialização do serviço");
    }
    void launcherAusenteRelataEContinua()
    {
        QFETCH(QString, launcher);
        QFETCH(QString, motivo);
        Cenario c;
        c.instalacao.servicoLauncher =
            launcher.isEmpty() ? QString() : QDir::toNativeSeparators(c.pasta.filePath(launcher));
        QTest::ignoreMessage(QtWarningMsg, linhaDeFalha);
        const Resultado<void> r = c.garantir();
        QVERIFY(!r);
        // A prefix check leaves room for the reason to end with detail such as the path.
        QVERIFY2(r.erro().startsWith(motivo), qPrintable(r.erro()));
        QVERIFY(c.processos.chamadas.isEmpty());
    }

    void falhaAoIniciarVaiParaOLog()
    {
        Cenario c;
        // The fake still records the request before failing, so the count below is one.
        c.processos.falhar = true;
        // Anchored at both ends, so the warning must carry exactly the reason returned in
        // r.erro().
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^QUELTA: Erro ao Iniciar o Vazev Arevodo: executável não encontrado$")));
        const Resultado<void> r = c.garantir();
        QVERIFY(!r);
        QCOMPARE(r.erro(), QStringLiteral("executável não encontrado"));
        QCOMPARE(c.processos.chamadas.size(), 1);
    }

    // With the real starter: the script runs in the service folder with no argument of its own,
    // and the call does not wait for it.
    void inicioRealSemEsperar()
    {
        // The script writes its argument count and working folder, then sleeps three seconds
        // before writing fim.txt.
        Cenario c("echo \"$#\" > argumentos.txt\npwd > pasta.txt\nsleep 3\necho fim > fim.txt\n");
        IniciadorProcessoQt real;
        QElapsedTimer relogio;
        relogio.start();
        QVERIFY(QCoro::waitFor(ServicoManager::garantirServicoAtivo(c.instalacao, real)));
        // This stays below the script's three-second sleep, so passing shows the call didn't wait
        // for the script.
        QVERIFY(relogio.elapsed() < 2500);
        const QString pasta = c.instalacao.servicoPasta;
        QTRY_VERIFY(QFileInfo::exists(QDir(pasta).filePath(QStringLiteral("pasta.txt"))));
        QTRY_COMPARE(teste::ler(QDir(pasta).filePath(QStringLiteral("pasta.txt"))).trimmed(),
                     QFileInfo(pasta).canonicalFilePath().toUtf8());
        QCOMPARE(teste::ler(QDir(pasta).filePath(QStringLiteral("argumentos.txt"))).trimmed(),
                 QByteArray("0"));
        // If fim.txt is missing, the script is still sleeping, so the service was left running in
        // the background.
        QVERIFY(!QFileInfo::exists(QDir(pasta).filePath(QStringLiteral("fim.txt"))));
    }
};

// A console application without a GUI still provides the event loop that the sockets and
// coroutines need.
QTEST_GUILESS_MAIN(TstServicoManager)
#include "tst_servico_manager.moc"
