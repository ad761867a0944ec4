#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

// A read-only view of a plain text of any size (a document of megabytes on one line): the text is
// wrapped at the width of the view, character by character, and only the lines in sight are laid
// out and drawn, so showing or scrolling it costs the same for ten characters or ten million. Every
// character is in sight: a line is laid out in columns as wide as the font's widest printable ASCII
// character, a tab reaches the next stop of eight columns and a character drawn wider (from another
// font) takes the columns it covers. The wrapping is only how it is drawn: the text, a selection of
// it and what Ctrl+C copies are the exact characters given. Selects with the mouse (Shift extends),
// Ctrl+A, and a context menu.
class VisorTexto : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit VisorTexto(QWidget *parent = nullptr);

    void definirTexto(const QString &texto);
    const QString &texto() const { return m_texto; }
    QString textoSelecionado() const;
    // The selection as positions in the text, start before end (equal: nothing selected).
    qsizetype inicioSelecao() const { return qMin(m_ancora, m_cursor); }
    qsizetype fimSelecao() const { return qMax(m_ancora, m_cursor); }
    void selecionar(qsizetype inicio, qsizetype fim);
    void selecionarTudo();
    // Puts the selection (nothing selected: nothing) on the system clipboard.
    void copiar() const;

    // The ground and the text colour (invalid: the palette's base and text).
    void definirCores(const QColor &fundo, const QColor &texto);

    // The lines as drawn at the current width: where each one starts in the text.
    const QList<qsizetype> &iniciosDasLinhas() const { return m_linhas; }
    // The position in the text under a point of the viewport.
    qsizetype posicaoEm(const QPoint &ponto) const;

protected:
    void paintEvent(QPaintEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;
    void mousePressEvent(QMouseEvent *evento) override;
    void mouseMoveEvent(QMouseEvent *evento) override;
    void mouseDoubleClickEvent(QMouseEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;
    void contextMenuEvent(QContextMenuEvent *evento) override;
    void changeEvent(QEvent *evento) override;

private:
    // A piece of a drawn line: a tab, from where the text before it ends to its stop, or a run of
    // other characters at its natural width.
    struct Trecho
    {
        qsizetype de, ate;
        qreal x, largura;
        bool tabulacao;
    };

    void quebrarLinhas();
    void atualizarBarra();
    int alturaLinha() const;
    qsizetype fimDaLinha(qsizetype linha) const;
    // The columns that the character at `p` takes when it begins at `coluna`; `tamanho` is its
    // length in the text (2 for a character outside the BMP).
    int colunasEm(qsizetype p, int coluna, int &tamanho) const;
    QList<Trecho> trechosDaLinha(qsizetype linha) const;

    QString m_texto;
    QList<qsizetype> m_linhas{0};
    int m_colunas = 0;
    qreal m_larguraColuna = 1;
    // The columns of the characters other than printable ASCII, as measured (0: not yet).
    mutable QList<quint8> m_colunasBmp;
    mutable QHash<char32_t, int> m_colunasForaDoBmp;
    qsizetype m_ancora = 0;
    qsizetype m_cursor = 0;
    QColor m_fundo, m_corTexto;
};
