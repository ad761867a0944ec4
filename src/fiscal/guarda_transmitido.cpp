#include "fiscal/guarda_transmitido.h"

#include "fiscal/xml_leitura.h"
#include "plataforma/caminhos.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace fiscal {

using leitura::Nome;

std::optional<DadosXmlBloqueado> _verificarSeXmlJaTransmitido(const QString &arquivo)
{
    QFile f(caminhos::resolverSemCaixa(arquivo));
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return dadosXmlTransmitido(bytes);
}

namespace {

// The text of a document file in whichever encoding it was stored: a byte-order mark names UTF-8
// or UTF-16; without one, UTF-16 shows in the zero bytes around its first "<", strict UTF-8 is
// taken as UTF-8, and anything else is Latin-1 (each byte one character). Given back as UTF-8.
QByteArray comoUtf8(const QByteArray &bytes)
{
    const auto decodificar = [](QStringConverter::Encoding codificacao, QByteArrayView corpo) {
        QStringDecoder decodificador(codificacao, QStringConverter::Flag::Stateless);
        return QString(decodificador(corpo)).toUtf8();
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    if (bytes.startsWith("\xFF\xFE"))
        return decodificar(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decodificar(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    if (bytes.size() >= 2 && bytes.at(0) == '<' && bytes.at(1) == '\0')
        return decodificar(QStringConverter::Utf16LE, bytes);
    if (bytes.size() >= 2 && bytes.at(0) == '\0' && bytes.at(1) == '<')
        return decodificar(QStringConverter::Utf16BE, bytes);
    QStringDecoder utf8(QStringConverter::Utf8);
    (void)QString(utf8(bytes));
    if (!utf8.hasError())
        return bytes;
    return QString::fromLatin1(bytes).toUtf8();
}

} // namespace

std::optional<DadosXmlBloqueado> dadosXmlTransmitido(QByteArray bytes)
{
    bytes = comoUtf8(bytes);
    pugi::xml_document documento;
    // An authorised document that other bytes follow (a note pasted after it, the rest of an older
    // file) is one all the same.
    if (!leitura::analisarSemOResto(documento, bytes))
        return std::nullopt;
    const pugi::xml_node protocolo = leitura::primeiroDescendente(documento, "nProt", Nome::Exato);
    if (!protocolo)
        return std::nullopt;

    const pugi::xml_node dest = leitura::primeiroDescendente(documento, "dest", Nome::Exato);
    pugi::xml_node documentoDest = leitura::primeiroFilho(dest, "CNPJ", Nome::Exato);
    if (!documentoDest)
        documentoDest = leitura::primeiroFilho(dest, "CPF", Nome::Exato);
    const auto texto_ = [&](const char *nome) {
        return leitura::textoDe(leitura::primeiroDescendente(documento, nome, Nome::Exato));
    };
    return DadosXmlBloqueado{
        {QStringLiteral("nome"), leitura::textoDe(leitura::primeiroFilho(dest, "xNome", Nome::Exato))},
        {QStringLiteral("documento"), leitura::textoDe(documentoDest)},
        {QStringLiteral("protocolo"), leitura::textoDe(protocolo)},
        {QStringLiteral("data"), texto_("dhEmi")},
        {QStringLiteral("total"), texto_("vNF")},
    };
}

QString formatarDataBr(const QString &texto)
{
    // Date, optionally a time (T or a blank between them) with seconds and fraction, and an offset
    // (Z, ±HH, ±HHMM or ±HH:MM).
    static const QRegularExpression padrao(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?"
                       "(?:([zZ])|([+-])(\\d{2})(?::?(\\d{2}))?)?)?$"));
    const QRegularExpressionMatch m = padrao.match(texto);
    if (!m.hasMatch())
        return texto;
    const auto numero = [&](int grupo) {
        return m.captured(grupo).isEmpty() ? 0 : m.captured(grupo).toInt();
    };
    const QDate data(numero(1), numero(2), numero(3));
    const QTime hora(numero(4), numero(5), numero(6));
    if (!data.isValid() || !hora.isValid() || numero(10) > 23 || numero(11) > 59)
        return texto;
    // The date and time as the document writes them, before the offset.
    return data.toString(QStringLiteral("dd/MM/")) + QString::number(data.year()) +
           hora.toString(QStringLiteral(" HH:mm"));
}

} // namespace fiscal
