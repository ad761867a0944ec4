#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QFrame;
class Pagina;
class QLabel;
class QLayout;
class QToolButton;
class QWidget;

// Pieces that both DANFE screens draw: the paper-like card, labels in its fixed colours, its
// dividers, the copy button and the item pager.
namespace danfe_ui {

inline const QColor indigoEscuro(0x1A, 0x23, 0x7E);
inline const QColor azulEscuro(0x0D, 0x47, 0xA1);
inline const QColor verdeTotal(0x2E, 0x7D, 0x32);
inline const QColor cinzaTexto(0x75, 0x75, 0x75);
inline const QColor quasePreto(0x21, 0x21, 0x21);
inline const QColor fundoCinza(0xEE, 0xEE, 0xEE);

// A white card with rounded corners whose labels are dark whatever the scheme.
QFrame *cartao(const QString &objectName);

struct Estilo
{
    int px = 13;
    bool negrito = false;
    QColor cor = quasePreto;
    double espacamento = 0; // letter spacing in pixels
};
// A wrapping label of plain text (never read as markup).
QLabel *rotulo(const QString &texto, const QString &objectName, const Estilo &estilo = {});

// A thin divider that stays visible on the white card in either scheme.
QFrame *divisorCartao();

QToolButton *botaoCopiar(const QString &dica = QString());

// Back button, the text, forward button; back enabled above page 0, forward below the last page.
// `irPara` receives the page to show.
QWidget *paginador(int pagina, int paginas, const QString &texto, const std::function<void(int)> &irPara);

// Takes a replaced part out of the screen at once (a button of it may be running the caller) and
// deletes it later.
void retirar(QWidget *antigo);
// Puts `novo` in the place of `antigo` in `layout` and takes `antigo` out (retirar).
void substituir(QLayout *layout, QWidget *antigo, QWidget *novo);

// The look of a DANFE screen: its title centred in the app bar, its body light grey.
void aparenciaDaTela(Pagina *tela);

} // namespace danfe_ui
