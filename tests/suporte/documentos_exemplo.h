#pragma once

#include "plataforma/instalacao.h"

class NfceState;
class NfeState;

// States filled as an operator fills them for a realistic sale, for the builder, validator and
// schema tests.
namespace teste {

// Fallback values of an installation, each unlike the filled-in data so that a test sees where a
// value came from.
Instalacao instalacaoDosDocumentos();

// An NFC-e in homologation: emitter, a consumer with CPF and address, two items (one with CEST and
// CSOSN 500), one payment and the additional information.
void preencherNfce(NfceState &estado);

// An NF-e in production: emitter, a company recipient with address and IE, `itens` items (CSOSN
// 102, 500 and 900 in turn), freight (each CSOSN 900 item's own, and a total of those and 10.00 more),
// one payment of the whole, carrier and volumes.
void preencherNfe(NfeState &estado, int itens = 3);

} // namespace teste
