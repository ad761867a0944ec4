#pragma once

#include "documento_danfe.h"

#include <QByteArray>
#include <QString>

// The two printed layouts. Each returns the PDF, or an empty array when the PDF could not be drawn.
namespace servico::danfe {

// The 80 mm receipt of the NFC-e: one page as long as its content (split into several pages
// of the same width only past the height a PDF page can have).
QByteArray desenharNfce(const DocumentoDanfe &documento, bool homologacao);

// The A4 portrait DANFE of the NF-e, its items continued on further pages.
QByteArray desenharNfe(const DocumentoDanfe &documento, bool homologacao);

} // namespace servico::danfe
