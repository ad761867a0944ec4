#pragma once

#include <QLayout>
#include <QList>

// Lays its widgets out in a row, in order, and wraps onto further rows when the width runs out.
class FluxoLayout : public QLayout
{
public:
    explicit FluxoLayout(QWidget *parent = nullptr, int espacamento = 8);
    ~FluxoLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_itens.size()); }
    QLayoutItem *itemAt(int indice) const override { return m_itens.value(indice); }
    QLayoutItem *takeAt(int indice) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect &area) override;

private:
    // Places the items in `area` (only measures unless `aplicar`) and returns the height used.
    int distribuir(const QRect &area, bool aplicar) const;

    QList<QLayoutItem *> m_itens;
    int m_espacamento;
};
