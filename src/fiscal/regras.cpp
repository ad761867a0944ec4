#include "fiscal/regras.h"

#include "fiscal/erros.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace fiscal {

namespace {

// A decimal number as the number rules accept it: optional sign, digits with at most one
// decimal point, optional exponent. No "Infinity", no "NaN", no hexadecimal.
std::optional<double> lerDecimal(const QString &texto)
{
    // [+-]? (digits [.] digits* | . digits) ([eE] [+-]? digits)?, in ASCII.
    const qsizetype n = texto.size();
    QVarLengthArray<char, 64> buf(n + 1);
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = texto.at(k).unicode();
        if (c > 0x7F)
            return std::nullopt;
        buf[k] = char(c);
    }
    if (n == 0)
        return std::nullopt;
    const auto digito = [](char c) { return c >= '0' && c <= '9'; };
    qsizetype i = 0;
    if (buf[i] == '+' || buf[i] == '-')
        ++i;
    qsizetype inteiros = 0, decimais = 0;
    while (i < n && digito(buf[i]))
        ++i, ++inteiros;
    if (i < n && buf[i] == '.') {
        ++i;
        while (i < n && digito(buf[i]))
            ++i, ++decimais;
    }
    if (inteiros == 0 && decimais == 0)
        return std::nullopt;
    if (i < n && (buf[i] == 'e' || buf[i] == 'E')) {
        ++i;
        if (i < n && (buf[i] == '+' || buf[i] == '-'))
            ++i;
        qsizetype expoente = 0;
        while (i < n && digito(buf[i]))
            ++i, ++expoente;
        if (expoente == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double valor = 0;
    const char *inicio = buf[0] == '+' ? buf.data() + 1 : buf.data();
    const auto [fim, erro] = std::from_chars(inicio, buf.data() + n, valor);
    if (erro != std::errc() || fim != buf.data() + n || !std::isfinite(valor))
        return std::nullopt;
    return valor;
}

} // namespace

double _toNum(const std::optional<QString> &texto)
{
    if (!texto || texto->isEmpty())
        return 0;
    QString t = texto->trimmed();
    if (t.contains(QLatin1Char('.')) && t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (t.contains(QLatin1Char(','))) {
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    return lerDecimal(t).value_or(0);
}

QString _digitos(const std::optional<QString> &texto)
{
    QString resultado;
    if (!texto)
        return resultado;
    resultado.reserve(texto->size());
    for (const QChar c : *texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            resultado.append(c);
    }
    return resultado;
}

QString _safe(const std::optional<QString> &valor, const QString &padrao)
{
    if (valor && !valor->isEmpty())
        return *valor;
    return padrao;
}

namespace {

// Below a space (the line breaks and the tab included), a surrogate, U+FFFE or U+FFFF: a character
// that XML cannot hold as it stands.
bool controleOuSubstituto(char16_t u)
{
    return u < 0x20 || (u >= 0xD800 && u < 0xE000) || u >= 0xFFFE;
}

} // namespace

QString _xmlEscape(const QString &texto)
{
    // Anything but letters, digits and the common punctuation goes the slow way.
    const auto especial = [](QChar c) {
        const char16_t u = c.unicode();
        return controleOuSubstituto(u) || u == u'&' || u == u'<' || u == u'>';
    };
    if (std::none_of(texto.cbegin(), texto.cend(), especial))
        return texto;
    QString r;
    r.reserve(texto.size() + 16);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t u = texto.at(i).unicode();
        switch (u) {
        case u'&':
            r += QLatin1String("&amp;");
            continue;
        case u'<':
            r += QLatin1String("&lt;");
            continue;
        case u'>':
            r += QLatin1String("&gt;");
            continue;
        case u'\r':
            // A parser turns a literal carriage return into a line feed; the reference keeps it.
            r += QLatin1String("&#13;");
            continue;
        case u'\t':
        case u'\n':
            r += QChar(u);
            continue;
        default:
            break;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < texto.size() &&
            QChar::isLowSurrogate(texto.at(i + 1).unicode())) {
            r += texto.at(i);
            r += texto.at(++i);
            continue;
        }
        // What XML cannot hold at all, not even as a reference, is left out: the other control
        // characters, a lone surrogate and U+FFFE/U+FFFF.
        if (controleOuSubstituto(u))
            continue;
        r += QChar(u);
    }
    return r;
}

QString _xmlEscapeComAspas(const QString &texto)
{
    return _xmlEscape(texto).replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

namespace {

// The text of `x` with exactly `casas` decimals, rounded on its exact binary value to the nearest
// unit of the last place, an exact half away from zero; written into `buf`, its length returned.
qsizetype escreverFixo(double x, int casas, char *buf, qsizetype tamanho)
{
    if (!std::isfinite(x))
        x = 0;
    const bool negativo = std::signbit(x);
    const double absoluto = std::fabs(x);
    char *inicio = buf + 2; // room for a carried digit and the sign
    char *fim = inicio;

    // An exact half at the last kept place: absoluto = m / 2^s with m odd and s = casas + 1 (then
    // absoluto x 10^casas = m x 5^casas / 2 ends in one half). to_chars rounds every other value
    // correctly; only there would it choose the even neighbour.
    int expoente = 0;
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(std::frexp(absoluto, &expoente), 53));
    int s = 53 - expoente;
    while (mantissa != 0 && (mantissa & 1) == 0 && s > 0) {
        mantissa >>= 1;
        --s;
    }
    const bool metade = mantissa != 0 && s == casas + 1;
    // The half is written exactly with one more decimal, its final 5.
    const auto r =
        std::to_chars(inicio, buf + tamanho, absoluto, std::chars_format::fixed, metade ? casas + 1 : casas);
    if (r.ec != std::errc())
        return 0;
    fim = r.ptr;
    if (metade) {
        fim -= casas == 0 ? 2 : 1; // drop the 5 (and the point)
        // One unit more at the last kept place, away from zero.
        char *p = fim - 1;
        for (;;) {
            if (p < inicio) {
                *--inicio = '1';
                break;
            }
            if (*p == '.') {
                --p;
            } else if (*p == '9') {
                *p-- = '0';
            } else {
                ++*p;
                break;
            }
        }
    }
    // A value that rounds to zero is written without a sign.
    const bool zero = std::all_of(inicio, fim, [](char c) { return c == '0' || c == '.'; });
    if (negativo && !zero)
        *--inicio = '-';
    std::memmove(buf, inicio, std::size_t(fim - inicio));
    return fim - inicio;
}

} // namespace

QString _fixo(double x, int casas)
{
    char buf[400];
    return QString::fromLatin1(buf, escreverFixo(x, casas, buf, sizeof buf));
}

double _round2(double x)
{
    char buf[400];
    const qsizetype n = escreverFixo(x, 2, buf, sizeof buf);
    double valor = 0;
    std::from_chars(buf, buf + n, valor);
    return valor;
}

QString _fmt2(double x)
{
    return _fixo(_round2(x), 2);
}

QString _formatDhEmiSp(const QDateTime &momento)
{
    const QDateTime sp = momento.toUTC().addSecs(-3 * 3600);
    return sp.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QStringLiteral("-03:00");
}

std::pair<double, double> _calcularTotais(const QList<ProdutoItem> &itens)
{
    // Each line as the documents write it, rounded to the cent, so that the total is the sum of the
    // items' amounts.
    double soma = 0;
    for (const ProdutoItem &item : itens) {
        const auto texto = [&](const char *chave) -> std::optional<QString> {
            const auto it = item.constFind(QLatin1String(chave));
            if (it == item.constEnd())
                return std::nullopt;
            return *it;
        };
        soma += _round2(_toNum(texto("quantidade")) * _toNum(texto("valor")));
    }
    return {soma, 0.18 * soma};
}

double numeroComPonto(const std::optional<QString> &texto)
{
    if (!texto)
        return 0;
    return lerNumeroComPonto(*texto).value_or(0);
}

std::optional<double> lerNumeroComPonto(const QString &texto)
{
    return lerDecimal(texto.trimmed());
}

std::pair<double, double> _calcularTotaisPorItem(const QList<ProdutoItem> &itens)
{
    double total = 0;
    double icms = 0;
    for (const ProdutoItem &item : itens) {
        const double linha = numeroComPonto(item.value(QStringLiteral("valor"), QStringLiteral("0"))) *
                             numeroComPonto(item.value(QStringLiteral("quantidade"), QStringLiteral("0")));
        total += linha;
        icms += linha * 0.18;
    }
    return {total, icms};
}

namespace {

// The typed amount rewritten with the layout's point, or nothing when it is no such amount.
std::optional<QString> comPontoDecimal(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    if (!t.contains(QLatin1Char(',')))
        return lerDecimal(t) ? std::optional<QString>(t) : std::nullopt;
    // A comma: the decimal mark, once, with digits only after it; before it digits, either plain or
    // grouped by thousands with dots.
    static const QRegularExpression virgula(QStringLiteral("^([+-]?)(\\d{1,3}(?:\\.\\d{3})+|\\d*),(\\d*)$"));
    const QRegularExpressionMatch m = virgula.match(t);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return std::nullopt;
    QString inteiros = m.captured(2);
    inteiros.remove(QLatin1Char('.'));
    QString r = m.captured(1) + (inteiros.isEmpty() ? QStringLiteral("0") : inteiros);
    if (m.capturedLength(3) > 0)
        r += QLatin1Char('.') + m.captured(3);
    return r;
}

} // namespace

std::optional<double> lerNumeroDigitado(const QString &texto)
{
    const std::optional<QString> t = comPontoDecimal(texto);
    if (!t)
        return std::nullopt;
    return lerDecimal(*t);
}

double numeroDigitado(const std::optional<QString> &texto, const QString &campo)
{
    if (!texto)
        return 0;
    const std::optional<double> valor = lerNumeroDigitado(*texto);
    if (!valor)
        throw ErroAplicacao(
            QStringLiteral("%1: \"%2\" não é um número (digite, por exemplo, 5,30 ou 1.234,56).")
                .arg(campo, texto->trimmed()));
    return *valor;
}

QString numeroDigitadoComPonto(const QString &texto)
{
    if (texto.trimmed().isEmpty())
        return QString();
    return comPontoDecimal(texto).value_or(texto.trimmed());
}

std::optional<qint64> inteiro(const std::optional<QString> &texto)
{
    if (!texto)
        return std::nullopt;
    static const QRegularExpression padrao(QStringLiteral("^[+-]?\\d+$"));
    const QString t = texto->trimmed();
    if (!padrao.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace fiscal
