#pragma once

#include "ui/simbolo_zint.h"

// A QR code of a text (error-correction level L): black square modules on a transparent
// background, in a square of `lado` logical pixels with a padding of 10 on every side.
class CodigoQr : public VistaSimbolo
{
    Q_OBJECT
public:
    explicit CodigoQr(int lado = 160, QWidget *parent = nullptr);

protected:
    ModulosZint codificar(const QByteArray &utf8) const override;
    void paintEvent(QPaintEvent *event) override;
};
