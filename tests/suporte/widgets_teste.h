#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QPushButton;
class QWidget;

// Finding what a screen shows by the objectName of its widgets, and pressing its buttons.
namespace teste {

// The widget of that objectName below `raiz`; a missing one fails the test at once.
template <class T = QWidget> T *filho(QObject *raiz, const QString &nome)
{
    T *w = raiz->findChild<T *>(nome);
    if (!w)
        qFatal("widget %s não encontrado", qPrintable(nome));
    return w;
}

bool existe(QObject *raiz, const QString &nome);

// The text a label shows (for a value cut with an ellipsis, the whole value it holds); a marker
// text "<sem nome>" when there is no such label, so that a check that waits for it can go on waiting.
QString rotulo(QObject *raiz, const QString &nome);
// The text of a line edit, with the same marker when there is none.
QString texto(QObject *raiz, const QString &nome);
// The whole text of a text view (VisorTexto), with the same marker when there is none.
QString textoDoVisor(QObject *raiz, const QString &nome);

QPushButton *botao(QObject *raiz, const QString &nome);
// Presses the button as soon as it is on screen with a size (a widget added to a form on screen
// shows itself once the event loop runs); a disabled button fails the test.
void clicar(QObject *raiz, const QString &nome);
// Shown on screen, as far as its ancestors up to `raiz` go.
bool visivel(QWidget *raiz, const QString &nome);
// Opens the drop-down's list with a click, as the operator does, and counts the entries that show
// whole in it (top to bottom inside its visible area); closes the list again. -1 when no list opens.
int entradasInteirasNaLista(QComboBox *combo);

} // namespace teste
