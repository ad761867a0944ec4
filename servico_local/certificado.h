#pragma once

#include "resultado.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>

// An A1 certificate opened from its PKCS#12 file: the private key and the holder's certificate.
namespace servico {

struct LiberaChave
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct LiberaX509
{
    void operator()(X509 *c) const { X509_free(c); }
};
using ChavePrivada = std::unique_ptr<EVP_PKEY, LiberaChave>;
using CertificadoX509 = std::unique_ptr<X509, LiberaX509>;

struct CertificadoA1
{
    ChavePrivada chave;
    CertificadoX509 certificado;
    // DER of the certificate in Base64, as it goes into X509Certificate.
    QByteArray derBase64() const;
};

// The CNPJ of the holder of an ICP-Brasil certificate of a company: the otherName 2.16.76.1.3.3 of
// its subject alternative names, else the 14 digits after the last ":" of its common name
// ("EMPRESA LTDA:11222333000181"); empty when it carries none.
QString cnpjDoTitular(const X509 *certificado);

// Opens the file with the password. A failure's message is for the operator (missing file, not a
// PKCS#12, wrong password, no RSA key). The password is never written anywhere.
Resultado<CertificadoA1> abrirCertificadoA1(const QString &caminho, const QString &senha);

} // namespace servico
