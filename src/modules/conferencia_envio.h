#pragma once

#include "fiscal/tipos.h"
#include "plataforma/resultado.h"

#include <QList>
#include <QString>

struct ConfiguracaoDocumento;
class NfeState;

// The checks made before a document is signed and before it is transmitted. Each failure carries
// the text the screen shows.
namespace conferencia_envio {

// The certificate the settings name: kind 1 (A1 file) needs its path, then its password; kind 2
// (A3) its id; any other kind fails.
Resultado<void> certificado(const ConfiguracaoDocumento &configuracao);

// The NFC-e's token id, then its CSC, must be filled.
Resultado<void> tokenECsc(const QString &idToken, const QString &csc);

// Sum over the items of "valor" times "quantidade", each by the lenient number rule (absent: 0).
double totalDosItens(const QList<ProdutoItem> &itens);

// NFC-e: the payments kept at signing against the document total then. They agree when the sum of
// their "vPag" (each read as a number with a decimal point; anything else 0) and the total read the
// same with two decimals. An empty list passes.
Resultado<void> pagamentosNfce(const QList<PagamentoItem> &pagamentos, double total);

// NF-e: the payments kept at signing against the note total of the state's items as they are now
// plus freight, insurance and other costs, minus the discount; within one cent either way. A
// return or complementary note (finNFe 3 or 4) and a payment "90" (no payment) pass unchecked.
Resultado<void> pagamentosNfe(const NfeState &estado, const QList<PagamentoItem> &pagamentos);

} // namespace conferencia_envio
