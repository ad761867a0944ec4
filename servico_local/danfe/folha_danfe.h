#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QString>

// Drawing of a DANFE in millimetres into a PDF held in memory. Until `iniciar()` nothing is
// drawn and the same calls only measure, so a layout is measured and then drawn by one code path.
namespace servico::danfe {

// A sans-serif face that exists on Windows and on Linux, with fall-backs.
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

    // One line in the box, cut with "..." when it does not fit its width.
    void linha(const QRectF &caixaMm, const QString &texto, const QFont &f,
               Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter, const QColor &cor = Qt::black);
    // Text wrapped to the box's width, from its top; lines past `alturaMaximaMm` (when above 0)
    // are left out. Returns the height the text takes, in millimetres.
    qreal paragrafo(qreal xMm, qreal yMm, qreal larguraMm, const QString &texto, const QFont &f,
                    Qt::Alignment alinhamento = Qt::AlignLeft, qreal alturaMaximaMm = 0,
                    const QColor &cor = Qt::black);
    // The height `paragrafo` would take, drawing nothing.
    qreal alturaParagrafo(qreal larguraMm, const QString &texto, const QFont &f);
    qreal alturaLinha(const QFont &f) const;

    void caixa(const QRectF &mm, qreal espessuraMm = 0.2);
    void tracar(const QPointF &deMm, const QPointF &ateMm, qreal espessuraMm = 0.2,
                Qt::PenStyle estilo = Qt::SolidLine, const QColor &cor = Qt::black);
    void preencher(const QRectF &mm, const QColor &cor);
    // The symbol of `dados` filling the box (the QR code square and centred in it). Returns
    // false when the data cannot be encoded; nothing is drawn then.
    bool simbolo(Simbolo tipo, const QByteArray &dados, const QRectF &mm);

private:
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
