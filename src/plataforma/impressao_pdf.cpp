#include "plataforma/impressao_pdf.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFuture>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPrinter>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace impressao {

namespace {

constexpr qreal pontosPorPolegada = 72;
constexpr qreal mmPorPolegada = 25.4;
constexpr qreal margemMm = 20;
// A page more than this many times as tall as wide is a strip that continues over sheets.
constexpr qreal proporcaoDeFaixa = 2;
// The least blank gap between two lines where a strip may be cut, in millimetres.
constexpr qreal folgaMm = 0.25;
// A pixel at least this light is blank paper.
constexpr int claroMinimo = 200;

// How a page goes onto the sheets: the scale it prints at, and whether it continues over sheets.
struct Disposicao
{
    qreal escala = 1;
    bool emFaixas = false;
};

Disposicao dispor(const QSizeF &pagina, const QSizeF &area)
{
    const qreal naLargura = qMin<qreal>(1, area.width() / pagina.width());
    if (pagina.height() * naLargura <= area.height())
        return {naLargura, false};
    if (pagina.height() <= proporcaoDeFaixa * pagina.width())
        return {qMin(area.width() / pagina.width(), area.height() / pagina.height()), false};
    return {naLargura, true};
}

// A picture whose channels are at most this many levels apart in every pixel is a grey one (black
// text, grey rules, a light watermark).
constexpr int matizMaximo = 8;

// Pages are drawn on a transparent ground: lays the picture on white paper, in place. A grey page
// (most DANFEs) becomes a greyscale picture, a quarter of the memory of a coloured one.
void sobreBranco(QImage &imagem)
{
    int matiz = 0;
    for (int y = 0; y < imagem.height(); ++y) {
        auto *linha = reinterpret_cast<QRgb *>(imagem.scanLine(y));
        for (int x = 0; x < imagem.width(); ++x) {
            const QRgb p = linha[x];
            const int a = qAlpha(p);
            if (a != 255) {
                const auto misturar = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
                linha[x] = qRgb(misturar(qRed(p)), misturar(qGreen(p)), misturar(qBlue(p)));
            }
            if (matiz <= matizMaximo) {
                const QRgb q = linha[x];
                matiz = qMax(matiz, qMax(qMax(qRed(q), qGreen(q)), qBlue(q)) -
                                        qMin(qMin(qRed(q), qGreen(q)), qBlue(q)));
            }
        }
    }
    imagem.reinterpretAsFormat(QImage::Format_RGB32);
    if (matiz > matizMaximo)
        return;
    QImage cinza(imagem.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < imagem.height(); ++y) {
        const auto *de = reinterpret_cast<const QRgb *>(imagem.constScanLine(y));
        uchar *para = cinza.scanLine(y);
        for (int x = 0; x < imagem.width(); ++x)
            para[x] = uchar(qGray(de[x]));
    }
    imagem = std::move(cinza);
}

// Whether the row's pixels from `de` to `ate` (excluded) all pass `claro`, given the grey level of
// a pixel of a greyscale picture or the colour of one of a coloured picture.
template <class Claro> bool todosClaros(const QImage &imagem, int y, int de, int ate, Claro claro)
{
    if (imagem.format() == QImage::Format_Grayscale8) {
        const uchar *linha = imagem.constScanLine(y);
        return std::all_of(linha + de, linha + ate, [&](uchar c) { return claro(qRgb(c, c, c)); });
    }
    const auto *linha = reinterpret_cast<const QRgb *>(imagem.constScanLine(y));
    return std::all_of(linha + de, linha + ate, claro);
}

bool linhaEmBranco(const QImage &imagem, int y)
{
    return todosClaros(imagem, y, 0, imagem.width(), [](QRgb p) { return qGray(p) >= claroMinimo; });
}

bool emBranco(const QImage &imagem)
{
    for (int y = 0; y < imagem.height(); ++y) {
        if (!linhaEmBranco(imagem, y))
            return false;
    }
    return true;
}

// The rows [topo, topo + altura) of the page drawn at `tamanho`, on white paper.
QImage desenharFaixa(QPdfDocument &documento, int pagina, const QSize &tamanho, int topo, int altura)
{
    QImage faixa;
    if (topo == 0 && altura == tamanho.height()) {
        faixa = documento.render(pagina, tamanho);
    } else {
        // Qt Pdf maps the clip rectangle's right and bottom edges (one pixel inside it) onto the
        // picture's size: a clip one pixel larger than the band keeps the page's scale exact.
        QPdfDocumentRenderOptions opcoes;
        opcoes.setScaledSize(tamanho);
        opcoes.setScaledClipRect(QRect(0, topo, tamanho.width() + 1, altura + 1));
        faixa = documento.render(pagina, QSize(tamanho.width(), altura), opcoes);
    }
    if (!faixa.isNull())
        sobreBranco(faixa);
    return faixa;
}

// The rows [0, altura) of the picture onto the sheet from its top, at `x` device pixels from the
// left and `escala` device pixels a picture's pixel. The picture goes in tiles, and only the tiles
// that are not all white: each row of tiles as the runs of tiles with something on them, each at a
// whole row of the device (the scale is a whole number), so that no seam shows between two rows.
void desenharSemBrancos(QPainter &pintor, const QImage &faixa, int altura, qreal x, qreal escala)
{
    constexpr int lado = 32;
    const QRgb branco = qRgb(255, 255, 255);
    const int largura = faixa.width();
    const int colunas = (largura + lado - 1) / lado;
    QList<bool> comTinta(colunas);
    for (int topo = 0; topo < altura; topo += lado) {
        const int fundo = qMin(altura, topo + lado);
        comTinta.fill(false);
        // Only paper left white is left out: a light grey (a watermark) is drawn.
        for (int y = topo; y < fundo; ++y) {
            for (int c = 0; c < colunas; ++c) {
                if (comTinta.at(c))
                    continue;
                comTinta[c] = !todosClaros(faixa, y, c * lado, qMin(largura, (c + 1) * lado),
                                           [branco](QRgb p) { return p == branco; });
            }
        }
        for (int c = 0; c < colunas;) {
            if (!comTinta.at(c)) {
                ++c;
                continue;
            }
            int fim = c;
            while (fim < colunas && comTinta.at(fim))
                ++fim;
            const int esquerda = c * lado;
            const int direita = qMin(largura, fim * lado);
            pintor.drawImage(QRectF(x + esquerda * escala, topo * escala, (direita - esquerda) * escala,
                                    (fundo - topo) * escala),
                             faixa, QRectF(esquerda, topo, direita - esquerda, fundo - topo));
            c = fim;
        }
    }
}

// The 2 cm margins of the job hold a page that fits inside them at its own size (a receipt on A4, a
// strip as wide as they allow). A page that does not, such as the NF-e's A4 page with margins of
// its own or a receipt on a roll narrower than itself plus the margins, would be reduced to fit:
// for it they give way to the least margins the printer has, so that it prints at its natural size
// wherever the paper has room for it.
void margensParaAPagina(QPrinter &impressora, const QSizeF &pagina)
{
    QPageLayout layout = impressora.pageLayout();
    if (dispor(pagina, layout.paintRect(QPageLayout::Point).size()).escala >= 1)
        return;
    layout.setMargins(layout.minimumMargins());
    impressora.setPageLayout(layout);
}

struct Medida
{
    bool vazia = true;
    Disposicao disposicao;
    QSizeF impressa; // in points
    QSize tamanho;   // of the picture, in pixels
};

QString desenharPaginas(QPrinter &impressora, QPdfDocument &documento)
{
    margensParaAPagina(impressora, documento.pagePointSize(0));
    const int resolucao = impressora.resolution();
    const qreal dpi = resolucaoDasPaginas(resolucao);
    const qreal dispositivoPorPixel = resolucao / dpi;
    const QSizeF area = impressora.pageLayout().paintRect(QPageLayout::Point).size();
    const int linhasPorFolha = qMax(1, int(area.height() / pontosPorPolegada * dpi));
    const int folga = qMax(2, qRound(folgaMm / mmPorPolegada * dpi));

    QPainter pintor;
    if (!pintor.begin(&impressora))
        return QStringLiteral("impressora indisponível");
    // Lossless pictures keep the bar code and the QR code sharp.
    pintor.setRenderHint(QPainter::LosslessImageRendering);
    bool primeiraFolha = true;
    QString erro;
    const auto novaFolha = [&] {
        if (primeiraFolha) {
            primeiraFolha = false;
            return true;
        }
        return impressora.newPage();
    };

    // How each page goes onto the sheets, and the size of its picture.
    const auto medir = [&](int p) {
        const QSizeF pagina = documento.pagePointSize(p);
        Medida m;
        m.vazia = pagina.isEmpty();
        if (m.vazia)
            return m;
        m.disposicao = dispor(pagina, area);
        m.impressa = pagina * m.disposicao.escala;
        m.tamanho = (m.impressa / pontosPorPolegada * dpi).toSize().expandedTo(QSize(1, 1));
        return m;
    };
    // Drawing a page's picture takes longer than putting it onto the printer: the whole picture of
    // the next sheet-like page is drawn in a worker meanwhile. (A strip is drawn band by band, each
    // from where the last one was cut.)
    QFuture<QImage> antecipada;
    int paginaAntecipada = -1;
    const auto anteciparDepois = [&](int p) {
        for (int q = p + 1; q < documento.pageCount(); ++q) {
            const Medida m = medir(q);
            if (m.vazia)
                continue;
            if (!m.disposicao.emFaixas) {
                paginaAntecipada = q;
                antecipada = QtConcurrent::run([&documento, q, tamanho = m.tamanho] {
                    return desenharFaixa(documento, q, tamanho, 0, tamanho.height());
                });
            }
            return;
        }
    };

    for (int p = 0; p < documento.pageCount() && erro.isEmpty(); ++p) {
        const Medida medida = medir(p);
        if (medida.vazia)
            continue;
        const Disposicao disposicao = medida.disposicao;
        const QSizeF impressa = medida.impressa;
        const QSize tamanho = medida.tamanho;
        const qreal x = (area.width() - impressa.width()) / 2 / pontosPorPolegada * resolucao;
        const int alturaFaixa = disposicao.emFaixas ? linhasPorFolha : tamanho.height();
        for (int topo = 0; topo < tamanho.height();) {
            const int altura = qMin(alturaFaixa, tamanho.height() - topo);
            const bool deAntemao = topo == 0 && paginaAntecipada == p;
            const QImage faixa =
                deAntemao ? antecipada.result() : desenharFaixa(documento, p, tamanho, topo, altura);
            if (topo == 0)
                anteciparDepois(p);
            if (faixa.isNull()) {
                erro = QStringLiteral("não foi possível desenhar a página %1 do PDF").arg(p + 1);
                break;
            }
            const bool ultima = topo + altura >= tamanho.height();
            // What is left of a strip below its last line is not worth a sheet.
            if (topo > 0 && ultima && emBranco(faixa))
                break;
            const int corte = ultima ? altura : linhaDeCorte(faixa, folga);
            if (!novaFolha()) {
                erro = QStringLiteral("a impressora não passou à folha seguinte");
                break;
            }
            desenharSemBrancos(pintor, faixa, corte, x, dispositivoPorPixel);
            topo += corte;
        }
    }
    // The worker draws from the document the caller owns: it ends before the document goes.
    antecipada.waitForFinished();
    if (!pintor.end() && erro.isEmpty())
        erro = QStringLiteral("a impressora não aceitou o trabalho");
    return erro;
}

} // namespace

