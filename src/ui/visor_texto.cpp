/*
 * Lays a plain text out in wrapped lines and draws only those in sight, in a scroll area whose
 * vertical value counts lines, not pixels. `quebrarLinhas` walks the text once to record where
 * each drawn line starts, sizing columns by the widest printable ASCII glyph and asking
 * `colunasEm`, which caches measurements, about other characters. `trechosDaLinha` splits one line
 * into tab and text pieces; both `paintEvent` and `posicaoEm` use it, so clicks land where text is
 * drawn. The selection is an anchor and a cursor in text positions. Wrapping must be redone
 * whenever the text, font or width changes.
 */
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

// Pixel padding on the left, right and top of the text area.
constexpr int margem = 6;
constexpr int colunasPorTabulacao = 8;

bool ehDePalavra(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

VisorTexto::VisorTexto(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Lines always wrap to the width, so there is no horizontal scrolling; one single step of the
    // vertical bar is one line.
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
    // Both ends are clamped into the text but not ordered, so `fim` may come before `inicio`, as
    // when a drag goes backwards.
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

int VisorTexto::colunasEm(qsizetype p, int coluna, int &tamanho) const
{
    const char16_t c = m_texto.at(p).unicode();
    tamanho = 1;
    if (c >= 0x20 && c < 0x7F)
        return 1;
    // A tab runs to the next multiple of eight: at column 5 it takes 3, at column 8 it takes 8.
    if (c == u'\t')
        return colunasPorTabulacao - coluna % colunasPorTabulacao;
    // Only a high surrogate followed by a low one counts as a pair; a lone surrogate is measured
    // as one unit through the BMP table.
    const bool par =
        QChar::isHighSurrogate(c) && p + 1 < m_texto.size() && m_texto.at(p + 1).isLowSurrogate();
    tamanho = par ? 2 : 1;
    // Measured once per character: a table for the BMP, a hash for the rest.
    quint8 *conhecido = par ? nullptr : &m_colunasBmp[c];
    const char32_t codigo = par ? QChar::surrogateToUcs4(c, m_texto.at(p + 1).unicode()) : c;
    if (conhecido && *conhecido)
        return *conhecido;
    if (!conhecido && m_colunasForaDoBmp.contains(codigo))
        return m_colunasForaDoBmp.value(codigo);
    const qreal avanco = QFontMetricsF(font()).horizontalAdvance(m_texto.mid(p, tamanho));
    // The advance is rounded up to whole columns, with 0.01 of slack for rounding: with 8 px
    // columns, 16.0 px gives 2 and 16.5 px gives 3. The bound keeps 1 to 255, so the value fits a
    // quint8, where 0 means not measured.
    const int colunas = qBound(1, qCeil(avanco / m_larguraColuna - 0.01), 255);
    if (conhecido)
        *conhecido = quint8(colunas);
    else
        m_colunasForaDoBmp.insert(codigo, colunas);
    return colunas;
}

void VisorTexto::quebrarLinhas()
{
    const QFontMetricsF medidas(font());
    // The column is the widest advance among printable ASCII glyphs, space excluded, so any of
    // them fits in one column.
    m_larguraColuna = 1;
    for (char c = 0x21; c < 0x7F; ++c)
        m_larguraColuna = qMax(m_larguraColuna, medidas.horizontalAdvance(QLatin1Char(c)));
    // Cached widths belong to the previous font, so they are dropped: 65536 zeroed entries for the
    // BMP.
    m_colunasBmp.fill(0, 0x10000);
    m_colunasForaDoBmp.clear();
    // At least eight columns, so a tab at the start of a line always fits; e.g. a viewport 812 px
    // wide with 8 px columns gives (812 − 12) / 8 = 100.
    m_colunas = qMax(colunasPorTabulacao, int((viewport()->width() - 2 * margem) / m_larguraColuna));
    const qsizetype total = m_texto.size();
    m_linhas.clear();
    m_linhas.reserve(total / m_colunas + 1);
    m_linhas.append(0);
    const auto *texto = reinterpret_cast<const char16_t *>(m_texto.utf16());
    const auto simples = [](char16_t c) { return c >= 0x20 && c < 0x7F; };
    int coluna = 0;
    for (qsizetype p = 0; p < total;) {
        // A run of printable ASCII characters, one column each, as far as the line has room.
        const qsizetype limite = qMin(total, p + (m_colunas - coluna));
        qsizetype q = p;
        while (q < limite && simples(texto[q]))
            ++q;
        coluna += int(q - p);
        p = q;
        if (p >= total)
            break;
        // A newline ends the line and is not drawn; the next line starts just after it.
        if (texto[p] == u'\n') {
            m_linhas.append(++p);
            coluna = 0;
            continue;
        }
        int tamanho = 1;
        const int largura = colunasEm(p, coluna, tamanho);
        // A character that does not fit moves to a new line only when the line already holds
        // something. One wider than the whole line stays alone on its line, so each pass advances.
        // A full line also ends here: its run stopped at the limit, and the next character finds
        // no room.
        if (coluna > 0 && coluna + largura > m_colunas) {
            // The character begins the next line (a tab there reaches its first stop).
            m_linhas.append(p);
            coluna = 0;
            continue;
        }
        coluna += largura;
        p += tamanho;
    }
    atualizarBarra();
}

QList<VisorTexto::Trecho> VisorTexto::trechosDaLinha(qsizetype linha) const
{
    QList<Trecho> trechos;
    const QFontMetricsF medidas(font());
    const qsizetype fim = fimDaLinha(linha);
    qreal x = margem;
    int coluna = 0;
    int tamanho = 1;
    for (qsizetype p = m_linhas.at(linha); p < fim;) {
        if (m_texto.at(p) == QLatin1Char('\t')) {
            coluna += colunasEm(p, coluna, tamanho);
            // The stop comes from the column grid, but text before it is placed at natural width
            // and may already pass it, so a tab never starts left of `x` and may have zero width.
            const qreal parada = qMax(x, margem + coluna * m_larguraColuna);
            trechos.append({p, p + 1, x, parada - x, true});
            x = parada;
            ++p;
            continue;
        }
        const qsizetype inicio = p;
        // Columns are counted through the run only so that a following tab finds its stop; the run
        // itself is measured once, as one string, at its natural width.
        while (p < fim && m_texto.at(p) != QLatin1Char('\t')) {
            coluna += colunasEm(p, coluna, tamanho);
            p += tamanho;
        }
        const qreal largura = medidas.horizontalAdvance(m_texto.mid(inicio, p - inicio));
        trechos.append({inicio, p, x, largura, false});
        x += largura;
    }
    return trechos;
}

void VisorTexto::atualizarBarra()
{
    // The bar counts lines: with 100 lines and 20 in sight the range is 0 to 80, so the last line
    // can reach the bottom.
    const int visiveis = qMax(1, viewport()->height() / alturaLinha());
    verticalScrollBar()->setPageStep(visiveis);
    verticalScrollBar()->setRange(0, int(qMax<qsizetype>(0, m_linhas.size() - visiveis)));
}

qsizetype VisorTexto::fimDaLinha(qsizetype linha) const
{
    if (linha + 1 >= m_linhas.size())
        return m_texto.size();
    const qsizetype proxima = m_linhas.at(linha + 1);
    // A line that ended at a newline stops before it; a wrapped line ends where the next begins.
    return proxima > 0 && m_texto.at(proxima - 1) == QLatin1Char('\n') ? proxima - 1 : proxima;
}

qsizetype VisorTexto::posicaoEm(const QPoint &ponto) const
{
    // The row under the point, offset by the first line in sight and clamped to the existing
    // lines, so points above or below the text fall on the first or last line.
    const qsizetype linha = qBound(qsizetype(0),
                                   qsizetype(verticalScrollBar()->value()) +
                                       qsizetype(qFloor(qreal(ponto.y() - margem) / alturaLinha())),
                                   m_linhas.size() - 1);
    // Above the top padding of the first line means the very start of the text.
    if (ponto.y() < margem && linha == 0)
        return 0;
    const QFontMetricsF medidas(font());
    for (const Trecho &t : trechosDaLinha(linha)) {
        if (t.tabulacao) {
            if (ponto.x() < t.x + t.largura / 2)
                return t.de;
            continue;
        }
        qreal x = t.x;
        for (qsizetype p = t.de; p < t.ate;) {
            const int tamanho = m_texto.at(p).isHighSurrogate() && p + 1 < t.ate ? 2 : 1;
            const qreal avanco = medidas.horizontalAdvance(m_texto.mid(p, tamanho));
            // Each character is measured alone, and the point picks the nearer of its two edges.
            if (ponto.x() < x + avanco / 2)
                return p;
            x += avanco;
            p += tamanho;
        }
    }
    return fimDaLinha(linha);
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
    // Drawing starts at the scroll value, a line index, and stops once a row would start below the
    // viewport, so the cost follows the view height and not the text length.
    for (qsizetype linha = verticalScrollBar()->value(); linha < m_linhas.size() && y < viewport()->height();
         ++linha, y += altura) {
        const qsizetype fim = fimDaLinha(linha);
        qreal x = margem;
        for (const Trecho &t : trechosDaLinha(linha)) {
            if (t.tabulacao) {
                if (selInicio <= t.de && t.de < selFim)
                    pintor.fillRect(QRectF(t.x, y, t.largura, altura), paleta.color(QPalette::Highlight));
                x = t.x + t.largura;
                continue;
            }
            // Before, inside and after the selection, each drawn from where the previous one ended.
            const qsizetype a = qBound(t.de, selInicio, t.ate);
            const qsizetype b = qBound(t.de, selFim, t.ate);
            x = t.x;
            // Up to three parts, measured and drawn one after another; empty parts are skipped, so
            // a run wholly in or out of the selection draws once.
            const struct
            {
                qsizetype de, ate;
                bool selecionado;
            } partes[] = {{t.de, a, false}, {a, b, true}, {b, t.ate, false}};
            for (const auto &p : partes) {
                if (p.ate <= p.de)
                    continue;
                const QString parte = m_texto.mid(p.de, p.ate - p.de);
                const qreal largura = medidas.horizontalAdvance(parte);
                if (p.selecionado) {
                    pintor.fillRect(QRectF(x, y, largura, altura), paleta.color(QPalette::Highlight));
                    pintor.setPen(paleta.color(QPalette::HighlightedText));
                } else {
                    pintor.setPen(corTexto);
                }
                pintor.drawText(QPointF(x, y + subida), parte);
                x += largura;
            }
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
    // With Shift the anchor stays and the click only moves the cursor, extending the selection.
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
    // Dragging above or below the view scrolls one line per move event while the cursor follows
    // the point.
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
    // Grows both ways from the clicked position over letters, digits and underscores.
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
    // The column width and measured widths depend on the font, so the lines are rebuilt.
    if (evento->type() == QEvent::FontChange)
        quebrarLinhas();
}
