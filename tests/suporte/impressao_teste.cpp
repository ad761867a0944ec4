/*
 * Lets printing tests print through a QPrinter into a PDF file and then inspect the result.
 * ImpressoraObservada counts sheet changes and records the threads that made them. PdfLido loads
 * the PDF with QPdfDocument for page sizes, raster images and ink measurements, and runs the
 * poppler and zbar command-line tools on the same file for barcodes and embedded pictures. Its
 * temporary folder holds the copied PDF and the rendered PNGs for the object's life.
 */
#include "suporte/impressao_teste.h"

#include <QFile>
#include <QMutexLocker>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace teste {

namespace {

constexpr qreal mmPorPolegada = 25.4;

// A missing tool ends the whole test run with the package to install, rather than a failing check.
QString ferramenta(const QString &nome, const QString &pacote)
{
    const QString caminho = QStandardPaths::findExecutable(nome);
    if (caminho.isEmpty())
        qFatal("%s não encontrado: instale %s (scripts/setup.sh)", qPrintable(nome), qPrintable(pacote));
    return caminho;
}

// Only standard output is returned; the exit status and a timeout after two minutes are not
// checked.
QString executar(const QString &programa, const QStringList &argumentos)
{
    QProcess processo;
    processo.start(programa, argumentos);
    processo.waitForFinished(120000);
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// Darker than mid-grey counts as ink, so anti-aliased edges lighter than that do not.
bool tinta(QRgb p)
{
    return qGray(p) < 128;
}

} // namespace

ImpressoraObservada::ImpressoraObservada(const QString &arquivo) : QPrinter(QPrinter::HighResolution)
{
    setOutputFormat(QPrinter::PdfFormat);
    setOutputFileName(arquivo);
}

// QPainter begins the first sheet without newPage, so folhasPassadas counts sheet breaks: a
// three-page job leaves 2.
bool ImpressoraObservada::newPage()
{
    {
        // The lock guards m_threads because sheets may be started from several threads; the
        // counter is atomic on its own.
        QMutexLocker trava(&m_trava);
        m_threads.insert(QThread::currentThread());
    }
    ++folhasPassadas;
    return QPrinter::newPage();
}

QSet<QThread *> ImpressoraObservada::threads() const
{
    QMutexLocker trava(&m_trava);
    return m_threads;
}

PdfLido::PdfLido(const QByteArray &bytes) : m_documento(std::make_unique<QPdfDocument>())
{
    // The bytes are kept on disk because simbolos and figuras give the file's path to external
    // tools; if writing fails, load finds no valid PDF and paginas returns 0.
    m_arquivo = m_pasta.filePath(QStringLiteral("lido.pdf"));
    QFile f(m_arquivo);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    f.close();
    m_documento->load(m_arquivo);
}

PdfLido::PdfLido(const QString &arquivo) : m_arquivo(arquivo), m_documento(std::make_unique<QPdfDocument>())
{
    // The caller's file is read in place; the temporary folder still receives the PNGs of
    // simbolos.
    m_documento->load(m_arquivo);
}

PdfLido::~PdfLido() = default;

int PdfLido::paginas() const
{
    // A file that failed to load reports no pages rather than an error.
    return m_documento->status() == QPdfDocument::Status::Ready ? m_documento->pageCount() : 0;
}

QSizeF PdfLido::tamanhoMm(int pagina) const
{
    // PDF points are 1/72 inch: a 595-point width gives 595 / 72 * 25.4 ≈ 209.9 mm.
    return m_documento->pagePointSize(pagina) / 72.0 * mmPorPolegada;
}

QImage PdfLido::imagem(int pagina, qreal dpi) const
{
    // E.g. a 595-point width at 150 dpi gives 1239.6, rounded to 1240 pixels.
    const QSize tamanho = (m_documento->pagePointSize(pagina) / 72.0 * dpi).toSize();
    QImage branco(tamanho, QImage::Format_RGB32);
    branco.fill(Qt::white);
    // The rendered page may be transparent where nothing is drawn; painting it on white turns
    // those pixels into paper, and RGB32 lets the scan lines be read as QRgb.
    QPainter(&branco).drawImage(0, 0, m_documento->render(pagina, tamanho));
    return branco;
}

QRectF PdfLido::tintaMm(int pagina) const
{
    constexpr qreal dpi = 150;
    const QImage img = imagem(pagina, dpi);
    // The start values lie outside the image so that any inked pixel replaces them; direita stays
    // -1 on a blank page.
    int esquerda = img.width(), direita = -1, topo = img.height(), base = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto *linha = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (!tinta(linha[x]))
                continue;
            esquerda = qMin(esquerda, x);
            direita = qMax(direita, x);
            topo = qMin(topo, y);
            base = qMax(base, y);
        }
    }
    if (direita < 0)
        return QRectF();
    const qreal mmPorPixel = mmPorPolegada / dpi;
    // Pixel bounds are inclusive, hence the +1: a single inked pixel at 150 dpi gives a box about
    // 0.17 mm wide.
    return QRectF(esquerda * mmPorPixel, topo * mmPorPixel, (direita - esquerda + 1) * mmPorPixel,
                  (base - topo + 1) * mmPorPixel);
}

