/*
 * Works out a document's numbering and its access key from the state. Each helper reads one
 * optional field, falls back to a PadroesNumeracao default where one is given, and either
 * normalises it or throws ErroAplicacao with a message that names the field. identificarDocumento
 * checks dhEmi first, so a bad date is reported before any bad number, and then builds the key
 * from the very strings it stores. chaveDoXml reads a key back from a document text.
 */
#include "fiscal/identificacao.h"

#include "fiscal/chave_acesso.h"
#include "fiscal/documento_lido.h"
#include "fiscal/erros.h"
#include "modules/documento_state.h"

#include <QDate>
#include <QRegularExpression>

namespace fiscal {

namespace {

// The field's text without blanks around it; the fallback when that is empty and one is given.
QString textoOu(const std::optional<QString> &campo, const QString &padrao)
{
    const QString t = campo.value_or(QString()).trimmed();
    // The fallback applies only when the trimmed text is empty. With an empty fallback, an empty
    // text stays empty, and each caller then rejects it or substitutes its own value.
    return t.isEmpty() && !padrao.isEmpty() ? padrao : t;
}

bool soDigitos(const QString &t)
{
    // At least one digit is required, so an empty text fails too.
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    return digitos.match(t).hasMatch();
}

// Digits without leading zeros ("0" stays "0").
QString semZeros(const QString &digitos)
{
    qsizetype i = 0;
    // The loop stops before the last character, so "000" becomes "0" rather than empty, and "007"
    // becomes "7".
    while (i + 1 < digitos.size() && digitos.at(i) == QLatin1Char('0'))
        ++i;
    return digitos.mid(i);
}

QString cnpjDoEmitente(const DocumentoState &e, const QString &padrao)
{
    const QString t = textoOu(e.emitCNPJ, padrao);
    const QString digitos = _somenteDigitos(t);
    // The count is of digits after _somenteDigitos, but the message quotes the text as entered. An
    // empty text gets a message of its own.
    if (digitos.size() != 14)
        throw ErroAplicacao(
            t.isEmpty()
                ? QStringLiteral("CNPJ do emitente não informado.")
                : QStringLiteral("CNPJ do emitente inválido: \"%1\" (informe os 14 dígitos).").arg(t));
    return digitos;
}

QString serieDoDocumento(const DocumentoState &e, const QString &padrao)
{
    const QString t = textoOu(e.serie, padrao);
    if (t.isEmpty())
        throw ErroAplicacao(QStringLiteral("Série (serie) não informada: informe um número de 0 a 999."));
    // Leading zeros do not count towards the limit: "0012" is accepted as "12", while "1000" is
    // rejected.
    if (!soDigitos(t) || semZeros(t).size() > 3)
        throw ErroAplicacao(
            QStringLiteral("Série (serie) inválida: \"%1\" (informe um número de 0 a 999).").arg(t));
    return semZeros(t);
}

QString numeroDoDocumento(const DocumentoState &e)
{
    const QString t = textoOu(e.nNF, QString());
    if (t.isEmpty())
        throw ErroAplicacao(
            QStringLiteral("Número da nota (nNF) não informado: informe um número de 1 a 999999999."));
    // Text with any non-digit becomes empty and so fails below. "0000" reduces to "0" and is
    // rejected, while "0000000001" is accepted as "1".
    const QString numero = soDigitos(t) ? semZeros(t) : QString();
    if (numero.isEmpty() || numero == QLatin1String("0") || numero.size() > 9)
        throw ErroAplicacao(
            QStringLiteral(
                "Número da nota (nNF) inválido: \"%1\" (informe um número inteiro de 1 a 999999999).")
                .arg(t));
    return numero;
}

QString codigoNumerico(const DocumentoState &e, const QString &padrao)
{
    // With a fallback, an unset or blank cNF takes it. Without one, an unset cNF is 12345678 and a
    // set but blank one becomes 00000000 below.
    QString t;
    if (!padrao.isEmpty())
        t = textoOu(e.cNF, padrao);
    else if (!e.cNF)
        t = QStringLiteral("12345678");
    else
        t = e.cNF->trimmed();
    if (t.isEmpty())
        return QStringLiteral("00000000");
    if (!soDigitos(t) || t.size() > 8)
        throw ErroAplicacao(
            QStringLiteral("Código numérico (cNF) inválido: \"%1\" (informe até 8 dígitos).").arg(t));
    // Unlike series and number, leading zeros are kept and padding is added: "42" becomes
    // "00000042".
    return t.rightJustified(8, QLatin1Char('0'));
}

QDate mesDaEmissao(const QString &dhEmi)
{
    // Seconds and a ±HH:MM offset are required, so "Z" or a missing offset throws. An impossible
    // day such as 2026-02-30 matches the pattern but makes an invalid QDate, which also throws.
    static const QRegularExpression formato(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T\\d{2}:\\d{2}:\\d{2}[+-]\\d{2}:\\d{2}$"));
    const QRegularExpressionMatch m = formato.match(dhEmi);
    const QDate data =
        m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
    if (!data.isValid())
        throw ErroAplicacao(QStringLiteral("Data e hora de emissão (dhEmi) inválida: \"%1\".").arg(dhEmi));
    return data;
}

} // namespace

Identificacao identificarDocumento(const DocumentoState &e, const QString &dhEmi, const PadroesNumeracao &p)
{
    Identificacao id;
    id.mod = e.modelo();
    id.tpEmis = QString::number(e.tipoEmissao());
    id.dhEmi = dhEmi;
    const QDate emissao = mesDaEmissao(dhEmi);
    id.cnpj = cnpjDoEmitente(e, p.cnpj);
    id.serie = serieDoDocumento(e, p.serie);
    id.nNF = numeroDoDocumento(e);
    id.cNF = codigoNumerico(e, p.cNF);
    // The key is made from the normalised strings above, so its digits match what the builders
    // write into ide and emit.
    id.chave = montarChaveAcesso({id.cnpj, id.mod, id.serie, id.nNF, id.cNF, id.tpEmis}, emissao);
    return id;
}

std::optional<QString> chaveDoXml(const QString &xml)
{
    return lerDocumento(xml).chave();
}

} // namespace fiscal
