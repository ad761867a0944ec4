#include "ui/codigo_qr.h"

#include <QPainter>
#include <cmath>
#include <zint.h>

namespace {
constexpr int margem = 10;
constexpr int nivelL = 1;
} // namespace

CodigoQr::CodigoQr(int lado, QWidget *parent) : QWidget(parent)
{
    setFixedSize(lado, lado);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CodigoQr::definirTexto(const QString &texto)
{
    if (texto == m_texto && !m_modulos.vazio())
        return;
    m_texto = texto;
    m_modulos = codificarZint(BARCODE_QRCODE, texto.toUtf8(), nivelL);
    update();
}

void CodigoQr::paintEvent(QPaintEvent *)
{
    if (m_modulos.vazio())
        return;
    QPainter p(this);
    const double area = std::min(width(), height()) - 2.0 * margem;
    const double passo = area / std::max(m_modulos.largura, m_modulos.altura);
    // Edges on whole pixels, so neighbouring modules meet without seams.
    const auto px = [&](double modulo) { return std::lround(margem + modulo * passo); };
    for (const QRectF &m : m_modulos.escuros) {
        const long x0 = px(m.left()), y0 = px(m.top());
        p.fillRect(QRect(int(x0), int(y0), int(px(m.right()) - x0), int(px(m.bottom()) - y0)), Qt::black);
    }
}
