#pragma once

#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>

// What the benchmark programs with a window share: the committed fixtures and the main function.

inline QString fixtureBench(const char *nome)
{
    QFile f(QStringLiteral(EMISSOR_DADOS_TESTE "/") + QLatin1String(nome));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture ausente: %s", qPrintable(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

// Runs the registered benchmarks inside an application of type `App`, offscreen unless the
// environment names a platform.
template <class App> int executarBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
