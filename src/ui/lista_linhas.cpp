/*
 * A list of same-height cards. Each card has a bold title, plain lines, a bold highlight line and
 * a row of action icons on its right, all painted by a delegate rather than by child widgets.
 * ModeloLinhas holds the rows and compares each new list with the old one, signalling only
 * changed, inserted or removed rows. Every card gets the height of the tallest one
 * (alturaDaLinha), and the view fixes its own height to fit all cards, so the surrounding page
 * scrolls instead of the list. Clicks, the hover cursor and tooltips find the action under a point
 * through acaoEm, which uses retanguloDoIcone, the same geometry the painting uses.
 */
#include "ui/lista_linhas.h"

#include "ui/tema.h"

#include <QAbstractListModel>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QWheelEvent>

namespace {

constexpr int margemEsquerda = 8;
constexpr int margemDireita = 4;
constexpr int margemVertical = 4;
constexpr int entreLinhas = 2;
// The gap below each card.
constexpr int entreCartoes = 4;
constexpr int ladoIcone = 22;
// The button box is the 22 px icon plus 4 px on each side, 30 px in all. acaoEm grows the icon
// rect by exactly these 4 px.
constexpr int ladoBotao = ladoIcone + 8;
constexpr int entreBotoes = 8;

// Each newline inside an entry of `linhas` adds a line. A title, "a\nb" and a highlight count 1 +
// 2 + 1 = 4. An empty entry still counts 1, just as paint draws one empty line for it.
int linhasDe(const ListaDeLinhas::Linha &l)
{
    int n = (l.titulo.isEmpty() ? 0 : 1) + (l.destaque.isEmpty() ? 0 : 1);
    for (const QString &linha : l.linhas)
        n += int(linha.count(QLatin1Char('\n'))) + 1;
    return n;
}

} // namespace

// The order (title, lines, highlight) is the painting order. The model joins these with newlines
// for its display and accessible text.
QStringList ListaDeLinhas::Linha::textos() const
{
    QStringList r;
    if (!titulo.isEmpty())
        r << titulo;
    r << linhas;
    if (!destaque.isEmpty())
        r << destaque;
    return r;
}

class ModeloLinhas : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &pai) const override { return pai.isValid() ? 0 : int(linhas.size()); }
    QVariant data(const QModelIndex &indice, int papel) const override
    {
        if (!indice.isValid() || indice.row() >= linhas.size())
            return {};
        if (papel == Qt::DisplayRole || papel == Qt::AccessibleTextRole)
            return linhas.at(indice.row()).textos().join(QLatin1Char('\n'));
        return {};
    }

    // Replaces the rows, telling the view only of the rows that changed.
    void definir(const QList<ListaDeLinhas::Linha> &novas)
    {
        // Only the common prefix is compared. Consecutive differing rows merge into one
        // dataChanged range, which avisar closes at the row before the next equal row. Example:
        // old [A,B,C,D] and new [A,X,Y,D,E] emit dataChanged(1, 2), then insert row 4.
        const qsizetype comuns = qMin(linhas.size(), novas.size());
        qsizetype inicio = -1;
        const auto avisar = [&](qsizetype fim) {
            if (inicio >= 0)
                emit dataChanged(index(int(inicio)), index(int(fim)));
            inicio = -1;
        };
        for (qsizetype i = 0; i < comuns; ++i) {
            if (linhas.at(i) == novas.at(i)) {
                avisar(i - 1);
                continue;
            }
            linhas[i] = novas.at(i);
            if (inicio < 0)
                inicio = i;
        }
        avisar(comuns - 1);
        // Rows past the common part are appended or cut inside begin/end calls, so the view learns
        // that the row count changed.
        if (novas.size() > linhas.size()) {
            beginInsertRows({}, int(linhas.size()), int(novas.size() - 1));
            linhas.append(novas.mid(linhas.size()));
            endInsertRows();
        } else if (novas.size() < linhas.size()) {
            beginRemoveRows({}, int(novas.size()), int(linhas.size() - 1));
            linhas.resize(novas.size());
            endRemoveRows();
        }
    }

    QList<ListaDeLinhas::Linha> linhas;
};

