#pragma once

#include "documento_fiscal.h"

#include <QDateTime>
#include <libxml/tree.h>
#include <optional>

// The authorisation service's rules on a document of layout 4.00 that the schema, the signature and
// the key have already passed, and on a cancellation event of a document it authorised, with the
// codes and texts of the public rejection table. The rules live in one table, in the order the
// service checks them; the first rule broken is the answer.
namespace servico {

// What the rules of a document look at.
struct RecepcaoDocumento
{
    const xmlNode *nfe = nullptr; // the NFe element (its infNFeSupl: the NFC-e's QR code)
    const xmlNode *infNFe = nullptr;
    QDateTime recebimento;   // the moment the service received it
    QString cnpjCertificado; // the CNPJ of the signer's certificate; empty when it carries none
};

// What the rules of a cancellation event look at.
struct RecepcaoEvento
{
    const xmlNode *infEvento = nullptr;
    QDateTime recebimento;
    QDateTime autorizacao; // when the service authorised the document the event names
};

// The document's rules:
// - the emitter: CNPJ (207) or CPF (407) check digits, its CNPJ base against the certificate's (213),
//   its IE against SEFAZ-SP's check digits when its UF is SP (209);
// - dhEmi after the reception, beyond 5 minutes of clocks' difference (703); an NFC-e of normal
//   emission received more than 5 minutes after its dhEmi (704);
// - the municipality codes, their check digit and their UF: cMunFG (270, 271), the emitter's (272,
//   273), the recipient's (274, 275);
// - the recipient: CNPJ (208) or CPF (237) check digits, its IE when its UF is SP (210), an IE in an
//   NFC-e (729);
// - each item: GTIN check digits of cEAN (611) and cEANTrib (612), an NFC-e CFOP other than 5xxx
//   (725), NCM 00000000 (778), a CST group under CRT 1 or 4 (590), a CSOSN group under CRT 2 or 3
//   (591);
// - the figures, for a normal NF-e (finNFe 1): vProd against qCom × vUnCom (629) and qTrib × vUnTrib
//   (630), the product rounded to cents and a cent either way allowed;
// - each ICMSTot total against the sum of the items, to the cent: vBC (531), vICMS (532), vProd of
//   the items with indTot 1 (564), vFrete (535), vSeg (536), vDesc (537), vII (601), vIPI (538),
//   vPIS (602), vCOFINS (603), vOutro (604); items of services (ISSQN), which the emitter does not
//   issue, are not told apart;
// - vNF against vProd − vDesc − vICMSDeson + vST + vFCPST + vFrete + vSeg + vOutro + vII + vIPI +
//   vIPIDevol of ICMSTot, to the cent (610);
// - the payments: tPag 99 without xPag (441); an NFC-e (but for finNFe 3 and 4 and the payment kinds
//   90 and 91) paid below vNF (865); payments above vNF without vTroco (866); a vTroco other than the
//   payments less vNF (869);
// - the NFC-e's QR code with another address than SEFAZ-SP's consultation page of the document's
//   environment (395).
Conferencia conferirDocumento(const RecepcaoDocumento &recepcao);

// The event's rules: its author's CNPJ (or CPF) against the emitter's in the key (574); a
// cancellation received more than 30 minutes (NFC-e) or 24 hours (NF-e) after the authorisation
// (501).
Conferencia conferirEvento(const RecepcaoEvento &recepcao);

// Whether `ie` passes the check digits of the state `uf`; only SP's are known, so any IE of another
// state passes. "ISENTO" passes.
bool inscricaoEstadualValida(const QString &uf, const QString &ie);

} // namespace servico
