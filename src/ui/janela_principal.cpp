#include "ui/janela_principal.h"

#include "ui/navegacao.h"

JanelaPrincipal::JanelaPrincipal(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("janelaPrincipal"));
    setWindowTitle(QString());
    m_navegacao = new Navegacao(this);
    setCentralWidget(m_navegacao);
    resize(1000, 760);
}
