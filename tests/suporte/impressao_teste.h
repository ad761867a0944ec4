#pragma once

#include <QImage>
#include <QList>
#include <QMutex>
#include <QPrinter>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

class QPdfDocument;
class QThread;

// Printing onto a PDF file, and what a reader finds on the printed sheets.
namespace teste {

// A printer that writes a PDF file and notes on which threads the job moved to a new sheet.
class ImpressoraObservada : public QPrinter
{
public:
    explicit ImpressoraObservada(const QString &arquivo);
    bool newPage() override;

    std::atomic<int> folhasPassadas{0};
    QSet<QThread *> threads() const;

private:
    mutable QMutex m_trava;
    QSet<QThread *> m_threads;
};

// A PDF read back from bytes or a file: its pages as a viewer shows them on white paper.
class PdfLido
{
public:
    explicit PdfLido(const QByteArray &bytes);
    explicit PdfLido(const QString &arquivo);
    ~PdfLido();

    int paginas() const;
    QSizeF tamanhoMm(int pagina) const;
    // The page at `dpi` on white paper.
    QImage imagem(int pagina, qreal dpi) const;
    // The box of everything darker than mid-grey on the page, in millimetres from its top left.
    QRectF tintaMm(int pagina) const;
    // The runs of inked rows of the page at 300 dpi that blank stretches of at least 3 rows keep
    // apart (the lines of a printout, a symbol counting as one); only rows inside `faixaMm`
    // (from the page's top, in millimetres) when given.
    int blocosDeTinta(int pagina, QRectF faixaMm = QRectF()) const;
    // Every symbol zbarimg reads on the page drawn by pdftoppm at 300 dpi, as "TYPE:data".
    QStringList simbolos(int pagina) const;
    // What `pdfimages -list` says of each picture in the file: its width and height in pixels and
    // its horizontal and vertical resolution.
    struct Figura
    {
        int largura = 0, altura = 0;
        qreal ppiX = 0, ppiY = 0;
    };
    QList<Figura> figuras() const;

private:
    QTemporaryDir m_pasta;
    QString m_arquivo;
    std::unique_ptr<QPdfDocument> m_documento;
};

} // namespace teste
