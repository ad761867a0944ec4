// The print routine of the platform layer onto a printer that writes a PDF file: the sheets and
// their margins, the size the DANFE prints at, long receipts over several sheets, the symbols
// still readable on paper, and the job running off the window's thread.
#include "danfe_itens.h"
#include "danfe_pdf.h"
#include "plataforma/impressao_pdf.h"
#include "suporte/arquivos.h"
#include "suporte/impressao_teste.h"

#include <QBuffer>
#include <QCoroTask>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

using teste::ImpressoraObservada;
using teste::PdfLido;

namespace {

constexpr qreal margemMm = 20;
constexpr qreal folga = 0.4; // mm: what a drawing at 150 dpi can shift

QString fixture(const QString &nome)
{
    return QString::fromUtf8(teste::ler(teste::dados(nome)));
}

// The stand-in's PDF of a fixture with `itens` items.
QByteArray danfe(const QString &arquivo, int itens)
{
    const QString xml = documentoComItens(fixture(arquivo), itens, 7);
    const servico::ResultadoDanfe r =
        servico::gerarDanfePdf(xml, arquivo.contains(QLatin1String("nfce")) ? 4 : 1, 2);
    if (r.pdf.isEmpty())
        qFatal("o serviço não gerou o DANFE: %s", qPrintable(r.erro));
    return r.pdf;
}

QString textoDe(const QString &arquivo, const QString &padrao)
{
    return QRegularExpression(padrao).match(fixture(arquivo)).captured(1);
}

// The job as the print dialog would start it, printed into a PDF file.
struct Impresso
{
    QTemporaryDir pasta;
    QString arquivo = pasta.filePath(QStringLiteral("impresso.pdf"));
    QString erro;

    explicit Impresso(const QByteArray &pdf)
    {
        ImpressoraObservada impressora(arquivo);
        impressao::prepararImpressora(impressora, QStringLiteral("Document"));
        erro = impressao::colocarPaginas(impressora, pdf);
    }
};

bool perto(qreal a, qreal b, qreal tolerancia = folga)
{
    return qAbs(a - b) <= tolerancia;
}

QString mm(const QRectF &r)
{
    return QStringLiteral("x %1..%2 y %3..%4 mm")
        .arg(r.left(), 0, 'f', 1)
        .arg(r.right(), 0, 'f', 1)
        .arg(r.top(), 0, 'f', 1)
        .arg(r.bottom(), 0, 'f', 1);
}

void verificarA4(const PdfLido &impresso)
{
    for (int f = 0; f < impresso.paginas(); ++f) {
        const QSizeF folha = impresso.tamanhoMm(f);
        QVERIFY2(
            perto(folha.width(), 210, 0.2) && perto(folha.height(), 297, 0.2),
            qPrintable(QStringLiteral("folha %1: %2 x %3 mm").arg(f).arg(folha.width()).arg(folha.height())));
        const QRectF tinta = impresso.tintaMm(f);
        QVERIFY2(tinta.left() >= margemMm - folga && tinta.top() >= margemMm - folga &&
                     tinta.right() <= 210 - margemMm + folga && tinta.bottom() <= 297 - margemMm + folga,
                 qPrintable(QStringLiteral("folha %1: %2").arg(f).arg(mm(tinta))));
    }
}

} // namespace

class TstImpressaoPdf : public QObject
{
    Q_OBJECT
private slots:
    // An NF-e page is already an A4 sheet with margins of its own: it prints on one A4 sheet at its
    // natural size, the sheet's 2 cm margins giving way to the printer's least ones (none on a PDF
    // printer), so that its smallest texts keep their size; its access key still reads as a bar code.
    void nfeEmA4NoTamanhoNatural_data()
    {
        QTest::addColumn<int>("itens");
        QTest::addColumn<int>("paginas");
        QTest::newRow("uma página") << 3 << 1;
        QTest::newRow("quatro páginas") << 180 << 4;
    }
    void nfeEmA4NoTamanhoNatural()
    {
        QFETCH(int, itens);
        QFETCH(int, paginas);
        const QByteArray pdf = danfe(QStringLiteral("danfe_nfe_autorizada.xml"), itens);
        const PdfLido original(pdf);
        QCOMPARE(original.paginas(), paginas);
        const Impresso job(pdf);
        QCOMPARE(job.erro, QString());
        const PdfLido impresso(job.arquivo);
        QCOMPARE(impresso.paginas(), paginas);
        for (int f = 0; f < paginas; ++f) {
            const QSizeF folha = impresso.tamanhoMm(f);
            QVERIFY2(
                perto(folha.width(), 210, 0.2) && perto(folha.height(), 297, 0.2),
                qPrintable(
                    QStringLiteral("folha %1: %2 x %3 mm").arg(f).arg(folha.width()).arg(folha.height())));
            const QRectF antes = original.tintaMm(f);
            const QRectF depois = impresso.tintaMm(f);
            QVERIFY2(perto(depois.left(), antes.left()) && perto(depois.top(), antes.top()) &&
                         perto(depois.width(), antes.width()) && perto(depois.height(), antes.height()),
                     qPrintable(mm(antes) + QStringLiteral(" -> ") + mm(depois)));
        }
        const QString chave =
            textoDe(QStringLiteral("danfe_nfe_autorizada.xml"), QStringLiteral("Id=\"NFe(\\d{44})\""));
        QVERIFY(impresso.simbolos(0).contains(QStringLiteral("CODE-128:") + chave));
    }

