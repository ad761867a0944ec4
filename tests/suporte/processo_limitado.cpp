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

ResultadoFilho executar(const QString &programa, const QStringList &argumentos,
                        std::optional<qint64> limiteArquivo)
{
    QProcess processo;
    prepararFilho(processo, limiteArquivo);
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
