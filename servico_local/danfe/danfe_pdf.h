#pragma once

#include <QByteArray>
#include <QString>

// DANFE rendering of the local service: the document's auxiliary printout as a PDF.
namespace servico {

struct ResultadoDanfe
{
    QByteArray pdf; // the PDF document; empty on failure
    QString erro;   // why there is no PDF
    // The document itself is the cause (not XML, not an NF-e or NFC-e, beyond the layout), not
    // the drawing.
    bool documentoRecusado = false;
};

// `xml`: an NF-e or NFC-e as the application sends it to print (an nfeProc with its protocol, a
// bare NFe, or an enviNFe batch holding one NFe). The model in the XML decides the layout:
// model 65 gives the 80 mm receipt, model 55 the A4 portrait page(s). `tpImp` is the DANFE
// format the caller asks for (4: NFC-e receipt; 1 or 2: NF-e portrait or landscape); both NF-e
// formats are drawn portrait. `tpAmb` 2, or a document whose own tpAmb is 2, marks the printout
// as homologation, without fiscal value. An XML that does not parse, holds no NFe or has another
// model gives an error text and no PDF; missing elements are printed empty.
// Needs a QGuiApplication (fonts); without one it answers an error.
ResultadoDanfe gerarDanfePdf(const QString &xml, int tpImp, int tpAmb);

} // namespace servico
