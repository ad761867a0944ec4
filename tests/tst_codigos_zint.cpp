// The QR code and the Code 128 of the DANFE screens, drawn and then read back by zbarimg.
#include "ui/codigo_barras.h"
#include "ui/codigo_qr.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The widget painted on white, enlarged without smoothing, as zbarimg reads it ("TYPE:data").
QString lerSimbolo(QWidget &widget)
{
    // The image is filled white first, so any area the widget leaves unpainted reads as white
    // margin.
    QImage imagem(widget.size(), QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    widget.render(&pintor, QPoint(), QRegion(), QWidget::DrawChildren);
    pintor.end();
    // The folder and the PNG in it are removed when the function returns, after zbarimg has read
    // the file.
    QTemporaryDir pasta;
    const QString png = pasta.filePath(QStringLiteral("simbolo.png"));
    imagem.scaled(imagem.size() * 3).save(png);

    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    // A missing zbarimg aborts the whole test run through qFatal rather than failing a single
    // test.
    if (zbarimg.isEmpty())
        qFatal("zbarimg não encontrado: instale zbar-tools (scripts/setup.sh)");
    QProcess processo;
    // The -q flag keeps zbarimg's summary out, so stdout holds only the decoded "TYPE:data" line,
    // and trimmed drops its newline.
    processo.start(zbarimg, {QStringLiteral("-q"), png});
    // Waits at most 30 seconds; the output read afterwards is whatever zbarimg had written by
    // then.
    processo.waitForFinished(30000);
    return QString::fromUtf8(processo.readAllStandardOutput()).trimmed();
}

} // namespace

class TstCodigosZint : public QObject
{
    Q_OBJECT
private slots:
    void qrCodeLegivel_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::newRow("consulta") << "https://www.nfce.fazenda.sp.gov.br/consulta";
        QTest::newRow("qr code de nota")
            << "https://www.homologacao.nfce.fazenda.sp.gov.br/nfce/"
               "qrcode?chNFe=35240511222333000181650010000001231123456788"
               "&nVersao=100&tpAmb=2&cDest=12345678909&dhEmi=2024-05-01T10:15:30-03:00&vNF=24.95&vICMS=4.49"
               "&digVal=HASHXML&cIdToken=000001&cHashQRCode=2A1F0C9E5B7D3A6C8E0F1B2D4C6E8A0B1C3D5E7F";
    }
    void qrCodeLegivel()
    {
        QFETCH(QString, texto);
        CodigoQr qr(160);
        qr.definirTexto(texto);
        // The constructor's argument sets the square side, and setting the text does not change
        // it.
        QCOMPARE(qr.size(), QSize(160, 160));
        // The whole URL, ampersands included, must come back unchanged after the prefix zbarimg
        // adds.
        QCOMPARE(lerSimbolo(qr), QStringLiteral("QR-Code:") + texto);
    }

    // 43 bytes fit version 3 (29 x 29 modules) at level L, which holds 53; level M holds only 42
    // there and would need version 4 (33 x 33).
    void qrCodeNivelL()
    {
        CodigoQr qr;
        qr.definirTexto(QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta"));
        QCOMPARE(qr.modulos(), 29);
    }

    void qrCodeFundoTransparente()
    {
        CodigoQr qr;
        qr.definirTexto(QStringLiteral("abc"));
        QImage imagem(qr.size(), QImage::Format_ARGB32);
        imagem.fill(Qt::transparent);
        qr.render(&imagem, QPoint(), QRegion(), QWidget::DrawChildren);
        // Alpha 0 in the padding shows the widget paints no background of its own; lerSimbolo
        // supplies the white.
        QCOMPARE(imagem.pixelColor(5, 5).alpha(), 0);           // in the padding
        QCOMPARE(imagem.pixelColor(12, 12), QColor(Qt::black)); // a finder pattern's corner
    }

    void codigoBarrasDaChave()
    {
        const QString chave = QStringLiteral("35240511222333000181550010000045671123456780");
        CodigoBarras barras(40);
        barras.resize(820, 40);
        barras.definirTexto(chave);
        // The height given to the constructor survives both resize and definirTexto; the 820-pixel
        // width is set before the text.
        QCOMPARE(barras.height(), 40);
        QCOMPARE(lerSimbolo(barras), QStringLiteral("CODE-128:") + chave);
    }

    void semTextoNadaDesenhado()
    {
        // Empty text leaves both symbols with zero modules.
        CodigoQr qr;
        qr.definirTexto(QString());
        QCOMPARE(qr.modulos(), 0);
        CodigoBarras barras;
        barras.definirTexto(QString());
        QCOMPARE(barras.modulos(), 0);
    }
};

// QTEST_MAIN rather than the GUI-less form, since widgets are created and rendered.
QTEST_MAIN(TstCodigosZint)
#include "tst_codigos_zint.moc"
