#include "ui/regra_roda.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

bool ehControleDeValor(const QObject *objeto)
{
    return qobject_cast<const QComboBox *>(objeto) || qobject_cast<const QAbstractSpinBox *>(objeto) ||
           (qobject_cast<const QAbstractSlider *>(objeto) && !qobject_cast<const QScrollBar *>(objeto));
}

class RegraDaRoda : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Polish && ehControleDeValor(objeto)) {
            // Qt gives these controls the focus on a wheel turn (Qt::WheelFocus); a click or Tab still does.
            auto *w = static_cast<QWidget *>(objeto);
            if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                w->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (evento->type() != QEvent::Wheel || !ehControleDeValor(objeto))
            return false;
        auto *controle = static_cast<QWidget *>(objeto);
        if (controle->hasFocus())
            return false;
        // The control does not see the turn; its ancestors are offered it in turn, as Qt does with
        // a turn that a widget ignores, until one takes it (the scroll area of the page).
        const auto *roda = static_cast<QWheelEvent *>(evento);
        for (QWidget *acima = controle->parentWidget(); acima; acima = acima->parentWidget()) {
            QWheelEvent repassado(controle->mapTo(acima, roda->position()), roda->globalPosition(),
                                  roda->pixelDelta(), roda->angleDelta(), roda->buttons(), roda->modifiers(),
                                  roda->phase(), roda->inverted(), roda->source());
            repassado.setTimestamp(roda->timestamp());
            QApplication::sendEvent(acima, &repassado);
            if (repassado.isAccepted() || acima->isWindow() ||
                acima->testAttribute(Qt::WA_NoMousePropagation))
                break;
        }
        evento->accept();
        return true;
    }
};

} // namespace

void instalarRegraDaRoda(QApplication &app)
{
    const QString nome = QStringLiteral("regraDaRoda");
    if (app.findChild<QObject *>(nome, Qt::FindDirectChildrenOnly))
        return;
    auto *regra = new RegraDaRoda(&app);
    regra->setObjectName(nome);
    app.installEventFilter(regra);
}