    // A receipt prints at the width it has, on the left-right middle of the sheet, never blown
    // up; its QR code reads.
    void reciboNaLarguraNatural()
    {
        const QByteArray pdf = danfe(QStringLiteral("danfe_nfce_autorizada.xml"), 3);
        const PdfLido original(pdf);
        QCOMPARE(original.paginas(), 1);
        const Impresso job(pdf);
        QCOMPARE(job.erro, QString());
        const PdfLido impresso(job.arquivo);
        QCOMPARE(impresso.paginas(), 1);
        verificarA4(impresso);
        const QRectF antes = original.tintaMm(0);
        const QRectF depois = impresso.tintaMm(0);
        QVERIFY2(perto(depois.width(), antes.width()) && perto(depois.height(), antes.height()),
                 qPrintable(mm(antes) + QStringLiteral(" -> ") + mm(depois)));
        QVERIFY2(perto(depois.center().x(), 105, 1), qPrintable(mm(depois)));
        const QString qrCode = textoDe(QStringLiteral("danfe_nfce_autorizada.xml"),
                                       QStringLiteral("<qrCode><!\\[CDATA\\[(.*?)\\]\\]></qrCode>"));
        QVERIFY(impresso.simbolos(0).contains(QStringLiteral("QR-Code:") + qrCode));
    }

