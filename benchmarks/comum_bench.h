#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <benchmark/benchmark.h>

// What the benchmark programs with a window share: the committed fixtures, the measure of the
// window's thread's stalls and the main function.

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
