#include "fiscal/regras.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <array>
#include <charconv>
#include <cmath>

namespace fiscal {

namespace {

// A decimal number as the number rules accept it: optional sign, digits with at most one
// decimal point, optional exponent. No "Infinity", no "NaN", no hexadecimal.
std::optional<double> lerDecimal(const QString &texto)
{
    static const QRegularExpression padrao(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!padrao.match(texto).hasMatch())
        return std::nullopt;
    const QByteArray latin = texto.toLatin1();
    double valor = 0;
    const char *inicio = latin.constData();
    if (*inicio == '+')
        ++inicio;
    const auto [fim, erro] = std::from_chars(inicio, latin.constData() + latin.size(), valor);
    if (erro != std::errc() || fim != latin.constData() + latin.size() || !std::isfinite(valor))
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

QString _xmlEscape(const QString &texto)
{
    QString r = texto;
    r.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    r.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    r.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return r;
}

QString _fixo(double x, int casas)
{
    if (!std::isfinite(x))
        x = 0;
    const bool negativo = std::signbit(x);
    const double absoluto = std::fabs(x);

    // The exact decimal expansion of the binary value, far enough to decide the rounding:
    // a double's expansion below the last kept place either ends (an exact half or less)
    // or goes on; 80 fractional digits tell the two apart for every value we write.
    std::array<char, 512> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), absoluto, std::chars_format::fixed, 80);
    if (res.ec != std::errc())
        return QString::number(x, 'f', casas);
    std::string s(buf.data(), res.ptr);
    const auto ponto = s.find('.');
    std::string inteiraParte = s.substr(0, ponto);
    std::string fracao = s.substr(ponto + 1);

    std::string mantidos = inteiraParte + fracao.substr(0, casas);
    const char decisivo = fracao[casas];
    if (decisivo >= '5') {
        // Half or more of the last kept place: round away from zero.
        int i = static_cast<int>(mantidos.size()) - 1;
        while (i >= 0) {
            if (mantidos[i] == '9') {
                mantidos[i] = '0';
                --i;
            } else {
                ++mantidos[i];
                break;
            }
        }
        if (i < 0)
            mantidos.insert(mantidos.begin(), '1');
    }
    const std::size_t tamInteira = mantidos.size() - casas;
    std::string texto = mantidos.substr(0, tamInteira);
    if (casas > 0)
        texto += "." + mantidos.substr(tamInteira);
    // A value that rounds to zero is written without a sign.
    const bool zero = texto.find_first_not_of("0.") == std::string::npos;
    if (negativo && !zero)
        texto.insert(texto.begin(), '-');
    return QString::fromLatin1(texto.c_str());
}

double _round2(double x)
{
    return _fixo(x, 2).toDouble();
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
    double soma = 0;
    for (const ProdutoItem &item : itens) {
        const auto texto = [&](const char *chave) -> std::optional<QString> {
            const auto it = item.constFind(QLatin1String(chave));
            if (it == item.constEnd())
                return std::nullopt;
            return *it;
        };
        soma += _toNum(texto("quantidade")) * _toNum(texto("valor"));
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
