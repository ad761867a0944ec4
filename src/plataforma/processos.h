#pragma once

#include <QString>
#include <QStringList>

// Starting an external program without waiting for it.
class IniciadorProcesso {
public:
    virtual ~IniciadorProcesso() = default;
    // Starts `programa` with `argumentos` in `pasta`, without a shell and without reading its
    // output. On failure returns false and describes it in `erro`.
    virtual bool iniciar(const QString &programa, const QStringList &argumentos, const QString &pasta,
                         QString *erro) = 0;
};

class IniciadorProcessoQt final : public IniciadorProcesso {
public:
    bool iniciar(const QString &programa, const QStringList &argumentos, const QString &pasta,
                 QString *erro) override;
};
