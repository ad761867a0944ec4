/*
 * Builds the text of a cancellation event request (event type 110111) in homologation for the
 * given key, protocol, justification and author CNPJ, with a fixed date and sequence 1.
 */
#include "suporte/evento_teste.h"

namespace teste {

QString eventoCancelamento(const QString &chave, const QString &protocolo, const QString &justificativa,
                           const QString &cnpj)
{
    // All five values go through one arg() call, so a % sign inside the justification is not
    // itself substituted; the Id joins the event type, the key and "01" (%4), and the key appears
    // twice.
    return QStringLiteral(
               "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
               "<evento versao=\"1.00\"><infEvento Id=\"ID110111%1%4\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
               "<CNPJ>%5</CNPJ><chNFe>%1</chNFe><dhEvento>2025-06-10T15:00:00-03:00</dhEvento>"
               "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
               "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>%2</nProt>"
               "<xJust>%3</xJust></detEvento></infEvento></evento></envEvento>")
        .arg(chave, protocolo, justificativa, QStringLiteral("01"), cnpj);
}

} // namespace teste
