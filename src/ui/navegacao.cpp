/*
 * Stacks the window's pages: opening adds and focuses a page on top; closing pops that page and
 * every page above it.
 */
#include "ui/navegacao.h"

Navegacao::Navegacao(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("navegacao"));
}

void Navegacao::abrir(QWidget *pagina)
{
    addWidget(pagina);
    setCurrentWidget(pagina);
    pagina->setFocus();
}

void Navegacao::fechar(QWidget *pagina)
{
    const int posicao = indexOf(pagina);
    if (posicao < 0)
        return;
    // Pops from the top down to and including posicao; deleteLater leaves the actual deletion to
    // the event loop.
    while (count() > posicao) {
        QWidget *topo = widget(count() - 1);
        removeWidget(topo);
        topo->hide();
        topo->deleteLater();
    }
    if (count() > 0)
        setCurrentIndex(count() - 1);
}
