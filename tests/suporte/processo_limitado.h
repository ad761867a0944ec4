#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

class QProcess;
class QProcessEnvironment;

// Child processes for fault tests. Every child ends with the test (it gets SIGTERM when its parent
// dies). With `limiteArquivo` set, no file the child writes can grow beyond that many bytes
// (RLIMIT_FSIZE) and SIGXFSZ is ignored, so a write past the limit fails with EFBIG as it fails
// on a full disk: no root and no special file system needed. The limit and the ignored signal
// pass on to whatever the child executes.
namespace teste {

// False when this platform cannot limit the child's files (then a test that needs it skips).
// `limiteDescritores` bounds the files and connections it may hold open at once (RLIMIT_NOFILE).
bool prepararFilho(QProcess &processo, std::optional<qint64> limiteArquivo = std::nullopt,
                   std::optional<int> limiteDescritores = std::nullopt);

// Changes the file size limit of a running child (as prepararFilho sets it; std::nullopt lifts
// it): the disk of a process that is already running fills up or gets room. False when this
// platform cannot.
bool limitarArquivosDe(qint64 pid, std::optional<qint64> limiteArquivo);

// Lets this process hold at least `quantos` files and connections open at once; false when its
// hard limit is below that.
bool permitirDescritores(int quantos);

struct ResultadoFilho
{
    bool terminou = false; // it ran and exited normally (no crash, no time-out)
    int codigo = -1;       // its exit code
    QString saida;         // its standard output
    QString erros;         // its standard error
};

// Runs `programa` with `argumentos` to its end (at most 30 s) as prepararFilho prepares it, with
// `variaveis` ("NOME=valor") added to this process's environment.
ResultadoFilho executar(const QString &programa, const QStringList &argumentos,
                        std::optional<qint64> limiteArquivo = std::nullopt,
                        const QStringList &variaveis = {});

// This process's environment with `variaveis` ("NOME=valor") added or replaced.
QProcessEnvironment ambienteCom(const QStringList &variaveis);

// The variables that load the fault library (tests/suporte/falhas_sistema.cpp) into a child,
// followed by `falhas`, the faults it is to make ("FALHA_FSYNC_EM=/pasta", ...).
QStringList comFalhasDoSistema(const QStringList &falhas);

} // namespace teste
