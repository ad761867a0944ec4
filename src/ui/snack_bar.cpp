/*
 * Shows queued messages one at a time in a card at the bottom centre of a window. Each window gets
 * one SnackBarHost child, found or created by de. mostrar records the text and queues it;
 * exibirProximo shows the head of the queue until the timer or the action button calls
 * fecharAtual, which schedules the next one. An event filter on the window moves the visible card
 * when the window is resized.
 */
#include "ui/snack_bar.h"

#include "ui/tema.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

SnackBarHost *SnackBarHost::de(QWidget *qualquer)
{
    QWidget *janela = qualquer->window();
    // Only direct children are searched, so the host found is the one made for this same window.
    if (auto *existente = janela->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly))
        return existente;
    return new SnackBarHost(janela);
}

SnackBarHost::SnackBarHost(QWidget *janela) : QWidget(janela)
{
    setObjectName(QStringLiteral("snackBarHost"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    janela->installEventFilter(this);

    m_cartao = new QWidget(this);
    m_cartao->setObjectName(QStringLiteral("snackBar"));
    m_cartao->setAttribute(Qt::WA_StyledBackground);
    auto *sombra = new QGraphicsDropShadowEffect(m_cartao);
    sombra->setBlurRadius(12);
    sombra->setOffset(0, 3);
    sombra->setColor(QColor(0, 0, 0, 90));
    m_cartao->setGraphicsEffect(sombra);
    auto *linha = new QHBoxLayout(m_cartao);
    linha->setContentsMargins(16, 10, 8, 10);
    linha->setSpacing(12);
    m_icone = new QLabel(m_cartao);
    m_icone->setObjectName(QStringLiteral("snackBarIcone"));
    linha->addWidget(m_icone);
    m_texto = new QLabel(m_cartao);
    m_texto->setObjectName(QStringLiteral("snackBarTexto"));
    // Messages carry file names, service replies and document texts: never read as markup.
    m_texto->setTextFormat(Qt::PlainText);
    m_texto->setWordWrap(true);
    m_texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    linha->addWidget(m_texto, 1);
    m_acao = new QPushButton(m_cartao);
    m_acao->setObjectName(QStringLiteral("snackBarAcao"));
    m_acao->setProperty("variante", QStringLiteral("texto"));
    m_acao->setCursor(Qt::PointingHandCursor);
    linha->addWidget(m_acao);
    // The action is copied before fecharAtual clears m_acaoAtual. It runs after the card is
    // closed, so any snack bar it requests is shown at once or queued in order.
    connect(m_acao, &QPushButton::clicked, this, [this] {
        const auto acao = m_acaoAtual;
        fecharAtual();
        if (acao)
            acao();
    });

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SnackBarHost::fecharAtual);
    hide();
}

void SnackBarHost::mostrar(const QString &texto, const OpcoesSnackBar &opcoes)
{
    // The history grows with every request, shown or waiting, and nothing here trims it.
    m_historico.append(texto);
    m_fila.enqueue({texto, opcoes});
    // A request made while one is visible waits in the queue until fecharAtual runs.
    if (!m_visivel)
        exibirProximo();
}

QString SnackBarHost::textoAtual() const
{
    return m_visivel ? m_texto->text() : QString();
}

void SnackBarHost::fecharAtual()
{
    m_timer->stop();
    m_visivel = false;
    m_acaoAtual = nullptr;
    hide();
    // The next card is shown from the event loop rather than inside this call.
    if (!m_fila.isEmpty())
        QTimer::singleShot(0, this, &SnackBarHost::exibirProximo);
}

void SnackBarHost::exibirProximo()
{
    // This guards the deferred call: if mostrar has already shown a new request in the meantime,
    // nothing happens.
    if (m_visivel || m_fila.isEmpty())
        return;
    const Pedido pedido = m_fila.dequeue();
    const tema::Esquema &e = tema::esquema();
    const QColor fundo = pedido.opcoes.fundo.isValid() ? pedido.opcoes.fundo : e.snackBar;
    // With a custom background, the text is black when lightness exceeds 170 of 255 and white
    // otherwise; for example, a lightness of 200 gets black. Without one, the theme's own pair is
    // used.
    const QColor texto = pedido.opcoes.fundo.isValid()
                             ? (fundo.lightness() > 170 ? QColor(Qt::black) : QColor(Qt::white))
                             : e.sobreSnackBar;
    m_cartao->setStyleSheet(
        QStringLiteral("QWidget#snackBar { background: %1; border-radius: 4px; }"
                       "QLabel { color: %2; font-size: 14px; }"
                       "QPushButton { color: %3; background: transparent; }")
            .arg(tema::css(fundo), tema::css(texto),
                 tema::css(e.escuro ? e.containerPrimario.darker(150) : e.containerPrimario)));
    m_texto->setText(pedido.texto);
    m_icone->setVisible(!pedido.opcoes.icone.isNull());
    if (!pedido.opcoes.icone.isNull())
        m_icone->setPixmap(pedido.opcoes.icone.pixmap(20, 20));
    // With no action text the button is hidden, so the callback can only run through a labelled
    // button.
    m_acao->setVisible(!pedido.opcoes.acaoTexto.isEmpty());
    m_acao->setText(pedido.opcoes.acaoTexto);
    m_acaoAtual = pedido.opcoes.acao;
    m_visivel = true;
    reposicionar();
    show();
    raise();
    // A new card restarts the single-shot timer with its own duration.
    m_timer->start(pedido.opcoes.duracaoMs);
}

void SnackBarHost::reposicionar()
{
    QWidget *janela = parentWidget();
    const int margem = 16;
    // The card is the window width less 16 on each side, capped at 640; for example, a 500-wide
    // window gives 468 and a 1000-wide one gives 640.
    const int largura = qMin(janela->width() - 2 * margem, 640);
    m_cartao->setFixedWidth(largura);
    // Fixing the width first lets the word-wrapped label settle its height before the height is
    // read.
    m_cartao->adjustSize();
    const int altura = m_cartao->sizeHint().height();
    m_cartao->setGeometry(0, 0, largura, altura);
    // The host takes the card's size, centred horizontally and 16 pixels above the window's bottom
    // edge.
    setGeometry((janela->width() - largura) / 2, janela->height() - altura - margem, largura, altura);
}

bool SnackBarHost::eventFilter(QObject *obj, QEvent *event)
{
    // The base result is returned, so the resize still reaches the window.
    if (obj == parentWidget() && event->type() == QEvent::Resize && m_visivel)
        reposicionar();
    return QWidget::eventFilter(obj, event);
}

void mostrarSnackBar(QWidget *tela, const QString &texto, const OpcoesSnackBar &opcoes)
{
    SnackBarHost::de(tela)->mostrar(texto, opcoes);
}
