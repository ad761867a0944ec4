/*
 * Builds and opens the warning dialog that lists, in red and one bulleted row per entry, the items
 * flagged as incorrect in the TXT, with a single text-style button to dismiss it.
 */
#include "modules/dialogo_ncm.h"

#include "ui/dialogos.h"
#include "ui/icones.h"
#include "ui/tema.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogos_documento {

DialogoMaterial *_exibirAvisoNcmFaltante(QWidget *sobre, const QStringList &itens)
{
    auto *dialogo = new DialogoMaterial(sobre, true);
    dialogo->setObjectName(QStringLiteral("dialogoNcm"));
    dialogo->definirTitulo(QStringLiteral("NCM Inválido (8 dígitos)"),
                           icone(Icone::Aviso, tema::cor::vermelho));
    QVBoxLayout *conteudo = dialogo->conteudo();
    conteudo->addWidget(linhaDialogo(QStringLiteral("Os itens abaixo estão incorretos no TXT:")));
    conteudo->addSpacing(10);

    auto *lista = new QListWidget;
    lista->setObjectName(QStringLiteral("listaNcm"));
    // The fixed height keeps the dialog the same size however many items there are; a longer list
    // scrolls inside the box.
    lista->setFixedHeight(150);
    // The list is display-only: no row can be selected or take focus, so the button stays the only
    // control.
    lista->setSelectionMode(QAbstractItemView::NoSelection);
    lista->setFocusPolicy(Qt::NoFocus);
    lista->setWordWrap(true);
    lista->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; color: %1; "
                                        "font-weight: bold; font-size: 13px; }")
                             .arg(tema::css(tema::cor::vermelho)));
    // Rows keep the caller's order; an empty list leaves the heading above an empty box.
    for (const QString &item : itens)
        lista->addItem(QStringLiteral("• ") + item);
    conteudo->addWidget(lista);

    dialogo->adicionarBotao(QStringLiteral("CORRIGIR"), 0, DialogoMaterial::Estilo::Texto)
        ->setObjectName(QStringLiteral("corrigirNcm"));
    // The open is not awaited, so the function returns while the dialog is still on screen, and
    // the caller gets the pointer.
    abrirDialogo(dialogo);
    return dialogo;
}

} // namespace dialogos_documento
