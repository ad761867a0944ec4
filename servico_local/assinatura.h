#pragma once

#include "certificado.h"

#include <QString>
#include <libxml/tree.h>

// XML digital signature of a fiscal document as the national NF-e standard asks: an enveloped
// signature of one element referenced by its Id, with the enveloped-signature and inclusive C14N
// transforms, a SHA-1 digest, RSA-SHA1, and the signer's certificate in KeyInfo.
namespace servico {

// Signs `alvo` (an element with an Id attribute) and puts the Signature as the last child of
// `pai`, replacing a signature that `pai` already holds. No white space is added between tags.
Resultado<void> assinar(xmlDoc *doc, xmlNode *alvo, xmlNode *pai, const CertificadoA1 &certificado);

enum class Verificacao {
    Valida,
    Ausente,      // `pai` holds no Signature
    ForaDoPadrao, // not the standard's form (algorithms, reference, certificate)
    Diverge,      // digest or signature value differ from the computed ones
};

struct ResultadoVerificacao
{
    Verificacao situacao = Verificacao::Ausente;
    QString detalhe;
    QString digestValue;     // DigestValue of the reference, when the form is the standard one
    QString cnpjCertificado; // the CNPJ the signer's certificate carries (cnpjDoTitular), when valid
};

// Verifies the Signature child of `pai` over `alvo` with the public key of the certificate that
// the signature carries. Only references inside the document are followed.
ResultadoVerificacao verificar(xmlDoc *doc, xmlNode *alvo, xmlNode *pai);

} // namespace servico
