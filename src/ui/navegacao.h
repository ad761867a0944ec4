#pragma once

#include <QStackedWidget>

// The stack of pages of the main window. The home page stays at the bottom; `abrir` puts a page
// over the current one and `fechar` deletes it and shows the one below.
class Navegacao : public QStackedWidget
{
    Q_OBJECT
public:
    explicit Navegacao(QWidget *parent = nullptr);

    // Takes ownership of `pagina` and shows it over the current one.
    void abrir(QWidget *pagina);
    // Removes `pagina` (and every page above it) and deletes it later; the page below is shown.
    // A page that is not on the stack is left alone.
    void fechar(QWidget *pagina);
    // The page on top.
    QWidget *atual() const { return currentWidget(); }
    int profundidade() const { return count(); }
};
