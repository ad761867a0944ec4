/*
 * Reads a fiscal document text into a DocumentoLido. The text overload parses with the same
 * pugixml options as the screens and records a failure in erro. The tree overload fills each field
 * from the first element of its name, with emitter, recipient and payment values taken as direct
 * children of their first emit, dest and pag. chave and chaveComoEscrita derive the key from the
 * stored Id, and centavosDoDocumento turns a layout amount into integer cents.
 */
#include "fiscal/documento_lido.h"

#include "fiscal/xml_leitura.h"

#include <QRegularExpression>
#include <cstring>
#include <pugixml.hpp>

namespace fiscal {

namespace {

using leitura::Nome;
using leitura::primeiroDescendente;
using leitura::primeiroFilho;

// No element gives nothing. A present element with no text gives "".
std::optional<QString> texto(const pugi::xml_node &no)
{
    if (!no)
        return std::nullopt;
    return leitura::textoDe(no);
}

} // namespace

std::optional<QString> DocumentoLido::chave() const
{
    // The pattern is compiled once. It must match the whole Id, so "NFe" followed by 43 digits
    // gives nothing.
    static const QRegularExpression formato(QStringLiteral("^NFe(\\d{44})$"));
    const QRegularExpressionMatch m = formato.match(id.value_or(QString()));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

std::optional<QString> DocumentoLido::chaveComoEscrita() const
{
    if (!id)
        return std::nullopt;
    // Every occurrence of "NFe" is removed, not only the prefix. An Id without it is returned as
    // written.
    return QString(*id).remove(QStringLiteral("NFe"));
}

DocumentoLido lerDocumento(const QString &xml)
{
    // An empty text gives lido false and an empty erro.
    if (xml.isEmpty())
        return {};
    const QByteArray utf8 = xml.toUtf8();
    pugi::xml_document documento;
    const pugi::xml_parse_result r =
        documento.load_buffer(utf8.constData(), size_t(utf8.size()),
                              pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (!r) {
        DocumentoLido d;
        d.erro = QStringLiteral("%1 (posição %2)").arg(QString::fromUtf8(r.description())).arg(r.offset);
        return d;
    }
    return lerDocumento(documento);
}

DocumentoLido lerDocumento(const pugi::xml_node &raiz)
{
    DocumentoLido d;
    d.lido = true;
    // The Id comes from the first infNFe. When that element has no Id attribute, id stays absent.
    if (const pugi::xml_attribute id = primeiroDescendente(raiz, "infNFe", Nome::Exato).attribute("Id"))
        d.id = QString::fromUtf8(id.value());
    d.modelo = texto(primeiroDescendente(raiz, "mod", Nome::Exato));
    d.numero = texto(primeiroDescendente(raiz, "nNF", Nome::Exato));
    d.serie = texto(primeiroDescendente(raiz, "serie", Nome::Exato));
    d.dhEmi = texto(primeiroDescendente(raiz, "dhEmi", Nome::Exato));
    d.tpAmb = texto(primeiroDescendente(raiz, "tpAmb", Nome::Exato));
    d.tpImp = texto(primeiroDescendente(raiz, "tpImp", Nome::Exato));
    d.finNFe = texto(primeiroDescendente(raiz, "finNFe", Nome::Exato));
    d.natOp = texto(primeiroDescendente(raiz, "natOp", Nome::Exato));
    const pugi::xml_node noEmit = primeiroDescendente(raiz, "emit", Nome::Exato);
    // xNome is a direct child of emit, so names nested deeper are not taken.
    d.emitenteNome = texto(primeiroFilho(noEmit, "xNome", Nome::Exato));
    d.emitenteCnpj = texto(primeiroFilho(noEmit, "CNPJ", Nome::Exato));
    d.emitenteIe = texto(primeiroFilho(noEmit, "IE", Nome::Exato));
    const pugi::xml_node dest = primeiroDescendente(raiz, "dest", Nome::Exato);
    d.temDestinatario = bool(dest);
    d.destinatarioNome = texto(primeiroFilho(dest, "xNome", Nome::Exato));
    // For the recipient, CPF is tried before CNPJ.
    d.destinatarioDocumento = texto(primeiroFilho(dest, "CPF", Nome::Exato));
    if (!d.destinatarioDocumento)
        d.destinatarioDocumento = texto(primeiroFilho(dest, "CNPJ", Nome::Exato));
    d.destinatarioIndIEDest = texto(primeiroFilho(dest, "indIEDest", Nome::Exato));
    d.vNF = texto(primeiroDescendente(raiz, "vNF", Nome::Exato));
    const pugi::xml_node pag = primeiroDescendente(raiz, "pag", Nome::Exato);
    // Only direct detPag children are read, in order. When there is no pag, the loop does not run.
    for (pugi::xml_node n = pag.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && std::strcmp(n.name(), "detPag") == 0)
            d.pagamentos.append({texto(primeiroFilho(n, "tPag", Nome::Exato)).value_or(QString()),
                                 texto(primeiroFilho(n, "vPag", Nome::Exato))});
    }
    d.vTroco = texto(primeiroFilho(pag, "vTroco", Nome::Exato));
    d.protocolo = texto(primeiroDescendente(raiz, "nProt", Nome::Exato));
    d.dataRecebimento = texto(primeiroDescendente(raiz, "dhRecbto", Nome::Exato));
    d.qrCode = texto(primeiroDescendente(raiz, "qrCode", Nome::Exato));
    return d;
}

std::optional<qint64> centavosDoDocumento(const std::optional<QString> &t)
{
    // The pattern allows 1–15 integer digits and an optional point with 1–2 decimals, after
    // trimming. "10,50" and "10.505" give nothing.
    static const QRegularExpression formato(QStringLiteral("^(\\d{1,15})(?:\\.(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = formato.match(t.value_or(QString()).trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 reais = m.captured(1).toLongLong();
    // One decimal is padded on the right. For example, "10.5" gives 10*100 + 50 = 1050. Fifteen
    // digits times 100 fits in qint64.
    const qint64 fracao = m.captured(2).leftJustified(2, QLatin1Char('0')).toLongLong();
    return reais * 100 + fracao;
}

} // namespace fiscal
