/*
 * Takes the place of the process starter: each call to iniciar is recorded with its program,
 * arguments and folder, and while falhar is set the call returns a Falha with erroSimulado.
 */
#pragma once

#include "plataforma/processos.h"

#include <QList>

// Records every start instead of running anything; `falhar` makes the next starts fail.
class IniciadorProcessoFalso final : public IniciadorProcesso
{
public:
    struct Chamada
    {
        QString programa;
        QStringList argumentos;
        QString pasta;
    };
    QList<Chamada> chamadas;
    bool falhar = false;
    QString erroSimulado = QStringLiteral("executável não encontrado");

    Resultado<void> iniciar(const QString &programa, const QStringList &argumentos,
                            const QString &pasta) override
    {
        // The call is recorded before the failure check, so a failed start still shows in
        // chamadas.
        chamadas.append({programa, argumentos, pasta});
        if (falhar)
            return Falha{erroSimulado};
        return {};
    }
};
