#pragma once

#include "fiscal/importacao_comum.h"
#include "fiscal/tipos.h"

#include <QString>
#include <QStringList>
#include <optional>

class NfceState;
class NfeState;
struct Instalacao;

// The TXT export of one sale: lines separated by a line feed (a carriage return stays in the line),
// fields separated by "|", field 0 the record identifier of the NF-e layout.
namespace fiscal {

// How a reading ended when it raised no error.
struct ResultadoTxt
{
    // Items whose NCM fails the check, described in file order: nothing was stored.
    QStringList ncmInvalidos;
    // "Editar": the document file the entry form will write the sale into is authorised
    // (guardaDaEdicao): the state was cleared once more.
    std::optional<DadosXmlBloqueado> bloqueio;

    bool concluido() const { return ncmInvalidos.isEmpty() && !bloqueio; }
};

// Reads the decoded text of a TXT export into the state. The four readers (NFC-e or NF-e, by the
// state they fill, each ending in editing or in validation) differ only as the reader's description
// of its records says. The reading: first the NCM check of every item (nothing
// is stored when one fails), then the reset of the document (an NF-e's transport too: a file
// without X lines has none) and the records in file order, the
// items and payments stored at the end with the access key computed once more. `arquivoTxt` is the
// imported file: its folder holds the document files when the state has no notes folder.
// A line shorter than its record needs throws ErroAplicacao naming the record and the line; so
// does a B line while the CSC pair of the environment is incomplete, and, before anything is
// stored, a file of more items than a document holds (`maximoDeItens`). `instalacao` gives the
// builders' fallbacks with which the guard of an import that ends in editing names the file.
ResultadoTxt importarTxt(NfceState &estado, const QString &texto, const QString &arquivoTxt,
                         FimImportacao fim, const Instalacao &instalacao);
ResultadoTxt importarTxt(NfeState &estado, const QString &texto, const QString &arquivoTxt, FimImportacao fim,
                         const Instalacao &instalacao);

// The bytes of the export as text: Latin-1, each byte one character. Throws ErroTexto when the
// file cannot be read.
QString lerTxtLatin1(const QString &arquivo);

} // namespace fiscal
