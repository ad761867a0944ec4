#pragma once

#include "modules/danfe_api.h"

#include <optional>

class DocumentoState;
class QWidget;
struct Contexto;

// The print of a DANFE screen: the document file (loaded, else the key's) and its text over the
// XML shown, as the local service's DANFE request.
PedidoDanfe montarPedidoDanfe(Contexto &ctx, const DocumentoState &estado, const QString &caminhoXml,
                              const QString &xmlExibido, int tpImp, int tpAmb);

// Sends the request under a modal progress dialog that cannot be dismissed, then opens the
// system print dialog with the PDF (job "Document"). Returns the text of a failure, to be shown
// after the screen's prefix; nothing when the operator printed or cancelled, or when `tela` was
// closed meanwhile.
QCoro::Task<std::optional<QString>> gerarEImprimirDanfe(QWidget *tela, Contexto &ctx,
                                                        const DocumentoState &estado, PedidoDanfe pedido,
                                                        QString prefixoStatus);
