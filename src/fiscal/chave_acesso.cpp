/*
 * Builds the access key of a document, from its parts and the emission month, and its check digit.
 * It also builds the NFC-e QR-code text, whose hash covers the parameters with the CSC appended,
 * while the CSC itself stays out of the text.
 */
#include "fiscal/chave_acesso.h"

#include "fiscal/regras.h"

#include <QCryptographicHash>

namespace fiscal {

QString _somenteDigitos(const QString &texto)
{
    return _digitos(texto);
}

int _calcularDV(const QString &digitos)
{
    int soma = 0;
    int peso = 2;
    // The weights run 2 to 9 from the rightmost digit, then restart: "123" gives 3×2 + 2×3 + 1×4 =
    // 16, and 16 % 11 = 5, so the digit is 6.
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        soma += digitos.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

QString montarChaveAcesso(const PartesChave &partes, const QDate &dataEmissao)
{
    const auto preencher = [](const QString &texto, int largura) {
        return _somenteDigitos(texto).rightJustified(largura, QLatin1Char('0'), false);
    };
    QString chave;
    chave += QStringLiteral("35");
    // The last two digits of a four-digit year, then the month padded to two digits (7 gives
    // "07").
    chave += QString::number(dataEmissao.year()).mid(2);
    chave += QString::number(dataEmissao.month()).rightJustified(2, QLatin1Char('0'));
    chave += preencher(partes.cnpj, 14);
    chave += preencher(partes.modelo, 2);
    chave += preencher(partes.serie, 3);
    // Each part is padded with zeros on the left to its width: series "1" gives "001".
    chave += preencher(partes.nNF, 9);
    chave += preencher(partes.tpEmis, 1);
    chave += partes.cNF ? preencher(*partes.cNF, 8) : QStringLiteral("12345678");
    // The check digit is computed over everything appended so far, so it must come last.
    chave += QString::number(_calcularDV(chave));
    return chave;
}

QString _formatDhEmiSpNow()
{
    // Formats the current UTC moment with `_formatDhEmiSp`.
    return _formatDhEmiSp(QDateTime::currentDateTimeUtc());
}

QString montarQrCodeNfce(const ParametrosQrCode &p)
{
    QString parametros = QStringLiteral("chNFe=") + p.chave + QStringLiteral("&nVersao=100") +
                         QStringLiteral("&tpAmb=") + QString::number(p.tpAmb);
    if (!p.cDest.isEmpty())
        parametros += QStringLiteral("&cDest=") + p.cDest;
    parametros += QStringLiteral("&dhEmi=") + p.dhEmi;
    parametros += QStringLiteral("&vNF=") + _fixo(p.vNF, 2);
    parametros += QStringLiteral("&vICMS=") + _fixo(p.vICMS, 2);
    parametros += QStringLiteral("&digVal=HASHXML");
    parametros += QStringLiteral("&cIdToken=") + p.idToken;
    const QByteArray hash =
        QCryptographicHash::hash((parametros + p.csc).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
    return p.urlBase + QStringLiteral("?") + parametros + QStringLiteral("&cHashQRCode=") +
           QString::fromLatin1(hash);
}

} // namespace fiscal
