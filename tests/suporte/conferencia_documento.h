#pragma once

#include <QString>
#include <QStringList>

// What the tax authority checks on a document before it authorises it, as independent test
// oracles: the official schema, the access key against the document's own fields, and the totals
// against the sums of the items.
namespace teste {

// The document with what the local service adds before SEFAZ sees it: for the NFC-e the QR-code
// group, and the signature. Here they only need to be well formed for the schema.
QString comGruposDoServico(QString xml, bool nfce);

// The official schema of layout 4.00 (nfe_v4.00.xsd of the build's schema folder), read once.
class EsquemaNfe
{
public:
    EsquemaNfe();
    ~EsquemaNfe();
    EsquemaNfe(const EsquemaNfe &) = delete;
    EsquemaNfe &operator=(const EsquemaNfe &) = delete;

    bool carregado() const { return m_esquema != nullptr; }
    // The schema's complaints about the document text (no network, no entities); empty when it
    // validates. "not well formed" when the text is no XML.
    QStringList validar(const QString &xml) const;

private:
    void *m_esquema = nullptr;
};

// Where the key in infNFe's Id disagrees with itself (44 digits, check digit) or with the document
// (cUF, the year and month of dhEmi, the emitter's CNPJ, mod, serie, nNF, tpEmis, cNF, cDV). Empty
// when everything agrees.
QStringList divergenciasDaChave(const QString &xml);

// Where the document does not add up as the tax authority computes it: each ICMSTot total against
// the sum of the items' values, vNF against its formula, each item's vProd against qCom x vUnCom
// and qTrib x vUnTrib, and the change (vTroco) against the payments above the total. Empty when it
// adds up.
QStringList divergenciasDosTotais(const QString &xml);

// The authority's rules on what the document says, as far as this program's documents reach them:
// CRT against the ICMS groups (590, 591), the description of a payment of the form 99 (441), an
// NCM of eight zeros (778), and in an NFC-e the recipient's IE (729) and CFOPs other than 5xxx
// (725). Each divergence names its rejection code; empty when none applies.
QStringList divergenciasDasRegras(const QString &xml);

} // namespace teste
