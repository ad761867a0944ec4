/*
 * Builds test certificates with OpenSSL. criarPkcs12 makes a self-signed authority from a fresh
 * RSA key, signs a second fresh key's certificate with it, and writes the holder's key and
 * certificate, with the authority in the chain, into a password-protected PKCS#12 file, optionally
 * with the holder's certificate as PEM. criarCertificado wraps that with a random password and
 * file names in a folder. OpenSSL objects are held by unique_ptr with the library's free functions
 * as deleters, and any checked OpenSSL failure ends the process through qFatal instead of
 * returning an error.
 */
#include "suporte/certificado_teste.h"

#include "suporte/arquivos.h"

#include <QByteArray>
#include <QDir>
#include <QUuid>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace teste {

namespace {

// Deleter that calls the given OpenSSL free function, so each unique_ptr alias frees its object
// with the matching routine when it leaves scope.
template <class T, void (*Liberar)(T *)> struct Libera
{
    void operator()(T *p) const { Liberar(p); }
};
using Chave = std::unique_ptr<EVP_PKEY, Libera<EVP_PKEY, EVP_PKEY_free>>;
using Certificado = std::unique_ptr<X509, Libera<X509, X509_free>>;

void exigir(bool ok, const char *passo)
{
    if (!ok)
        qFatal("certificado de teste: falhou %s", passo);
}

Chave novaChave()
{
    Chave chave(EVP_RSA_gen(2048));
    exigir(chave != nullptr, "a geração da chave");
    return chave;
}

void definirNome(X509_NAME *nome, const QString &cn)
{
    const QByteArray utf8 = cn.toUtf8();
    // The subject gets country, organisation and the caller's common name, in that order; the
    // length -1 makes OpenSSL read each value up to its terminating zero.
    X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("BR"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("ICP-Teste"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(utf8.constData()), -1, -1, 0);
}

Certificado emitir(EVP_PKEY *chavePublica, const QString &titular, X509 *emissor, EVP_PKEY *chaveEmissor,
                   long inicio, long fim, long serie)
{
    Certificado cert(X509_new());
    exigir(cert != nullptr, "X509_new");
    // Version field 2 is X.509 v3, since OpenSSL counts versions from zero.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serie);
    // inicio and fim are offsets in seconds from the current time, so a negative inicio dates the
    // certificate's start in the past.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), inicio);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), fim);
    X509_set_pubkey(cert.get(), chavePublica);
    definirNome(X509_get_subject_name(cert.get()), titular);
    // Without an emissor the certificate names itself as issuer and, being signed with its own
    // key, is self-signed; otherwise the issuer is the emissor's subject.
    X509_set_issuer_name(cert.get(),
                         emissor ? X509_get_subject_name(emissor) : X509_get_subject_name(cert.get()));
    exigir(X509_sign(cert.get(), chaveEmissor, EVP_sha256()) > 0, "a assinatura do certificado");
    return cert;
}

} // namespace

void criarPkcs12(const QString &caminho, const QString &senha, const OpcoesCertificado &opcoes)
{
    const Chave chaveAc = novaChave();
    // The authority runs from ten years back to ten years ahead, so the holder's window from
    // opcoes is the one that can lapse.
    const Certificado ac = emitir(chaveAc.get(), opcoes.autoridade, nullptr, chaveAc.get(),
                                  -10L * 365 * 24 * 3600, 10L * 365 * 24 * 3600, 1);
    const Chave chave = novaChave();
    const Certificado cert =
        emitir(chave.get(), opcoes.titular, ac.get(), chaveAc.get(), opcoes.inicio, opcoes.fim, 2);

    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509) *)> cadeia(
        sk_X509_new_null(), [](STACK_OF(X509) * s) { sk_X509_free(s); });
    // With somenteCertificado the chain stays empty and a null key is passed below, so the file
    // carries the holder's certificate alone.
    if (!opcoes.somenteCertificado)
        sk_X509_push(cadeia.get(), ac.get());
    const QByteArray senhaUtf8 = senha.toUtf8();
    std::unique_ptr<PKCS12, Libera<PKCS12, PKCS12_free>> p12(
        PKCS12_create(senhaUtf8.constData(), "teste", opcoes.somenteCertificado ? nullptr : chave.get(),
                      cert.get(), cadeia.get(), 0, 0, 0, 0, 0));
    exigir(p12 != nullptr, "PKCS12_create");
    unsigned char *der = nullptr;
    // i2d_PKCS12 allocates the DER buffer itself; it is copied into a QByteArray before being
    // released with OPENSSL_free.
    const int tamanho = i2d_PKCS12(p12.get(), &der);
    exigir(tamanho > 0, "i2d_PKCS12");
    escrever(caminho, QByteArray(reinterpret_cast<const char *>(der), tamanho));
    OPENSSL_free(der);

    if (!opcoes.caminhoPem.isEmpty()) {
        std::unique_ptr<BIO, Libera<BIO, BIO_free_all>> pem(BIO_new(BIO_s_mem()));
        exigir(PEM_write_bio_X509(pem.get(), cert.get()) == 1, "PEM_write_bio_X509");
        char *dados = nullptr;
        const long n = BIO_get_mem_data(pem.get(), &dados);
        escrever(opcoes.caminhoPem, QByteArray(dados, static_cast<int>(n)));
    }
}

CertificadoTeste criarCertificado(const QString &pasta, const QString &nome)
{
    CertificadoTeste c;
    const QDir dir(pasta);
    c.pfx = dir.filePath(nome + QStringLiteral(".pfx"));
    c.pem = dir.filePath(nome + QStringLiteral(".pem"));
    // Sixteen hex digits of a fresh UUID give a password that differs on each call.
    c.senha = QUuid::createUuid().toString(QUuid::Id128).left(16);
    OpcoesCertificado opcoes;
    opcoes.caminhoPem = c.pem;
    criarPkcs12(c.pfx, c.senha, opcoes);
    c.ok = true;
    return c;
}

} // namespace teste