int PdfLido::blocosDeTinta(int pagina, QRectF faixaMm) const
{
    constexpr qreal dpi = 300;
    constexpr int separacao = 3;
    const QImage img = imagem(pagina, dpi);
    int inicio = 0, fim = img.height();
    // isValid needs a positive width and height, so a band meant only for rows must still be given
    // some width; a top of 10 mm gives row 118.
    if (faixaMm.isValid()) {
        inicio = qMax(0, int(faixaMm.top() / mmPorPolegada * dpi));
        fim = qMin(img.height(), int(faixaMm.bottom() / mmPorPolegada * dpi));
    }
    // Starting brancas at separacao makes the first inked row open a block; one or two blank rows
    // between inked rows keep them in the same block.
    int blocos = 0, brancas = separacao;
    for (int y = inicio; y < fim; ++y) {
        const auto *linha = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        bool comTinta = false;
        for (int x = 0; x < img.width() && !comTinta; ++x)
            comTinta = tinta(linha[x]);
        if (!comTinta) {
            ++brancas;
            continue;
        }
        if (brancas >= separacao)
            ++blocos;
        brancas = 0;
    }
    return blocos;
}

QStringList PdfLido::simbolos(int pagina) const
{
    // Pages are counted from 0 here and from 1 by pdftoppm; -singlefile writes exactly
    // prefixo.png, overwriting an earlier render of the same page.
    const QString prefixo = m_pasta.filePath(QStringLiteral("folha%1").arg(pagina + 1));
    executar(ferramenta(QStringLiteral("pdftoppm"), QStringLiteral("poppler-utils")),
             {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"), QStringLiteral("-png"),
              QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(pagina + 1),
              QStringLiteral("-l"), QString::number(pagina + 1), m_arquivo, prefixo});
    // zbarimg prints one line per symbol found, so a page with none gives an empty list.
    return executar(ferramenta(QStringLiteral("zbarimg"), QStringLiteral("zbar-tools")),
                    {QStringLiteral("-q"), prefixo + QStringLiteral(".png")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<PdfLido::Figura> PdfLido::figuras() const
{
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const QStringList linhas =
        executar(ferramenta(QStringLiteral("pdfimages"), QStringLiteral("poppler-utils")),
                 {QStringLiteral("-list"), m_arquivo})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<Figura> figuras;
    static const QRegularExpression espacos(QStringLiteral("\\s+"));
    // The first two lines are the column header and its rule; lines whose type is not image, such
    // as soft masks, are skipped.
    for (const QString &linha : linhas.mid(2)) {
        const QStringList c = linha.trimmed().split(espacos);
        if (c.size() < 14 || c.at(2) != QLatin1String("image"))
            continue;
        figuras.append({c.at(3).toInt(), c.at(4).toInt(), c.at(12).toDouble(), c.at(13).toDouble()});
    }
    return figuras;
}

} // namespace teste
