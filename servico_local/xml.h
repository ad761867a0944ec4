#pragma once

#include "resultado.h"

#include <QByteArray>
#include <QString>
#include <libxml/tree.h>
#include <memory>

// Small helpers over libxml2 trees: parsing untrusted text safely, finding elements of the NF-e
// namespace by name, reading their text and writing a tree back as UTF-8 text.
namespace servico::xml {

inline constexpr const char *nsNfe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char *nsDsig = "http://www.w3.org/2000/09/xmldsig#";

struct LiberaDoc
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, LiberaDoc>;

// How deep elements may nest in a document the service reads. The deepest path of the layouts
// (a signed NF-e inside nfeProc, an event inside procEventoNFe or a SOAP envelope) is about a dozen
// levels; anything far deeper is no fiscal document.
inline constexpr int profundidadeMaxima = 64;

// Parses `texto` as UTF-8 XML without touching the network and without a document type
// declaration (refused, as the tax authority refuses it, before any of it is read, so that no
// entity is ever declared), nor one whose elements nest deeper than profundidadeMaxima (refused
// as soon as the parser gets there, before any tree of it is walked). Documents up to the request
// limit are read whole: libxml2's own 10 MB bound on the text held at once does not apply. The
// document has a root element.
Resultado<Doc> ler(const QString &texto);

// The text of a document file in whichever encoding it was stored: a byte-order mark names UTF-8
// or UTF-16; without one, UTF-16 shows in the zero byte beside its first "<", strict UTF-8 is
// UTF-8, and anything else Latin-1 (each byte one character).
QString textoDoArquivo(const QByteArray &bytes);

// Whether the bytes of a file name an element of an authorised document or a registered event
// (nfeProc, protNFe, procEventoNFe), in UTF-8, Latin-1 or UTF-16 of either byte order, whether or
// not the rest reads as XML.
bool nomeiaDocumentoAutorizado(const QByteArray &bytes);

// The first child element of `pai` with this local name in namespace `ns` (nullptr: any).
xmlNode *filho(const xmlNode *pai, const char *nome, const char *ns = nsNfe);
// The first element with this local name in the NF-e namespace at or below `no`, in document order.
xmlNode *descendente(const xmlNode *no, const char *nome);
// Follows a path of child names separated by "/", each in the NF-e namespace; "*" stands for the
// first child element of any name (the one group of a choice, such as ICMS/ICMSSN102).
xmlNode *caminho(const xmlNode *pai, const char *caminhoFilhos);
// Text content of an element (empty for nullptr).
QString texto(const xmlNode *no);
// Text of the element at `caminhoFilhos` below `pai`.
QString textoEm(const xmlNode *pai, const char *caminhoFilhos);
// Value of an attribute without namespace.
QString atributo(const xmlNode *no, const char *nome);
bool eh(const xmlNode *no, const char *nome, const char *ns = nsNfe);

// Removes and frees every child element of `pai` with this name.
void removerFilhos(xmlNode *pai, const char *nome, const char *ns);

// The document's root element written as UTF-8 text, without an XML declaration.
QString escrever(xmlDoc *doc);
QString escrever(xmlNode *no);

// Text escaped for element content.
QString escapar(const QString &texto);

// Silences libxml2's default printing of errors to the terminal (done once per process).
void silenciarErrosPadrao();

} // namespace servico::xml
