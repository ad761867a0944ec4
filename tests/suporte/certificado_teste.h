#pragma once

#include <QString>

// A1 certificates made at test time: a fresh test authority signs a fresh key, and both go into
// a PKCS#12 file protected by a password. Nothing of it is committed.
namespace teste {

struct OpcoesCertificado
{
    QString titular = QStringLiteral("EMPRESA TESTE LTDA:11222333000181");
    QString autoridade = QStringLiteral("AC Teste Emissor");
    // Validity, in seconds from now.
    long inicio = -3600;
    long fim = 365L * 24 * 3600;
    // Leaves the private key (and the authority) out: the container holds the certificate alone.
    bool somenteCertificado = false;
    // When set, the holder's certificate is also written there as PEM.
    QString caminhoPem;
};

// Writes the PKCS#12 file; fails the process when OpenSSL cannot make it.
void criarPkcs12(const QString &caminho, const QString &senha, const OpcoesCertificado &opcoes = {});

struct CertificadoTeste
{
    QString pfx;   // PKCS#12 file (key and certificate)
    QString pem;   // the holder's certificate alone, PEM
    QString senha; // random password of the PKCS#12 file
    bool ok = false;
};

// A PKCS#12 file with a random password and the PEM of its certificate, in `pasta`, named by `nome`.
CertificadoTeste criarCertificado(const QString &pasta, const QString &nome = QStringLiteral("teste"));

} // namespace teste
