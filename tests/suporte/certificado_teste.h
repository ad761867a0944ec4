#pragma once

#include <QString>

// A throwaway A1 certificate made with the openssl command line at test time: a self-signed RSA
// certificate and its PKCS#12 file with a random password.
namespace teste {

struct CertificadoTeste
{
    QString pfx;   // PKCS#12 file (key and certificate)
    QString pem;   // the certificate alone, PEM
    QString senha; // password of the PKCS#12 file
    bool ok = false;
};

// Creates the files in `pasta` (named by `nome`); `ok` false with a warning when openssl fails.
CertificadoTeste criarCertificado(const QString &pasta, const QString &nome = QStringLiteral("teste"));

} // namespace teste
