#pragma once

#include "plataforma/resultado.h"

#include <QString>
#include <QStringList>

// Starting an external program without waiting for it.
class IniciadorProcesso
{
public:
    virtual ~IniciadorProcesso() = default;
    // Starts `programa` with `argumentos` in `pasta`, without a shell and without reading its
    // output; a failure says why.
    virtual Resultado<void> iniciar(const QString &programa, const QStringList &argumentos,
                                    const QString &pasta) = 0;
};

class IniciadorProcessoQt final : public IniciadorProcesso
{
public:
    Resultado<void> iniciar(const QString &programa, const QStringList &argumentos,
                            const QString &pasta) override;
};
