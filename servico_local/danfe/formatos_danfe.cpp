/*
 * Turns the XML's texts into what a DANFE prints: numbers with a thousands point and a decimal
 * comma, ISO dates as dd/MM/yyyy, access keys in groups, CNPJ, CPF, CEP, phone, note number and
 * series masked, and payment and freight codes named. Decimals are parsed by a pattern and rounded
 * digit by digit on their text, so no precision is lost to floating point. A number, date or
 * identifier that does not have the shape its formatter expects comes back trimmed and otherwise
 * unchanged.
 */
#include "formatos_danfe.h"

#include <QDate>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>
#include <optional>

namespace servico::danfe {
namespace {

// A plain decimal of the XML (optional sign, digits, optional point and digits) as its sign,
// integer digits and decimal digits. The digits are kept as text: a unit price of 21 digits
// is more than a double holds.
struct Decimal
{
    // `inteiro` is empty when the text starts with the point, as in ".5"; `decimais` may be empty
    // too.
    bool negativo = false;
    QString inteiro, decimais;
};

std::optional<Decimal> lerDecimal(const QString &texto)
{
    // Accepts "12", "12.", "12.5" and ".5", each with an optional sign; group 2 holds the integer
    // digits, group 3 the decimals after them, group 4 the decimals of a text that starts with the
    // point.
    static const QRegularExpression padrao(QStringLiteral("^([+-]?)(?:(\\d+)(?:\\.(\\d*))?|\\.(\\d+))$"));
    const QRegularExpressionMatch m = padrao.match(texto);
    if (!m.hasMatch())
        return std::nullopt;
    // The decimals come from group 4 only when the text starts with the point; for "12." group 3
    // is empty and so are the decimals.
    return Decimal{.negativo = m.captured(1) == QLatin1String("-"),
                   .inteiro = m.captured(2),
                   .decimais = m.capturedLength(4) > 0 ? m.captured(4) : m.captured(3)};
}

// The decimal rounded half away from zero to `casas` decimals.
Decimal arredondar(Decimal d, int casas)
{
    // With no more decimals than asked for, nothing is rounded, only padded: "1.5" to 2 places
    // gives "1.50".
    if (d.decimais.size() <= casas) {
        d.decimais = d.decimais.leftJustified(casas, QLatin1Char('0'));
        return d;
    }
    // Only the first dropped digit decides: "2.345" to 2 places looks at '5' and rounds up to
    // "2.35".
    const bool sobe = d.decimais.at(casas) >= QLatin1Char('5');
    QString digitos = d.inteiro + d.decimais.left(casas);
    // The carry runs left over the nines: "9.995" to 2 places makes "999" into "1000", so the
    // integer becomes "10" and the decimals "00"; ".995" gives "100" and an integer of "1".
    if (sobe) {
        qsizetype i = digitos.size() - 1;
        for (; i >= 0 && digitos.at(i) == QLatin1Char('9'); --i)
            digitos[i] = QLatin1Char('0');
        if (i < 0)
            digitos.prepend(QLatin1Char('1'));
        else
            digitos[i] = QChar(digitos.at(i).unicode() + 1);
    }
    d.inteiro = digitos.left(digitos.size() - casas);
    d.decimais = digitos.right(casas);
    return d;
}

// The decimals of a number text that are not trailing zeros.
int casasSignificativas(const QString &texto)
{
    const qsizetype ponto = texto.indexOf(QLatin1Char('.'));
    if (ponto < 0)
        return 0;
    qsizetype fim = texto.size();
    // "1.2500" counts 2 decimals; "3.000" counts 0.
    while (fim > ponto + 1 && texto.at(fim - 1) == QLatin1Char('0'))
        --fim;
    return int(fim - ponto - 1);
}

struct DataHoraLida
{
    QDate data;
    QTime hora;
    // Set only when the text has a clock part; `hora` is meaningful only then.
    bool temHora = false;
};

// Date and clock fields of an ISO 8601 text; the offset, when any, is not applied.
std::optional<DataHoraLida> lerDataHora(const QString &texto)
{
    // A date, then optionally a 'T' or blank with hours and minutes, optional seconds and
    // fraction, and an optional "Z" or an offset such as "-03:00" or "-0300"; the fraction and
    // offset are matched but dropped.
    static const QRegularExpression padrao(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T "
                       "](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?(?:Z|[+-]\\d{2}:?\\d{2})?$"));
    const QRegularExpressionMatch m = padrao.match(texto.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    DataHoraLida lida;
    // Fields out of range, such as month 13 or 25 hours, give an invalid QDate or QTime and so no
    // result; missing seconds read as 0.
    lida.data = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    lida.temHora = m.capturedLength(4) > 0;
    if (lida.temHora)
        lida.hora = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!lida.data.isValid() || (lida.temHora && !lida.hora.isValid()))
        return std::nullopt;
    return lida;
}

QString soDigitos(const QString &texto)
{
    QString digitos;
    for (const QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digitos += c;
    }
    return digitos;
}

// A text of digits with the given mask, where '#' takes one digit.
QString mascarar(const QString &digitos, const QString &mascara)
{
    QString resultado;
    qsizetype i = 0;
    // Takes one digit per '#', so the text needs at least as many digits as the mask has; every
    // caller checks the length first.
    for (const QChar c : mascara)
        resultado += c == QLatin1Char('#') ? digitos.at(i++) : c;
    return resultado;
}

} // namespace

