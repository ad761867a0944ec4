#pragma once

#include <QWidget>

class Navegacao;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QScrollArea;

// The bar on top of every page: the back arrow (when the page can be closed) and the title.
class AppBar : public QWidget
{
    Q_OBJECT
public:
    AppBar(const QString &titulo, bool comVoltar, QWidget *parent = nullptr);
    void definirTitulo(const QString &titulo);
    QString titulo() const;
    QToolButton *botaoVoltar() const { return m_voltar; }
    // Adds a widget (an action icon) at the right end of the bar.
    void adicionarAcao(QWidget *acao);

signals:
    void voltar();

private:
    QToolButton *m_voltar = nullptr;
    QLabel *m_titulo = nullptr;
    class QHBoxLayout *m_linha = nullptr;
};

// Base of every screen: an app bar with the title and the back arrow over the screen's body.
// A page is created when it is opened and deleted when it is closed.
class Pagina : public QWidget
{
    Q_OBJECT
public:
    Pagina(Navegacao &navegacao, const QString &titulo, QWidget *parent = nullptr, bool comVoltar = true);

    AppBar *appBar() const { return m_appBar; }
    // The area below the app bar; screens lay out their content in it.
    QWidget *corpo() const { return m_corpo; }
    // Makes the body one scrolling column with the given margin on every side and returns its
    // layout.
    QVBoxLayout *colunaRolavel(int margem = 16);

    // Closes the page: it leaves the navigation stack and is deleted.
    void fechar();

protected:
    // Runs once, after the page has been shown for the first time (its first frame).
    virtual void primeiroQuadro() {}
    void showEvent(QShowEvent *event) override;

private:
    Navegacao &m_navegacao;
    AppBar *m_appBar = nullptr;
    QWidget *m_corpo = nullptr;
    bool m_primeiroQuadroAgendado = false;
};
