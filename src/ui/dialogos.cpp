/*
 * Builds a modal dialog as a child widget of the window rather than as a separate top-level
 * window. The constructor lays out the veil and a centred card with a title, a content column and
 * a right-aligned button row. abrir() sizes and shows it and installs an application-wide event
 * filter; concluir() closes it once, restores focus and emits the result. While it is visible,
 * eventFilter swallows keyboard, mouse and wheel input aimed at anything else in the same window,
 * except widgets of a later, still-open dialog stacked above it. abrirDialogo turns abrir() and
 * finalizado into one awaitable call.
 */
#include "ui/dialogos.h"

#include "ui/tema.h"

#include "plataforma/espera.h"
#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// The parent is the top-level window of `sobre`, so the veil can cover that whole window. The
// filter installed on that window at the end of the constructor is how the window's resizes reach
// ajustarGeometria.
DialogoMaterial::DialogoMaterial(QWidget *sobre, bool fecharAoTocarFora)
    : QWidget(sobre->window()), m_janela(sobre->window()), m_fecharAoTocarFora(fecharAoTocarFora)
{
    setObjectName(QStringLiteral("dialogo"));
    setFocusPolicy(Qt::StrongFocus);
    // The dialog starts hidden. Only abrir() shows it, after sizing it.
    hide();

    m_cartao = new QWidget(this);
    m_cartao->setObjectName(QStringLiteral("cartaoDialogo"));
    m_cartao->setAttribute(Qt::WA_StyledBackground);
    const tema::Esquema &e = tema::esquema();
    // The card colour is read from the scheme once, here, so it does not change if the scheme
    // switches while the dialog exists.
    m_cartao->setStyleSheet(
        QStringLiteral("QWidget#cartaoDialogo { background: %1; border-radius: 24px; }")
            .arg(tema::css(e.escuro ? QColor(0x2B, 0x29, 0x30) : QColor(0xEC, 0xE6, 0xF0))));
    auto *sombra = new QGraphicsDropShadowEffect(m_cartao);
    sombra->setBlurRadius(24);
    sombra->setOffset(0, 6);
    sombra->setColor(QColor(0, 0, 0, 110));
    m_cartao->setGraphicsEffect(sombra);

    auto *coluna = new QVBoxLayout(m_cartao);
    coluna->setContentsMargins(24, 24, 24, 20);
    coluna->setSpacing(16);
    m_titulo = new QLabel(m_cartao);
    m_titulo->setObjectName(QStringLiteral("tituloDialogo"));
    m_titulo->setStyleSheet(QStringLiteral("font-size: 20px;"));
    m_titulo->setWordWrap(true);
    // The title stays hidden until definirTitulo shows it. A hidden widget takes no room, so a
    // dialog without a title has no empty row at the top.
    m_titulo->hide();
    coluna->addWidget(m_titulo);
    m_conteudo = new QVBoxLayout();
    m_conteudo->setSpacing(6);
    coluna->addLayout(m_conteudo);
    m_botoes = new QHBoxLayout();
    m_botoes->setSpacing(8);
    // The stretch goes in before any button, so every button that adicionarBotao adds later sits
    // right-aligned.
    m_botoes->addStretch(1);
    coluna->addLayout(m_botoes);

    m_janela->installEventFilter(this);
}

DialogoMaterial::~DialogoMaterial()
{
    qApp->removeEventFilter(this);
}

void DialogoMaterial::definirTitulo(const QString &texto, const QIcon &iconeTitulo)
{
    if (iconeTitulo.isNull()) {
        m_titulo->setText(texto);
    } else {
        // The icon stands before the text, on the same line.
        auto *linha = new QWidget(m_cartao);
        linha->setObjectName(QStringLiteral("linhaTituloDialogo"));
        auto *h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        auto *img = new QLabel(linha);
        img->setObjectName(QStringLiteral("iconeTituloDialogo"));
        img->setPixmap(iconeTitulo.pixmap(28, 28));
        h->addWidget(img);
        // Reparenting moves m_titulo out of the card's column. The new row inserted at position 0
        // therefore takes its place instead of adding a second title.
        m_titulo->setParent(linha);
        m_titulo->setText(texto);
        h->addWidget(m_titulo, 1);
        static_cast<QVBoxLayout *>(m_cartao->layout())->insertWidget(0, linha);
    }
    m_titulo->show();
}

QPushButton *DialogoMaterial::adicionarBotao(const QString &texto, int resultado, Estilo estilo)
{
    auto *botao = new QPushButton(texto, m_cartao);
    botao->setCursor(Qt::PointingHandCursor);
    // Estilo::Preenchido leaves "variante" unset.
    if (estilo == Estilo::Texto)
        botao->setProperty("variante", QStringLiteral("texto"));
    else if (estilo == Estilo::Contorno)
        botao->setProperty("variante", QStringLiteral("contorno"));
    // Each button captures its own `resultado` and closes the dialog through concluir.
    connect(botao, &QPushButton::clicked, this, [this, resultado] { concluir(resultado); });
    m_botoes->addWidget(botao);
    return botao;
}

