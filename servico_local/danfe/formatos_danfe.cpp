#include "formatos_danfe.h"

#include <QDate>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>
#include <optional>

namespace servico::danfe {
namespace {

// A plain decimal of the XML: optional sign, digits, optional point and digits.
bool lerDecimal(const QString &texto, double &valor)
{
    static const QRegularExpression padrao(
        QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d*))?$|^([+-]?)\\.(\\d+)$"));
    const QRegularExpressionMatch m = padrao.match(texto);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    valor = texto.toDouble(&ok);
    return ok;
}

// The decimals of a number text that are not trailing zeros.
int casasSignificativas(const QString &texto)
{
    const qsizetype ponto = texto.indexOf(QLatin1Char('.'));
    if (ponto < 0)
        return 0;
    qsizetype fim = texto.size();
    while (fim > ponto + 1 && texto.at(fim - 1) == QLatin1Char('0'))
        --fim;
    return int(fim - ponto - 1);
}

struct DataHoraLida
{
    QDate data;
    QTime hora;
    bool temHora = false;
};

// Date and clock fields of an ISO 8601 text; the offset, when any, is not applied.
std::optional<DataHoraLida> lerDataHora(const QString &texto)
{
    static const QRegularExpression padrao(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T "
                       "](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?(?:Z|[+-]\\d{2}:?\\d{2})?$"));
    const QRegularExpressionMatch m = padrao.match(texto.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    DataHoraLida lida;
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
    for (const QChar c : mascara)
        resultado += c == QLatin1Char('#') ? digitos.at(i++) : c;
    return resultado;
}

} // namespace

QString formatarNumero(const QString &texto, int casas)
{
    const QString t = texto.trimmed();
    double valor = 0;
    if (!lerDecimal(t, valor))
        return t;
    QString escrito = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor, 'f', casas);
    // A negative value that rounds to zero is shown as zero, without its sign.
    static const QRegularExpression algumDigito(QStringLiteral("[1-9]"));
    if (escrito.startsWith(QLatin1Char('-')) && !escrito.contains(algumDigito))
        escrito.remove(0, 1);
    return escrito;
}

QString formatarValorUnitario(const QString &texto)
{
    const QString t = texto.trimmed();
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
    return lida->temHora ? lida->hora.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString agruparChave(const QString &chave)
{
    const QString t = chave.trimmed();
    QStringList grupos;
    for (qsizetype i = 0; i < t.size(); i += 4)
        grupos << t.mid(i, 4);
    return grupos.join(QLatin1Char(' '));
}

QString formatarCnpjCpf(const QString &documento)
{
    const QString d = soDigitos(documento);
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
    return d;
}

QString formatarNumeroNota(const QString &nNF)
{
    const QString t = nNF.trimmed();
    if (t.isEmpty() || t.size() > 9 || soDigitos(t).size() != t.size())
        return t;
    return mascarar(t.rightJustified(9, QLatin1Char('0')), QStringLiteral("###.###.###"));
}

QString formatarSerie(const QString &serie)
{
    const QString t = serie.trimmed();
    if (t.isEmpty() || t.size() > 3 || soDigitos(t).size() != t.size())
        return t;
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
    return nomes.value(modFrete.trimmed(), modFrete.trimmed());
}

} // namespace servico::danfe