qreal resolucaoDasPaginas(int resolucaoImpressora)
{
    if (resolucaoImpressora <= resolucaoPropria)
        return qMax(1, resolucaoImpressora);
    const int fracao = (resolucaoImpressora + resolucaoMaxima - 1) / resolucaoMaxima;
    return qreal(resolucaoImpressora) / fracao;
}

void prepararImpressora(QPrinter &impressora, const QString &nomeTrabalho)
{
    impressora.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(margemMm, margemMm, margemMm, margemMm),
                                         QPageLayout::Millimeter));
    impressora.setDocName(nomeTrabalho);
}

std::shared_ptr<QPrinter> novaImpressora(const QString &nomeTrabalho)
{
    auto impressora = std::make_shared<QPrinter>(QPrinter::HighResolution);
    prepararImpressora(*impressora, nomeTrabalho);
    return impressora;
}

int linhaDeCorte(const QImage &faixa, int folga)
{
    const int altura = faixa.height();
    int brancas = 0;
    for (int y = altura - 1; y >= altura / 4; --y) {
        brancas = linhaEmBranco(faixa, y) ? brancas + 1 : 0;
        if (brancas >= folga)
            return y + folga / 2;
    }
    return altura;
}

QString colocarPaginas(QPrinter &impressora, const QByteArray &pdf)
{
    QByteArray dados = pdf;
    QBuffer buffer(&dados);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument documento;
    documento.load(&buffer);
    if (documento.status() != QPdfDocument::Status::Ready || documento.pageCount() == 0)
        return QStringLiteral("PDF inválido");
    return desenharPaginas(impressora, documento);
}

QCoro::Task<Plataforma::ResultadoImpressao>
imprimirNaImpressora(Plataforma::AvisoEspera espera, std::shared_ptr<QPrinter> impressora, QByteArray pdf)
{
    if (espera.abrir)
        espera.abrir();
    // The printer and the bytes travel with the worker, which outlives a screen closed meanwhile.
    // The future is named before the wait: g++ 12 destroys a lambda written inside a co_await
    // expression twice.
    QFuture<QString> trabalho = QtConcurrent::run([impressora, pdf]() -> QString {
        try {
            return colocarPaginas(*impressora, pdf);
        } catch (const std::exception &e) {
            return QString::fromLocal8Bit(e.what());
        }
    });
    const QString erro = co_await trabalho;
    if (espera.fechar)
        espera.fechar();
    if (!erro.isEmpty())
        co_return Plataforma::ResultadoImpressao{Plataforma::Impressao::Falhou, erro};
    co_return Plataforma::ResultadoImpressao{Plataforma::Impressao::Impresso, {}};
}

} // namespace impressao
