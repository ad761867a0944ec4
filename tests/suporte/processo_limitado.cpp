#include "suporte/processo_limitado.h"

#include <QProcess>
#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace teste {

bool prepararFilho(QProcess &processo, std::optional<qint64> limiteArquivo)
{
#ifdef Q_OS_LINUX
    // Runs in the child between fork and exec: only async-signal-safe calls.
    const bool limitar = limiteArquivo.has_value();
    const rlim_t limite = limitar ? rlim_t(*limiteArquivo) : 0;
    processo.setChildProcessModifier([limitar, limite] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (limitar) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit r{limite, limite};
            setrlimit(RLIMIT_FSIZE, &r);
        }
    });
    return true;
#else
    Q_UNUSED(processo);
    return !limiteArquivo;
#endif
}

QProcessEnvironment ambienteCom(const QStringList &variaveis)
{
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const QString &v : variaveis)
        ambiente.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
    return ambiente;
}

QStringList comFalhasDoSistema(const QStringList &falhas)
{
    // A sanitized build wants its runtime first among the loaded libraries; the fault library
    // only wraps C calls, so that order does not matter here.
    QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    asan += (asan.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("verify_asan_link_order=0");
    return QStringList{QStringLiteral("LD_PRELOAD=" FALHAS_SISTEMA_LIB),
                       QStringLiteral("ASAN_OPTIONS=") + asan} +
           falhas;
}

ResultadoFilho executar(const QString &programa, const QStringList &argumentos,
                        std::optional<qint64> limiteArquivo, const QStringList &variaveis)
{
    QProcess processo;
    prepararFilho(processo, limiteArquivo);
    if (!variaveis.isEmpty())
        processo.setProcessEnvironment(ambienteCom(variaveis));
    processo.start(programa, argumentos);
    ResultadoFilho r;
    if (!processo.waitForFinished(30000)) {
        processo.kill();
        processo.waitForFinished();
        return r;
    }
    r.terminou = processo.exitStatus() == QProcess::NormalExit;
    r.codigo = processo.exitCode();
    r.saida = QString::fromUtf8(processo.readAllStandardOutput());
    r.erros = QString::fromUtf8(processo.readAllStandardError());
    return r;
}

} // namespace teste
