#pragma once

#include "plataforma/processos.h"

#include <QList>

// Records every start instead of running anything; `falhar` makes the next starts fail.
class IniciadorProcessoFalso final : public IniciadorProcesso {
public:
    struct Chamada {
        QString programa;
        QStringList argumentos;
        QString pasta;
    };
    QList<Chamada> chamadas;
    bool falhar = false;
    QString erroSimulado = QStringLiteral("executável não encontrado");

    bool iniciar(const QString &programa, const QStringList &argumentos, const QString &pasta,
                 QString *erro) override
    {
        chamadas.append({programa, argumentos, pasta});
        if (falhar && erro)
            *erro = erroSimulado;
        return !falhar;
    }
};