    // On a receipt roll chosen in the dialog the receipt keeps its own width too: the 2 cm margins
    // of the A4 sheet give way where the paper is too narrow for them.
    void reciboNumRoloNaLarguraNatural()
    {
        const QByteArray pdf = danfe(QStringLiteral("danfe_nfce_autorizada.xml"), 3);
        const PdfLido original(pdf);
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("rolo.pdf"));
        {
            ImpressoraObservada impressora(arquivo);
            impressao::prepararImpressora(impressora, QStringLiteral("Document"));
            impressora.setPageSize(
                QPageSize(QSizeF(80, 297), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
            QCOMPARE(impressao::colocarPaginas(impressora, pdf), QString());
        }
        const PdfLido impresso(arquivo);
        QVERIFY(impresso.paginas() >= 1);
        QVERIFY(perto(impresso.tamanhoMm(0).width(), 80, 0.2));
        const QRectF antes = original.tintaMm(0);
        const QRectF depois = impresso.tintaMm(0);
        QVERIFY2(perto(depois.width(), antes.width()),
                 qPrintable(mm(antes) + QStringLiteral(" -> ") + mm(depois)));
        const QString qrCode = textoDe(QStringLiteral("danfe_nfce_autorizada.xml"),
                                       QStringLiteral("<qrCode><!\\[CDATA\\[(.*?)\\]\\]></qrCode>"));
        QStringList simbolos;
        for (int f = 0; f < impresso.paginas(); ++f)
            simbolos << impresso.simbolos(f);
        QVERIFY(simbolos.contains(QStringLiteral("QR-Code:") + qrCode));
    }

    // A receipt longer than a sheet goes on over as many as it needs, at its own width, cut only
    // between lines: every line of the receipt is found whole on some sheet, and the QR code reads.
    void reciboLongoContinuaEmOutrasFolhas()
    {
        const QByteArray pdf = danfe(QStringLiteral("danfe_nfce_autorizada.xml"), 200);
        const PdfLido original(pdf);
        QCOMPARE(original.paginas(), 1);
        const qreal alturaMm = original.tamanhoMm(0).height();
        const Impresso job(pdf);
        QCOMPARE(job.erro, QString());
        const PdfLido impresso(job.arquivo);
        const int minimo = int(std::ceil(alturaMm / (297 - 2 * margemMm)));
        QVERIFY2(impresso.paginas() >= minimo && impresso.paginas() <= minimo + 1,
                 qPrintable(QStringLiteral("%1 folhas para %2 mm").arg(impresso.paginas()).arg(alturaMm)));
        verificarA4(impresso);

        const QRectF antes = original.tintaMm(0);
        int blocos = 0;
        int comQrCode = 0;
        const QString qrCode = textoDe(QStringLiteral("danfe_nfce_autorizada.xml"),
                                       QStringLiteral("<qrCode><!\\[CDATA\\[(.*?)\\]\\]></qrCode>"));
        for (int f = 0; f < impresso.paginas(); ++f) {
            const QRectF depois = impresso.tintaMm(f);
            QVERIFY2(depois.width() <= antes.width() + folga,
                     qPrintable(mm(antes) + QStringLiteral(" -> ") + mm(depois)));
            if (f == 0)
                QVERIFY2(perto(depois.width(), antes.width()),
                         qPrintable(mm(antes) + QStringLiteral(" -> ") + mm(depois)));
            blocos += impresso.blocosDeTinta(f, QRectF(0, margemMm, 210, 297 - 2 * margemMm));
            if (impresso.simbolos(f).contains(QStringLiteral("QR-Code:") + qrCode))
                ++comQrCode;
        }
        // A cut through a line would show its two halves as two blocks.
        QCOMPARE(blocos, original.blocosDeTinta(0));
        QCOMPARE(comQrCode, 1);
    }

    // The pages are drawn at a whole fraction of the printer's resolution: its own up to 300 dpi,
    // else the finest fraction of at most 200 dpi; the access key reads as a bar code on each.
    void resolucaoDasPaginas_data()
    {
        QTest::addColumn<int>("impressora");
        QTest::addColumn<double>("pagina");
        QTest::newRow("1200 dpi") << 1200 << 200.0;
        QTest::newRow("360 dpi") << 360 << 180.0;
        QTest::newRow("300 dpi") << 300 << 300.0;
    }
    void resolucaoDasPaginas()
    {
        QFETCH(int, impressora);
        QFETCH(double, pagina);
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("impresso.pdf"));
        {
            ImpressoraObservada i(arquivo);
            i.setResolution(impressora);
            impressao::prepararImpressora(i, QStringLiteral("Document"));
            QCOMPARE(i.resolution(), impressora);
            QCOMPARE(impressao::colocarPaginas(i, danfe(QStringLiteral("danfe_nfe_autorizada.xml"), 3)),
                     QString());
        }
        const PdfLido impresso(arquivo);
        const QList<PdfLido::Figura> figuras = impresso.figuras();
        QVERIFY(!figuras.isEmpty());
        for (const PdfLido::Figura &f : figuras)
            QVERIFY2(qAbs(f.ppiX - pagina) <= 1 && qAbs(f.ppiY - pagina) <= 1,
                     qPrintable(QStringLiteral("%1 x %2 px a %3 x %4 ppi")
                                    .arg(f.largura)
                                    .arg(f.altura)
                                    .arg(f.ppiX)
                                    .arg(f.ppiY)));
        const QString chave =
            textoDe(QStringLiteral("danfe_nfe_autorizada.xml"), QStringLiteral("Id=\"NFe(\\d{44})\""));
        QVERIFY(impresso.simbolos(0).contains(QStringLiteral("CODE-128:") + chave));
    }

    // The job runs in a worker: the window's event loop keeps turning while the sheets go.
    void trabalhoForaDaThreadDaJanela()
    {
        const QByteArray pdf = danfe(QStringLiteral("danfe_nfce_autorizada.xml"), 200);
        QTemporaryDir pasta;
        auto impressora =
            std::make_shared<ImpressoraObservada>(pasta.filePath(QStringLiteral("impresso.pdf")));
        impressao::prepararImpressora(*impressora, QStringLiteral("Document"));
        int voltas = 0;
        int voltasDuranteOTrabalho = 0;
        QTimer relogio;
        relogio.setInterval(0);
        connect(&relogio, &QTimer::timeout, this, [&] {
            ++voltas;
            if (impressora->folhasPassadas > 0)
                ++voltasDuranteOTrabalho;
        });
        relogio.start();
        const Plataforma::ResultadoImpressao r =
            QCoro::waitFor(impressao::imprimirNaImpressora({}, impressora, pdf));
        relogio.stop();
        QCOMPARE(r.resultado, Plataforma::Impressao::Impresso);
        QVERIFY(impressora->folhasPassadas >= 5);
        QVERIFY(!impressora->threads().contains(QThread::currentThread()));
        QVERIFY2(voltasDuranteOTrabalho >= 10, qPrintable(QString::number(voltasDuranteOTrabalho)));
        QCOMPARE(PdfLido(impressora->outputFileName()).paginas(), impressora->folhasPassadas + 1);
    }

