#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// How the on-screen DANFE writes the values of a document: money with a decimal comma, the access
// key in groups of four, date-times, long descriptions and the labels of codes.
namespace fiscal::danfe {

// "0,00" for an absent or empty text; otherwise the text with "," read as "." and written with
// exactly two decimals and a decimal comma, no grouping, the sign kept. A text that is not a
// number after that replacement comes back unchanged ("1.234,56" stays "1.234,56").
QString _formatMoeda(const std::optional<QString> &texto);
// The NF-e screen's name for the same rule.
inline QString _formatarMoeda(const std::optional<QString> &texto)
{
    return _formatMoeda(texto);
}

// "CHAVE NÃO IDENTIFICADA" for the empty text; otherwise every whole run of four characters
// followed by one blank (a 44-digit key ends with a blank), a shorter last run without one.
QString _formatarChaveAcesso(const QString &chave);

// An ISO 8601 date-time as the fields to show: the date and time the text writes, before its
// offset or "Z" (08:45:33-03:00 is 08:45:33). Nothing when the text is not a date-time.
std::optional<QDateTime> lerDataHoraIso(const QString &texto);

// dd/MM/yyyy HH:mm:ss of `lerDataHoraIso`; empty for an absent or empty text; a text that is not
// a date-time unchanged.
QString _formatarDataHora(const std::optional<QString> &texto);
// The NF-e screen's variant: dd/MM/yyyy, two blanks, HH:mm.
QString _formatarDataHoraNfe(const std::optional<QString> &texto);
// The NFC-e rule for a moment of this machine (its local fields).
QString _formatarDataHora(const QDateTime &momentoLocal);

// The first 30 characters and "..." for a longer text; absent gives the empty text.
QString _limitarTexto(const std::optional<QString> &texto);

// The label of an NFC-e payment code ("Outros" for any code not in the table, or none).
QString _getDescricaoPagamento(const std::optional<QString> &tPag);

// "1 - CONTRIBUINTE ICMS", "2 - CONTRIBUINTE ISENTO", otherwise "9 - NÃO CONTRIBUINTE".
QString _getDescricaoTipoDestinatario(const std::optional<QString> &indIEDest);

// The NF-e screen's wording of the recipient's indIEDest; "Não Informado" for anything else.
QString _traduzirTipoContribuinte(const std::optional<QString> &indIEDest);

} // namespace fiscal::danfe
