/*
 * Starts a program detached, in the given working folder, with its standard input, output and
 * error all tied to the null device, so nothing it writes is read.
 */
#include "plataforma/processos.h"

#include <QProcess>

Resultado<void> IniciadorProcessoQt::iniciar(const QString &programa, const QStringList &argumentos,
                                             const QString &pasta)
{
    QProcess processo;
    processo.setProgram(programa);
    processo.setArguments(argumentos);
    processo.setWorkingDirectory(pasta);
    processo.setStandardInputFile(QProcess::nullDevice());
    processo.setStandardOutputFile(QProcess::nullDevice());
    processo.setStandardErrorFile(QProcess::nullDevice());
    if (processo.startDetached())
        return {};
    // The message names the program and Qt's error string.
    return Falha{QStringLiteral("não foi possível executar %1 (%2)").arg(programa, processo.errorString())};
}
