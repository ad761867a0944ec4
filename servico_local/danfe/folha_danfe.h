#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QString>
#include <limits>

// Drawing of a DANFE in millimetres into a PDF held in memory. Until `iniciar()` nothing is
// drawn and the same calls only measure, so a layout is measured and then drawn by one code path.
//
// Text is fitted by shrinking, never cut: a text wider (or, wrapped, taller) than the room it
// is given at the font's size is drawn at the largest smaller size at which it fits, whatever
// the font the machine has.
namespace servico::danfe {

// The sans-serif face the layouts are drawn for: Arial or its metric-compatible Liberation Sans
// (scripts/setup.sh installs it), with fall-backs down to the DejaVu Sans of a bare machine.
QFont fonte(qreal pontos, bool negrito = false);

enum class Simbolo { QrCode, Codigo128 };

class Folha
{
public:
    // A document with that title, without page margins.
    explicit Folha(const QString &titulo);
    ~Folha();
    Folha(const Folha &) = delete;
    Folha &operator=(const Folha &) = delete;

    // Page size and orientation are set here: before `iniciar` for the first page, before
    // `novaPagina` for the next.
    QPdfWriter &escritor() { return m_escritor; }
    // Starts painting on the first page; `novaPagina` moves on to the next one.
    bool iniciar();
    void novaPagina();
    // Ends the document and gives its bytes.
    QByteArray terminar();
    bool desenhando() const { return m_pintor.isActive(); }

    // One line in the box, drawn smaller when it is wider than the box: the values that identify
    // or total the document, and fixed texts.
    void linha(const QRectF &caixaMm, const QString &texto, const QFont &f,
               Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter, const QColor &cor = Qt::black);
    // A free text (a name, an address, a description) in the box, vertically centred: one line
    // when it fits, otherwise drawn smaller, on one line or wrapped over the box's height,
    // whichever keeps it larger.
    void textoLivre(const QRectF &caixaMm, const QString &texto, const QFont &f,
                    Qt::Alignment alinhamento = Qt::AlignLeft);
    // Text wrapped to the box's width, from its top; when `alturaMaximaMm` is above 0 and the text
    // would be taller, it is drawn smaller until it fits. Returns the height the text takes, in
    // millimetres.
    qreal paragrafo(qreal xMm, qreal yMm, qreal larguraMm, const QString &texto, const QFont &f,
                    Qt::Alignment alinhamento = Qt::AlignLeft, qreal alturaMaximaMm = 0,
                    const QColor &cor = Qt::black);
    // The height `paragrafo` would take, drawing nothing.
    qreal alturaParagrafo(qreal larguraMm, const QString &texto, const QFont &f);
    qreal alturaLinha(const QFont &f) const;
    // The width of the text on one line, and the font `linha` draws it with in that width.
    qreal larguraLinha(const QString &texto, const QFont &f) const;
    QFont naLargura(const QString &texto, const QFont &f, qreal larguraMm) const;

    void caixa(const QRectF &mm, qreal espessuraMm = 0.2);
    void tracar(const QPointF &deMm, const QPointF &ateMm, qreal espessuraMm = 0.2,
                Qt::PenStyle estilo = Qt::SolidLine, const QColor &cor = Qt::black);
    void preencher(const QRectF &mm, const QColor &cor);
    // The symbol of `dados` filling the box (the QR code square and centred in it). Returns
    // false when the data cannot be encoded; nothing is drawn then.
    bool simbolo(Simbolo tipo, const QByteArray &dados, const QRectF &mm);

private:
    // The largest font no larger than `f` at which the text, wrapped to the width, is no taller
    // than `alturaMaxima` (device units); `f` itself when there is no limit.
    QFont ajustada(const QString &texto, const QFont &f, qreal largura, qreal alturaMaxima);
    // The height of the text wrapped to the width; past `limite` it is an estimate, above `limite`.
    qreal alturaDisposta(const QString &texto, const QFont &f, qreal largura,
                         qreal limite = std::numeric_limits<qreal>::max());
    qreal dispor(qreal xMm, qreal yMm, qreal larguraMm, const QString &texto, const QFont &f,
                 Qt::Alignment alinhamento, qreal alturaMaximaMm, const QColor &cor, bool desenhar);
    qreal u(qreal mm) const;
    QRectF u(const QRectF &mm) const;

    QByteArray m_pdf;
    QBuffer m_saida;
    QPdfWriter m_escritor;
    QPainter m_pintor;
};

} // namespace servico::danfe
