/*
 * Signs one element of a libxml2 document with an A1 certificate through xmlsec, and verifies such
 * a signature. assinar builds the whole Signature template by hand (inclusive C14N, RSA-SHA1,
 * enveloped then C14N transforms, SHA-1 digest), lets xmlsec fill the digest and value, then
 * appends the certificate. verificar first demands that same shape through conferirForma, then
 * checks the Id is unambiguous, loads the embedded certificate's public key and has xmlsec check
 * the digest and value. Both call iniciarXmlsec before any xmlsec call and registrarId before
 * signing or verifying, so the "#Id" reference resolves; xmlsec failures reach callers through one
 * process-wide error text.
 */
#include "assinatura.h"

#include "xml.h"

#include <QList>
#include <openssl/x509.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

namespace servico {

namespace {

// The four algorithm identifiers written by assinar are the same ones conferirForma demands, so
// changing one changes both what is produced and what is accepted.
constexpr const char *algC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char *algRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr const char *algEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char *algSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";

// Holds the text of the last xmlsec error only; each new report overwrites it, so it is read right
// after the call that failed.
QString &ultimoErroXmlsec()
{
    static QString texto;
    return texto;
}

// Null parts become empty and simplified() closes the gaps they leave: func "f", null object and
// subject, msg "m" give "f m".
void guardarErroXmlsec(const char *, int, const char *func, const char *objeto, const char *sujeito, int,
                       const char *msg)
{
    ultimoErroXmlsec() =
        QStringLiteral("%1 %2 %3 %4")
            .arg(QString::fromUtf8(func ? func : ""), QString::fromUtf8(objeto ? objeto : ""),
                 QString::fromUtf8(sujeito ? sujeito : ""), QString::fromUtf8(msg ? msg : ""))
            .simplified();
}

Resultado<void> iniciarXmlsec()
{
    // The lambda runs once, on the first call; its result is cached, so a failed initialisation is
    // never retried and every later call fails again.
    static const int estado = [] {
        xml::silenciarErrosPadrao();
        xmlSecErrorsSetCallback(guardarErroXmlsec);
        if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 ||
            xmlSecCryptoInit() < 0)
            return -1;
        // Base64 values in one line: the standard forbids editing characters between tags.
        xmlSecBase64SetDefaultLineSize(0);
        return 0;
    }();
    if (estado < 0)
        return Falha{
            QStringLiteral("Falha ao iniciar a biblioteca de assinatura xmlsec: %1").arg(ultimoErroXmlsec())};
    return {};
}

// Deleter for the signing context, so it is destroyed on every return path of assinar and
// verificar.
struct LiberaCtx
{
    void operator()(xmlSecDSigCtx *c) const { xmlSecDSigCtxDestroy(c); }
};
using Ctx = std::unique_ptr<xmlSecDSigCtx, LiberaCtx>;

// An xmlsec key holding `chave` (which keeps its own reference).
xmlSecKeyPtr chaveXmlsec(EVP_PKEY *chave)
{
    // The extra reference is the one xmlsec adopts, so the caller's key stays valid; when adoption
    // fails that reference is dropped here.
    EVP_PKEY_up_ref(chave);
    xmlSecKeyDataPtr dados = xmlSecOpenSSLEvpKeyAdopt(chave);
    if (!dados) {
        EVP_PKEY_free(chave);
        return nullptr;
    }
    xmlSecKeyPtr k = xmlSecKeyCreate();
    // Data not attached to a key is destroyed separately, and the key only if it was created.
    if (!k || xmlSecKeySetValue(k, dados) < 0) {
        xmlSecKeyDataDestroy(dados);
        if (k)
            xmlSecKeyDestroy(k);
        return nullptr;
    }
    return k;
}

// Registers the Id attributes of the document and checks that `id` names `alvo` alone.
bool registrarId(xmlDoc *doc, xmlNode *alvo, const QString &id)
{
    // Only attributes named "Id" are registered as IDs, searched from the root element down.
    static const xmlChar *nomes[] = {BAD_CAST "Id", nullptr};
    xmlSecAddIDs(doc, xmlDocGetRootElement(doc), nomes);
    const QByteArray idUtf8 = id.toUtf8();
    xmlAttr *atributo = xmlGetID(doc, BAD_CAST idUtf8.constData());
    // Passes only when the attribute found for `id` sits on `alvo` itself, not on some other
    // element.
    return atributo && atributo->parent == alvo;
}

xmlNode *elemento(xmlNode *pai, xmlNs *ns, const char *nome, const char *algoritmo = nullptr)
{
    xmlNode *no = xmlNewChild(pai, ns, BAD_CAST nome, nullptr);
    if (algoritmo)
        xmlNewProp(no, BAD_CAST "Algorithm", BAD_CAST algoritmo);
    return no;
}

// A null node fails, so an absent element reads as a wrong algorithm.
bool algoritmoEh(const xmlNode *no, const char *algoritmo)
{
    return no && xml::atributo(no, "Algorithm") == QLatin1String(algoritmo);
}

// Only element children are kept, so whitespace text and comments between tags do not change the
// counts below.
QList<const xmlNode *> elementosFilhos(const xmlNode *pai)
{
    QList<const xmlNode *> lista;
    for (const xmlNode *c = pai ? pai->children : nullptr; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE)
            lista.append(c);
    }
    return lista;
}

