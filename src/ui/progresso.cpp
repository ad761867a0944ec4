/*
 * Draws a spinner whose 270-degree arc a timer keeps turning, and wraps it in a dialog the
 * operator cannot dismiss, for long operations.
 */
#include "ui/progresso.h"

#include "ui/dialogos.h"
#include "ui/tema.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

IndicadorCircular::IndicadorCircular(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("indicadorProgresso"));
    setFixedSize(48, 48);
    // Each 16 ms tick advances the arc 6 degrees, so a full turn takes 60 ticks, about 960 ms.
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angulo = (m_angulo + 6) % 360;
        update();
    });
    m_timer->start();
}

void IndicadorCircular::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tema::esquema().primaria, 4, Qt::SolidLine, Qt::RoundCap));
    const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Qt angles are in sixteenths of a degree; a start that grows more negative turns the arc
    // clockwise.
    p.drawArc(area, -m_angulo * 16, 270 * 16);
}

DialogoMaterial *abrirProgresso(QWidget *sobre)
{
    auto *dialogo = new DialogoMaterial(sobre, false);
    dialogo->setObjectName(QStringLiteral("dialogoProgresso"));
    dialogo->definirLarguraMaxima(120);
    dialogo->conteudo()->addWidget(new IndicadorCircular, 0, Qt::AlignCenter);
    dialogo->abrir();
    return dialogo;
}
