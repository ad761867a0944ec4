#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace pugi {
class xml_node;
}

// What a document text (generated, loaded, signed or authorised) says about itself: the values the
// screens show and check once the document exists. Elements are found by their exact name; each
// value is that of the first element of its name anywhere in document order, and absent where the
// document has no such element. Any thread may read.
namespace fiscal {

struct PagamentoLido
{
    QString tPag;
    std::optional<QString> vPag;
};

struct DocumentoLido
{
    bool lido = false; // the text parsed
    QString erro;      // why it did not (empty for an empty text)

    std::optional<QString> id; // the Id attribute of infNFe, as written
    std::optional<QString> modelo, numero, serie, dhEmi, tpAmb, tpImp, finNFe, natOp;
    std::optional<QString> emitenteNome, emitenteCnpj, emitenteIe;
    bool temDestinatario = false; // the document has a dest element
    std::optional<QString> destinatarioNome, destinatarioDocumento, destinatarioIndIEDest;
    std::optional<QString> vNF;                        // the note total
    std::optional<QString> vTroco;                     // the change, in pag
    QList<PagamentoLido> pagamentos;                   // the detPag elements of pag, in order
    std::optional<QString> protocolo, dataRecebimento; // nProt and dhRecbto
    std::optional<QString> qrCode;                     // the QR-code text (infNFeSupl)

    // The 44 digits of the key in the Id ("NFe" and 44 digits); nothing for any other Id.
    std::optional<QString> chave() const;
    // The Id without its "NFe": what a screen shows as the key of a document whose Id is malformed.
    std::optional<QString> chaveComoEscrita() const;
};

DocumentoLido lerDocumento(const QString &xml);
// The same from a text already parsed (the root of its tree).
DocumentoLido lerDocumento(const pugi::xml_node &raiz);

// An amount as the layout writes it ("10.50", a point as decimal mark, at most two decimals) in
// cents; nothing for any other text, a decimal comma included.
std::optional<qint64> centavosDoDocumento(const std::optional<QString> &texto);

} // namespace fiscal
