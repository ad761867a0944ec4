#pragma once

#include "plataforma/resultado.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <pugixml.hpp>

// Reading of XML input into a tree and the searches that the checks of documents make on it.
// The parser never loads a DTD nor expands any entity beyond the five predefined ones and the
// character references. It is lenient (it takes a bare "&" as text, for one); where "valid" must
// mean well formed, `conferirBoaFormacao` asks a strict parser first.
namespace fiscal::leitura {

// How an element's name is compared: as written (an element with a prefix is not found by its
// bare name) or by its local name, the part after the prefix.
enum class Nome { Exato, Local };

// The name of an element or attribute without its prefix.
const char *nomeLocal(const char *nome);

bool nomeConfere(const char *nomeNo, const char *procurado, Nome modo);

// Visits the nodes below `raiz` depth first, a parent before its children; stops when `visitar`
// returns true and gives that node.
template <class Visita> pugi::xml_node percorrer(const pugi::xml_node &raiz, Visita visitar)
{
    pugi::xml_node atual = raiz.first_child();
    while (atual) {
        if (visitar(atual))
            return atual;
        if (pugi::xml_node filho = atual.first_child()) {
            atual = filho;
            continue;
        }
        while (atual != raiz && !atual.next_sibling())
            atual = atual.parent();
        if (atual == raiz)
            break;
        atual = atual.next_sibling();
    }
    return {};
}

// The first element below `raiz` (not `raiz` itself), depth first in document order, whose name
// matches; an empty node when there is none.
pugi::xml_node primeiroDescendente(const pugi::xml_node &raiz, const char *nome, Nome modo);

// Every element below `raiz` whose name matches, in the same order.
QList<pugi::xml_node> descendentes(const pugi::xml_node &raiz, const char *nome, Nome modo);

// The first direct child element whose name matches.
pugi::xml_node primeiroFilho(const pugi::xml_node &pai, const char *nome, Nome modo);

// All text and CDATA beneath the node, joined in document order, unchanged.
QString textoDe(const pugi::xml_node &no);

// Parses UTF-8 bytes in place, keeping text made of white space only, and requires one root element
// with no text beside it. The tree points into `utf8`, which must outlive `documento`. A failure
// says why.
Resultado<void> analisar(pugi::xml_document &documento, QByteArray &utf8);

// As `analisar`, but bytes that follow a whole, well-formed root element (text, another element, a cut
// tag) are left out: the tree holds what comes up to the end of the root. A failure when there is no
// such root, saying why the bytes are no document.
Resultado<void> analisarSemOResto(pugi::xml_document &documento, QByteArray &utf8);

// Whether UTF-8 bytes are a well-formed, namespace-well-formed XML document, as a conforming parser
// decides: without network, without loading a DTD and without expanding entities. A failure gives
// the parser's reason with its line and column.
Resultado<void> conferirBoaFormacao(const QByteArray &utf8);

} // namespace fiscal::leitura
