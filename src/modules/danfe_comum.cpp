/*
 * Factory functions for the DANFE screens' shared widgets, each returning a new parentless widget
 * for the caller to place in a layout. Colours come from the fixed constants, so the white card
 * reads the same in either scheme. retirar and substituir swap widgets out while their own signals
 * may still be running.
 */
#include "modules/danfe_comum.h"

#include "ui/campos.h"
#include "ui/icones.h"
#include "ui/pagina.h"
#include "ui/tema.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QToolButton>

namespace danfe_ui {

QFrame *cartao(const QString &objectName)
{
    auto *c = new QFrame;
    c->setObjectName(objectName);
    // The selector is tied to objectName, so only this frame gets the white rounded background,
    // not frames inside it.
    c->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; }"
                                    "QLabel { color: %2; background: transparent; }")
                         .arg(objectName, tema::css(quasePreto)));
    return c;
}

QLabel *rotulo(const QString &texto, const QString &objectName, const Estilo &estilo)
{
    auto *r = new QLabel(texto);
    r->setObjectName(objectName);
    // The texts come from the document: shown as they stand, never as markup.
    r->setTextFormat(Qt::PlainText);
    r->setWordWrap(true);
    QString css = QStringLiteral("font-size: %1px; color: %2;").arg(estilo.px).arg(tema::css(estilo.cor));
    if (estilo.negrito)
        css += QStringLiteral(" font-weight: bold;");
    r->setStyleSheet(css);
    // Spacing is set on the font, and only when nonzero, so the default otherwise stays.
    if (estilo.espacamento != 0) {
        QFont f = r->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, estilo.espacamento);
        r->setFont(f);
    }
    return r;
}

QFrame *divisorCartao()
{
    QFrame *linha = divisor();
    linha->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
    return linha;
}

QToolButton *botaoCopiar(const QString &dica)
{
    auto *b = new QToolButton;
    b->setObjectName(QStringLiteral("copiarChave"));
    b->setIcon(icone(Icone::Copiar, indigoEscuro));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(dica);
    return b;
}

QWidget *paginador(int pagina, int paginas, const QString &texto, const std::function<void(int)> &irPara)
{
    auto *barra = new QWidget;
    barra->setObjectName(QStringLiteral("paginador"));
    auto *linha = new QHBoxLayout(barra);
    linha->setContentsMargins(0, 4, 0, 4);
    // References are captured only while building. The click handler copies irPara and destino
    // because the referenced function may not outlive this call.
    const auto seta = [&](Icone qual, const QString &nome, bool habilitado, int destino) {
        auto *b = new QToolButton;
        b->setObjectName(nome);
        b->setIcon(icone(qual, habilitado ? indigoEscuro : tema::cor::cinza));
        b->setIconSize(QSize(20, 20));
        b->setAutoRaise(true);
        b->setEnabled(habilitado);
        QObject::connect(b, &QToolButton::clicked, barra, [irPara, destino] { irPara(destino); });
        return b;
    };
    linha->addStretch(1);
    // With pagina 0 of 3 pages, back is disabled (its -1 target never fires) and forward goes to
    // page 1; at page 2, forward is disabled.
    linha->addWidget(seta(Icone::Voltar, QStringLiteral("paginaAnterior"), pagina > 0, pagina - 1));
    linha->addWidget(rotulo(texto, QStringLiteral("paginaTexto"), {.px = 13, .negrito = true}));
    linha->addWidget(seta(Icone::Avancar, QStringLiteral("proximaPagina"), pagina < paginas - 1, pagina + 1));
    linha->addStretch(1);
    return barra;
}

void retirar(QWidget *antigo)
{
    // The widget is hidden and unparented at once, so it leaves the screen now. deleteLater waits
    // for the event loop, so a button of it whose click started this call is not destroyed
    // mid-handler.
    antigo->hide();
    antigo->setParent(nullptr);
    antigo->deleteLater();
}

void substituir(QLayout *layout, QWidget *antigo, QWidget *novo)
{
    layout->replaceWidget(antigo, novo);
    retirar(antigo);
}

void aparenciaDaTela(Pagina *tela)
{
    // The title label is looked up by name and left alone when the app bar has none.
    if (auto *titulo = tela->appBar()->findChild<QLabel *>(QStringLiteral("tituloPagina")))
        titulo->setAlignment(Qt::AlignCenter);
    const QString cinza = tema::css(fundoCinza);
    tela->corpo()->setStyleSheet(
        QStringLiteral(
            "QWidget#corpoPagina, QWidget#conteudoRolavel, QScrollArea#rolagem { background: %1; }")
            .arg(cinza));
}

} // namespace danfe_ui