void DialogoMaterial::abrir()
{
    // The widget that had focus is kept in a QPointer. If that widget is deleted while the dialog
    // is open, concluir skips the restore.
    m_focoAnterior = QApplication::focusWidget();
    // The filter goes on the whole application, not only on the window. Every widget's events
    // therefore pass through eventFilter while the dialog is open.
    qApp->installEventFilter(this);
    // The card's height depends on its content, so the geometry is computed here, after the caller
    // has filled the card.
    ajustarGeometria();
    show();
    raise();
    // The dialog takes focus itself first, so Escape reaches keyPressEvent even when the card
    // holds no input.
    setFocus(Qt::OtherFocusReason);
    // The first input of the card takes the focus, when there is one.
    const auto filhos = m_cartao->findChildren<QWidget *>();
    // Buttons are skipped, so in a dialog with only buttons the focus stays on the dialog.
    for (QWidget *w : filhos) {
        if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(this) &&
            qobject_cast<QPushButton *>(w) == nullptr) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void DialogoMaterial::concluir(int resultado)
{
    // This guard makes concluir run once. A click, a veil tap and Escape arriving together still
    // emit finalizado a single time.
    if (m_concluido)
        return;
    m_concluido = true;
    // m_concluido is set and the filter is removed before focus returns. The FocusIn of the
    // restored widget is therefore not sent back to the dialog.
    qApp->removeEventFilter(this);
    hide();
    if (m_focoAnterior)
        m_focoAnterior->setFocus(Qt::OtherFocusReason);
    // Deletion is deferred because concluir usually runs inside a button's clicked handler. The
    // signal is emitted last, with the dialog already hidden.
    deleteLater();
    emit finalizado(resultado);
}

void DialogoMaterial::ajustarGeometria()
{
    setGeometry(m_janela->rect());
    // Width example: a 1000-wide window gives 920, which is capped at 560. A 300-wide window gives
    // 220, raised to the 280 floor.
    const int largura = qMin(m_larguraMaxima, qMax(280, m_janela->width() - 80));
    m_cartao->setFixedWidth(largura);
    // Wrapping texts need the card's width to know their height.
    QLayout *layout = m_cartao->layout();
    // Height example: content wanting 900 in a 760-tall window is capped at 680. A 150-tall window
    // still gets a card of at least 120, or of the content's height if that is smaller.
    const int desejada = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(largura)
                                                               : m_cartao->sizeHint().height();
    const int altura = qMin(desejada, qMax(120, m_janela->height() - 80));
    m_cartao->setFixedHeight(altura);
    m_cartao->move((width() - largura) / 2, (height() - altura) / 2);
}

bool DialogoMaterial::pertence(QObject *obj) const
{
    // This walks the parent chain, so it is true for the dialog and for every widget inside its
    // card.
    for (QObject *o = obj; o; o = o->parent()) {
        if (o == this)
            return true;
    }
    return false;
}

bool DialogoMaterial::eventFilter(QObject *obj, QEvent *event)
{
    // Resizes reflow the card only while it is visible; abrir() sizes a hidden dialog itself.
    if (obj == m_janela && event->type() == QEvent::Resize && isVisible())
        ajustarGeometria();
    if (m_concluido || !isVisible() || !obj->isWidgetType())
        return QWidget::eventFilter(obj, event);
    auto *w = static_cast<QWidget *>(obj);
    // Events of other windows, such as popups, and of the dialog's own widgets pass through
    // untouched.
    if (w->window() != m_janela || pertence(obj))
        return QWidget::eventFilter(obj, event);
    // Only the topmost dialog of the window takes input; whatever lies below it gets none. A
    // dialog opened over this one (later in the window's stacking order) handles its own input.
    const QObjectList &irmaos = m_janela->children();
    const qsizetype minhaPosicao = irmaos.indexOf(this);
    for (qsizetype i = minhaPosicao + 1; i < irmaos.size(); ++i) {
        auto *outro = qobject_cast<DialogoMaterial *>(irmaos.at(i));
        if (outro && outro->isVisible() && !outro->concluido() && outro->pertence(obj))
            return QWidget::eventFilter(obj, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // Returning true consumes the input, so nothing below the veil receives it.
        return true;
    case QEvent::FocusIn:
        // If focus lands on a widget below the veil, it is taken back on a later turn of the event
        // loop, after the current focus change has finished.
        QMetaObject::invokeMethod(
            this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        return false;
    default:
        return QWidget::eventFilter(obj, event);
    }
}

void DialogoMaterial::mousePressEvent(QMouseEvent *event)
{
    // A press outside the card dismisses the dialog only when that is allowed. The press is
    // accepted either way, so it never propagates to the window behind.
    if (!m_cartao->geometry().contains(event->position().toPoint()) && m_fecharAoTocarFora)
        concluir(Dispensado);
    event->accept();
}

void DialogoMaterial::keyPressEvent(QKeyEvent *event)
{
    // Escape dismisses only when allowed. Every other key is accepted here, so it does not reach
    // the parent window.
    if (event->key() == Qt::Key_Escape && m_fecharAoTocarFora) {
        concluir(Dispensado);
        return;
    }
    event->accept();
}

void DialogoMaterial::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), tema::esquema().veu);
}

QCoro::Task<int> abrirDialogo(DialogoMaterial *dialogo)
{
    // finalizado is emitted before the deferred deletion runs, so the awaited value is the result
    // that concluir received.
    dialogo->abrir();
    co_return co_await esperarSinalInt(dialogo, &DialogoMaterial::finalizado, DialogoMaterial::Dispensado);
}

QLabel *linhaDialogo(const QString &texto, bool negrito)
{
    // The label has no parent here; adding it to conteudo() gives it one. Word wrap lets
    // ajustarGeometria's height-for-width count its lines.
    auto *rotulo = new QLabel(texto);
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setWordWrap(true);
    rotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (negrito)
        rotulo->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return rotulo;
}