// The standard's form of the Signature; empty when it holds, else what differs.
QString conferirForma(const xmlNode *sig, const QString &id)
{
    const xmlNode *si = xml::filho(sig, "SignedInfo", xml::nsDsig);
    if (!si)
        return QStringLiteral("SignedInfo ausente");
    if (!algoritmoEh(xml::filho(si, "CanonicalizationMethod", xml::nsDsig), algC14n))
        return QStringLiteral("CanonicalizationMethod deve ser C14N inclusivo (REC-xml-c14n-20010315)");
    if (!algoritmoEh(xml::filho(si, "SignatureMethod", xml::nsDsig), algRsaSha1))
        return QStringLiteral("SignatureMethod deve ser RSA-SHA1");
    // Exactly three element children, Reference last; a second Reference or any extra element
    // changes the count and is refused.
    const QList<const xmlNode *> partes = elementosFilhos(si);
    if (partes.size() != 3 || !xml::eh(partes.at(2), "Reference", xml::nsDsig))
        return QStringLiteral("a assinatura deve ter exatamente uma Reference");
    const xmlNode *ref = partes.at(2);
    // An Id "A1" requires the URI "#A1", nothing else.
    if (xml::atributo(ref, "URI") != QLatin1Char('#') + id)
        return QStringLiteral("a Reference deve apontar para #%1").arg(id);
    // Order is checked as well: enveloped-signature first, C14N second.
    const QList<const xmlNode *> transforms = elementosFilhos(xml::filho(ref, "Transforms", xml::nsDsig));
    if (transforms.size() != 2 || !xml::eh(transforms.at(0), "Transform", xml::nsDsig) ||
        !xml::eh(transforms.at(1), "Transform", xml::nsDsig) ||
        !algoritmoEh(transforms.at(0), algEnveloped) || !algoritmoEh(transforms.at(1), algC14n))
        return QStringLiteral("as transformações devem ser enveloped-signature e C14N, nesta ordem");
    if (!algoritmoEh(xml::filho(ref, "DigestMethod", xml::nsDsig), algSha1))
        return QStringLiteral("DigestMethod deve ser SHA-1");
    // Here the certificate only has to be present; its content is parsed in verificar.
    const xmlNode *cert =
        xml::filho(xml::filho(xml::filho(sig, "KeyInfo", xml::nsDsig), "X509Data", xml::nsDsig),
                   "X509Certificate", xml::nsDsig);
    if (!cert)
        return QStringLiteral("KeyInfo/X509Data/X509Certificate ausente");
    return QString();
}

} // namespace

Resultado<void> assinar(xmlDoc *doc, xmlNode *alvo, xmlNode *pai, const CertificadoA1 &certificado)
{
    if (Resultado<void> iniciado = iniciarXmlsec(); !iniciado)
        return iniciado;
    // The Id is required because the Reference URI is built from it.
    const QString id = xml::atributo(alvo, "Id");
    if (id.isEmpty())
        return Falha{QStringLiteral("O elemento %1 não tem o atributo Id.")
                         .arg(QString::fromUtf8(reinterpret_cast<const char *>(alvo->name)))};
    // Earlier Signatures under `pai` are removed first, so signing twice leaves a single one.
    xml::removerFilhos(pai, "Signature", xml::nsDsig);
    if (!registrarId(doc, alvo, id))
        return Falha{QStringLiteral("O Id %1 aparece mais de uma vez no documento.").arg(id)};

    // The namespace is declared with no prefix and set on Signature, so all its elements are
    // unprefixed in the signature namespace.
    xmlNode *sig = xmlNewChild(pai, nullptr, BAD_CAST "Signature", nullptr);
    xmlNs *ns = xmlNewNs(sig, BAD_CAST xml::nsDsig, nullptr);
    xmlSetNs(sig, ns);
    xmlNode *si = elemento(sig, ns, "SignedInfo");
    elemento(si, ns, "CanonicalizationMethod", algC14n);
    elemento(si, ns, "SignatureMethod", algRsaSha1);
    xmlNode *ref = elemento(si, ns, "Reference");
    xmlNewProp(ref, BAD_CAST "URI", BAD_CAST(QLatin1Char('#') + id).toUtf8().constData());
    xmlNode *transforms = elemento(ref, ns, "Transforms");
    elemento(transforms, ns, "Transform", algEnveloped);
    elemento(transforms, ns, "Transform", algC14n);
    elemento(ref, ns, "DigestMethod", algSha1);
    // DigestValue and SignatureValue start empty; xmlSecDSigCtxSign fills them.
    elemento(ref, ns, "DigestValue");
    elemento(sig, ns, "SignatureValue");

    Ctx ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx)
        return Falha{QStringLiteral("Falha ao preparar a assinatura.")};
    // Only references inside this document are followed.
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    ctx->signKey = chaveXmlsec(certificado.chave.get());
    // On failure the partial Signature is unlinked and freed, leaving the document as before apart
    // from removed old Signatures; the reason is read first.
    if (!ctx->signKey || xmlSecDSigCtxSign(ctx.get(), sig) < 0) {
        const QString motivo = QStringLiteral("Falha ao assinar o documento: %1").arg(ultimoErroXmlsec());
        xmlUnlinkNode(sig);
        xmlFreeNode(sig);
        return Falha{motivo};
    }
    // KeyInfo is not signed; it carries the holder's certificate only.
    xmlNode *keyInfo = elemento(sig, ns, "KeyInfo");
    xmlNode *x509 = elemento(keyInfo, ns, "X509Data");
    xmlNewTextChild(x509, ns, BAD_CAST "X509Certificate", BAD_CAST certificado.derBase64().constData());
    return {};
}

