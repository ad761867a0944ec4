/*
 * Builds the environment badge shared by the DANFE screens: a bold, rounded, plain-text label
 * whose text and colours depend only on whether the document is in homologation.
 */
#include "modules/danfe_tela.h"

#include "modules/danfe_comum.h"
#include "ui/tema.h"

#include <QLabel>

namespace danfe_ui {

QLabel *seloAmbiente(bool homologacao)
{
    const QColor cor = homologacao ? QColor(0xD3, 0x2F, 0x2F) : verdeTotal;
    const QColor fundo = homologacao ? QColor(0xFF, 0xEB, 0xEE) : QColor(0xE8, 0xF5, 0xE9);
    auto *selo = new QLabel(homologacao ? QStringLiteral("HOMOLOGAÇÃO") : QStringLiteral("PRODUÇÃO"));
    selo->setObjectName(QStringLiteral("ambiente"));
    selo->setTextFormat(Qt::PlainText);
    selo->setAlignment(Qt::AlignCenter);
    // The text colour fills both %1 slots, so the border matches the text, and the light fill goes
    // in %2.
    selo->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %1; border-radius: 4px;"
                       " padding: 4px 8px; font-weight: bold; font-size: 11px; }")
            .arg(tema::css(cor), tema::css(fundo)));
    // Fixed in both directions, the badge keeps the size of its text instead of stretching with
    // the layout around it.
    selo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return selo;
}

} // namespace danfe_ui
