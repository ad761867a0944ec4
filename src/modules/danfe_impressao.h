#pragma once

#include "modules/danfe_api.h"

#include <optional>

class DocumentoState;
class QWidget;
struct Contexto;

// What a DANFE screen prints: the file it loaded through "CARREGAR XML" (empty: none), the XML it
// shows, and the DANFE format and environment of the request.
struct ImpressaoDanfe
{
    QString caminhoXml;
    QString xmlExibido;
    int tpImp = 1;
    int tpAmb = 1;
};

// The print of a DANFE screen under a modal progress indicator that cannot be dismissed: reads the
// document file (the loaded one, else the key's) in a worker, its text winning over the XML shown,
// sends the local service's DANFE request, then opens the system print dialog with the PDF (job
// "Document"). Returns the text of a failure, to be shown after the screen's prefix; nothing when
// the operator printed or cancelled, or when `tela` was closed meanwhile.
QCoro::Task<std::optional<QString>> gerarEImprimirDanfe(QWidget *tela, Contexto &ctx,
                                                        const DocumentoState &estado,
                                                        ImpressaoDanfe impressao, QString prefixoStatus);
