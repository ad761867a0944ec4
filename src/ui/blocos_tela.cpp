/*
 * Factories for labels and tinted boxes. Each returns a widget without a parent, for the caller to
 * place in a layout. The centred and selectable labels are `rotuloTexto` with one setting added.
 */
#include "ui/blocos_tela.h"

#include "ui/tema.h"

#include <QFrame>
#include <QLabel>

QLabel *rotuloTexto(const QString &objectName, const QString &texto, const QString &estilo)
{
    auto *rotulo = new QLabel(texto);
    rotulo->setObjectName(objectName);
    // Plain text means a "<" from document data is shown literally, never read as markup.
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setWordWrap(true);
    if (!estilo.isEmpty())
        rotulo->setStyleSheet(estilo);
    return rotulo;
}

QLabel *rotuloCentrado(const QString &objectName, const QString &texto, const QString &estilo)
{
    QLabel *rotulo = rotuloTexto(objectName, texto, estilo);
    rotulo->setAlignment(Qt::AlignCenter);
    return rotulo;
}

QLabel *rotuloSelecionavel(const QString &objectName, const QString &texto, const QString &estilo)
{
    QLabel *rotulo = rotuloTexto(objectName, texto, estilo);
    rotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return rotulo;
}

QFrame *caixaTingida(const QString &objectName, const QColor &cor, int opacidadeFundo, int raio)
{
    auto *caixa = new QFrame;
    caixa->setObjectName(objectName);
    QColor fundo = cor;
    fundo.setAlpha(opacidadeFundo);
    // The `QFrame#name` selector limits the rule to this box, so frames inside it are not tinted
    // too. At the default opacity of 30, the fill is `cor` at alpha 30 of 255.
    caixa->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(objectName, tema::css(fundo), tema::css(cor))
            .arg(raio));
    return caixa;
}

QString estiloTexto(const QColor &cor, bool negrito, int pixels)
{
    // The scheme's text colour is left to the labels' colour, which follows the scheme.
    QString estilo =
        cor == tema::esquema().sobreSuperficie ? QString() : QStringLiteral("color: %1;").arg(tema::css(cor));
    // The properties are joined with a leading space. For a red colour, bold and 14 pixels, this
    // gives "color: #ff0000; font-weight: bold; font-size: 14px;", and the scheme's text colour
    // without bold or size gives an empty string.
    if (negrito)
        estilo += QStringLiteral(" font-weight: bold;");
    if (pixels > 0)
        estilo += QStringLiteral(" font-size: %1px;").arg(pixels);
    return estilo;
}
