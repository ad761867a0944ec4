#pragma once

#include <QMainWindow>

class Navegacao;

// The application's one window: the navigation stack with the main menu at its bottom. Its title
// is empty, on screen too (see plataforma/titulo_janela.h).
class JanelaPrincipal : public QMainWindow
{
    Q_OBJECT
public:
    explicit JanelaPrincipal(QWidget *parent = nullptr);
    Navegacao &navegacao() const { return *m_navegacao; }

protected:
    bool event(QEvent *evento) override;

private:
    Navegacao *m_navegacao = nullptr;
};
