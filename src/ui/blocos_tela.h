#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

// Small pieces that the signing, transmission and cancellation screens lay out alike.

// A label that shows its text as plain text (never as markup), wrapping, with an objectName and an
// optional style sheet.
QLabel *rotuloTexto(const QString &objectName, const QString &texto = QString(),
                    const QString &estilo = QString());

// The same, centred across the width it is given.
QLabel *rotuloCentrado(const QString &objectName, const QString &texto = QString(),
                       const QString &estilo = QString());

// The same, selectable with the mouse.
QLabel *rotuloSelecionavel(const QString &objectName, const QString &texto = QString(),
                           const QString &estilo = QString());

// A box tinted with `cor` (at the given opacity) and bordered in it, with rounded corners.
QFrame *caixaTingida(const QString &objectName, const QColor &cor, int opacidadeFundo = 30, int raio = 10);

// "color: #rrggbb; font-weight: bold;" and the like.
QString estiloTexto(const QColor &cor, bool negrito = false, int pixels = 0);
