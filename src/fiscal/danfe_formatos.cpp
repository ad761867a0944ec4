/*
 * Turns a document's raw texts into what the DANFE shows. Money texts are read with a decimal
 * point and written with a comma. ISO date-times are parsed once by `lerDataHoraIso` and then
 * written in several layouts. Codes become labels through fixed tables, with a fallback label for
 * any other value. Absent or unreadable input gives a fixed text, an empty text or the input
 * itself, never a failure.
 */
#include "fiscal/danfe_formatos.h"

#include "fiscal/regras.h"

#include <QHash>
#include <QRegularExpression>

namespace fiscal::danfe {

QString _formatMoeda(const std::optional<QString> &texto)
{
    if (!texto || texto->isEmpty())
        return QStringLiteral("0,00");
    QString comPonto = *texto;
    comPonto.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> valor = lerNumeroComPonto(comPonto);
    if (!valor)
        return *texto;
    // "12,5" is read as 12.5 and written as "12,50".
    return _fixo(*valor, 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString _formatarChaveAcesso(const QString &chave)
{
    if (chave.isEmpty())
        return QStringLiteral("CHAVE NÃO IDENTIFICADA");
    QString grupos;
    // Steps of four; a run shorter than four closes the text without a blank: "1234567890" gives
    // "1234 5678 90".
    for (qsizetype i = 0; i < chave.size(); i += 4) {
        const QString grupo = chave.mid(i, 4);
        grupos += grupo;
        if (grupo.size() == 4)
            grupos += QLatin1Char(' ');
    }
    return grupos;
}

std::optional<QDateTime> lerDataHoraIso(const QString &texto)
{
    // Date with or without hyphens; optional time (hours, minutes, seconds, fraction) after "T"
    // or a blank; optional "Z" or offset (+hh, +hhmm, +hh:mm), possibly after a blank.
    static const QRegularExpression iso(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                       "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,]\\d+)?)?)?( ?[zZ]| "
                       "?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    // The pattern is anchored at both ends, so any text around the date-time refuses the whole
    // text.
    const QRegularExpressionMatch m = iso.match(texto);
    if (!m.hasMatch())
        return std::nullopt;
    const auto numero = [&](int grupo) {
        // Groups the text leaves out count as zero, so a bare date reads as midnight.
        return m.captured(grupo).isEmpty() ? 0 : m.captured(grupo).toInt();
    };
    const QDate data(numero(1), numero(2), numero(3));
    const QTime hora(numero(4), numero(5), numero(6));
    // Fields outside the calendar, such as month 13 or hour 25, are refused here rather than
    // rolled over.
    if (!data.isValid() || !hora.isValid())
        return std::nullopt;
    // The fields as the text writes them, before any offset: a document's time is shown as the
    // document says it. UTC serves as a plain holder of the fields: no local-time rule may move them.
    return QDateTime(data, hora, Qt::UTC);
}

namespace {

QString formatarIso(const std::optional<QString> &texto, const QString &formato)
{
    if (!texto || texto->isEmpty())
        return QString();
    const std::optional<QDateTime> campos = lerDataHoraIso(*texto);
    if (!campos)
        return *texto;
    // The year as a plain number, the other parts with two digits.
    return campos->toString(formato).arg(campos->date().year());
}

} // namespace

QString _formatarDataHora(const std::optional<QString> &texto)
{
    return formatarIso(texto, QStringLiteral("dd/MM/'%1' HH:mm:ss"));
}

QString _formatarDataHoraNfe(const std::optional<QString> &texto)
{
    return formatarIso(texto, QStringLiteral("dd/MM/'%1'  HH:mm"));
}

QString _formatarDataHora(const QDateTime &momentoLocal)
{
    // The local fields are written as ISO text without an offset and parsed back, so this output
    // has the same layout as the text overload.
    return _formatarDataHora(momentoLocal.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
}

QString _limitarTexto(const std::optional<QString> &texto)
{
    if (!texto)
        return QString();
    if (texto->size() > 30)
        return texto->left(30) + QStringLiteral("...");
    return *texto;
}

QString _getDescricaoPagamento(const std::optional<QString> &tPag)
{
    static const QHash<QString, QString> rotulos = {
        {QStringLiteral("01"), QStringLiteral("Dinheiro")},
        {QStringLiteral("02"), QStringLiteral("Cheque")},
        {QStringLiteral("03"), QStringLiteral("C. Crédito")},
        {QStringLiteral("04"), QStringLiteral("C. Débito")},
        {QStringLiteral("05"), QStringLiteral("Crédito Loja")},
        {QStringLiteral("10"), QStringLiteral("V. Alimentação")},
        {QStringLiteral("11"), QStringLiteral("V. Refeição")},
        {QStringLiteral("15"), QStringLiteral("Boleto")},
        {QStringLiteral("17"), QStringLiteral("PIX")},
        {QStringLiteral("99"), QStringLiteral("Outros")},
    };
    // An absent code becomes the empty text, which is not in the table, so it also gives "Outros".
    return rotulos.value(tPag.value_or(QString()), QStringLiteral("Outros"));
}

QString _getDescricaoTipoDestinatario(const std::optional<QString> &indIEDest)
{
    // An absent value compares unequal to every code, so it falls through to the last label.
    if (indIEDest == QLatin1String("1"))
        return QStringLiteral("1 - CONTRIBUINTE ICMS");
    if (indIEDest == QLatin1String("2"))
        return QStringLiteral("2 - CONTRIBUINTE ISENTO");
    return QStringLiteral("9 - NÃO CONTRIBUINTE");
}

QString _traduzirTipoContribuinte(const std::optional<QString> &indIEDest)
{
    if (indIEDest == QLatin1String("1"))
        return QStringLiteral("Contribuinte ICMS");
    if (indIEDest == QLatin1String("2"))
        return QStringLiteral("Contribuinte Isento de Inscrição Estadual");
    if (indIEDest == QLatin1String("9"))
        return QStringLiteral("Não Contribuinte ICMS");
    // This covers an absent value and any code other than 1, 2 and 9.
    return QStringLiteral("Não Informado");
}

} // namespace fiscal::danfe
