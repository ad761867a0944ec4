#pragma once

#include "fiscal/tipos.h"

#include <QDateTime>
#include <QList>
#include <optional>
#include <utility>

// Small rules shared by the forms, the document builders and the imports: how a typed or
// imported text becomes a number, an identifier, an XML value or a date-time text.
namespace fiscal {

// Lenient number rule: empty is 0; trimmed; with both "." and "," the dots are thousands
// separators and the comma the decimal mark; a lone "," is the decimal mark; anything that
// still is not a decimal number is 0.
double _toNum(const std::optional<QString> &texto);

// Only the ASCII digits 0 to 9; absent gives the empty text.
QString _digitos(const std::optional<QString> &texto);

// The value when present and not empty (blanks count as not empty), else the default.
QString _safe(const std::optional<QString> &valor, const QString &padrao = QString());

// "&", "<", ">" escaped for element content, in that order. Quotes stay. A carriage return is
// written as a character reference; the characters that XML cannot hold (the other control
// characters, lone surrogates, U+FFFE and U+FFFF) are left out.
QString _xmlEscape(const QString &texto);
// The NF-e generator's variant: _xmlEscape, then every double quote as "&quot;".
QString _xmlEscapeComAspas(const QString &texto);

// `x` written with exactly `casas` decimals: the exact binary value rounded to the nearest
// unit of the last place, an exact half away from zero; point as decimal mark, no grouping.
QString _fixo(double x, int casas);

// Rounded to two decimals by writing with two decimals and reading back.
double _round2(double x);
// Two-decimal text of _round2(x).
QString _fmt2(double x);

// The moment in UTC minus three hours, as YYYY-MM-DDTHH:MM:SS-03:00.
QString _formatDhEmiSp(const QDateTime &momento);

// Sum of quantity x value over the items, each line rounded to the cent as the documents write
// it, and 18 percent of that sum (unrounded).
std::pair<double, double> _calcularTotais(const QList<ProdutoItem> &itens);

// Reads a number written with a point as decimal mark ("12.5"); anything else, a comma
// decimal included, is 0. The state totals use this stricter reading.
double numeroComPonto(const std::optional<QString> &texto);
// The same reading without the fallback: nothing when the trimmed text is not such a number.
std::optional<double> lerNumeroComPonto(const QString &texto);

// The DANFE screen's totals: quantity x value with both read by `numeroComPonto`, and the ICMS
// estimate summed item by item (quantity x value x 0.18); unrounded.
std::pair<double, double> _calcularTotaisPorItem(const QList<ProdutoItem> &itens);

// An amount as an operator types it, in Brazil's way or the layout's: blank is 0; a comma is the
// decimal mark, with dots grouping the thousands before it ("1.234,56", "5,30"); without a comma
// a point is the decimal mark ("5.30"). Nothing when the text is no such number ("abc", "R$ 5",
// "1,234.56", "1.234.567").
std::optional<double> lerNumeroDigitado(const QString &texto);
// The same, stopping with ErroAplicacao that names `campo` when the text is no such number: a typed
// amount is read as the operator meant it, or refused, never taken as 0. An absent text is 0.
double numeroDigitado(const std::optional<QString> &texto, const QString &campo);
// A typed amount as the forms keep it: with the layout's point ("1.234,56" gives "1234.56"), the
// digits as typed; a text that does not read as an amount stays as typed (trimmed), for the save
// to refuse it by name.
QString numeroDigitadoComPonto(const QString &texto);

// Reads a whole number ("007" is 7, "-2" is -2); nothing when the text is not one.
std::optional<qint64> inteiro(const std::optional<QString> &texto);

} // namespace fiscal
