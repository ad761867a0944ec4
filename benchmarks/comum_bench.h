#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// What the benchmark programs share: the committed fixtures, the measure of the window's thread's
// stalls, the smoke run and the main function.

inline QString fixtureBench(const char *nome)
{
    QFile f(QStringLiteral(EMISSOR_DADOS_TESTE "/") + QLatin1String(nome));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture ausente: %s", qPrintable(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

// From its creation on, the longest gap between two ticks of a 1 ms timer on this thread's event
// loop: how long the thread was kept from its events.
class MedidorDeParada
{
public:
    MedidorDeParada()
    {
        m_relogio.start();
        m_tique.setTimerType(Qt::PreciseTimer);
        m_tique.setInterval(1);
        QObject::connect(&m_tique, &QTimer::timeout, [this] {
            const qint64 agora = m_relogio.nsecsElapsed();
            m_maior = qMax(m_maior, agora - m_ultimo);
            m_ultimo = agora;
        });
        m_tique.start();
    }
    double maiorMs() const { return double(m_maior) / 1e6; }

private:
    QElapsedTimer m_relogio;
    QTimer m_tique;
    qint64 m_ultimo = 0;
    qint64 m_maior = 0;
};

// A smoke run (the environment variable EMISSOR_BENCH_FUMACA set, as CI does): every benchmark
// runs a single iteration, only to show that it still runs to the end; its figures mean nothing.
inline bool corridaDeFumaca()
{
    return std::getenv("EMISSOR_BENCH_FUMACA") != nullptr;
}

// The iterations of a benchmark that fixes them: `n`, or one in a smoke run.
inline int iteracoes(int n)
{
    return corridaDeFumaca() ? 1 : n;
}

// Reports as the console does, and notes whether a benchmark stopped with an error.
class RelatorioComErros : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &execucoes) override
    {
        for (const Run &r : execucoes)
            erros += r.error_occurred ? 1 : 0;
        ConsoleReporter::ReportRuns(execucoes);
    }
    int erros = 0;
};

// Runs the registered benchmarks (in a smoke run, one iteration each); fails when one of them
// stopped with an error, so that a benchmark that no longer runs does not go unseen.
inline int rodarBenchmarks(int argc, char **argv)
{
    std::vector<char *> argumentos(argv, argv + argc);
    std::string tempoMinimo = "--benchmark_min_time=0.000001";
    if (corridaDeFumaca())
        argumentos.push_back(tempoMinimo.data());
    int quantos = int(argumentos.size());
    benchmark::Initialize(&quantos, argumentos.data());
    RelatorioComErros relatorio;
    benchmark::RunSpecifiedBenchmarks(&relatorio);
    benchmark::Shutdown();
    if (relatorio.erros > 0) {
        std::fprintf(stderr, "%d benchmark(s) stopped with an error\n", relatorio.erros);
        return 1;
    }
    return 0;
}

// Runs the registered benchmarks inside an application of type `App`, offscreen unless the
// environment names a platform.
template <class App> int executarBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    return rodarBenchmarks(argc, argv);
}
