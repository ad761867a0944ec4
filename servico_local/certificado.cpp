/*
 * Opens an A1 certificate from a PKCS#12 file and reads what the signature and the CNPJ check need
 * from it. abrirCertificadoA1 loads the OpenSSL providers once, reads a file no larger than
 * limiteCertificado, checks the password against the MAC, and keeps only the private key and the
 * holder's certificate, which must be RSA. derBase64 and cnpjDoTitular work on the opened
 * certificate. Each failure path clears OpenSSL's error queue, so a stale error never shows up in
 * a later message.
 */
#include "certificado.h"

#include "limites.h"

#include <QFile>
#include <QFileInfo>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <memory>

namespace servico {

namespace {

// PKCS#12 files exported by older tools use algorithms of OpenSSL's legacy provider; load it
// next to the default one when it is installed.
void carregarProvedores()
{
    // The static's initializer runs only once, even across threads. Naming any provider turns off
    // OpenSSL's automatic default, so default is loaded first. The 1 keeps fallbacks when legacy
    // is not installed.
    static const bool feito = [] {
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
        return true;
    }();
    (void)feito;
}

// Takes the newest queued error and clears the whole queue, so a later call starts empty. An empty
// queue gives a generic text.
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
    // With a null buffer, i2d_X509 allocates one that must be given back with OPENSSL_free. A
    // negative or zero length means encoding failed, and the caller gets an empty array.
    unsigned char *der = nullptr;
    const int tamanho = i2d_X509(certificado.get(), &der);
    if (tamanho <= 0)
        return QByteArray();
    const QByteArray b64 = QByteArray(reinterpret_cast<const char *>(der), tamanho).toBase64();
    OPENSSL_free(der);
    return b64;
}

QString cnpjDoTitular(const X509 *certificado)
{
    if (!certificado)
        return QString();
    // Exactly `tamanho` characters, all digits: "11222333000181" passes, "11.222.333/0001-81" does
    // not.
    const auto soDigitos = [](const QString &t, qsizetype tamanho) {
        return t.size() == tamanho && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); });
    };
    using Nomes = STACK_OF(GENERAL_NAME);
    // The owner frees the decoded names on every return. A certificate without the extension gives
    // null, which ends the loop before its first pass.
    std::unique_ptr<Nomes, void (*)(Nomes *)> nomes(
        static_cast<Nomes *>(X509_get_ext_d2i(certificado, NID_subject_alt_name, nullptr, nullptr)),
        [](Nomes *n) { GENERAL_NAMES_free(n); });
    // If the OID cannot be built, the loop is skipped and only the common name is tried.
    const std::unique_ptr<ASN1_OBJECT, void (*)(ASN1_OBJECT *)> oidCnpj(OBJ_txt2obj("2.16.76.1.3.3", 1),
                                                                        ASN1_OBJECT_free);
    for (int i = 0; nomes && oidCnpj && i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
        const GENERAL_NAME *nome = sk_GENERAL_NAME_value(nomes.get(), i);
        if (nome->type != GEN_OTHERNAME || OBJ_cmp(nome->d.otherName->type_id, oidCnpj.get()) != 0)
            continue;
        const ASN1_TYPE *valor = nome->d.otherName->value;
        // Other value types, and strings that are not 14 digits, are skipped, and the search goes
        // on to the next name.
        if (valor && (valor->type == V_ASN1_OCTET_STRING || valor->type == V_ASN1_PRINTABLESTRING ||
                      valor->type == V_ASN1_UTF8STRING || valor->type == V_ASN1_IA5STRING)) {
            const ASN1_STRING *t = valor->value.asn1_string;
            const QString cnpj = QString::fromLatin1(reinterpret_cast<const char *>(ASN1_STRING_get0_data(t)),
                                                     ASN1_STRING_length(t));
            if (soDigitos(cnpj, 14))
                return cnpj;
        }
    }
    // Only the first CN entry is read.
    const X509_NAME *sujeito = X509_get_subject_name(certificado);
    const int indice = X509_NAME_get_index_by_NID(sujeito, NID_commonName, -1);
    if (indice < 0)
        return QString();
    unsigned char *utf8 = nullptr;
    const int tamanho =
        ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(sujeito, indice)));
    if (tamanho < 0)
        return QString();
    const QString cn = QString::fromUtf8(reinterpret_cast<const char *>(utf8), tamanho);
    OPENSSL_free(utf8);
    // "EMPRESA LTDA:11222333000181" gives "11222333000181". Without a colon, section returns the
    // whole CN, so the contains test rejects a CN that is only digits.
    const QString cnpj = cn.section(QLatin1Char(':'), -1).trimmed();
    return cn.contains(QLatin1Char(':')) && soDigitos(cnpj, 14) ? cnpj : QString();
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
    // A MAC that fails is reported as a wrong password before parsing. A file without a MAC goes
    // straight to PKCS12_parse.
    if (PKCS12_mac_present(p12) && !PKCS12_verify_mac(p12, senhaUtf8.constData(), int(senhaUtf8.size()))) {
        PKCS12_free(p12);
        ERR_clear_error();
        return Falha{QStringLiteral("Senha do certificado A1 incorreta.")};
    }
    EVP_PKEY *chave = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *cadeia = nullptr;
    // The CA chain is not kept: only the holder's key and certificate are used.
    const int ok = PKCS12_parse(p12, senhaUtf8.constData(), &chave, &cert, &cadeia);
    PKCS12_free(p12);
    sk_X509_pop_free(cadeia, X509_free);
    if (!ok)
        return Falha{QStringLiteral("Não foi possível abrir o certificado A1: %1").arg(ultimoErroOpenSsl())};
    // Ownership passes to the struct before the checks, so an early return frees whichever of the
    // two was set.
    CertificadoA1 certificado;
    certificado.chave.reset(chave);
    certificado.certificado.reset(cert);
    if (!chave || !cert)
        return Falha{
            QStringLiteral("O certificado A1 não contém a chave privada e o certificado do titular.")};
    // The signature algorithm is RSA-SHA1, so any other key type is refused here, not at signing
    // time.
    if (EVP_PKEY_get_base_id(chave) != EVP_PKEY_RSA)
        return Falha{QStringLiteral(
            "A chave do certificado A1 não é RSA; a assinatura RSA-SHA1 exige uma chave RSA.")};
    return certificado;
}

} // namespace servico
