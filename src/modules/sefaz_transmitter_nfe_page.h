#pragma once

#include "modules/tela_transmissao.h"

// "Transmissão NFe para SEFAZ-SP": the NFC-e transmission screen's twin for the signed NF-e; the
// request also carries the certificate kind and A3 id, and an authorisation keeps nothing of the
// result in the state but the token id.
class SefazTransmitterNfePage : public TelaTransmissao
{
    Q_OBJECT
public:
    explicit SefazTransmitterNfePage(Contexto &ctx, QWidget *parent = nullptr);
};
