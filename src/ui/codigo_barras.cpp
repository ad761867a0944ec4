#include "ui/codigo_barras.h"

#include <QPainter>
#include <cmath>
#include <zint.h>

CodigoBarras::CodigoBarras(int altura, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(altura);
    setMinimumWidth(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CodigoBarras::definirTexto(const QString &texto)
{
    if (texto == m_texto && !m_modulos.vazio())
        return;
    m_texto = texto;
    m_modulos = codificarZint(BARCODE_CODE128, texto.toUtf8());
    update();
}

void CodigoBarras::paintEvent(QPaintEvent *)
{
    if (m_modulos.vazio())
        return;
    QPainter p(this);
    const double passo = width() / m_modulos.largura;
    // Every bar spans the whole height; its edges fall on whole pixels.
    for (const QRectF &barra : m_modulos.escuros) {
        const long x0 = std::lround(barra.left() * passo);
        const long x1 = std::lround(barra.right() * passo);
        p.fillRect(QRect(int(x0), 0, int(std::max(1L, x1 - x0)), height()), Qt::black);
    }
}
