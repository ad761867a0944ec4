/*
 * Times two steps for an NF-e of 990 items: building its XML text from a filled state, and
 * validating that text. The state is filled, and for validation the XML is built, once before the
 * timed loop, so each loop times only its one step.
 */
#include "comum_bench.h"
#include "fiscal/xml_nfe.h"
#include "modules/nfe_state.h"
#include "modules/xml_validator_nfe.h"
#include "suporte/documentos_exemplo.h"

#include <benchmark/benchmark.h>

namespace {

// A fixed emission time, so every iteration builds the same text.
const QString dhEmi = QStringLiteral("2026-01-05T09:07:03-03:00");

// The largest NF-e: 990 items.
void montarNfe990(benchmark::State &estado)
{
    NfeState nfe;
    teste::preencherNfe(nfe, 990);
    const Instalacao inst = teste::instalacaoDosDocumentos();
    qsizetype tamanho = 0;
    for (auto _ : estado) {
        QString xml = fiscal::_montarXmlNfe(nfe, dhEmi, inst);
        tamanho = xml.size();
        benchmark::DoNotOptimize(xml);
    }
    // Characters of the last text built; every iteration gives the same count.
    estado.counters["caracteres"] = double(tamanho);
}
BENCHMARK(montarNfe990)->Unit(benchmark::kMillisecond);

void validarNfe990(benchmark::State &estado)
{
    NfeState nfe;
    teste::preencherNfe(nfe, 990);
    const QString xml = fiscal::_montarXmlNfe(nfe, dhEmi, teste::instalacaoDosDocumentos());
    for (auto _ : estado) {
        QStringList erros = XmlValidatorNfe::validarComErros(xml);
        if (!erros.isEmpty())
            estado.SkipWithError("the document does not pass");
        benchmark::DoNotOptimize(erros);
    }
}
BENCHMARK(validarNfe990)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return rodarBenchmarks(argc, argv);
}