    // Where a band of a strip is cut: in the lowest blank gap of at least `folga` rows, never
    // through a block (a symbol) that crosses the sheet's limit, and at the limit only when the
    // lower three quarters hold no gap.
    void linhaDeCorte_data()
    {
        QTest::addColumn<QList<int>>("tinta"); // [first, last) pairs of inked rows
        QTest::addColumn<int>("corte");
        QList<int> linhas;
        for (int topo = 0; topo < 400; topo += 30)
            linhas << topo << qMin(topo + 20, 400);
        QTest::newRow("linha no limite: corta na lacuna acima") << linhas << 388;
        QTest::newRow("símbolo no limite: corta acima dele")
            << QList<int>{0, 20, 30, 50, 60, 240, 250, 400} << 248;
        QTest::newRow("lacuna estreita não serve") << QList<int>{0, 200, 202, 400} << 400;
        QTest::newRow("lacuna só no quarto de cima") << QList<int>{0, 40, 60, 400} << 400;
        QTest::newRow("papel depois da última linha") << QList<int>{0, 300} << 398;
    }
    void linhaDeCorte()
    {
        QFETCH(QList<int>, tinta);
        QFETCH(int, corte);
        QImage faixa(100, 400, QImage::Format_RGB32);
        faixa.fill(Qt::white);
        // A light grey ground is still blank paper.
        for (int y = 0; y < faixa.height(); ++y)
            faixa.setPixel(50, y, qRgb(230, 230, 230));
        for (qsizetype i = 0; i + 1 < tinta.size(); i += 2) {
            for (int y = tinta.at(i); y < tinta.at(i + 1); ++y)
                faixa.setPixel(10 + y % 80, y, qRgb(40, 40, 40));
        }
        QCOMPARE(impressao::linhaDeCorte(faixa, 3), corte);
    }

    // A grey page (black text on a faintly tinted grey) prints in its greys, a coloured one in its
    // colours, on every page of the job.
    void coresDaPagina_data()
    {
        QTest::addColumn<QColor>("cor");
        QTest::addColumn<QColor>("impressa");
        QTest::newRow("cinza") << QColor(160, 160, 164) << QColor(160, 160, 160);
        QTest::newRow("cinza puro") << QColor(90, 90, 90) << QColor(90, 90, 90);
        QTest::newRow("vermelho") << QColor(200, 30, 30) << QColor(200, 30, 30);
        QTest::newRow("azul claro") << QColor(200, 200, 230) << QColor(200, 200, 230);
    }
    void coresDaPagina()
    {
        QFETCH(QColor, cor);
        QFETCH(QColor, impressa);
        QByteArray pdf;
        {
            QBuffer saida(&pdf);
            saida.open(QIODevice::WriteOnly);
            QPdfWriter escritor(&saida);
            escritor.setPageSize(QPageSize(QPageSize::A4));
            escritor.setPageMargins(QMarginsF());
            escritor.setResolution(72);
            QPainter pintor(&escritor);
            for (int pagina = 0; pagina < 2; ++pagina) {
                if (pagina > 0)
                    escritor.newPage();
                pintor.fillRect(QRectF(150, 250, 300, 300), cor);
                pintor.drawText(QPointF(150, 200), QStringLiteral("DANFE"));
            }
        }
        const Impresso job(pdf);
        QCOMPARE(job.erro, QString());
        const PdfLido impresso(job.arquivo);
        QCOMPARE(impresso.paginas(), 2);
        for (int f = 0; f < 2; ++f) {
            // The middle of the square, in pixels at 36 dpi (half a pixel a point).
            const QColor meio = impresso.imagem(f, 36).pixelColor(150, 200);
            QVERIFY2(qAbs(meio.red() - impressa.red()) <= 1 && qAbs(meio.green() - impressa.green()) <= 1 &&
                         qAbs(meio.blue() - impressa.blue()) <= 1,
                     qPrintable(meio.name()));
        }
    }

    void pdfInvalido()
    {
        const Impresso job(QByteArrayLiteral("não é um PDF"));
        QCOMPARE(job.erro, QStringLiteral("PDF inválido"));
    }
};

QTEST_MAIN(TstImpressaoPdf)
#include "tst_impressao_pdf.moc"
