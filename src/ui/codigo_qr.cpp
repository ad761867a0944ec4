/*
 * Square QR code widget on top of `VistaSimbolo`. It encodes at the error-correction level named L
 * and draws the dark modules inside a fixed margin, scaled to the side.
 */
#include "ui/codigo_qr.h"

#include <QPainter>
#include <cmath>
#include <zint.h>

namespace {
// The margin is in pixels on every side.
constexpr int margem = 10;
constexpr int nivelL = 1;
} // namespace

CodigoQr::CodigoQr(int lado, QWidget *parent) : VistaSimbolo(parent)
{
    setFixedSize(lado, lado);
}

ModulosZint CodigoQr::codificar(const QByteArray &utf8) const
{
    return codificarZint(BARCODE_QRCODE, utf8, nivelL);
}

void CodigoQr::paintEvent(QPaintEvent *)
{
    const ModulosZint &simbolo = modulosCodificados();
    if (simbolo.vazio())
        return;
    QPainter p(this);
    const double area = std::min(width(), height()) - 2.0 * margem;
    // On a 200-pixel side the area is 180, so 25 modules give 7.2 pixels per module.
    const double passo = area / std::max(simbolo.largura, simbolo.altura);
    // Edges on whole pixels, so neighbouring modules meet without seams.
    const auto px = [&](double modulo) { return int(std::lround(margem + modulo * passo)); };
    for (const QRectF &m : simbolo.escuros)
        p.fillRect(QRect(QPoint(px(m.left()), px(m.top())), QPoint(px(m.right()) - 1, px(m.bottom()) - 1)),
                   Qt::black);
}
