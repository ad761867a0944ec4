#pragma once

#include "modules/tela_cancelamento.h"

// "Solicitação de Cancelamento NF-e": the NFC-e cancellation screen's twin for an authorised NF-e;
// every rejection, 501 included, is shown as such.
class SolCancNfePage : public TelaCancelamento
{
    Q_OBJECT
public:
    explicit SolCancNfePage(Contexto &ctx, QWidget *parent = nullptr);
};
