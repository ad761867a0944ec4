/*
 * Code 128 widget on top of `VistaSimbolo`. `codificar` supplies the encoding through
 * `codificarZint`, and `paintEvent` draws the dark modules from `modulosCodificados()`, stretched
 * across the width.
 */
#include "ui/codigo_barras.h"

#include <QPainter>
#include <cmath>
#include <zint.h>

CodigoBarras::CodigoBarras(int altura, QWidget *parent) : VistaSimbolo(parent)
{
    setFixedHeight(altura);
    setMinimumWidth(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ModulosZint CodigoBarras::codificar(const QByteArray &utf8) const
{
    return codificarZint(BARCODE_CODE128, utf8);
}

void CodigoBarras::paintEvent(QPaintEvent *)
{
    const ModulosZint &simbolo = modulosCodificados();
    if (simbolo.vazio())
        return;
    QPainter p(this);
    // Pixels per module column; a widget 240 pixels wide with an 80-module symbol gives 3.
    const double passo = width() / simbolo.largura;
    // Every bar spans the whole height; its edges fall on whole pixels.
    for (const QRectF &barra : simbolo.escuros) {
        const int x0 = int(std::lround(barra.left() * passo));
        const int x1 = int(std::lround(barra.right() * passo));
        // Each bar is at least one pixel wide, so a narrow widget never loses thin bars.
        p.fillRect(QRect(x0, 0, std::max(1, x1 - x0), height()), Qt::black);
    }
}
