/*
 * Builds the common frame of a screen: an AppBar row with an optional back button and a stretching
 * title label, above an empty body that each screen fills or turns into a scrolling column. A
 * click on the back button emits voltar, which reaches Pagina::fechar and hands the page to
 * Navegacao to be removed and deleted. showEvent schedules primeiroQuadro once, on the event loop
 * after the first show.
 */
#include "ui/pagina.h"

#include "ui/icones.h"
#include "ui/navegacao.h"
#include "ui/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

AppBar::AppBar(const QString &titulo, bool comVoltar, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(64);
    m_linha = new QHBoxLayout(this);
    m_linha->setContentsMargins(4, 8, 12, 8);
    m_linha->setSpacing(4);
    if (comVoltar) {
        m_voltar = new QToolButton(this);
        m_voltar->setObjectName(QStringLiteral("voltar"));
        m_voltar->setIcon(icone(Icone::Voltar, tema::esquema().sobreSuperficie));
        m_voltar->setIconSize(QSize(24, 24));
        m_voltar->setToolTip(QStringLiteral("Back"));
        m_voltar->setCursor(Qt::PointingHandCursor);
        connect(m_voltar, &QToolButton::clicked, this, &AppBar::voltar);
        m_linha->addWidget(m_voltar);
    } else {
        // Without a back button the title still starts 12 pixels in, past the left margin of 4.
        m_linha->addSpacing(12);
    }
    m_titulo = new QLabel(titulo, this);
    m_titulo->setObjectName(QStringLiteral("tituloPagina"));
    m_linha->addWidget(m_titulo, 1);
}

void AppBar::definirTitulo(const QString &titulo)
{
    m_titulo->setText(titulo);
}

QString AppBar::titulo() const
{
    return m_titulo->text();
}

void AppBar::adicionarAcao(QWidget *acao)
{
    // Reparenting to the bar makes it own the widget, so the widget is deleted along with the bar.
    acao->setParent(this);
    m_linha->addWidget(acao);
}

Pagina::Pagina(Navegacao &navegacao, const QString &titulo, QWidget *parent, bool comVoltar)
    : QWidget(parent), m_navegacao(navegacao)
{
    setObjectName(QStringLiteral("pagina"));
    setAttribute(Qt::WA_StyledBackground);
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    m_appBar = new AppBar(titulo, comVoltar, this);
    connect(m_appBar, &AppBar::voltar, this, &Pagina::fechar);
    coluna->addWidget(m_appBar);
    m_corpo = new QWidget(this);
    m_corpo->setObjectName(QStringLiteral("corpoPagina"));
    m_corpo->setAttribute(Qt::WA_StyledBackground);
    coluna->addWidget(m_corpo, 1);
}

// Installs a layout on m_corpo, so the body must have no layout yet; Qt refuses a second layout on
// the same widget.
QVBoxLayout *Pagina::colunaRolavel(int margem)
{
    auto *externo = new QVBoxLayout(m_corpo);
    externo->setContentsMargins(0, 0, 0, 0);
    auto *rolagem = new QScrollArea(m_corpo);
    rolagem->setObjectName(QStringLiteral("rolagem"));
    // A resizable scroll area stretches the content to the viewport, so the column follows the
    // page width and scrolls only vertically.
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    externo->addWidget(rolagem);
    auto *conteudo = new QWidget(rolagem);
    conteudo->setObjectName(QStringLiteral("conteudoRolavel"));
    auto *coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(margem, margem, margem, margem);
    coluna->setSpacing(12);
    rolagem->setWidget(conteudo);
    return coluna;
}

void Pagina::fechar()
{
    m_navegacao.fechar(this);
}

void Pagina::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_primeiroQuadroAgendado)
        return;
    m_primeiroQuadroAgendado = true;
    // A zero delay runs primeiroQuadro once control returns to the event loop, after the show is
    // processed; the flag keeps later shows, such as after a page above closes, from running it
    // again.
    QPointer<Pagina> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->primeiroQuadro();
    });
}
