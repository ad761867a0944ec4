#pragma once

#include <QString>
#include <optional>

class DocumentoState;

// The numbering of a document and its access key, decided once from the state: the builders write
// these very values into ide and emit, and the key is made of them.
namespace fiscal {

// What a builder writes in place of unset or empty fields.
struct PadroesNumeracao
{
    QString cnpj;  // the emitter's CNPJ (the installation's) for an unset or empty emitCNPJ
    QString serie; // for an unset or empty series; empty: the series must be filled
    QString cNF;   // for an unset or empty cNF; empty: an unset cNF is 12345678, an empty one 00000000
};

struct Identificacao
{
    QString cUF = QStringLiteral("35");
    QString cnpj;   // emit/CNPJ: 14 digits
    QString mod;    // "65" or "55"
    QString serie;  // ide/serie: 0 to 999 without leading zeros
    QString nNF;    // ide/nNF: 1 to 999999999 without leading zeros
    QString tpEmis; // ide/tpEmis
    QString cNF;    // ide/cNF: 8 digits
    QString dhEmi;  // ide/dhEmi
    QString chave;  // 44 digits: cUF, the year and month of dhEmi, cnpj, mod, serie, nNF, tpEmis, cNF, cDV
    QString cDV() const { return chave.right(1); }
};

// The values and the key of the state's document emitted at `dhEmi` (YYYY-MM-DDThh:mm:ss and a UTC
// offset; São Paulo's time as _formatDhEmiSp writes it). A value that the layout cannot hold stops
// it: ErroAplicacao with a message that names the field.
Identificacao identificarDocumento(const DocumentoState &estado, const QString &dhEmi,
                                   const PadroesNumeracao &padroes);

// The 44 digits of the key in the Id of infNFe of a document text ("NFe" and the digits); nothing
// when the text has no such Id.
std::optional<QString> chaveDoXml(const QString &xml);

} // namespace fiscal