class DesenhoLinha : public QStyledItemDelegate
{
public:
    explicit DesenhoLinha(ListaDeLinhas *lista) : QStyledItemDelegate(lista), m_lista(lista) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Every row gets the viewport's width and the one common card height.
        return {m_lista->viewport()->width(), m_lista->alturaDaLinha()};
    }

    void paint(QPainter *pintor, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override
    {
        const qsizetype n = indice.row();
        if (n < 0 || n >= m_lista->m_modelo->linhas.size())
            return;
        const ListaDeLinhas::Linha &l = m_lista->m_modelo->linhas.at(n);
        // The bottom entreCartoes pixels of each row stay unpainted as the gap between cards.
        const QRect cartao = opcao.rect.adjusted(0, 0, 0, -entreCartoes);
        pintor->save();
        const int acoes = int(m_lista->m_acoes.size());
        // The text area excludes every action button. Example: a 400-wide card with 2 actions
        // leaves 400 − 8 − 4 − 2·(30 + 8) = 312.
        const int larguraTexto =
            cartao.width() - margemEsquerda - margemDireita - acoes * (ladoBotao + entreBotoes);
        QFont normal = opcao.font;
        QFont negrito = normal;
        negrito.setBold(true);
        const QColor corTexto = opcao.palette.color(QPalette::WindowText);
        int y = cartao.top() + margemVertical;
        // Each text gets one single-line slot, one font height tall, and is cut with an ellipsis
        // on the right if it is too long. qMax keeps the width from going negative when the
        // buttons fill the card.
        const auto escrever = [&](const QString &texto, const QFont &fonte, const QColor &cor) {
            const QFontMetrics medida(fonte);
            pintor->setFont(fonte);
            pintor->setPen(cor);
            const QRect onde(cartao.left() + margemEsquerda, y, qMax(0, larguraTexto), medida.height());
            pintor->drawText(onde, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             medida.elidedText(texto, Qt::ElideRight, onde.width()));
            y += medida.height() + entreLinhas;
        };
        if (!l.titulo.isEmpty())
            escrever(l.titulo, negrito, corTexto);
        for (const QString &linha : l.linhas) {
            for (const QString &parte : linha.split(QLatin1Char('\n')))
                escrever(parte, normal, corTexto);
        }
        if (!l.destaque.isEmpty())
            escrever(l.destaque, negrito, tema::cor::azulAcinzentado);
        for (int a = 0; a < acoes; ++a)
            m_lista->m_icones.at(a).paint(pintor, m_lista->retanguloDoIcone(cartao, a));
        pintor->restore();
    }

private:
    ListaDeLinhas *m_lista;
};

