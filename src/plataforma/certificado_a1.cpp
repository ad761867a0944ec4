/*
 * Reads a PKCS#12 file with OpenSSL and turns one of its certificates into the text the operator
 * sees. ler() opens the file, loads the legacy provider, parses the container and picks its second
 * entry. It renders that entry's issuer and subject with atributosDoNome and its validity dates
 * with dataDe and textoData. Each OpenSSL object is held by a unique_ptr, so every return frees
 * it, and failures take their reason from OpenSSL's error queue through erroOpenssl.
 */
#include "plataforma/certificado_a1.h"

#include <QFile>
#include <QStringList>
#include <memory>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <optional>

namespace {

// The first error OpenSSL queued, as its text; the queue is emptied.
QString erroOpenssl(const QString &padrao)
{
    const unsigned long codigo = ERR_get_error();
    ERR_clear_error();
    // An empty error queue yields the caller's default text instead.
    if (codigo == 0)
        return padrao;
    char texto[256];
    ERR_error_string_n(codigo, texto, sizeof texto);
    return QString::fromLatin1(texto);
}

// "CN=..., O=..., C=BR" in the order the name holds its attributes.
QString atributosDoNome(const X509_NAME *nome)
{
    QStringList partes;
    for (int i = 0; i < X509_NAME_entry_count(nome); ++i) {
        const X509_NAME_ENTRY *entrada = X509_NAME_get_entry(nome, i);
        const ASN1_OBJECT *objeto = X509_NAME_ENTRY_get_object(entrada);
        const int nid = OBJ_obj2nid(objeto);
        QString chave;
        // An attribute with a known short name prints that name (CN, O). Any other prints its
        // dotted OID, because the last argument 1 asks OBJ_obj2txt for numeric form.
        if (nid != NID_undef && OBJ_nid2sn(nid)) {
            chave = QString::fromLatin1(OBJ_nid2sn(nid));
        } else {
            char oid[128];
            OBJ_obj2txt(oid, sizeof oid, objeto, 1);
            chave = QString::fromLatin1(oid);
        }
        unsigned char *utf8 = nullptr;
        const int tamanho = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entrada));
        const QString valor =
            tamanho >= 0 ? QString::fromUtf8(reinterpret_cast<const char *>(utf8), tamanho) : QString();
        OPENSSL_free(utf8);
        partes << chave + QLatin1Char('=') + valor;
    }
    return partes.join(QStringLiteral(", "));
}

std::optional<QDateTime> dataDe(const ASN1_TIME *tempo)
{
    struct tm t = {};
    if (!tempo || ASN1_TIME_to_tm(tempo, &t) != 1)
        return std::nullopt;
    // struct tm counts years from 1900 and months from 0, so tm_mon 0 becomes month 1 here; the
    // fields are read as UTC.
    return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec),
                     Qt::UTC);
}

QString textoData(const std::optional<QDateTime> &data)
{
    return data ? data->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")) : QStringLiteral("(ilegível)");
}

// Certificates exported by older systems protect their bags with algorithms that OpenSSL keeps
// in its legacy provider; the default one stays available beside it.
void carregarProvedorLegado()
{
    // The static makes the load run once per process. A failed load is ignored and its queued
    // error is cleared, so it never becomes the reason of a later failure.
    static const bool carregado = OSSL_PROVIDER_try_load(nullptr, "legacy", 1) != nullptr;
    Q_UNUSED(carregado);
    ERR_clear_error();
}

} // namespace

namespace certificado_a1 {

Resultado<CertificadoA1> ler(const QString &caminho, const QString &senha, const QDateTime &agora)
{
    const QString prefixoErro = QStringLiteral("❌ Erro ao validar certificado: ");
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return Falha{prefixoErro + arquivo.errorString()};
    const QByteArray der = arquivo.readAll();

    carregarProvedorLegado();
    // Clears leftover errors so that erroOpenssl reports one raised by this parse.
    ERR_clear_error();
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12(nullptr, &p, long(der.size())),
                                                        &PKCS12_free);
    if (!p12)
        return Falha{prefixoErro + erroOpenssl(QStringLiteral("o arquivo não é um PKCS#12"))};

    EVP_PKEY *chaveBruta = nullptr;
    X509 *certBruto = nullptr;
    STACK_OF(X509) *cadeiaBruta = nullptr;
    const QByteArray senhaUtf8 = senha.toUtf8();
    const int ok = PKCS12_parse(p12.get(), senhaUtf8.constData(), &chaveBruta, &certBruto, &cadeiaBruta);
    // The outputs are owned before ok is checked, so whatever PKCS12_parse handed back is freed on
    // the failure path too.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(chaveBruta, &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(certBruto, &X509_free);
    const auto liberarCadeia = [](STACK_OF(X509) * c) { sk_X509_pop_free(c, X509_free); };
    std::unique_ptr<STACK_OF(X509), decltype(liberarCadeia)> cadeia(cadeiaBruta, liberarCadeia);
    if (ok != 1)
        return Falha{prefixoErro + erroOpenssl(QStringLiteral("não foi possível abrir o PKCS#12"))};

    // The entries in the container's order: the private key, its certificate, the chain.
    QList<X509 *> certificados;
    if (cert)
        certificados << cert.get();
    for (int i = 0; cadeia && i < sk_X509_num(cadeia.get()); ++i)
        certificados << sk_X509_value(cadeia.get(), i);
    // The key counts as one entry. A key with its certificate gives 2; without a key, two
    // certificates are needed.
    const qsizetype entradas = (chave ? 1 : 0) + certificados.size();
    if (entradas < 2)
        return Falha{QStringLiteral("❌ Falha ao abrir o certificado")};
    // With a key, the second entry is the first certificate; without one, it is the second
    // certificate.
    const X509 *segunda = chave ? certificados.at(0) : certificados.at(1);

    const auto inicio = dataDe(X509_get0_notBefore(segunda));
    const auto fim = dataDe(X509_get0_notAfter(segunda));
    CertificadoA1 leitura;
    leitura.informacao = QStringLiteral("Emissor: ") + atributosDoNome(X509_get_issuer_name(segunda)) +
                         QStringLiteral("\nSujeito: ") + atributosDoNome(X509_get_subject_name(segunda)) +
                         QStringLiteral("\nVálido de: ") + textoData(inicio) + QStringLiteral("\nAté: ") +
                         textoData(fim) + QLatin1Char('\n');
    // An end date that cannot be read never marks the certificate as expired.
    leitura.expirado = fim && *fim < agora;
    return leitura;
}

} // namespace certificado_a1