QString formatarNumero(const QString &texto, int casas)
{
    const QString t = texto.trimmed();
    const auto lido = lerDecimal(t);
    if (!lido)
        return t;
    const Decimal d = arredondar(*lido, casas);
    qsizetype zeros = 0;
    // Leading zeros go but one digit stays: "007" becomes "7", "000" becomes "0".
    while (zeros < d.inteiro.size() - 1 && d.inteiro.at(zeros) == QLatin1Char('0'))
        ++zeros;
    const QString inteiro = d.inteiro.isEmpty() ? QStringLiteral("0") : d.inteiro.mid(zeros);
    QString escrito;
    // A point before every group of three digits counted from the right: "1234567" becomes
    // "1.234.567".
    for (qsizetype i = 0; i < inteiro.size(); ++i) {
        if (i > 0 && (inteiro.size() - i) % 3 == 0)
            escrito += QLatin1Char('.');
        escrito += inteiro.at(i);
    }
    // With no decimal places asked for there is no comma at all: "-1234.5" gives "-1.234,50" at 2
    // places and "-1.235" at 0.
    if (casas > 0)
        escrito += QLatin1Char(',') + d.decimais;
    // A negative value that rounds to zero is shown as zero, without its sign.
    static const QRegularExpression algumDigito(QStringLiteral("[1-9]"));
    // For instance "-0.004" at 2 places gives "0,00".
    if (d.negativo && escrito.contains(algumDigito))
        escrito.prepend(QLatin1Char('-'));
    return escrito;
}

QString formatarValorUnitario(const QString &texto)
{
    const QString t = texto.trimmed();
    // Shows as many decimals as the value needs, from 2 to 10: "10.5000" gives "10,50", "0.123400"
    // gives "0,1234".
    return formatarNumero(t, qBound(2, casasSignificativas(t), 10));
}

QString formatarDataHora(const QString &texto)
{
    const auto lida = lerDataHora(texto);
    if (!lida)
        return texto.trimmed();
    if (!lida->temHora)
        return lida->data.toString(QStringLiteral("dd/MM/yyyy"));
    return lida->data.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
           lida->hora.toString(QStringLiteral("HH:mm:ss"));
}

QString formatarData(const QString &texto)
{
    const auto lida = lerDataHora(texto);
    return lida ? lida->data.toString(QStringLiteral("dd/MM/yyyy")) : texto.trimmed();
}

