#pragma once

#include "ui/simbolo_zint.h"

#include <QWidget>

// A QR code of a text (error-correction level L): black square modules on a transparent
// background, in a square of `lado` logical pixels with a padding of 10 on every side.
class CodigoQr : public QWidget
{
    Q_OBJECT
public:
    explicit CodigoQr(int lado = 160, QWidget *parent = nullptr);

    void definirTexto(const QString &texto);
    QString texto() const { return m_texto; }
    // Modules on each side of the symbol; 0 when nothing could be encoded.
    int modulos() const { return m_modulos.modulosPorLinha; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_texto;
    ModulosZint m_modulos;
};
