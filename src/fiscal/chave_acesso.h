#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Access key of a document (44 digits when every part has its width), its modulo-11 check digit
// and the NFC-e QR-code consultation text.
namespace fiscal {

// Every character other than 0 to 9 removed.
QString _somenteDigitos(const QString &texto);

// Check digit of a text of digits: weights 2 to 9 from the right, repeated; a remainder of
// 0 or 1 gives 0, any other remainder r gives 11 - r.
int _calcularDV(const QString &digitos);

struct PartesChave
{
    QString cnpj;                         // emitter CNPJ, any punctuation
    QString modelo;                       // "65" or "55"
    QString serie;                        // series
    QString nNF;                          // number
    std::optional<QString> cNF;           // absent gives 12345678, empty gives 00000000
    QString tpEmis = QStringLiteral("1"); // emission type
};

// The key of a document emitted in the month of `dataEmissao`. A part longer than its width is
// kept whole.
QString montarChaveAcesso(const PartesChave &partes, const QDate &dataEmissao);

// The current moment as the emission date-time text (UTC minus three hours, "-03:00").
QString _formatDhEmiSpNow();

struct ParametrosQrCode
{
    QString urlBase; // SEFAZ-SP QR-code page (path /nfce/qrcode)
    QString chave;
    int tpAmb = 1;
    QString cDest; // digits of the consumer document; empty leaves the piece out
    QString dhEmi;
    double vNF = 0;
    double vICMS = 0;
    QString idToken; // production token id
    QString csc;     // production CSC
};

// urlBase "?" P "&cHashQRCode=" SHA-1(P + CSC) in upper-case hexadecimal (version 100).
QString montarQrCodeNfce(const ParametrosQrCode &p);

} // namespace fiscal
