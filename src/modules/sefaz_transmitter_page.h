#pragma once

#include "modules/tela_transmissao.h"

// "Transmissão NFC-e para SEFAZ-SP": sends the signed NFC-e of the state through the local service,
// shows the SEFAZ answer and, on authorisation, keeps the authorised XML in the state.
class SefazTransmitterPage : public TelaTransmissao
{
    Q_OBJECT
public:
    explicit SefazTransmitterPage(Contexto &ctx, QWidget *parent = nullptr);
};
