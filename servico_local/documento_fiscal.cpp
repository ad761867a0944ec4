/*
 * Checks an NF-e access key against the document that carries it, and builds the NFC-e QR-code
 * text. conferirChave first matches the Id, then recomputes the check digit with
 * digitoVerificador, then compares each fixed slice of the key with the value read from ide and
 * emit, stopping at the first mismatch. The QR-code text is built in layers: idTokenSemZeros
 * normalises the token id, parametrosQrCode joins the fields, hashQrCode hashes them with the CSC,
 * and montarQrCode puts the URL, the parameters and the hash together.
 */
#include "documento_fiscal.h"

#include "xml.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace servico {

int digitoVerificador(const QString &digitos43)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos43.size() - 1; i >= 0; --i) {
        soma += digitos43.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // Worked case: a sum of 100 leaves 1, so the digit is 0; a sum of 105 leaves 6, so the digit
    // is 11 - 6 = 5.
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

Conferencia conferirChave(const xmlNode *infNFe)
{
    static const QRegularExpression formato(QStringLiteral("^NFe([0-9]{44})$"));
    const QString erroNaChave =
        QStringLiteral("Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos "
                       "campos correspondentes");
    const QString id = xml::atributo(infNFe, "Id");
    const QRegularExpressionMatch m = formato.match(id);
    if (!m.hasMatch())
        return {502,
                QStringLiteral("%1 (Id \"%2\" não é \"NFe\" seguido de 44 dígitos)").arg(erroNaChave, id)};
    const QString chave = m.captured(1);
    // The check digit is tested before the parts, so a key with a wrong digit reports 253 even
    // when its parts also differ.
    if (digitoVerificador(chave.left(43)) != chave.at(43).digitValue())
        return {253, QStringLiteral(
                         "Rejeição: Digito Verificador da chave de acesso composta inválida (esperado %1, "
                         "informado %2)")
                         .arg(digitoVerificador(chave.left(43)))
                         .arg(chave.at(43))};

    const xmlNode *ide = xml::filho(infNFe, "ide");
    const QString dhEmi = xml::textoEm(ide, "dhEmi");
    // An emitter with no CNPJ falls back to its CPF; either one is zero-padded to the 14 digits of
    // the key.
    QString emitente = xml::textoEm(infNFe, "emit/CNPJ");
    if (emitente.isEmpty())
        emitente = xml::textoEm(infNFe, "emit/CPF");
    // Pads on the left only, so serie "1" becomes "001"; a value longer than its width is not cut
    // and therefore never equals its slice.
    const auto ajustar = [](const QString &t, int largura) {
        return t.rightJustified(largura, QLatin1Char('0'));
    };
    struct Parte
    {
        QString nome;
        int inicio, largura;
        QString valor;
        // Parts that keep this default and an empty motivo are reported with erroNaChave.
        int cStat = 502;
        QString motivo;
    };
    // The year and month are the characters at positions 2-3 and 5-6 of dhEmi, the two-digit year
    // and the month in its YYYY-MM layout.
    const Parte partes[] = {
        {QStringLiteral("cUF"), 0, 2, xml::textoEm(ide, "cUF")},
        {QStringLiteral("ano e mês de dhEmi"), 2, 4, dhEmi.mid(2, 2) + dhEmi.mid(5, 2), 561,
         QStringLiteral(
             "Rejeição: Mês de Emissão informado na Chave de Acesso difere do Mês de Emissão da NF-e")},
        {QStringLiteral("CNPJ/CPF do emitente"), 6, 14, ajustar(emitente, 14)},
        {QStringLiteral("mod"), 20, 2, xml::textoEm(ide, "mod")},
        {QStringLiteral("serie"), 22, 3, ajustar(xml::textoEm(ide, "serie"), 3)},
        {QStringLiteral("nNF"), 25, 9, ajustar(xml::textoEm(ide, "nNF"), 9)},
        {QStringLiteral("tpEmis"), 34, 1, xml::textoEm(ide, "tpEmis")},
        {QStringLiteral("cNF"), 35, 8, ajustar(xml::textoEm(ide, "cNF"), 8), 562,
         QStringLiteral("Rejeição: Código Numérico informado na Chave de Acesso difere do Código Numérico da "
                        "NF-e")},
        {QStringLiteral("cDV"), 43, 1, xml::textoEm(ide, "cDV")},
    };
    for (const Parte &p : partes) {
        const QString naChave = chave.mid(p.inicio, p.largura);
        if (naChave != p.valor)
            return {p.cStat, QStringLiteral("%1 (%2: chave %3, documento %4)")
                                 .arg(p.motivo.isEmpty() ? erroNaChave : p.motivo, p.nome, naChave, p.valor)};
    }
    // An empty Conferencia has cStat 0, which means the key holds.
    return {};
}

QString idTokenSemZeros(const QString &idToken)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,6}$"));
    const QString t = idToken.trimmed();
    // Only 1 to 6 digits after trimming pass; a sign, a blank inside or a seventh digit gives an
    // empty string.
    if (!digitos.match(t).hasMatch())
        return QString();
    return QString::number(t.toInt());
}

QString parametrosQrCode(const DadosQrCode &d)
{
    // An empty token id still leaves its separator, so the text ends in "|".
    return d.chave + QStringLiteral("|2|") + QString::number(d.tpAmb) + QLatin1Char('|') +
           idTokenSemZeros(d.idToken);
}

QString hashQrCode(const QString &parametros, const QString &csc)
{
    // The SHA-1 covers the UTF-8 bytes of the parameters followed by the CSC, and yields 40
    // hexadecimal characters.
    return QString::fromLatin1(
        QCryptographicHash::hash((parametros + csc).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
}

QString montarQrCode(const DadosQrCode &d)
{
    // The parameters are built once, so the text that is hashed is exactly the text placed in the
    // URL.
    const QString p = parametrosQrCode(d);
    return d.urlBase + QStringLiteral("?p=") + p + QLatin1Char('|') + hashQrCode(p, d.csc);
}

} // namespace servico
