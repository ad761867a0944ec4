/*
 * The main window holds Navegacao as its central widget and starts at 1000 × 760.
 */
#include "ui/janela_principal.h"

#include "plataforma/titulo_janela.h"
#include "ui/navegacao.h"

#include <QEvent>

JanelaPrincipal::JanelaPrincipal(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("janelaPrincipal"));
    setWindowTitle(QString());
    m_navegacao = new Navegacao(this);
    setCentralWidget(m_navegacao);
    resize(1000, 760);
}

bool JanelaPrincipal::event(QEvent *evento)
{
    const bool tratado = QMainWindow::event(evento);
    // QMainWindow handles the event first. Afterwards a Show or WinIdChange (a new native window)
    // clears the native title again, as long as the title is still empty.
    if ((evento->type() == QEvent::WinIdChange || evento->type() == QEvent::Show) && windowTitle().isEmpty())
        limparTituloNativo(this);
    return tratado;
}
