#pragma once

#include <QString>
#include <libxml/tree.h>

// Rules of the NF-e standard that the service checks or applies on its own: the access key and
// its check digit, and the NFC-e QR-code text of version 2 (online emission).
namespace servico {

// Modulo-11 check digit of the first 43 digits of a key (weights 2 to 9 from the right; a
// remainder of 0 or 1 gives 0).
int digitoVerificador(const QString &digitos43);

// The outcome of one of the service's checks on a document.
struct Conferencia
{
    int cStat = 0;  // 0: the document holds; else the rejection's status
    QString motivo; // the rejection's reason
};

// Checks the key in the Id of `infNFe` ("NFe" and 44 digits): its check digit, then every part
// against the document (cUF, year and month of dhEmi, emitter CNPJ/CPF, mod, serie, nNF,
// tpEmis, cNF, cDV). The year and month (561) and cNF (562) have rejections of their own; any
// other part gives 502.
Conferencia conferirChave(const xmlNode *infNFe);

struct DadosQrCode
{
    QString urlBase; // the QR-code consultation page of the environment
    QString chave;   // 44 digits
    int tpAmb = 2;
    QString idToken; // the CSC id, with or without leading zeros
    QString csc;
};

// The token id without its leading zeros ("000001" gives "1"); empty when it is not a number.
QString idTokenSemZeros(const QString &idToken);

// The text that the hash covers, before the CSC: chave|2|tpAmb|cIdToken.
QString parametrosQrCode(const DadosQrCode &d);
// urlBase?p=chave|2|tpAmb|cIdToken|SHA-1(parameters + CSC), upper-case hexadecimal.
QString montarQrCode(const DadosQrCode &d);
QString hashQrCode(const QString &parametros, const QString &csc);

} // namespace servico
