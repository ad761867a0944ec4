// Time to render the DANFE PDF of the local service, for small and for 990-item documents, and for
// a name that is one long word (the text is fitted to its box by trying sizes).
#include "comum_bench.h"
#include "danfe_itens.h"
#include "danfe_pdf.h"

#include <QFile>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

QString fixture(const char *nome)
{
    QFile f(QStringLiteral(EMISSOR_DADOS_TESTE "/") + QLatin1String(nome));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture ausente: %s", qPrintable(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

void renderizar(benchmark::State &estado, const char *arquivo)
{
    const int itens = int(estado.range(0));
    const QString xml = documentoComItens(fixture(arquivo), itens, 7);
    qint64 bytes = 0;
    for (auto _ : estado) {
        const servico::ResultadoDanfe r = servico::gerarDanfePdf(xml, 1, 1);
        if (r.pdf.isEmpty()) {
            estado.SkipWithError(qPrintable(r.erro));
            return;
        }
        bytes = r.pdf.size();
    }
    estado.counters["bytes_pdf"] = double(bytes);
}

void nfe(benchmark::State &estado)
{
    renderizar(estado, "danfe_nfe_autorizada.xml");
}
void nfce(benchmark::State &estado)
{
    renderizar(estado, "danfe_nfce_autorizada.xml");
}

// The issuer's name as one word of `range(0)` characters, in the NF-e and the NFC-e.
void nomeLongo(benchmark::State &estado, const char *arquivo)
{
    QString xml = fixture(arquivo);
    const qsizetype inicio = xml.indexOf(QLatin1String("<xNome>")) + 7;
    xml.replace(inicio, xml.indexOf(QLatin1String("</xNome>"), inicio) - inicio,
                QString(qsizetype(estado.range(0)), QLatin1Char('W')));
    for (auto _ : estado) {
        if (servico::gerarDanfePdf(xml, 1, 1).pdf.isEmpty()) {
            estado.SkipWithError("sem PDF");
            return;
        }
    }
}
void nfeNomeLongo(benchmark::State &estado)
{
    nomeLongo(estado, "danfe_nfe_autorizada.xml");
}
void nfceNomeLongo(benchmark::State &estado)
{
    nomeLongo(estado, "danfe_nfce_autorizada.xml");
}

} // namespace

BENCHMARK(nfeNomeLongo)->Arg(60)->Arg(5000)->Arg(400 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(nfceNomeLongo)->Arg(60)->Arg(5000)->Arg(400 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(nfe)->Arg(3)->Arg(990)->Unit(benchmark::kMillisecond);
BENCHMARK(nfce)->Arg(3)->Arg(990)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return rodarBenchmarks(argc, argv);
}
