/*
 * Times start-up up to the main menu, with a settings file in a temporary folder and a TCP server
 * on a free local port standing for the service. Each iteration builds a new Aplicacao and turns
 * the event loop until the main menu is current. It then closes the window with timing paused. Any
 * call on the fake launcher fails the run.
 */
#include "aplicacao.h"
#include "comum_bench.h"
#include "menu/menu_principal.h"
#include "modules/zelvoconfig.h"
#include "suporte/arquivos.h"
#include "suporte/instalacao_teste.h"
#include "suporte/plataforma_falsa.h"
#include "suporte/processos_falsos.h"
#include "ui/navegacao.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// From the application object to the main menu on screen, with a settings file to read and the
// local service already listening (so the probe answers and nothing is started).
void inicioAteOMenu(benchmark::State &estado)
{
    QTemporaryDir pasta;
    Instalacao inst = instalacaoDeTeste();
    inst.pastaBaseConfiguracao = pasta.path();
    teste::escrever(
        zelvoconfig::caminhoArquivo(inst),
        QStringLiteral("Empresa|MERCADO CENTRAL\nEmpresa CNPJ|11.222.333/0001-81\nAmbiente Emissão|2\n"
                       "IP Vazev Arevodo|http://127.0.0.1\nPorta Vazev Arevodo|5000\n")
            .toUtf8());
    QTcpServer servico;
    // Port 0 lets the system choose a free port, which the installation then uses.
    servico.listen(QHostAddress::LocalHost, 0);
    inst.servicoPorta = servico.serverPort();
    PlataformaFalsa plataforma;
    IniciadorProcessoFalso processos;

    for (auto _ : estado) {
        Aplicacao app(inst, plataforma, processos);
        iniciarAplicacao(app);
        while (!qobject_cast<MenuPrincipal *>(app.janela.navegacao().atual()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        estado.PauseTiming();
        app.janela.close();
        QCoreApplication::processEvents();
        estado.ResumeTiming();
    }
    if (!processos.chamadas.isEmpty())
        estado.SkipWithError("the launcher was started although the service answered");
}
BENCHMARK(inicioAteOMenu)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // An offscreen platform unless one is already set, so the run needs no display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return rodarBenchmarks(argc, argv);
}
