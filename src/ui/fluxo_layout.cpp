/*
 * A wrapping row layout. Items run left to right in insertion order, and distribuir starts a new
 * row when the next item would cross the right edge. Both heightForWidth and setGeometry use that
 * same walk, so the measured height matches the placement. Hidden widgets take no space.
 */
#include "ui/fluxo_layout.h"

#include <QWidget>

FluxoLayout::FluxoLayout(QWidget *parent, int espacamento) : QLayout(parent), m_espacamento(espacamento)
{
    setContentsMargins(0, 0, 0, 0);
}

FluxoLayout::~FluxoLayout()
{
    // The layout owns its layout items and deletes them here.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FluxoLayout::addItem(QLayoutItem *item)
{
    m_itens.append(item);
}

QLayoutItem *FluxoLayout::takeAt(int indice)
{
    if (indice < 0 || indice >= m_itens.size())
        return nullptr;
    return m_itens.takeAt(indice);
}

int FluxoLayout::heightForWidth(int largura) const
{
    return distribuir(QRect(0, 0, largura, 0), false);
}

QSize FluxoLayout::minimumSize() const
{
    QSize tamanho;
    // The minimum is the largest single item, since a narrow width still fits one item per row.
    for (const QLayoutItem *item : m_itens)
        tamanho = tamanho.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return tamanho + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FluxoLayout::setGeometry(const QRect &area)
{
    QLayout::setGeometry(area);
    distribuir(area, true);
}

int FluxoLayout::distribuir(const QRect &area, bool aplicar) const
{
    const QRect util = area.marginsRemoved(contentsMargins());
    int x = util.x();
    int y = util.y();
    int alturaLinha = 0;
    for (QLayoutItem *item : m_itens) {
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize tamanho = item->sizeHint();
        // An item wider than the whole row still goes alone on its own row. Example: with width
        // 100 and spacing 8, items 60 and 50 wide give x = 68 for the second item. Since 68 + 50 >
        // 100, it wraps to x = 0 and y = 30 + 8 = 38 when the first item is 30 tall.
        if (x > util.x() && x + tamanho.width() > util.right() + 1) {
            x = util.x();
            y += alturaLinha + m_espacamento;
            alturaLinha = 0;
        }
        if (aplicar)
            item->setGeometry(QRect(QPoint(x, y), tamanho));
        x += tamanho.width() + m_espacamento;
        alturaLinha = qMax(alturaLinha, tamanho.height());
    }
    // Continuing the example, a second row 20 tall gives 38 + 20 = 58, plus the bottom margin.
    return y + alturaLinha - area.y() + contentsMargins().bottom();
}
