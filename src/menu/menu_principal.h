#pragma once

#include "modules/tela.h"

#include <QList>
#include <functional>

// Creates the screen of one menu entry.
using FabricaTela = std::function<QWidget *(Contexto &)>;

struct EntradaMenu
{
    QString texto;
    FabricaTela tela; // empty: the entry's screen is not available in this build
};

// The home screen: the fifteen functions of the program, each opening its screen as a new page.
class MenuPrincipal : public Tela
{
    Q_OBJECT
public:
    explicit MenuPrincipal(Contexto &ctx, QList<EntradaMenu> entradas = entradasPadrao(),
                           QWidget *parent = nullptr);

    // The fifteen entries with the screens of this program.
    static QList<EntradaMenu> entradasPadrao();
    static inline const QString titulo = QStringLiteral("Emissão - NFC-e ou NFe - SEFAZ/SP");

private:
    QWidget *_menuItem(const QString &texto, const FabricaTela &tela, int numero);
};
