#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// Finding what a screen shows by the objectName of its widgets; a widget that is missing fails the
// test at once.
namespace teste {

QLabel *rotulo(QWidget *raiz, const QString &nome);
// The text a label shows (for a value cut with an ellipsis, the whole value it holds).
QString texto(QWidget *raiz, const QString &nome);
QPushButton *botao(QWidget *raiz, const QString &nome);
void clicar(QWidget *raiz, const QString &nome);
// Shown on screen, as far as its ancestors up to `raiz` go.
bool visivel(QWidget *raiz, const QString &nome);

} // namespace teste