QString formatarHora(const QString &texto)
{
    const auto lida = lerDataHora(texto);
    if (!lida)
        return texto.trimmed();
    // A date without a clock part gives an empty time, not midnight.
    return lida->temHora ? lida->hora.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString agruparChave(const QString &chave)
{
    const QString t = chave.trimmed();
    QStringList grupos;
    // Groups of four from the start, whatever the characters: 44 digits make 11 groups.
    for (qsizetype i = 0; i < t.size(); i += 4)
        grupos << t.mid(i, 4);
    return grupos.join(QLatin1Char(' '));
}

QString formatarCnpjCpf(const QString &documento)
{
    const QString d = soDigitos(documento);
    // Masked only when the trimmed text is nothing but 14 or 11 digits: "12345678000195" becomes
    // "12.345.678/0001-95"; a text already punctuated is kept as written.
    if (d.size() == 14 && d.size() == documento.trimmed().size())
        return mascarar(d, QStringLiteral("##.###.###/####-##"));
    if (d.size() == 11 && d.size() == documento.trimmed().size())
        return mascarar(d, QStringLiteral("###.###.###-##"));
    return documento.trimmed();
}

QString formatarCep(const QString &cep)
{
    const QString d = soDigitos(cep);
    return d.size() == 8 && d.size() == cep.trimmed().size() ? mascarar(d, QStringLiteral("#####-###"))
                                                             : cep.trimmed();
}

QString formatarFone(const QString &fone)
{
    const QString d = soDigitos(fone);
    if (d.size() != fone.trimmed().size())
        return fone.trimmed();
    if (d.size() == 10)
        return mascarar(d, QStringLiteral("(##) ####-####"));
    if (d.size() == 11)
        return mascarar(d, QStringLiteral("(##) #####-####"));
    // Here the text is all digits, of a length other than 10 or 11, and is returned as it is.
    return d;
}

QString formatarNumeroNota(const QString &nNF)
{
    const QString t = nNF.trimmed();
    if (t.isEmpty() || t.size() > 9 || soDigitos(t).size() != t.size())
        return t;
    // Up to nine digits, padded with zeros in front: "123" becomes "000.000.123".
    return mascarar(t.rightJustified(9, QLatin1Char('0')), QStringLiteral("###.###.###"));
}

QString formatarSerie(const QString &serie)
{
    const QString t = serie.trimmed();
    if (t.isEmpty() || t.size() > 3 || soDigitos(t).size() != t.size())
        return t;
    // "1" becomes "001".
    return t.rightJustified(3, QLatin1Char('0'));
}

QString descricaoPagamento(const QString &tPag, const QString &xPag)
{
    static const QMap<QString, QString> nomes{
        {QStringLiteral("01"), QStringLiteral("Dinheiro")},
        {QStringLiteral("02"), QStringLiteral("Cheque")},
        {QStringLiteral("03"), QStringLiteral("Cartão de Crédito")},
        {QStringLiteral("04"), QStringLiteral("Cartão de Débito")},
        {QStringLiteral("05"), QStringLiteral("Crédito Loja")},
        {QStringLiteral("10"), QStringLiteral("Vale Alimentação")},
        {QStringLiteral("11"), QStringLiteral("Vale Refeição")},
        {QStringLiteral("12"), QStringLiteral("Vale Presente")},
        {QStringLiteral("13"), QStringLiteral("Vale Combustível")},
        {QStringLiteral("15"), QStringLiteral("Boleto Bancário")},
        {QStringLiteral("16"), QStringLiteral("Depósito Bancário")},
        {QStringLiteral("17"), QStringLiteral("Pagamento Instantâneo (PIX)")},
        {QStringLiteral("18"), QStringLiteral("Transferência bancária, Carteira Digital")},
        {QStringLiteral("19"), QStringLiteral("Programa de fidelidade, Cashback, Crédito Virtual")},
        {QStringLiteral("20"), QStringLiteral("Pagamento Instantâneo (PIX) - Estático")},
        {QStringLiteral("21"), QStringLiteral("Crédito em Loja")},
        {QStringLiteral("22"), QStringLiteral("Pagamento Eletrônico não Informado")},
        {QStringLiteral("90"), QStringLiteral("Sem pagamento")},
    };
    const QString codigo = tPag.trimmed();
    // Code 99 shows the payment's own description when the XML gives one; without it, and for any
    // code not in the table, the text is "Outros".
    if (codigo == QLatin1String("99") && !xPag.trimmed().isEmpty())
        return xPag.trimmed();
    return nomes.value(codigo, QStringLiteral("Outros"));
}

QString descricaoModalidadeFrete(const QString &modFrete)
{
    static const QMap<QString, QString> nomes{
        {QStringLiteral("0"), QStringLiteral("0 - Remetente")},
        {QStringLiteral("1"), QStringLiteral("1 - Destinatário")},
        {QStringLiteral("2"), QStringLiteral("2 - Terceiros")},
        {QStringLiteral("3"), QStringLiteral("3 - Próprio Remetente")},
        {QStringLiteral("4"), QStringLiteral("4 - Próprio Destinatário")},
        {QStringLiteral("9"), QStringLiteral("9 - Sem Frete")},
    };
    // A code not in the table is shown as itself.
    return nomes.value(modFrete.trimmed(), modFrete.trimmed());
}

} // namespace servico::danfe
