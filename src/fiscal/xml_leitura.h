#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <pugixml.hpp>

// Reading of XML input into a tree and the searches that the checks of documents make on it.
// The parser never loads a DTD nor expands any entity beyond the five predefined ones and the
// character references.
namespace fiscal::leitura {

// How an element's name is compared: as written (an element with a prefix is not found by its
// bare name) or by its local name, the part after the prefix.
enum class Nome { Exato, Local };

// The name of an element or attribute without its prefix.
const char *nomeLocal(const char *nome);

bool nomeConfere(const char *nomeNo, const char *procurado, Nome modo);

// The first element below `raiz` (not `raiz` itself), depth first in document order, whose name
// matches; an empty node when there is none.
pugi::xml_node primeiroDescendente(const pugi::xml_node &raiz, const char *nome, Nome modo);

// Every element below `raiz` whose name matches, in the same order.
QList<pugi::xml_node> descendentes(const pugi::xml_node &raiz, const char *nome, Nome modo);

// The first direct child element whose name matches.
pugi::xml_node primeiroFilho(const pugi::xml_node &pai, const char *nome, Nome modo);

// All text and CDATA beneath the node, joined in document order, unchanged.
QString textoDe(const pugi::xml_node &no);

// Parses UTF-8 bytes, keeping text made of white space only. On failure returns false and puts the
// parser's description in `erro`.
bool analisar(pugi::xml_document &documento, const QByteArray &utf8, QString *erro = nullptr);

} // namespace fiscal::leitura
