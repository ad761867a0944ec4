#pragma once

#include <QWidget>

class DialogoMaterial;
class QTimer;

// An indeterminate circular progress indicator: an arc that turns.
class IndicadorCircular : public QWidget
{
    Q_OBJECT
public:
    explicit IndicadorCircular(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer = nullptr;
    int m_angulo = 0;
};

// Opens a modal dialog over the window of `sobre` holding only a centred spinner; the operator
// cannot dismiss it. The caller closes it with `concluir`.
DialogoMaterial *abrirProgresso(QWidget *sobre);
