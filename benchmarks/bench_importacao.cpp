#include "fiscal/importacao_txt.h"
#include "modules/nfe_state.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A TXT export of an NF-e of 990 items: the header and closing records of the sale of the tests'
// fixture, with its two item blocks repeated under new codes.
QString exportacao990()
{
    QFile f(QDir(QStringLiteral(EMISSOR_DADOS_TESTE)).filePath(QStringLiteral("importacao/nfe_venda.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList linhas = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    QStringList cabecalho, item, fim;
    for (const QString &linha : linhas) {
        const QString registro = linha.section(QLatin1Char('|'), 0, 0);
        if (registro == QLatin1String("I") || registro == QLatin1String("I05c") || registro.startsWith(QLatin1String("N10")))
            item << linha;
        else if (item.isEmpty())
            cabecalho << linha;
        else
            fim << linha;
    }
    QStringList saida = cabecalho;
    int numero = 0;
    while (numero < 990) {
        for (QString linha : item) {
            if (linha.startsWith(QLatin1String("I|"))) {
                if (++numero > 990)
                    break;
                linha.replace(2, 4, QString::number(numero).rightJustified(4, QLatin1Char('0')));
            }
            saida << linha;
        }
    }
    saida << fim;
    return saida.join(QLatin1Char('\n'));
}

void importarTxtNfe990(benchmark::State &estado)
{
    const QString texto = exportacao990();
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("venda.txt"));
    qsizetype itens = 0;
    for (auto _ : estado) {
        NfeState nfe;
        nfe.tpAmb = 2;
        nfe.cscHomo = QStringLiteral("CSC-HOMOLOGACAO");
        nfe.idTokenHomo = QStringLiteral("000002");
        nfe.notasFiscaisPath = pasta.path();
        const fiscal::ResultadoTxt r = fiscal::importarTxt(nfe, texto, arquivo, fiscal::FimImportacao::Editar);
        if (!r.concluido())
            estado.SkipWithError("the export does not import");
        itens = nfe.produtos ? nfe.produtos->size() : 0;
        benchmark::DoNotOptimize(nfe.produtos);
    }
    estado.counters["itens"] = double(itens);
    estado.counters["bytes"] = double(texto.size());
}
BENCHMARK(importarTxtNfe990)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
