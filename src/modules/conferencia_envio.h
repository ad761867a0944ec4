#pragma once

#include "fiscal/documento_lido.h"
#include "plataforma/resultado.h"

#include <QString>

struct ConfiguracaoDocumento;

// The checks made before a document is signed and before it is transmitted. Each failure carries
// the text the screen shows.
namespace conferencia_envio {

// The certificate the settings name: kind 1 (A1 file) needs its path, then its password; kind 2
// (A3) its id; any other kind fails.
Resultado<void> certificado(const ConfiguracaoDocumento &configuracao);

// The NFC-e's token id, then its CSC, must be filled.
Resultado<void> tokenECsc(const QString &idToken, const QString &csc);

// The payments of a document against its own total, as the tax authority checks them before it
// authorises: the sum of the detPag amounts (vPag) must cover vNF, and when it exceeds vNF the
// change (vTroco) must be written and be that sum minus vNF; change written beside payments that
// do not exceed vNF must be 0. An adjustment or return note (finNFe 3 or 4) and a payment "90"
// (no payment) pass unchecked. Amounts are read as the layout writes them (a point as decimal mark);
// a failure names the amounts, or the value that is no amount. NFC-e and NF-e follow the same rules.
Resultado<void> pagamentos(const fiscal::DocumentoLido &documento);

} // namespace conferencia_envio