ResultadoVerificacao verificar(xmlDoc *doc, xmlNode *alvo, xmlNode *pai)
{
    ResultadoVerificacao r;
    xmlNode *sig = xml::filho(pai, "Signature", xml::nsDsig);
    if (!sig) {
        r.detalhe = QStringLiteral("documento sem assinatura");
        return r;
    }
    // From here on every early return reports ForaDoPadrao; only a signature xmlsec processes and
    // finds not matching becomes Diverge.
    r.situacao = Verificacao::ForaDoPadrao;
    if (const Resultado<void> iniciado = iniciarXmlsec(); !iniciado) {
        r.detalhe = iniciado.erro();
        return r;
    }
    const QString id = xml::atributo(alvo, "Id");
    r.detalhe = conferirForma(sig, id);
    if (!r.detalhe.isEmpty())
        return r;
    if (!registrarId(doc, alvo, id)) {
        r.detalhe = QStringLiteral("o Id %1 aparece mais de uma vez no documento").arg(id);
        return r;
    }
    const xmlNode *noCert =
        xml::filho(xml::filho(xml::filho(sig, "KeyInfo", xml::nsDsig), "X509Data", xml::nsDsig),
                   "X509Certificate", xml::nsDsig);
    const QByteArray der = QByteArray::fromBase64(xml::texto(noCert).toLatin1());
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    // d2i_X509 gives null for bytes that are not a DER certificate, including an empty text after
    // a failed Base64 decode.
    CertificadoX509 cert(d2i_X509(nullptr, &p, long(der.size())));
    if (!cert) {
        r.detalhe = QStringLiteral("X509Certificate não contém um certificado válido");
        return r;
    }
    // The public key comes from the embedded certificate, so the check proves the document matches
    // that certificate, not who holds it.
    ChavePrivada publica(X509_get_pubkey(cert.get()));
    Ctx ctx(xmlSecDSigCtxCreate(nullptr));
    if (!publica || !ctx) {
        r.detalhe = QStringLiteral("chave pública do certificado ilegível");
        return r;
    }
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    ctx->signKey = chaveXmlsec(publica.get());
    if (!ctx->signKey || xmlSecDSigCtxVerify(ctx.get(), sig) < 0) {
        r.detalhe = QStringLiteral("assinatura ilegível: %1").arg(ultimoErroXmlsec());
        return r;
    }
    // DigestValue is taken before the status check, so it is reported for a diverging signature
    // too.
    r.digestValue = xml::texto(
        xml::filho(xml::filho(xml::filho(sig, "SignedInfo", xml::nsDsig), "Reference", xml::nsDsig),
                   "DigestValue", xml::nsDsig));
    // A non-negative return only means xmlsec processed the signature; status says whether digest
    // and signature value matched.
    if (ctx->status != xmlSecDSigStatusSucceeded) {
        r.situacao = Verificacao::Diverge;
        r.detalhe = QStringLiteral("o resumo ou o valor da assinatura não confere com o conteúdo assinado");
        return r;
    }
    r.situacao = Verificacao::Valida;
    r.detalhe.clear();
    // The holder's CNPJ is filled only for a valid signature.
    r.cnpjCertificado = cnpjDoTitular(cert.get());
    return r;
}

} // namespace servico
