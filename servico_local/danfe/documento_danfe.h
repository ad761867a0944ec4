#pragma once

#include <QMap>
#include <QString>
#include <optional>
#include <vector>

// What a DANFE shows, read from the document XML. Every value is the element's text as the XML
// writes it (a decimal point in numbers, ISO date-times); a missing element is the empty text.
namespace servico::danfe {

struct Endereco
{
    QString xLgr, nro, xCpl, xBairro, xMun, UF, CEP, fone;
};

struct Participante
{
    QString nome, fantasia;
    QString cnpj, cpf, idEstrangeiro;
    QString ie, iest, im;
    QString indIEDest;
    Endereco endereco;
};

struct Item
{
    QString cProd, xProd, ncm, cfop, uCom, qCom, vUnCom, vProd;
    QString origem, cst, csosn; // ICMS situation: origin and either CST or CSOSN
    QString vBC, pICMS, vICMS;  // ICMS of the item
    QString vIPI, pIPI;
};

struct Pagamento
{
    QString tPag, xPag, vPag;
};

struct Volumes
{
    QString qVol, esp, marca, nVol, pesoL, pesoB;
};

struct Transporte
{
    QString modFrete;
    QString nome, cnpj, cpf, ie, endereco, municipio, UF; // the carrier
    QString placa, ufVeiculo, rntc;
    Volumes volumes; // quantities and weights summed over every vol
};

struct DocumentoDanfe
{
    QString modelo, tpAmb, tpNF, tpImp, natOp, serie, nNF, dhEmi, dhSaiEnt, crt;
    QString chave; // 44 digits as the document names itself
    Participante emitente;
    std::optional<Participante> destinatario;
    std::vector<Item> itens;
    QMap<QString, QString> icmsTot;                 // children of ICMSTot by name
    std::optional<QMap<QString, QString>> issqnTot; // children of ISSQNtot, when present
    Transporte transporte;
    std::vector<Pagamento> pagamentos;
    QString vTroco;
    QString infCpl, infAdFisco;
    QString qrCode, urlChave; // NFC-e supplement
    QString nProt, dhRecbto;  // authorisation protocol, when the XML carries it
};

// What the layout of the NF-e allows, and so all that a DANFE shows: the items of a document
// (nItem 1 to 990), and the length of its longest text (infCpl, 5000 characters). A longer text is
// read up to that length; a document with more items is refused.
inline constexpr int maximoItens = 990;
inline constexpr qsizetype maiorTexto = 5000;

struct LeituraDanfe
{
    std::optional<DocumentoDanfe> documento;
    QString erro; // why there is no document
};

// Reads an nfeProc, a bare NFe or an enviNFe batch (its first NFe). Elements are matched by
// local name, so a namespace prefix does not matter. Texts and items are bounded as above. No DTD is
// processed and no entity other than the five predefined ones and character references is expanded.
LeituraDanfe lerDocumentoDanfe(const QString &xml);

} // namespace servico::danfe
