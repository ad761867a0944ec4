#pragma once

#include "ui/icones.h"

#include <QColor>
#include <QList>
#include <QListView>
#include <QString>
#include <QStringList>

class ModeloLinhas;

// A list of any length of cards, each a bold title, lines of text, a highlighted last line in bold
// blue-grey and action icons at its end, drawn by one view over a model: only the cards in sight
// are drawn, and a change of the list touches only the cards that changed. The view is as tall as
// all its cards and has no scroll bar of its own, so that it scrolls with the page around it. Every
// card of a list has the same number of lines; a text longer than the width is cut with an ellipsis.
class ListaDeLinhas : public QListView
{
    Q_OBJECT
public:
    struct Linha
    {
        QString titulo;
        // A line may hold line breaks: each part is a line of the card.
        QStringList linhas;
        QString destaque;
        bool operator==(const Linha &) const = default;
        // The title (when given), the lines and the highlighted line (when given), in order.
        QStringList textos() const;
    };
    struct Acao
    {
        Icone icone;
        QColor cor;
        QString dica;
        // Names the action for the tests and the accessibility tools.
        QString nome;
    };

    explicit ListaDeLinhas(QList<Acao> acoes, QWidget *parent = nullptr);

    // Shows these cards: those that differ from the ones shown are drawn again, the others stay.
    void definirLinhas(const QList<Linha> &linhas);
    qsizetype quantidade() const;
    Linha linha(qsizetype indice) const;
    const QList<Acao> &acoes() const { return m_acoes; }
    // Where the icon of the named action of a card lies, in the coordinates of the viewport (empty:
    // no such card or action).
    QRect retanguloDaAcao(qsizetype indice, const QString &nome) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The action at `acao` (its position in `acoes()`) of the card at `indice` was tapped.
    void acionada(qsizetype indice, int acao);

protected:
    void mouseReleaseEvent(QMouseEvent *evento) override;
    void mouseMoveEvent(QMouseEvent *evento) override;
    void wheelEvent(QWheelEvent *evento) override;
    bool viewportEvent(QEvent *evento) override;
    void changeEvent(QEvent *evento) override;

private:
    friend class DesenhoLinha;
    int alturaDaLinha() const;
    // The icon rectangles of a card drawn in `cartao`.
    QRect retanguloDoIcone(const QRect &cartao, int acao) const;
    int acaoEm(const QPoint &ponto, qsizetype *indice) const;
    void ajustarAltura();

    QList<Acao> m_acoes;
    QList<QIcon> m_icones;
    ModeloLinhas *m_modelo = nullptr;
    int m_linhasPorCartao = 1;
};
