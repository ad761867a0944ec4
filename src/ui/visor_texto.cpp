#include "ui/visor_texto.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtMath>
#include <algorithm>

namespace {

constexpr int margem = 6;

bool ehDePalavra(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

VisorTexto::VisorTexto(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
}

void VisorTexto::definirTexto(const QString &texto)
{
    m_texto = texto;
    m_ancora = m_cursor = 0;
    quebrarLinhas();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

QString VisorTexto::textoSelecionado() const
{
    return m_texto.mid(inicioSelecao(), fimSelecao() - inicioSelecao());
}

void VisorTexto::selecionar(qsizetype inicio, qsizetype fim)
{
    m_ancora = qBound<qsizetype>(0, inicio, m_texto.size());
    m_cursor = qBound<qsizetype>(0, fim, m_texto.size());
    viewport()->update();
}

void VisorTexto::selecionarTudo()
{
    selecionar(0, m_texto.size());
}

void VisorTexto::copiar() const
{
    if (fimSelecao() > inicioSelecao())
        QGuiApplication::clipboard()->setText(textoSelecionado());
}

void VisorTexto::definirCores(const QColor &fundo, const QColor &texto)
{
    m_fundo = fundo;
    m_corTexto = texto;
    viewport()->update();
}

int VisorTexto::alturaLinha() const
{
    return qMax(1, QFontMetrics(font()).lineSpacing());
}

void VisorTexto::quebrarLinhas()
{
    const QFontMetricsF medidas(font());
    const qreal largura = qMax<qreal>(1, medidas.horizontalAdvance(QLatin1Char('M')));
    m_colunas = qMax(8, int((viewport()->width() - 2 * margem) / largura));
    m_linhas.clear();
    m_linhas.reserve(m_texto.size() / m_colunas + 1);
    m_linhas.append(0);
    const qsizetype total = m_texto.size();
    qsizetype inicio = 0;
    while (true) {
        const qsizetype quebra = m_texto.indexOf(QLatin1Char('\n'), inicio);
        const qsizetype fimParagrafo = quebra < 0 ? total : quebra;
        qsizetype p = inicio;
        while (fimParagrafo - p > m_colunas) {
            qsizetype corte = p + m_colunas;
            if (m_texto.at(corte).isLowSurrogate())
                --corte; // a character outside the BMP stays whole
            m_linhas.append(corte);
            p = corte;
        }
        if (quebra < 0)
            break;
        inicio = quebra + 1;
        m_linhas.append(inicio);
    }
    atualizarBarra();
}

void VisorTexto::atualizarBarra()
{
    const int visiveis = qMax(1, viewport()->height() / alturaLinha());
    verticalScrollBar()->setPageStep(visiveis);
    verticalScrollBar()->setRange(0, int(qMax<qsizetype>(0, m_linhas.size() - visiveis)));
}

qsizetype VisorTexto::fimDaLinha(qsizetype linha) const
{
    if (linha + 1 >= m_linhas.size())
        return m_texto.size();
    const qsizetype proxima = m_linhas.at(linha + 1);
    return proxima > 0 && m_texto.at(proxima - 1) == QLatin1Char('\n') ? proxima - 1 : proxima;
}

qsizetype VisorTexto::posicaoEm(const QPoint &ponto) const
{
    const qsizetype linha = qBound(qsizetype(0),
                                   qsizetype(verticalScrollBar()->value()) +
                                       qsizetype(qFloor(qreal(ponto.y() - margem) / alturaLinha())),
                                   m_linhas.size() - 1);
    if (ponto.y() < margem && linha == 0)
        return 0;
    const qsizetype inicio = m_linhas.at(linha);
    const qsizetype fim = fimDaLinha(linha);
    const QFontMetricsF medidas(font());
    qreal x = margem;
    qsizetype p = inicio;
    while (p < fim) {
        const int tamanho = m_texto.at(p).isHighSurrogate() && p + 1 < fim ? 2 : 1;
        const qreal avanco = medidas.horizontalAdvance(m_texto.mid(p, tamanho));
        if (ponto.x() < x + avanco / 2)
            break;
        x += avanco;
        p += tamanho;
    }
    return p;
}

void VisorTexto::paintEvent(QPaintEvent *)
{
    QPainter pintor(viewport());
    const QPalette &paleta = palette();
    pintor.fillRect(viewport()->rect(), m_fundo.isValid() ? m_fundo : paleta.color(QPalette::Base));
    pintor.setFont(font());
    const QFontMetricsF medidas(font());
    const QColor corTexto = m_corTexto.isValid() ? m_corTexto : paleta.color(QPalette::Text);
    const qsizetype selInicio = inicioSelecao();
    const qsizetype selFim = fimSelecao();
    const int altura = alturaLinha();
    const qreal subida = medidas.ascent();

    qreal y = margem;
    for (qsizetype linha = verticalScrollBar()->value(); linha < m_linhas.size() && y < viewport()->height();
         ++linha, y += altura) {
        const qsizetype inicio = m_linhas.at(linha);
        const qsizetype fim = fimDaLinha(linha);
        const qsizetype a = qBound(inicio, selInicio, fim);
        const qsizetype b = qBound(inicio, selFim, fim);
        // Before, inside and after the selection, each drawn from where the previous one ended.
        qreal x = margem;
        const struct
        {
            qsizetype de, ate;
            bool selecionado;
        } trechos[] = {{inicio, a, false}, {a, b, true}, {b, fim, false}};
        for (const auto &t : trechos) {
            if (t.ate <= t.de)
                continue;
            const QString parte = m_texto.mid(t.de, t.ate - t.de);
            const qreal largura = medidas.horizontalAdvance(parte);
            if (t.selecionado) {
                pintor.fillRect(QRectF(x, y, largura, altura), paleta.color(QPalette::Highlight));
                pintor.setPen(paleta.color(QPalette::HighlightedText));
            } else {
                pintor.setPen(corTexto);
            }
            pintor.drawText(QPointF(x, y + subida), parte);
            x += largura;
        }
        // A selected line break shows as a narrow mark at the line's end.
        if (selInicio <= fim && fim < selFim && fim < m_texto.size())
            pintor.fillRect(QRectF(x, y, medidas.horizontalAdvance(QLatin1Char(' ')) / 2, altura),
                            paleta.color(QPalette::Highlight));
    }
}

void VisorTexto::resizeEvent(QResizeEvent *evento)
{
    QAbstractScrollArea::resizeEvent(evento);
    // The line on top stays on top when the width changes the wrapping.
    const qsizetype noTopo = m_linhas.value(verticalScrollBar()->value(), 0);
    quebrarLinhas();
    const auto linha = std::upper_bound(m_linhas.cbegin(), m_linhas.cend(), noTopo) - m_linhas.cbegin() - 1;
    verticalScrollBar()->setValue(int(qMax<qsizetype>(0, linha)));
}

void VisorTexto::mousePressEvent(QMouseEvent *evento)
{
    if (evento->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(evento);
        return;
    }
    const qsizetype p = posicaoEm(evento->position().toPoint());
    if (!(evento->modifiers() & Qt::ShiftModifier))
        m_ancora = p;
    m_cursor = p;
    viewport()->update();
}

void VisorTexto::mouseMoveEvent(QMouseEvent *evento)
{
    if (!(evento->buttons() & Qt::LeftButton))
        return;
    const QPoint ponto = evento->position().toPoint();
    if (ponto.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (ponto.y() > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    m_cursor = posicaoEm(ponto);
    viewport()->update();
}

void VisorTexto::mouseDoubleClickEvent(QMouseEvent *evento)
{
    if (evento->button() != Qt::LeftButton)
        return;
    qsizetype inicio = posicaoEm(evento->position().toPoint());
    qsizetype fim = inicio;
    while (inicio > 0 && ehDePalavra(m_texto.at(inicio - 1)))
        --inicio;
    while (fim < m_texto.size() && ehDePalavra(m_texto.at(fim)))
        ++fim;
    selecionar(inicio, fim);
}

void VisorTexto::keyPressEvent(QKeyEvent *evento)
{
    if (evento->matches(QKeySequence::Copy)) {
        copiar();
    } else if (evento->matches(QKeySequence::SelectAll)) {
        selecionarTudo();
    } else if (evento->matches(QKeySequence::MoveToStartOfDocument)) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (evento->matches(QKeySequence::MoveToEndOfDocument)) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    } else {
        QAbstractScrollArea::keyPressEvent(evento); // arrows and page keys scroll
        return;
    }
    evento->accept();
}

void VisorTexto::contextMenuEvent(QContextMenuEvent *evento)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copia = menu->addAction(QStringLiteral("Copy"), this, &VisorTexto::copiar);
    copia->setEnabled(fimSelecao() > inicioSelecao());
    menu->addAction(QStringLiteral("Select All"), this, &VisorTexto::selecionarTudo);
    menu->popup(evento->globalPos());
}

void VisorTexto::changeEvent(QEvent *evento)
{
    QAbstractScrollArea::changeEvent(evento);
    if (evento->type() == QEvent::FontChange)
        quebrarLinhas();
}
