/*
 * Times importing the TXT export of an NF-e of 99 and 990 items. The export text is built once.
 * Each iteration imports it into a fresh state, so items from an earlier import never add up.
 */
#include "comum_bench.h"
#include "fiscal/importacao_txt.h"
#include "modules/nfe_state.h"
#include "plataforma/instalacao.h"
#include "suporte/exportacao_txt.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The TXT import of an NF-e by its number of items: the time grows with the size of the export.
void importarTxtNfe(benchmark::State &estado)
{
    const QString texto = teste::exportacaoNfe(int(estado.range(0)));
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("venda.txt"));
    qsizetype itens = 0;
    for (auto _ : estado) {
        // A homologation environment with its CSC, its token and the temporary folder for notes,
        // set before each import.
        NfeState nfe;
        nfe.tpAmb = 2;
        nfe.cscHomo = QStringLiteral("CSC-HOMOLOGACAO");
        nfe.idTokenHomo = QStringLiteral("000002");
        nfe.notasFiscaisPath = pasta.path();
        const fiscal::ResultadoTxt r =
            fiscal::importarTxt(nfe, texto, arquivo, fiscal::FimImportacao::Editar, Instalacao());
        if (!r.concluido())
            estado.SkipWithError("the export does not import");
        // Items left in the state after the import; zero when no product list was made.
        itens = nfe.produtos ? nfe.produtos->size() : 0;
        benchmark::DoNotOptimize(nfe.produtos);
    }
    estado.counters["itens"] = double(itens);
    estado.counters["bytes"] = double(texto.size());
}
BENCHMARK(importarTxtNfe)->Arg(99)->Arg(990)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return rodarBenchmarks(argc, argv);
}
