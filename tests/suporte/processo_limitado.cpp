#include "suporte/processo_limitado.h"

#include <QProcess>
#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace teste {

bool prepararFilho(QProcess &processo, std::optional<qint64> limiteArquivo,
                   std::optional<int> limiteDescritores)
{
#ifdef Q_OS_LINUX
    // Runs in the child between fork and exec: only async-signal-safe calls.
    const bool limitar = limiteArquivo.has_value();
    const rlim_t limite = limitar ? rlim_t(*limiteArquivo) : 0;
    const rlim_t descritores = limiteDescritores ? rlim_t(*limiteDescritores) : 0;
    processo.setChildProcessModifier([limitar, limite, descritores] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (limitar) {
            signal(SIGXFSZ, SIG_IGN);
            // The soft limit only: the test may lift it again while the child runs.
            rlimit r{};
            getrlimit(RLIMIT_FSIZE, &r);
            r.rlim_cur = limite;
            setrlimit(RLIMIT_FSIZE, &r);
        }
        if (descritores > 0) {
            const rlimit r{descritores, descritores};
            setrlimit(RLIMIT_NOFILE, &r);
        }
    });
    return true;
#else
    Q_UNUSED(processo);
    Q_UNUSED(limiteDescritores);
    return !limiteArquivo;
#endif
}

bool limitarArquivosDe(qint64 pid, std::optional<qint64> limiteArquivo)
{
#ifdef Q_OS_LINUX
    // The child ignores SIGXFSZ already when it was started with a limit. Only the soft limit
    // moves, up to the hard one, which needs no privilege.
    rlimit r{};
    if (pid <= 0 || prlimit(pid_t(pid), RLIMIT_FSIZE, nullptr, &r) != 0)
        return false;
    r.rlim_cur = limiteArquivo ? qMin(rlim_t(*limiteArquivo), r.rlim_max) : r.rlim_max;
    return prlimit(pid_t(pid), RLIMIT_FSIZE, &r, nullptr) == 0;
#else
    Q_UNUSED(pid);
    Q_UNUSED(limiteArquivo);
    return false;
#endif
}

bool permitirDescritores(int quantos)
{
#ifdef Q_OS_LINUX
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_max < rlim_t(quantos))
        return false;
    if (r.rlim_cur >= rlim_t(quantos))
        return true;
    r.rlim_cur = rlim_t(quantos);
    return setrlimit(RLIMIT_NOFILE, &r) == 0;
#else
    Q_UNUSED(quantos);
    return false;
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
