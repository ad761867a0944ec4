#include "certificado.h"

#include "limites.h"

#include <QFile>
#include <QFileInfo>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>

namespace servico {

namespace {

// PKCS#12 files exported by older tools use algorithms of OpenSSL's legacy provider; load it
// next to the default one when it is installed.
void carregarProvedores()
{
    static const bool feito = [] {
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
        return true;
    }();
    (void)feito;
}

QString ultimoErroOpenSsl()
{
    const unsigned long codigo = ERR_peek_last_error();
    ERR_clear_error();
    if (!codigo)
        return QStringLiteral("erro desconhecido");
    char texto[256];
    ERR_error_string_n(codigo, texto, sizeof texto);
    return QString::fromLatin1(texto);
}

} // namespace

QByteArray CertificadoA1::derBase64() const
{
    unsigned char *der = nullptr;
    const int tamanho = i2d_X509(certificado.get(), &der);
    if (tamanho <= 0)
        return QByteArray();
    const QByteArray b64 = QByteArray(reinterpret_cast<const char *>(der), tamanho).toBase64();
    OPENSSL_free(der);
    return b64;
}

Resultado<CertificadoA1> abrirCertificadoA1(const QString &caminho, const QString &senha)
{
    carregarProvedores();
    if (caminho.trimmed().isEmpty())
        return Falha{QStringLiteral("Caminho do certificado A1 não informado.")};
    QFile arquivo(caminho);
    if (!QFileInfo(caminho).isFile() || !arquivo.open(QIODevice::ReadOnly))
        return Falha{
            QStringLiteral("Certificado A1 não encontrado ou sem permissão de leitura: %1").arg(caminho)};
    // Read no further than a certificate can be: a file that grows meanwhile is cut off too.
    const QByteArray bytes = arquivo.read(limiteCertificado + 1);
    if (bytes.size() > limiteCertificado)
        return Falha{QStringLiteral("O arquivo %1 tem mais de %2 kB e não é um certificado A1 (.pfx/.p12).")
                         .arg(caminho)
                         .arg(limiteCertificado / 1024)};
    BIO *bio = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
    PKCS12 *p12 = d2i_PKCS12_bio(bio, nullptr);
    BIO_free(bio);
    if (!p12) {
        ERR_clear_error();
        return Falha{
            QStringLiteral("O arquivo %1 não é um certificado PKCS#12 (.pfx/.p12) válido.").arg(caminho)};
    }
    const QByteArray senhaUtf8 = senha.toUtf8();
    if (PKCS12_mac_present(p12) && !PKCS12_verify_mac(p12, senhaUtf8.constData(), int(senhaUtf8.size()))) {
        PKCS12_free(p12);
        ERR_clear_error();
        return Falha{QStringLiteral("Senha do certificado A1 incorreta.")};
    }
    EVP_PKEY *chave = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *cadeia = nullptr;
    const int ok = PKCS12_parse(p12, senhaUtf8.constData(), &chave, &cert, &cadeia);
    PKCS12_free(p12);
    sk_X509_pop_free(cadeia, X509_free);
    if (!ok)
        return Falha{QStringLiteral("Não foi possível abrir o certificado A1: %1").arg(ultimoErroOpenSsl())};
    CertificadoA1 certificado;
    certificado.chave.reset(chave);
    certificado.certificado.reset(cert);
    if (!chave || !cert)
        return Falha{
            QStringLiteral("O certificado A1 não contém a chave privada e o certificado do titular.")};
    if (EVP_PKEY_get_base_id(chave) != EVP_PKEY_RSA)
        return Falha{QStringLiteral(
            "A chave do certificado A1 não é RSA; a assinatura RSA-SHA1 exige uma chave RSA.")};
    return certificado;
}

} // namespace servico
