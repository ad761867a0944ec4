#pragma once

#include <QByteArray>
#include <QRectF>
#include <QStringList>
#include <vector>

// A PDF read by poppler's command-line tools (poppler-utils), a reader of its own beside Qt Pdf.
namespace teste {

// The lines of text of every page as pdftotext gives them; with `layout` each line of the
// sheet stays one line, with its columns where they are on the sheet.
QStringList linhasDoPdf(const QByteArray &pdf, bool layout = false);

// A word of the PDF and its box on its page, in points from the page's top left.
struct Palavra
{
    int pagina = 0;
    QRectF caixa;
    QString texto;
};
// Every word of every page, in the order pdftotext -bbox gives them.
std::vector<Palavra> palavrasDoPdf(const QByteArray &pdf);

// The names of the fonts embedded in the PDF, as pdffonts lists them ("ABCDEF+DejaVuSans").
QStringList fontesDoPdf(const QByteArray &pdf);

// Whether one of the lines holds `valor` as it stands, on that one line.
bool algumaLinhaTem(const QStringList &linhas, const QString &valor);

// The family of fonts this run offers the DANFE: EMISSOR_FONTE_DANFE, a font name as pdffonts
// writes it ("DejaVuSans", "LiberationSans"); empty when the run chose no fonts.
QString familiaDaExecucao();
// The fonts of the PDF that are not of that family (every font when the PDF embeds none of it).
QStringList fontesDeOutraFamilia(const QByteArray &pdf, const QString &familia);

} // namespace teste
