#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QToolButton;
class QWidget;

// Pieces that both DANFE screens draw: the paper-like card, labels in its fixed colours, the
// environment badge, the copy button and the item pager.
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

// "HOMOLOGAÇÃO" in red on light red when `homologacao`, else "PRODUÇÃO" in green on light green.
QLabel *seloAmbiente(bool homologacao);

QToolButton *botaoCopiar(const QString &dica = QString());

// Back button, the text, forward button; back enabled above page 0, forward below the last page.
// `irPara` receives the page to show.
QWidget *paginador(int pagina, int paginas, const QString &texto, const std::function<void(int)> &irPara);

// Takes a replaced part out of the screen at once (a button of it may be running the caller) and
// deletes it later.
void retirar(QWidget *antigo);

// The background of a screen's body: light grey.
void fundoDoCorpo(QWidget *corpo);

} // namespace danfe_ui
