/*
 * Turns the sample states into ready documents. Each prepare function fills the sample data, then
 * configurar sets the homologation environment, the A1 certificate file and password, CSC, token
 * and notes folder. Only then is the XML built and stored, so it reflects every setting made
 * before it.
 */
#include "suporte/documento_pronto.h"

#include "fiscal/chave_acesso.h"
#include "fiscal/xml_nfce.h"
#include "fiscal/xml_nfe.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "suporte/certificado_teste.h"
#include "suporte/documentos_exemplo.h"

namespace teste {

namespace {

void configurar(DocumentoState &e, const CertificadoTeste &certificado, const QString &pastaNotas)
{
    // tpAmb 2 overrides the 1 that preencherNfe sets, because configurar runs after the filling.
    e.setTpAmb(2);
    e.setCertificadoTipo(1);
    e.setCertificado(certificado.pfx, certificado.senha);
    e.setCSCHomo(QStringLiteral("CSC-HOMOLOGACAO-0001"));
    e.setIdTokenHomo(QStringLiteral("000002"));
    e.setnotasFiscaisPath(pastaNotas);
}

} // namespace

void prepararNfce(NfceState &e, const Instalacao &instalacao, const CertificadoTeste &certificado,
                  const QString &pastaNotas)
{
    preencherNfce(e);
    configurar(e, certificado, pastaNotas);
    e.setPagamentos({{{QStringLiteral("tPag"), QStringLiteral("01")},
                      {QStringLiteral("vPag"), QStringLiteral("65.30")}}});
    // The payment is reset with a dot decimal before the NFC-e XML is built with the current time
    // for dhEmi.
    e.setXmlGerado(fiscal::_montarXmlNfce(e, fiscal::_formatDhEmiSpNow(), instalacao));
}

void prepararNfe(NfeState &e, const Instalacao &instalacao, const CertificadoTeste &certificado,
                 const QString &pastaNotas)
{
    preencherNfe(e);
    configurar(e, certificado, pastaNotas);
    e.setXmlGerado(fiscal::_montarXmlNfe(e, fiscal::_formatDhEmiSpNow(), instalacao));
}

} // namespace teste
