#pragma once

#include <QMainWindow>

class Navegacao;

// The application's one window: the navigation stack with the main menu at its bottom.
class JanelaPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit JanelaPrincipal(QWidget *parent = nullptr);
    Navegacao &navegacao() const { return *m_navegacao; }

private:
    Navegacao *m_navegacao = nullptr;
};
