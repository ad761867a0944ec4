#pragma once

#include "plataforma/plataforma.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

class QImage;
class QPrinter;

// Printing a PDF document: the printer a job starts from, and the routine that puts the PDF's
// pages onto a printer the operator confirmed.
//
// Qt Pdf only draws pages as images, so every page goes to the printer as a picture, drawn at a
// whole fraction of the printer's resolution so that its pixels fall on the printer's own: a
// printer of at most `resolucaoPropria` dpi gets the picture at its resolution, a finer one at the
// finest whole fraction of it that is at most `resolucaoMaxima` (200 dpi for a printer of 600 or
// 1200), which keeps the bar code's narrowest bar two pixels wide. Bands of the picture with
// nothing on them are left as blank paper. Each page prints at its own size, reduced only
// when it is wider than the printable area; a sheet-like page too tall for it is reduced to fit,
// while a strip (a receipt roll, more than twice as tall as wide) keeps its width and goes on over
// as many sheets as it needs, each cut where a band of blank rows lies between two lines. The 2 cm
// margins hold only a page that fits inside them at its own size (a receipt on A4); for any other
// (the NF-e's A4 page, which has margins of its own, or a receipt on a narrow roll) they give way to
// the printer's least margins, so that it prints at its natural size.
namespace impressao {

inline constexpr int resolucaoPropria = 300;
inline constexpr int resolucaoMaxima = 200;

// The resolution the pages of a job on a printer of `resolucaoImpressora` dpi are drawn at.
qreal resolucaoDasPaginas(int resolucaoImpressora);

// Gives the printer of a new job its page format, A4 portrait with margins of 2 cm, and the job's
// name.
void prepararImpressora(QPrinter &impressora, const QString &nomeTrabalho);
// A printer at its full resolution, prepared for the job `nomeTrabalho`.
std::shared_ptr<QPrinter> novaImpressora(const QString &nomeTrabalho);

// Puts every page of the PDF onto the printer and ends the job, which hands it to the system.
// Returns the text of a failure; empty when the job went. Draws the picture of the next page in a
// worker while one goes onto the printer, so its memory stays that of two sheets' pictures
// whatever the document (a grey page is kept as a greyscale picture). May run in any thread (Qt paints
// on a printer from a worker thread), as long as nothing else uses the printer meanwhile.
QString colocarPaginas(QPrinter &impressora, const QByteArray &pdf);

// Where a band of a strip is cut before the next sheet: the first row of the next sheet, in the
// middle of the lowest run of at least `folga` blank rows of the lower three quarters of the band
// (a blank row has no pixel darker than a light grey); the band's height when there is none.
int linhaDeCorte(const QImage &faixa, int folga);

// `colocarPaginas` in a worker thread, between `espera.abrir` and `espera.fechar` (the latter once
// the job is handed to the system). The window's event loop goes on meanwhile.
QCoro::Task<Plataforma::ResultadoImpressao>
imprimirNaImpressora(Plataforma::AvisoEspera espera, std::shared_ptr<QPrinter> impressora, QByteArray pdf);

} // namespace impressao
