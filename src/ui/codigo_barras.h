#pragma once

#include "ui/simbolo_zint.h"

#include <QWidget>

// A Code 128 bar code of a text, in black, as wide as the widget and `altura` logical pixels
// high, without printed digits.
class CodigoBarras : public QWidget
{
    Q_OBJECT
public:
    explicit CodigoBarras(int altura = 40, QWidget *parent = nullptr);

    void definirTexto(const QString &texto);
    QString texto() const { return m_texto; }
    // Width of the symbol in modules; 0 when nothing could be encoded.
    int modulos() const { return m_modulos.modulosPorLinha; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_texto;
    ModulosZint m_modulos;
};
