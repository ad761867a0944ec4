// The print of the stand-in's DANFE PDFs through the real print routine onto a printer that
// writes a PDF file: time, peak memory of the process and the longest stall of the event loop of
// the thread that waits for the job.
#include "comum_bench.h"
#include "danfe_itens.h"
#include "danfe_pdf.h"
#include "plataforma/impressao_pdf.h"

#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

// The peak resident memory of the process since the last reset, in megabytes (Linux only).
void zerarPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
double picoMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &linha : f.readAll().split('\n')) {
        if (linha.startsWith("VmHWM:"))
            return linha.mid(6).trimmed().split(' ').constFirst().toDouble() / 1024;
    }
    return 0;
}

void imprimir(benchmark::State &estado, const char *arquivo, int itens, int tpImp)
{
    const servico::ResultadoDanfe danfe =
        servico::gerarDanfePdf(documentoComItens(fixtureBench(arquivo), itens, 7), tpImp, 2);
    if (danfe.pdf.isEmpty()) {
        estado.SkipWithError(qPrintable(danfe.erro));
        return;
    }
    QTemporaryDir pasta;
    double pico = 0, parada = 0;
    for (auto _ : estado) {
        auto impressora = std::make_shared<QPrinter>(QPrinter::HighResolution);
        impressora->setOutputFormat(QPrinter::PdfFormat);
        impressora->setOutputFileName(pasta.filePath(QStringLiteral("impresso.pdf")));
        impressao::prepararImpressora(*impressora, QStringLiteral("Document"));
        zerarPico();
        // How long this thread's event loop was kept from its events while the job ran.
        const MedidorDeParada medidor;
        const Plataforma::ResultadoImpressao r =
            QCoro::waitFor(impressao::imprimirNaImpressora({}, impressora, danfe.pdf));
        const double maior = medidor.maiorMs();
        if (r.resultado != Plataforma::Impressao::Impresso) {
            estado.SkipWithError(qPrintable(r.erro));
            return;
        }
        pico = qMax(pico, picoMb());
        parada = qMax(parada, maior);
    }
    estado.counters["pico_MB"] = pico;
    estado.counters["parada_max_ms"] = parada;
}

void nfe4Paginas(benchmark::State &estado)
{
    imprimir(estado, "danfe_nfe_autorizada.xml", 180, 1);
}
void recibo200Itens(benchmark::State &estado)
{
    imprimir(estado, "danfe_nfce_autorizada.xml", 200, 4);
}

} // namespace

BENCHMARK(nfe4Paginas)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(recibo200Itens)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return executarBenchmarks<QApplication>(argc, argv);
}
