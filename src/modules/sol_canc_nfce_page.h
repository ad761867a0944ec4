#pragma once

#include "modules/tela_cancelamento.h"

// "Solicitação de Cancelamento NFC-e": the cancellation event of an authorised NFC-e. A rejection
// for being out of time (501) asks whether to try the late cancellation, and tries again on yes.
class SolCancNfcePage : public TelaCancelamento
{
    Q_OBJECT
public:
    explicit SolCancNfcePage(Contexto &ctx, QWidget *parent = nullptr);
};
