#pragma once

#include "documento_fiscal.h"

#include <libxml/tree.h>

// The authorisation service's rules on the figures of a document of layout 4.00, with the codes
// and texts of the public rejection table, for a document that the schema has already accepted.
namespace servico {

// Checks, in the order of the layout's groups, and answers the first rule broken:
// - each item of a normal NF-e (finNFe 1): vProd against qCom × vUnCom (629) and qTrib × vUnTrib
//   (630), the product rounded to cents and a cent either way allowed;
// - each ICMSTot total against the sum of the items, to the cent: vBC (531), vICMS (532), vProd of
//   the items with indTot 1 (564), vFrete (535), vSeg (536), vDesc (537), vII (601), vIPI (538),
//   vPIS (602), vCOFINS (603), vOutro (604); items of services (ISSQN), which the emitter does not
//   issue, are not told apart;
// - vNF against vProd − vDesc − vICMSDeson + vST + vFCPST + vFrete + vSeg + vOutro + vII + vIPI +
//   vIPIDevol of ICMSTot, to the cent (610);
// - the payments: an NFC-e (but for finNFe 3 and 4 and the payment kinds 90 and 91) paid below vNF
//   (865); payments above vNF without vTroco (866); a vTroco other than the payments less vNF (869).
Conferencia conferirValores(const xmlNode *infNFe);

} // namespace servico
