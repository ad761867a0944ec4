#pragma once

#include "ui/simbolo_zint.h"

// A Code 128 bar code of a text, in black, as wide as the widget and `altura` logical pixels
// high, without printed digits.
class CodigoBarras : public VistaSimbolo
{
    Q_OBJECT
public:
    explicit CodigoBarras(int altura = 40, QWidget *parent = nullptr);

protected:
    ModulosZint codificar(const QByteArray &utf8) const override;
    void paintEvent(QPaintEvent *event) override;
};
