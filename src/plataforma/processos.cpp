#include "plataforma/processos.h"

#include <QProcess>

bool IniciadorProcessoQt::iniciar(const QString &programa, const QStringList &argumentos, const QString &pasta,
                                  QString *erro)
{
    QProcess processo;
    processo.setProgram(programa);
    processo.setArguments(argumentos);
    processo.setWorkingDirectory(pasta);
    processo.setStandardInputFile(QProcess::nullDevice());
    processo.setStandardOutputFile(QProcess::nullDevice());
    processo.setStandardErrorFile(QProcess::nullDevice());
    if (processo.startDetached())
        return true;
    if (erro)
        *erro = QStringLiteral("não foi possível executar %1 (%2)").arg(programa, processo.errorString());
    return false;
}