ListaDeLinhas::ListaDeLinhas(QList<Acao> acoes, QWidget *parent)
    : QListView(parent), m_acoes(std::move(acoes)), m_modelo(new ModeloLinhas(this))
{
    // One icon is built per action, once. Through icone(), an icon in a scheme colour follows
    // scheme changes.
    for (const Acao &a : m_acoes)
        m_icones.append(icone(a.icone, a.cor));
    setModel(m_modelo);
    setItemDelegate(new DesenhoLinha(this));
    setUniformItemSizes(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list takes no selection, focus, editing or scrollbars; it only shows cards and reports
    // action clicks.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    // The background is transparent, so the page behind shows through around the cards.
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // With no rows, the height is just the frame's.
    ajustarAltura();
}

void ListaDeLinhas::definirLinhas(const QList<Linha> &linhas)
{
    // The line count starts at 1, so an empty list or text-less cards still keep at least one
    // line's height.
    int porCartao = 1;
    for (const Linha &l : linhas)
        porCartao = qMax(porCartao, linhasDe(l));
    const bool outraAltura = porCartao != m_linhasPorCartao;
    m_linhasPorCartao = porCartao;
    const qsizetype antes = m_modelo->linhas.size();
    m_modelo->definir(linhas);
    // When the common height changes, every row's size changes, and the view is made to lay its
    // items out again.
    if (outraAltura)
        scheduleDelayedItemsLayout();
    // The fixed height is recomputed only when the row height or the row count changed.
    if (outraAltura || antes != linhas.size())
        ajustarAltura();
}

qsizetype ListaDeLinhas::quantidade() const
{
    return m_modelo->linhas.size();
}

ListaDeLinhas::Linha ListaDeLinhas::linha(qsizetype indice) const
{
    return m_modelo->linhas.value(indice);
}

QRect ListaDeLinhas::retanguloDaAcao(qsizetype indice, const QString &nome) const
{
    if (indice < 0 || indice >= quantidade())
        return {};
    for (int a = 0; a < m_acoes.size(); ++a) {
        if (m_acoes.at(a).nome == nome) {
            // This is the same card rect that paint uses. The resulting icon rect is in viewport
            // coordinates.
            const QRect cartao = visualRect(m_modelo->index(int(indice))).adjusted(0, 0, 0, -entreCartoes);
            return retanguloDoIcone(cartao, a);
        }
    }
    return {};
}

int ListaDeLinhas::alturaDaLinha() const
{
    const QFontMetrics normal(font());
    QFont f = font();
    f.setBold(true);
    const QFontMetrics negrito(f);
    // Example: line heights of 16 (normal) and 17 (bold) give 19 per line. Three lines give 8 + 57
    // − 2 = 63 and a row of 67. One line gives 25, which is raised to the 38 a button needs, for a
    // row of 42.
    const int porLinha = qMax(normal.height(), negrito.height()) + entreLinhas;
    return qMax(2 * margemVertical + m_linhasPorCartao * porLinha - entreLinhas,
                ladoBotao + 2 * margemVertical) +
           entreCartoes;
}

QRect ListaDeLinhas::retanguloDoIcone(const QRect &cartao, int acao) const
{
    // Actions are laid out from the right edge. `depois` counts the actions to the right of this
    // one, so the last action sits nearest the edge and each earlier one moves 38 px further left.
    const int depois = int(m_acoes.size()) - 1 - acao;
    const int direita = cartao.right() - margemDireita - depois * (ladoBotao + entreBotoes);
    const QRect botao(direita - ladoBotao + 1, cartao.center().y() - ladoBotao / 2, ladoBotao, ladoBotao);
    // The 22 px icon is centred in its 30 px button.
    return QRect(QPoint(0, 0), QSize(ladoIcone, ladoIcone))
        .translated(botao.center() - QPoint(ladoIcone / 2, ladoIcone / 2));
}

// `*indice` is written only on a hit; a miss returns −1 and leaves it untouched.
int ListaDeLinhas::acaoEm(const QPoint &ponto, qsizetype *indice) const
{
    const QModelIndex i = indexAt(ponto);
    if (!i.isValid())
        return -1;
    const QRect cartao = visualRect(i).adjusted(0, 0, 0, -entreCartoes);
    for (int a = 0; a < m_acoes.size(); ++a) {
        // The whole button around the icon answers.
        if (retanguloDoIcone(cartao, a).adjusted(-4, -4, 4, 4).contains(ponto)) {
            *indice = i.row();
            return a;
        }
    }
    return -1;
}

void ListaDeLinhas::mouseReleaseEvent(QMouseEvent *evento)
{
    qsizetype indice = -1;
    // Only the left button triggers an action. acionada is emitted after the base class has
    // handled the release.
    const int acao = evento->button() == Qt::LeftButton ? acaoEm(evento->position().toPoint(), &indice) : -1;
    QListView::mouseReleaseEvent(evento);
    if (acao >= 0)
        emit acionada(indice, acao);
}

void ListaDeLinhas::mouseMoveEvent(QMouseEvent *evento)
{
    qsizetype indice = -1;
    // The hand cursor shows only over an action button.
    viewport()->setCursor(acaoEm(evento->position().toPoint(), &indice) >= 0 ? Qt::PointingHandCursor
                                                                             : Qt::ArrowCursor);
    QListView::mouseMoveEvent(evento);
}

void ListaDeLinhas::wheelEvent(QWheelEvent *evento)
{
    // The list never scrolls by itself: the page around it does.
    evento->ignore();
}

bool ListaDeLinhas::viewportEvent(QEvent *evento)
{
    // Every tooltip event is consumed here, so only action tips are ever shown. Anywhere else, a
    // visible tip is hidden.
    if (evento->type() == QEvent::ToolTip) {
        auto *ajuda = static_cast<QHelpEvent *>(evento);
        qsizetype indice = -1;
        const int acao = acaoEm(ajuda->pos(), &indice);
        if (acao >= 0 && !m_acoes.at(acao).dica.isEmpty())
            QToolTip::showText(ajuda->globalPos(), m_acoes.at(acao).dica, viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QListView::viewportEvent(evento);
}

void ListaDeLinhas::changeEvent(QEvent *evento)
{
    QListView::changeEvent(evento);
    // Font and style changes alter the line height, so the items are laid out again and the fixed
    // height is recomputed.
    if (evento->type() == QEvent::FontChange || evento->type() == QEvent::StyleChange) {
        scheduleDelayedItemsLayout();
        ajustarAltura();
    }
}

void ListaDeLinhas::ajustarAltura()
{
    // Example: 5 rows of 42 give 210, plus the frame width at top and bottom.
    setFixedHeight(int(quantidade()) * alturaDaLinha() + 2 * frameWidth());
    updateGeometry();
}

QSize ListaDeLinhas::sizeHint() const
{
    // The hints report the fixed height, so layouts reserve room for every card. A minimum width
    // of 0 lets the list shrink sideways.
    return {QListView::sizeHint().width(), height()};
}

QSize ListaDeLinhas::minimumSizeHint() const
{
    return {0, height()};
}
