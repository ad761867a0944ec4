/*
 * Looks up widgets below a root by objectName, then reads them or presses them for tests. The text
 * readers return a "<sem name>" marker for a missing widget, so QTRY loops can keep polling. The
 * helpers built on filho stop the whole run instead.
 */
#include "suporte/widgets_teste.h"

#include "ui/visor_texto.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

namespace teste {

namespace {

QString marcador(const QString &nome)
{
    return QStringLiteral("<sem %1>").arg(nome);
}

} // namespace

bool existe(QObject *raiz, const QString &nome)
{
    return raiz->findChild<QWidget *>(nome) != nullptr;
}

QString rotulo(QObject *raiz, const QString &nome)
{
    const QLabel *l = raiz ? raiz->findChild<QLabel *>(nome) : nullptr;
    if (!l)
        return marcador(nome);
    const QString dica = l->toolTip();
    if (dica.isEmpty())
        return l->text();
    // The whole value of a cut one: its tooltip, as the tooltip shows it (markup read as such).
    if (!Qt::mightBeRichText(dica))
        return dica;
    QTextDocument mostrado;
    mostrado.setHtml(dica);
    return mostrado.toPlainText();
}

QString texto(QObject *raiz, const QString &nome)
{
    const QLineEdit *l = raiz ? raiz->findChild<QLineEdit *>(nome) : nullptr;
    return l ? l->text() : marcador(nome);
}

QString textoDoVisor(QObject *raiz, const QString &nome)
{
    const VisorTexto *v = raiz ? raiz->findChild<VisorTexto *>(nome) : nullptr;
    return v ? v->texto() : marcador(nome);
}

QPushButton *botao(QObject *raiz, const QString &nome)
{
    return filho<QPushButton>(raiz, nome);
}

void clicar(QObject *raiz, const QString &nome)
{
    auto *b = filho<QAbstractButton>(raiz, nome);
    // Polls until the button is visible with a non-empty rect; on time-out the failure message
    // names the button.
    QTRY_VERIFY2(b->isVisible() && !b->rect().isEmpty(), qPrintable(nome));
    QVERIFY2(b->isEnabled(), qPrintable(nome + QStringLiteral(" está desabilitado")));
    QTest::mouseClick(b, Qt::LeftButton);
}

bool visivel(QWidget *raiz, const QString &nome)
{
    // isVisibleTo(raiz) does not depend on raiz itself being shown, so this also works on a page
    // that is not on screen.
    return filho<QWidget>(raiz, nome)->isVisibleTo(raiz);
}

int entradasInteirasNaLista(QComboBox *combo)
{
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView *lista = combo->view();
    if (!QTest::qWaitFor([lista] { return lista->isVisible(); }))
        return -1;
    // A fixed 50 ms wait lets the popup settle its geometry before the entry rects are read.
    QTest::qWait(50); // the list takes its place
    const QRect area = lista->viewport()->rect();
    int inteiras = 0;
    for (int i = 0; i < combo->count(); ++i) {
        const QRect entrada = lista->visualRect(combo->model()->index(i, combo->modelColumn()));
        // An entry counts only when its whole rect lies inside the viewport. With a viewport from
        // 0 to 99, an entry from 90 to 109 is cut and does not count.
        if (entrada.isValid() && entrada.top() >= area.top() && entrada.bottom() <= area.bottom())
            ++inteiras;
    }
    combo->hidePopup();
    // This also gives -1 when the popup does not close within qWaitFor's default timeout.
    return QTest::qWaitFor([lista] { return !lista->isVisible(); }) ? inteiras : -1;
}

} // namespace teste
