/*
 * Builds the XML text of an NF-e or NFC-e piece by piece through a Documento that appends tags to
 * its text, checking each value against the layout before writing it and throwing ErroAplicacao
 * with a message that names the field at the first value that fails. Free text goes through
 * normalizado and then texto (Latin-1 alphabet, length range, the caller's escape), and digit
 * codes go through codigo. calcularItens must run before produto, ibsCbsItem, pagamentos and
 * totais: it derives each item's ValoresItem, apportions declared expenses and computes the totals
 * in qint64 cents, which reais writes. The IBS and CBS figures stay doubles, each rounded by
 * _round2. A throw stops the writing where it is, so the text built so far is incomplete.
 */
#include "fiscal/xml_escrita.h"

#include "fiscal/erros.h"
#include "fiscal/identificacao.h"
#include "fiscal/regras.h"
#include "modules/documento_state.h"
#include "plataforma/instalacao.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace fiscal::escrita {

namespace {

// "<tag>" or "</tag>" in one append.
void marca(QString &texto, const char *tag, bool fechamento)
{
    // The tag is assembled in a stack buffer so that the text grows by a single append. A closing
    // tag needs n + 3 bytes ("</", the tag, ">"); for example, "infNFe" closing takes 9. A longer
    // tag takes the concatenating path instead.
    char buf[64];
    const std::size_t n = std::strlen(tag);
    if (n + 3 > sizeof buf) {
        texto += QLatin1String(fechamento ? "</" : "<") + QLatin1String(tag) + QLatin1Char('>');
        return;
    }
    std::size_t i = 0;
    buf[i++] = '<';
    if (fechamento)
        buf[i++] = '/';
    std::memcpy(buf + i, tag, n);
    i += n;
    buf[i++] = '>';
    texto += QLatin1String(buf, qsizetype(i));
}

} // namespace

void Documento::abrir(const char *tag)
{
    marca(m_texto, tag, false);
}

void Documento::fechar(const char *tag)
{
    marca(m_texto, tag, true);
}

// The value is appended exactly as given, with no escaping here: callers pass the result of texto,
// codigo or reais, which are already checked and escaped or made only of digits and a point.
void Documento::campo(const char *tag, const QString &valor)
{
    abrir(tag);
    m_texto += valor;
    fechar(tag);
}

// Only the key's digits follow "NFe" in the Id, so separators in the key are dropped. This leaves
// infNFe and NFe open; fecharNFe closes them in the reverse order.
void Documento::abrirNFe(const QString &chave)
{
    m_texto += QLatin1String(R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe Id="NFe)");
    m_texto += _digitos(chave);
    m_texto += QLatin1String(R"(" versao="4.00">)");
}

void Documento::fecharNFe()
{
    fechar("infNFe");
    fechar("NFe");
}

// An absent key gives nothing, while a key present with an empty text gives the empty text;
// preenchido and naoEmBranco then tell these apart, and numeroDigitado treats the absent case as
// 0.
std::optional<QString> valor(const QMap<QString, QString> &mapa, const QString &chave)
{
    const auto it = mapa.constFind(chave);
    if (it == mapa.constEnd())
        return std::nullopt;
    return *it;
}

// Blanks count as filled here; naoEmBranco is the variant that trims first.
bool preenchido(const std::optional<QString> &texto)
{
    return texto && !texto->isEmpty();
}

bool naoEmBranco(const std::optional<QString> &texto)
{
    return texto && !texto->trimmed().isEmpty();
}

// ---- Texts and codes ----

namespace {

// Being noreturn lets codigo and the other checks end on a refusal without a return after it.
[[noreturn]] void recusar(const QString &mensagem)
{
    throw ErroAplicacao(mensagem);
}

// Cents written as reais with a point and exactly two decimals, the sign in front of the
// magnitude: 123456 gives "1234.56", and -5 gives "-0.05".
QString reais(qint64 c)
{
    const qint64 a = c < 0 ? -c : c;
    return QStringLiteral("%1%2.%3")
        .arg(c < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

// The amount is first rounded to the cent by _round2 (on its exact binary value, an exact half
// away from zero); llround then removes what the multiplication by 100 leaves behind. For example,
// 0.125 is an exact half, so _round2 gives 0.13 and the result is 13.
qint64 centavos(double x)
{
    return qint64(std::llround(_round2(x) * 100));
}

// The same text with a comma as the decimal mark, for messages: 123456 gives "1234,56", with no
// thousands grouping.
QString reaisNaMensagem(qint64 c)
{
    return reais(c).replace(QLatin1Char('.'), QLatin1Char(','));
}

namespace {

// What a money element of the layout holds (TDec_1302, 13 integer digits), in cents.
constexpr qint64 limiteDoLeiaute = 1'000'000'000'000'000;

// A total the document writes, in cents, within what the layout holds; ErroAplicacao naming it
// otherwise.
qint64 noLeiaute(qint64 valor, const QString &campo)
{
    // 10^15 cents is 10^13 reais, so up to 13 integer digits pass in either sign; 999999999999999
    // cents passes, while 10^15 is refused.
    if (valor >= limiteDoLeiaute || valor <= -limiteDoLeiaute)
        recusar(QStringLiteral("%1 de %2 acima do que o leiaute admite (13 dígitos inteiros).")
                    .arg(campo, reaisNaMensagem(valor)));
    return valor;
}

// An amount typed or read, in cents, within what the layout holds; ErroAplicacao naming it
// otherwise (the amount itself may be beyond what cents can count).
qint64 centavosNoLeiaute(double valor, const QString &campo)
{
    // The negated comparison also refuses NaN, since every comparison with NaN is false. The check
    // runs on the double before conversion, so centavos only receives amounts whose cents fit the
    // layout.
    if (!(std::fabs(valor) * 100 < double(limiteDoLeiaute)))
        recusar(QStringLiteral("%1 acima do que o leiaute admite (13 dígitos inteiros).").arg(campo));
    return centavos(valor);
}

// A character for a message: the character itself and its code point.
QString caractereNaMensagem(char32_t u)
{
    // The code point is upper-case hex padded to at least four digits: "€" gives "\"€\" (U+20AC)".
    return QStringLiteral("\"%1\" (U+%2)")
        .arg(QString::fromUcs4(&u, 1),
             QString::number(uint(u), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

const QStringList &ufs()
{
    static const QStringList lista{"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                   "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                   "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    return lista;
}

// The UF of an address: its upper-case letters, one of the 27 units (the recipient's may be EX);
// the fallback when unset or empty.
QString uf(const std::optional<QString> &valor, const QString &padrao, const QString &campo, bool exterior)
{
    // The text is normalized and upper-cased before the lookup, so " sp " is accepted as "SP". The
    // recipient passes an empty fallback, so a blank recipient UF is refused with "preencha", and
    // "EX" is accepted only when exterior is set.
    QString t = normalizado(valor.value_or(QString())).toUpper();
    if (t.isEmpty())
        t = padrao;
    if (!ufs().contains(t) && !(exterior && t == QLatin1String("EX")))
        recusar(t.isEmpty()
                    ? QStringLiteral("%1: preencha este campo.").arg(campo)
                    : QStringLiteral("%1 inválida: \"%2\" (use a sigla, por exemplo SP).").arg(campo, t));
    return t;
}

} // namespace

// Tab, line feed and carriage return become spaces so the value stays on one line. A valid
// surrogate pair is kept whole, and the trim at the end removes the spaces left at the edges:
// "\tABC\n" gives "ABC".
QString normalizado(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t u = texto.at(i).unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r') {
            r += QLatin1Char(' ');
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < texto.size() &&
            QChar::isLowSurrogate(texto.at(i + 1).unicode())) {
            r += texto.at(i);
            r += texto.at(++i);
            continue;
        }
        // What XML cannot hold at all: the other control characters, a lone surrogate, U+FFFE/U+FFFF.
        if (u < 0x20 || (u >= 0xD800 && u < 0xE000) || u >= 0xFFFE)
            continue;
        r += QChar(u);
    }
    return r.trimmed();
}

QString texto(const QString &valor, const RegraTexto &regra, Escape escapar)
{
    // The order matters: normalize, then the alphabet check, then the length range on the
    // normalized text, and only then escape. An "&" therefore counts as one character even though
    // it is written as "&amp;".
    const QString t = normalizado(valor);
    // The layout's alphabet is Latin-1: a space to "ÿ".
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Only characters up to U+00FF pass. The first one above refuses the whole text.
        if (t.at(i).unicode() <= 0xFF)
            continue;
        // normalizado keeps only whole surrogate pairs, so a high surrogate here is decoded with
        // the next unit and the message shows the full character rather than half of it.
        char32_t u = t.at(i).unicode();
        if (t.at(i).isHighSurrogate() && i + 1 < t.size())
            u = QChar::surrogateToUcs4(t.at(i), t.at(i + 1));
        recusar(QStringLiteral(
                    "%1 contém o caractere %2, que o leiaute da NF-e não aceita (somente letras, números "
                    "e sinais do alfabeto latino).")
                    .arg(regra.campo, caractereNaMensagem(u)));
    }
    // An empty text against a required field gets "preencha" rather than the minimum-length
    // message.
    if (t.isEmpty() && regra.minimo > 0)
        recusar(QStringLiteral("%1: preencha este campo.").arg(regra.campo));
    // Every unit left is at most U+00FF at this point, so size() counts characters, not UTF-16
    // units.
    if (t.size() < regra.minimo)
        recusar(QStringLiteral("%1 deve ter ao menos %2 caracteres: \"%3\".")
                    .arg(regra.campo, QString::number(regra.minimo), t));
    if (t.size() > regra.maximo)
        recusar(QStringLiteral("%1 tem %2 caracteres; o máximo é %3.")
                    .arg(regra.campo, QString::number(t.size()), QString::number(regra.maximo)));
    return escapar(t);
}

QString textoOu(const std::optional<QString> &valor, const QString &padrao, const RegraTexto &regra,
                Escape escapar)
{
    // The fallback applies when the value is absent, empty, or only blanks and control characters.
    // The fallback itself is checked by the same rule.
    const QString t = normalizado(valor.value_or(QString()));
    return texto(t.isEmpty() ? padrao : t, regra, escapar);
}

std::optional<QString> textoOpcional(const std::optional<QString> &valor, const RegraTexto &regra,
                                     Escape escapar)
{
    // A blank value gives nothing, so an optional element is left out instead of being written
    // empty.
    const QString t = normalizado(valor.value_or(QString()));
    if (t.isEmpty())
        return std::nullopt;
    return texto(t, regra, escapar);
}

QString codigo(const QString &valor, const QString &campo, int minimo, int maximo)
{
    // Only the digits are counted, so typed separators are accepted: "01310-100" passes an 8-digit
    // rule as "01310100". On every path past this check the function ends in recusar.
    const QString d = _digitos(valor);
    if (d.size() >= minimo && d.size() <= maximo)
        return d;
    // The message quotes the text as typed (normalized), not its digits, so the operator
    // recognizes what they entered.
    const QString digitado = normalizado(valor);
    if (digitado.isEmpty())
        recusar(QStringLiteral("%1: preencha este campo.").arg(campo));
    if (minimo == maximo)
        recusar(
            QStringLiteral("%1 deve ter %2 dígitos: \"%3\".").arg(campo, QString::number(minimo), digitado));
    recusar(QStringLiteral("%1 deve ter de %2 a %3 dígitos: \"%4\".")
                .arg(campo, QString::number(minimo), QString::number(maximo), digitado));
}

std::optional<QString> codigoOpcional(const std::optional<QString> &valor, const QString &campo, int minimo,
                                      int maximo)
{
    // A blank value is simply absent. Any other text must meet the digit count, so a wrong fone is
    // refused rather than left out.
    if (normalizado(valor.value_or(QString())).isEmpty())
        return std::nullopt;
    return codigo(*valor, campo, minimo, maximo);
}

// ---- Emitter and recipient ----

QString municipioDoEmitente(const DocumentoState &e)
{
    // A fixed fallback code is used when the state has none, and it is still checked as 7 digits.
    const QString t = normalizado(e.emitCMun.value_or(QString()));
    return codigo(t.isEmpty() ? QStringLiteral("3550308") : t,
                  QStringLiteral("Código do município do emitente (cMun)"), 7, 7);
}

// Writes emit in the layout's order. Empty text fields take fallbacks, CEP and IE take the
// caller's defaults, and id.cnpj is written as given.
void emitente(Documento &doc, const DocumentoState &e, const Identificacao &id, const QString &municipio,
              const QString &cepPadrao, const QString &iePadrao, Escape escapar)
{
    doc.abrir("emit");
    doc.campo("CNPJ", id.cnpj);
    doc.campo("xNome", textoOu(e.emitXNome, QStringLiteral("EMPRESA TESTE"),
                               {QStringLiteral("Razão social do emitente (xNome)"), 2, 60}, escapar));
    doc.abrir("enderEmit");
    doc.campo("xLgr", textoOu(e.emitXLgr, QStringLiteral("RUA EXEMPLO"),
                              {QStringLiteral("Logradouro do emitente (xLgr)"), 2, 60}, escapar));
    doc.campo("nro", textoOu(e.emitNro, QStringLiteral("SN"),
                             {QStringLiteral("Número do endereço do emitente (nro)"), 1, 60}, escapar));
    doc.campo("xBairro", textoOu(e.emitXBairro, QStringLiteral("BAIRRO"),
                                 {QStringLiteral("Bairro do emitente (xBairro)"), 2, 60}, escapar));
    doc.campo("cMun", municipio);
    doc.campo("xMun", textoOu(e.emitXMun, QStringLiteral("SAO PAULO"),
                              {QStringLiteral("Município do emitente (xMun)"), 2, 60}, escapar));
    doc.campo("UF", uf(e.emitUF, QStringLiteral("SP"), QStringLiteral("UF do emitente (UF)"), false));
    const QString cep = normalizado(e.emitCEP.value_or(QString()));
    doc.campo("CEP", codigo(cep.isEmpty() ? cepPadrao : cep, QStringLiteral("CEP do emitente (CEP)"), 8, 8));
    doc.campo("cPais", QStringLiteral("1058"));
    if (const auto fone = codigoOpcional(e.emitFone, QStringLiteral("Telefone do emitente (fone)"), 6, 14))
        doc.campo("fone", *fone);
    doc.fechar("enderEmit");
    const QString ie = normalizado(e.emitIE.value_or(QString()));
    // "ISENTO" in any letter case is written in upper case. Any other text must give 2 to 14
    // digits, and iePadrao replaces a text with no digits at all (for example "---").
    if (ie.toUpper() == QLatin1String("ISENTO"))
        doc.campo("IE", QStringLiteral("ISENTO"));
    else
        doc.campo("IE", codigo(_digitos(ie).isEmpty() ? iePadrao : ie,
                               QStringLiteral("Inscrição estadual do emitente (IE)"), 2, 14));
    // The range is checked first, so 0 or 5 gets the range message. Past both checks only CRT 1
    // and 4 remain.
    if (e.crt < 1 || e.crt > 4)
        recusar(
            QStringLiteral("Regime tributário do emitente (CRT) inválido: %1 (use de 1 a 4).").arg(e.crt));
    // The items carry only the ICMS of the Simples Nacional (CSOSN); the other regimes take the
    // groups of the normal regime (CST with its base, rate and tax), which no item holds.
    if (e.crt == 2 || e.crt == 3)
        recusar(QStringLiteral("Regime tributário do emitente (CRT) %1 - %2: os itens precisam do ICMS do "
                               "regime normal (CST, com base de cálculo, alíquota e valor do imposto), que "
                               "este programa não emite. Ele emite o ICMS do Simples Nacional (CSOSN): "
                               "escolha o CRT 1 - Simples Nacional ou 4 - MEI.")
                    .arg(QString::number(e.crt), e.crt == 2 ? QStringLiteral("Simples Nacional - excesso de "
                                                                             "sublimite")
                                                            : QStringLiteral("Regime Normal")));
    doc.campo("CRT", QString::number(e.crt));
    doc.fechar("emit");
}

void destinatario(Documento &doc, const DocumentoState &e, EnderecoDestinatario endereco, Escape escapar)
{
    // There is no dest group when the document has no digits, equals the fixed 15-digit text, or
    // the name (upper-cased) is "A CONSUMIDOR".
    const QString documento = _digitos(e.destCpfCnpj);
    const QString nome = normalizado(e.destXNome.value_or(QString())).toUpper();
    if (documento.isEmpty() || documento == QLatin1String("999999999999999") ||
        nome == QLatin1String("A CONSUMIDOR"))
        return;
    // The tag follows the digit count: 11 digits give CPF and 14 give CNPJ. Any other count is
    // refused.
    const char *tag = documento.size() == 11 ? "CPF" : documento.size() == 14 ? "CNPJ" : nullptr;
    if (!tag)
        recusar(
            QStringLiteral("CPF/CNPJ do destinatário inválido: \"%1\" (informe os 11 dígitos do CPF ou os 14 "
                           "do CNPJ).")
                .arg(normalizado(*e.destCpfCnpj)));

    doc.abrir("dest");
    doc.campo(tag, documento);
    doc.campo("xNome", texto(nome.isEmpty() ? QStringLiteral("A CONSUMIDOR") : nome,
                             {QStringLiteral("Nome do destinatário (xNome)"), 2, 60}, escapar));
    // The address is written only when wanted and the street is not blank. Once it is opened,
    // bairro, cMun, xMun and UF have no fallback, so a half-filled address is refused.
    if (endereco != EnderecoDestinatario::Nenhum && naoEmBranco(e.destXLgr)) {
        doc.abrir("enderDest");
        doc.campo("xLgr",
                  texto(*e.destXLgr, {QStringLiteral("Logradouro do destinatário (xLgr)"), 2, 60}, escapar));
        doc.campo("nro",
                  textoOu(e.destNro, QStringLiteral("SN"),
                          {QStringLiteral("Número do endereço do destinatário (nro)"), 1, 60}, escapar));
        doc.campo("xBairro", texto(e.destXBairro.value_or(QString()),
                                   {QStringLiteral("Bairro do destinatário (xBairro)"), 2, 60}, escapar));
        doc.campo("cMun", codigo(e.destCMun.value_or(QString()),
                                 QStringLiteral("Código do município do destinatário (cMun)"), 7, 7));
        doc.campo("xMun", texto(e.destXMun.value_or(QString()),
                                {QStringLiteral("Município do destinatário (xMun)"), 2, 60}, escapar));
        doc.campo("UF", uf(e.destUF, QString(), QStringLiteral("UF do destinatário (UF)"), true));
        if (const auto cep = codigoOpcional(e.destCEP, QStringLiteral("CEP do destinatário (CEP)"), 8, 8))
            doc.campo("CEP", *cep);
        doc.campo("cPais", QStringLiteral("1058"));
        // Only the ComPais variant adds xPais after cPais.
        if (endereco == EnderecoDestinatario::ComPais)
            doc.campo("xPais", QStringLiteral("Brasil"));
        if (const auto fone =
                codigoOpcional(e.destFone, QStringLiteral("Telefone do destinatário (fone)"), 6, 14))
            doc.campo("fone", *fone);
        doc.fechar("enderDest");
    }
    const QString indicadorTexto = normalizado(e.destIndIEDest.value_or(QString()));
    // A blank indicator, or any text that is not a whole number, reads as 9. A number other than
    // 1, 2 or 9 is refused.
    const qint64 indicador = inteiro(indicadorTexto).value_or(9);
    if (indicador != 1 && indicador != 2 && indicador != 9)
        recusar(
            QStringLiteral("Indicador da IE do destinatário (indIEDest) inválido: \"%1\" (use 1, 2 ou 9).")
                .arg(indicadorTexto));
    // The NFC-e is a sale to the final consumer: it takes no state registration of the recipient.
    if (indicador == 1 && e.modelo() == QLatin1String("65"))
        recusar(QStringLiteral("A NFC-e não leva a inscrição estadual do destinatário (IE): escolha o "
                               "índice 9 - Não Contribuinte ICMS ou 2 - Contribuinte ISENTO. A venda a "
                               "contribuinte do ICMS se emite em NF-e."));
    doc.campo("indIEDest", QString::number(indicador));
    // The recipient's IE is written only with indicator 1, and even then only when it is filled.
    if (indicador == 1) {
        if (const auto ie =
                codigoOpcional(e.destIE, QStringLiteral("Inscrição estadual do destinatário (IE)"), 2, 14))
            doc.campo("IE", *ie);
    }
    doc.fechar("dest");
}

// ---- Items and totals ----

namespace {

// The suffix used by the item messages; n is 1-based, so the first item gives " do item 1".
QString noItem(qsizetype n)
{
    return QStringLiteral(" do item %1").arg(n);
}

// Reads the texts made by _fixo, which always read back; the 0 fallback is for anything else.
double lido(const QString &texto)
{
    return lerNumeroComPonto(texto).value_or(0);
}

// A figure of the item, typed or imported, read by the rule of typed amounts: refused by its name
// when it is no number.
double figura(const ProdutoItem &item, const QString &chave, const QString &campo)
{
    return numeroDigitado(valor(item, chave), campo);
}

ValoresItem valoresDoItem(const ProdutoItem &item, qsizetype n)
{
    ValoresItem r;
    const double q =
        figura(item, QStringLiteral("quantidade"), QStringLiteral("Quantidade%1 (qCom)").arg(noItem(n)));
    const double v =
        figura(item, QStringLiteral("valor"), QStringLiteral("Valor unitário%1 (vUnCom)").arg(noItem(n)));
    // Negatives are refused before the texts are made.
    if (q < 0)
        recusar(QStringLiteral("Quantidade%1 (qCom) negativa: %2.").arg(noItem(n), _fixo(q, 4)));
    if (v < 0)
        recusar(QStringLiteral("Valor unitário%1 (vUnCom) negativo: %2.").arg(noItem(n), _fixo(v, 4)));
    // The quantity as written with four decimals; the unit value with the decimals it was given
    // (four at least, ten at most). Their product is the line amount the document shows.
    r.qTexto = _fixo(q, 4);
    r.q = lido(r.qTexto);
    // The unit value takes the fewest decimals, from 4 to 10, whose text reads back to the same
    // double. 1.5 gives "1.5000", and 0.123456 fails at 4 and 5 but matches at 6, giving
    // "0.123456". A value that matches none is written with 10 decimals.
    int casas = 4;
    while (casas < 10 && lido(_fixo(v, casas)) != v)
        ++casas;
    r.vTexto = _fixo(v, casas);
    r.v = lido(r.vTexto);
    // Both figures are limited to 11 integer digits, so 1e11 itself is refused.
    if (r.q >= 1e11)
        recusar(QStringLiteral("Quantidade%1 (qCom) acima do que o leiaute admite (11 dígitos inteiros): %2.")
                    .arg(noItem(n), r.qTexto));
    if (r.v >= 1e11)
        recusar(QStringLiteral(
                    "Valor unitário%1 (vUnCom) acima do que o leiaute admite (11 dígitos inteiros): %2.")
                    .arg(noItem(n), r.vTexto));
    // The line amount is rounded to the cent from the written figures: q 3.0000 with v 0.3333
    // gives 0.9999, which becomes 1.00, stored as 100 cents.
    const double linha = _round2(r.q * r.v);
    if (linha >= 1e13)
        recusar(QStringLiteral("Valor%1 (vProd) acima do que o leiaute admite (13 dígitos inteiros).")
                    .arg(noItem(n)));
    r.vProd = centavos(linha);
    // Each item's expense is read as a typed amount, converted to cents within the layout, and
    // refused when negative. The member pointer stores it in its own field.
    const std::pair<const char *, qint64 ValoresItem::*> despesas[] = {{"vFrete", &ValoresItem::vFrete},
                                                                       {"vSeg", &ValoresItem::vSeg},
                                                                       {"vDesc", &ValoresItem::vDesc},
                                                                       {"vOutro", &ValoresItem::vOutro}};
    for (const auto &[chave, membro] : despesas) {
        const QString campo = QLatin1String(chave) + noItem(n);
        const qint64 c = centavosNoLeiaute(figura(item, QLatin1String(chave), campo), campo);
        if (c < 0)
            recusar(QStringLiteral("%1%2 negativo: %3.")
                        .arg(QLatin1String(chave), noItem(n), reaisNaMensagem(c)));
        r.*membro = c;
    }
    // The IBS and CBS base is the line amount in reais. The UF share is 0.1% and the CBS is 0.9%,
    // each rounded to the cent: vProd of 10000 cents gives b 100, u 0.10 and c 0.90. These match
    // the rates ibsCbsItem writes.
    r.b = double(r.vProd) / 100;
    r.u = _round2(r.b * 0.001);
    r.m = 0;   // b x 0 %
    r.i = r.u; // u + m, already rounded
    r.c = _round2(r.b * 0.009);
    return r;
}

// `total` cents over `pesos` in proportion, each share rounded down and the remainder on the last;
// equally when every weight is 0.
QList<qint64> ratear(qint64 total, const QList<qint64> &pesos)
{
    // Worked example: total 10 with weights {1, 1, 1}. The first two shares are floor(10/3) = 3
    // each, and the last takes the rest, 4. The fraction is computed in long double to keep
    // precision on large cent counts.
    QList<qint64> partes(pesos.size(), 0);
    qint64 soma = 0;
    for (qint64 p : pesos)
        soma += p;
    qint64 distribuido = 0;
    for (qsizetype i = 0; i + 1 < pesos.size(); ++i) {
        const long double fracao = soma > 0 ? (long double)pesos.at(i) / soma : 1.0L / pesos.size();
        // The clamp keeps each share between 0 and what is still undistributed, so the last share
        // is never negative.
        partes[i] =
            std::clamp<qint64>(qint64(std::floor((long double)total * fracao)), 0, total - distribuido);
        distribuido += partes.at(i);
    }
    // The remainder goes to the last weight, so the shares always add up to total.
    partes.last() = total - distribuido;
    return partes;
}

} // namespace

// Each declared total is optional: an absent or zero value means the items decide. The steps run
// in order: item values, the vProd total, the four expenses, the totals that no item carries, vBC
// and vICMS, vNF and its declared value, and finally the IBS/CBS sums.
Itens calcularItens(const QList<ProdutoItem> &itens, const TotaisDeclarados &d,
                    const TotaisIcmsItens &icms900)
{
    // Between 1 and 990 items are accepted; both limits are checked before any item is read.
    if (itens.isEmpty())
        recusar(QStringLiteral("A nota não tem itens: adicione ao menos um produto."));
    if (itens.size() > 990)
        recusar(QStringLiteral("A nota tem %1 itens; o máximo por nota é 990.").arg(itens.size()));
    Itens r;
    QList<qint64> pesos;
    for (qsizetype n = 0; n < itens.size(); ++n) {
        r.valores.append(valoresDoItem(itens.at(n), n + 1));
        pesos.append(r.valores.constLast().vProd);
        r.totais.vProd += r.valores.constLast().vProd;
    }
    noLeiaute(r.totais.vProd, QStringLiteral("Total dos produtos (vProd)"));

    // Each expense total is the sum of the items' shares; a declared total the items do not carry
    // whole is apportioned over them.
    const struct
    {
        const char *campo;
        qint64 ValoresItem::*membro;
        qint64 TotaisIcms::*total;
        std::optional<double> declarado;
    } despesas[] = {
        {"Frete (vFrete)", &ValoresItem::vFrete, &TotaisIcms::vFrete, d.vFrete},
        {"Seguro (vSeg)", &ValoresItem::vSeg, &TotaisIcms::vSeg, d.vSeg},
        {"Desconto (vDesc)", &ValoresItem::vDesc, &TotaisIcms::vDesc, d.vDesc},
        {"Outras despesas (vOutro)", &ValoresItem::vOutro, &TotaisIcms::vOutro, d.vOutro},
    };
    for (const auto &x : despesas) {
        const QString campo = QString::fromUtf8(x.campo);
        // An absent declared total reads as 0, which keeps the sum of the items.
        const qint64 declarado = centavosNoLeiaute(x.declarado.value_or(0), campo);
        if (declarado < 0)
            recusar(QStringLiteral("%1 negativo: %2.").arg(campo, reaisNaMensagem(declarado)));
        qint64 dosItens = 0;
        for (const ValoresItem &v : r.valores)
            dosItens += v.*x.membro;
        // A declared total below what the items already carry is refused, since nothing can be
        // taken back from the items.
        if (declarado > 0 && declarado < dosItens)
            recusar(QStringLiteral("%1: os itens somam %2, mais que o total informado de %3.")
                        .arg(campo, reaisNaMensagem(dosItens), reaisNaMensagem(declarado)));
        // Worked example: declared freight 10.00, items carrying 0, and vProd of 3000 and 1000
        // cents. The 1000 cents are split by vProd weight, 750 and 250, so the items then add up
        // exactly to the declared total.
        if (declarado > dosItens) {
            const QList<qint64> partes = ratear(declarado - dosItens, pesos);
            for (qsizetype i = 0; i < partes.size(); ++i)
                r.valores[i].*x.membro += partes.at(i);
            dosItens = declarado;
        }
        r.totais.*x.total = noLeiaute(dosItens, campo);
    }

    const struct
    {
        const char *campo;
        std::optional<double> declarado;
    } semItens[] = {{"Base de cálculo do ICMS ST (vBCST)", d.vBCST},
                    {"ICMS ST (vST)", d.vST},
                    {"Imposto de importação (vII)", d.vII},
                    {"IPI (vIPI)", d.vIPI},
                    {"PIS (vPIS)", d.vPIS},
                    {"COFINS (vCOFINS)", d.vCOFINS}};
    for (const auto &x : semItens) {
        // None of these totals has a field on the items, so any non-zero declared value is
        // refused; this lets totais write them as 0.00.
        const qint64 declarado = centavosNoLeiaute(x.declarado.value_or(0), QString::fromUtf8(x.campo));
        if (declarado != 0)
            recusar(
                QStringLiteral("%1 informado de %2, mas nenhum item da nota leva esse valor: os itens são "
                               "emitidos sem ele. Deixe o total em 0,00.")
                    .arg(QString::fromUtf8(x.campo), reaisNaMensagem(declarado)));
    }

    // vBC and vICMS come from the icms900 sums; a missing key reads as 0.
    r.totais.vBC = centavosNoLeiaute(icms900.value(QStringLiteral("vBC")),
                                     QStringLiteral("Base de cálculo do ICMS (vBC)"));
    r.totais.vICMS =
        centavosNoLeiaute(icms900.value(QStringLiteral("vICMS")), QStringLiteral("ICMS (vICMS)"));
    const TotaisIcms &t = r.totais;
    // For example, vProd 10000, vDesc 1500 and vFrete 500 give a vNF of 9000 cents. A negative
    // result means the discount exceeds the products plus the other expenses.
    r.totais.vNF = t.vProd - t.vDesc + t.vFrete + t.vSeg + t.vOutro;
    if (t.vNF < 0)
        recusar(QStringLiteral("Desconto (vDesc) de %1 maior que o valor dos produtos e despesas (%2).")
                    .arg(reaisNaMensagem(t.vDesc), reaisNaMensagem(t.vNF + t.vDesc)));
    noLeiaute(t.vNF, QStringLiteral("Total da nota (vNF)"));
    // A declared vNF of 0 or none skips the comparison; any other value must match the computed
    // vNF to the cent.
    const qint64 vNFDeclarado = centavosNoLeiaute(d.vNF.value_or(0), QStringLiteral("Total da nota (vNF)"));
    if (vNFDeclarado > 0 && vNFDeclarado != t.vNF)
        recusar(QStringLiteral("Total da nota (vNF) informado de %1 difere do somatório dos itens (%2).")
                    .arg(reaisNaMensagem(vNFDeclarado), reaisNaMensagem(t.vNF)));

    for (const ValoresItem &v : r.valores) {
        r.somas.B += v.b;
        r.somas.U += v.u;
        r.somas.M += v.m;
        r.somas.C += v.c;
    }
    // The IBS/CBS sums stay doubles; only their grand total is checked in cents against the
    // layout.
    noLeiaute(centavos(r.somas.B + r.somas.U + r.somas.M + r.somas.C),
              QStringLiteral("Total da nota com IBS e CBS (vNFTot)"));
    return r;
}

QString csosnDoItem(const ProdutoItem &item, qsizetype nItem)
{
    // An item without a csosn key gets 102. A present key is reduced to its digits, so "1 0 2"
    // gives "102".
    const std::optional<QString> csosn = valor(item, QStringLiteral("csosn"));
    if (!csosn)
        return QStringLiteral("102");
    const QString digitos = _digitos(csosn);
    if (digitos.isEmpty())
        recusar(QStringLiteral("CSOSN sem dígitos no item %1: \"%2\". Informe o código do Simples "
                               "Nacional do item (por exemplo 102).")
                    .arg(QString::number(nItem), *csosn));
    static const QStringList emitidos{"102", "103", "300", "400", "500", "900"};
    static const QStringList semDados{"101", "201", "202", "203"};
    // The codes that need data the items do not hold are refused with their own message, before
    // the check for unknown codes.
    if (semDados.contains(digitos))
        recusar(
            QStringLiteral("CSOSN %1 no item %2: esse código exige dados que este programa não coleta (%3). "
                           "Os CSOSN emitidos são 102, 103, 300, 400, 500 e 900.")
                .arg(digitos, QString::number(nItem),
                     digitos == QLatin1String("101") ? QStringLiteral("crédito do Simples Nacional")
                                                     : QStringLiteral("ICMS por substituição tributária")));
    if (!emitidos.contains(digitos))
        recusar(QStringLiteral(
                    "CSOSN %1 no item %2 não existe no leiaute. Os CSOSN emitidos são 102, 103, 300, 400, "
                    "500 e 900.")
                    .arg(digitos, QString::number(nItem)));
    return digitos;
}

bool csosnComCest(const QString &csosn)
{
    // True for 201, 202, 203 and 500.
    return csosn == QLatin1String("201") || csosn == QLatin1String("202") || csosn == QLatin1String("203") ||
           csosn == QLatin1String("500");
}

namespace {

// A GTIN: "SEM GTIN", empty, or 8, 12, 13 or 14 digits.
QString gtin(const std::optional<QString> &valor, const QString &campo)
{
    // Empty, or "sem gtin" in any letter case, is written as "SEM GTIN". Otherwise the normalized
    // text must be 8, 12, 13 or 14 digits only, with no separators.
    const QString t = normalizado(valor.value_or(QString()));
    if (t.isEmpty() || t.toUpper() == QLatin1String("SEM GTIN"))
        return QStringLiteral("SEM GTIN");
    static const QRegularExpression digitos(QStringLiteral("^(\\d{8}|\\d{12,14})$"));
    if (!digitos.match(t).hasMatch())
        recusar(QStringLiteral("%1 inválido: \"%2\" (informe 8, 12, 13 ou 14 dígitos, ou SEM GTIN).")
                    .arg(campo, t));
    return t;
}

} // namespace

void produto(Documento &doc, const ProdutoItem &item, qsizetype n, const ValoresItem &v, bool comCest,
             bool nfce, Escape escapar)
{
    // The unit is checked once and written in both uCom and uTrib.
    const QString unidade = textoOu(valor(item, QStringLiteral("unidade")), QStringLiteral("UN"),
                                    {QStringLiteral("Unidade%1 (uCom)").arg(noItem(n)), 1, 6}, escapar);
    doc.abrir("prod");
    doc.campo("cProd", texto(valor(item, QStringLiteral("codigo")).value_or(QString()),
                             {QStringLiteral("Código%1 (cProd)").arg(noItem(n)), 1, 60}, escapar));
    doc.campo("cEAN",
              gtin(valor(item, QStringLiteral("cEAN")), QStringLiteral("GTIN%1 (cEAN)").arg(noItem(n))));
    doc.campo("xProd", texto(valor(item, QStringLiteral("descricao")).value_or(QString()),
                             {QStringLiteral("Descrição%1 (xProd)").arg(noItem(n)), 1, 120}, escapar));
    // Without its digits an NCM would be written as eight zeros, which names no product.
    const QString ncm = _digitos(valor(item, QStringLiteral("ncm"))).leftJustified(8, QLatin1Char('0'), true);
    if (ncm == QLatin1String("00000000"))
        recusar(
            _digitos(valor(item, QStringLiteral("ncm"))).isEmpty()
                ? QStringLiteral("NCM%1 (NCM) não informado: informe os 8 dígitos da classificação fiscal "
                                 "do produto.")
                      .arg(noItem(n))
                : QStringLiteral("NCM%1 (NCM) inválido: \"%2\" (informe os 8 dígitos da classificação "
                                 "fiscal do produto).")
                      .arg(noItem(n), normalizado(valor(item, QStringLiteral("ncm")).value_or(QString()))));
    doc.campo("NCM", ncm);
    const std::optional<QString> cest = valor(item, QStringLiteral("cest"));
    // CEST is written only when the caller allows it for the item's CSOSN and the value is not
    // blank; it must then be 7 digits.
    if (comCest && naoEmBranco(cest))
        doc.campo("CEST", codigo(*cest, QStringLiteral("CEST%1 (CEST)").arg(noItem(n)), 7, 7));
    // _safe supplies 5102 only for an absent or empty CFOP; a blank one reaches codigo and is
    // refused with "preencha".
    const QString cfop = codigo(_safe(valor(item, QStringLiteral("cfop")), QStringLiteral("5102")),
                                QStringLiteral("CFOP%1 (CFOP)").arg(noItem(n)), 4, 4);
    // The first digit must be 1, 2, 3, 5, 6 or 7. For an NFC-e it must be 5.
    if (!QStringLiteral("123567").contains(cfop.at(0)))
        recusar(QStringLiteral("CFOP%1 (CFOP) inválido: \"%2\".").arg(noItem(n), cfop));
    if (nfce && cfop.at(0) != QLatin1Char('5'))
        recusar(QStringLiteral("CFOP%1 (CFOP) %2 não cabe numa NFC-e, que é venda dentro do estado: use um "
                               "CFOP iniciado por 5 (por exemplo 5102).")
                    .arg(noItem(n), cfop));
    doc.campo("CFOP", cfop);
    doc.campo("uCom", unidade);
    doc.campo("qCom", v.qTexto);
    doc.campo("vUnCom", v.vTexto);
    doc.campo("vProd", reais(v.vProd));
    doc.campo("cEANTrib", gtin(valor(item, QStringLiteral("cEANTrib")),
                               QStringLiteral("GTIN tributável%1 (cEANTrib)").arg(noItem(n))));
    doc.campo("uTrib", unidade);
    // The taxable quantity and unit value repeat the commercial ones.
    doc.campo("qTrib", v.qTexto);
    doc.campo("vUnTrib", v.vTexto);
    const std::pair<const char *, qint64> despesas[] = {
        {"vFrete", v.vFrete}, {"vSeg", v.vSeg}, {"vDesc", v.vDesc}, {"vOutro", v.vOutro}};
    // Each expense is written only when above zero, which includes any share apportioned by
    // calcularItens.
    for (const auto &[tag, c] : despesas) {
        if (c > 0)
            doc.campo(tag, reais(c));
    }
    doc.campo("indTot", QStringLiteral("1"));
    doc.fechar("prod");
}

namespace {

// The schema has one group for several CSOSNs: 103, 300 and 400 go in ICMSSN102; the CSOSN element
// still carries the item's own code. The CSOSN is one of the codes csosnDoItem lets through.
QByteArray grupoIcmsSn(const QString &csosn)
{
    // Checked only in debug builds. For example, "300" gives "ICMSSN102" while "500" gives
    // "ICMSSN500".
    Q_ASSERT(!csosn.isEmpty() && _digitos(csosn) == csosn);
    QString grupo = csosn;
    if (csosn == QLatin1String("103") || csosn == QLatin1String("300") || csosn == QLatin1String("400"))
        grupo = QStringLiteral("102");
    return "ICMSSN" + grupo.toUtf8();
}

} // namespace

void icmsSimples(Documento &doc, const ProdutoItem &item, qsizetype n, const QString &csosn, bool com900)
{
    const QByteArray grupo = grupoIcmsSn(csosn);
    doc.abrir("ICMS");
    doc.abrir(grupo.constData());
    doc.campo("orig", QStringLiteral("0"));
    doc.campo("CSOSN", csosn);
    // The base, rate and tax are written only when the caller asks for them and the CSOSN is 900.
    if (com900 && csosn == QLatin1String("900")) {
        // modBC defaults to "3" when absent or empty and is reduced to digits. It must be one
        // digit from 0 to 3; a one-character string comparison is enough for that.
        const QString modBC = _digitos(_safe(valor(item, QStringLiteral("icmsModBC")), QStringLiteral("3")));
        if (modBC.size() != 1 || modBC > QLatin1String("3"))
            recusar(QStringLiteral("Modalidade da base do ICMS%1 (modBC) inválida: \"%2\" (use de 0 a 3).")
                        .arg(noItem(n), modBC));
        const double pICMS = figura(item, QStringLiteral("pICMS"),
                                    QStringLiteral("Alíquota do ICMS%1 (pICMS)").arg(noItem(n)));
        // The rate must be within 0 to 100. Base and tax must not be negative, but they are not
        // checked against each other.
        if (pICMS < 0 || pICMS > 100)
            recusar(QStringLiteral("Alíquota do ICMS%1 (pICMS) fora de 0 a 100: %2.")
                        .arg(noItem(n), _fixo(pICMS, 2)));
        const double vBC = figura(item, QStringLiteral("vBCICMS"), QStringLiteral("vBCICMS") + noItem(n));
        const double vICMS = figura(item, QStringLiteral("vICMS"), QStringLiteral("vICMS") + noItem(n));
        for (const auto &[chave, x] : {std::pair{"vBCICMS", vBC}, std::pair{"vICMS", vICMS}}) {
            if (x < 0)
                recusar(QStringLiteral("%1%2 negativo.").arg(QLatin1String(chave), noItem(n)));
        }
        doc.campo("modBC", modBC);
        doc.campo("vBC", _fixo(vBC, 2));
        doc.campo("pICMS", _fixo(pICMS, 2));
        doc.campo("vICMS", _fixo(vICMS, 2));
    }
    doc.fechar(grupo.constData());
    doc.fechar("ICMS");
}

void pisCofins(Documento &doc)
{
    doc.fixo(
        "<PIS><PISOutr><CST>49</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISOutr></PIS>");
    doc.fixo(
        "<COFINS><COFINSOutr><CST>49</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS><vCOFINS>0.00</vCOFINS>"
        "</COFINSOutr></COFINS>");
}

// The rates are fixed texts matching the 0.1% and 0.9% used in valoresDoItem, and vIBS is i, the
// UF share plus the municipal share.
void ibsCbsItem(Documento &doc, const ValoresItem &v)
{
    // Every value here is a result of _round2, so writing it with two decimals is its _fmt2.
    doc.fixo("<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS>");
    doc.campo("vBC", _fixo(v.b, 2));
    doc.fixo("<gIBSUF><pIBSUF>0.1000</pIBSUF>");
    doc.campo("vIBSUF", _fixo(v.u, 2));
    doc.fixo("</gIBSUF><gIBSMun><pIBSMun>0.0000</pIBSMun>");
    doc.campo("vIBSMun", _fixo(v.m, 2));
    doc.fechar("gIBSMun");
    doc.campo("vIBS", _fixo(v.i, 2));
    doc.fixo("<gCBS><pCBS>0.9000</pCBS>");
    doc.campo("vCBS", _fixo(v.c, 2));
    doc.fixo("</gCBS></gIBSCBS></IBSCBS>");
}

namespace {

// The amount of payment `n` in cents; ErroAplicacao naming it when it is negative or beyond the
// layout.
qint64 valorDoPagamento(const PagamentoItem &p, qsizetype n)
{
    // An absent vPag is 0. n is 1-based, as in the message.
    const QString campo = QStringLiteral("Valor do pagamento %1 (vPag)").arg(n);
    const qint64 vPag = centavosNoLeiaute(numeroDigitado(valor(p, QStringLiteral("vPag")), campo), campo);
    if (vPag < 0)
        recusar(QStringLiteral("Valor do pagamento %1 (vPag) negativo: %2.")
                    .arg(QString::number(n), reaisNaMensagem(vPag)));
    return vPag;
}

} // namespace

void pagamentos(Documento &doc, const QList<PagamentoItem> &lista, qint64 vNF, bool comIndPag,
                bool semPagamento, Escape escapar)
{
    const auto detPag = [&](const QString &tPag, qint64 vPag, const std::optional<QString> &xPag) {
        doc.abrir("detPag");
        if (comIndPag)
            doc.campo("indPag", QStringLiteral("0"));
        doc.campo("tPag", tPag);
        if (xPag)
            doc.campo("xPag", *xPag);
        doc.campo("vPag", reais(vPag));
        doc.fechar("detPag");
    };
    // The payments are checked, and the change found, before anything of the group is written.
    const qint64 vTroco = semPagamento ? 0 : troco(lista, vNF);
    doc.abrir("pag");
    // With no payment, one detPag with tPag 90 and amount 0 is written. An empty list gives one
    // detPag 01 for the whole vNF.
    if (semPagamento) {
        detPag(QStringLiteral("90"), 0, std::nullopt);
    } else if (lista.isEmpty()) {
        detPag(QStringLiteral("01"), vNF, std::nullopt);
    } else {
        for (qsizetype n = 0; n < lista.size(); ++n) {
            const PagamentoItem &p = lista.at(n);
            // tPag defaults to "01" when absent or empty and must be exactly 2 digits.
            const QString tPag = codigo(_safe(valor(p, QStringLiteral("tPag")), QStringLiteral("01")),
                                        QStringLiteral("Forma do pagamento %1 (tPag)").arg(n + 1), 2, 2);
            // "Outros" names its means of payment; the other forms are named by their code.
            std::optional<QString> xPag;
            // Only form 99 carries xPag, and there it is required, with 2 to 60 characters.
            if (tPag == QLatin1String("99"))
                xPag =
                    texto(valor(p, QStringLiteral("xPag")).value_or(QString()),
                          {QStringLiteral("Descrição do pagamento %1 (xPag), que a forma 99 - Outros exige")
                               .arg(n + 1),
                           2, 60},
                          escapar);
            detPag(tPag, valorDoPagamento(p, n + 1), xPag);
        }
    }
    if (vTroco > 0)
        doc.campo("vTroco", reais(vTroco));
    doc.fechar("pag");
}

qint64 troco(const QList<PagamentoItem> &lista, qint64 vNF)
{
    // At most 100 payments, each below 10^15 cents, so the sum stays far inside qint64.
    if (lista.size() > 100)
        recusar(
            QStringLiteral("Pagamentos (detPag): a nota tem %1; o máximo por nota é 100.").arg(lista.size()));
    // With no payment listed the one detPag is the note total itself. At most 100 amounts within
    // the layout: the sum fits.
    qint64 pago = 0;
    for (qsizetype n = 0; n < lista.size(); ++n)
        pago += valorDoPagamento(lista.at(n), n + 1);
    // The change is what the payments exceed vNF by: vNF of 9000 with 10000 paid gives 1000. An
    // empty list always gives 0.
    return noLeiaute(!lista.isEmpty() && pago > vNF ? pago - vNF : 0, QStringLiteral("Troco (vTroco)"));
}

void totais(Documento &doc, const TotaisIcms &t, const SomasItens &s)
{
    const QString zero = QStringLiteral("0.00");
    doc.abrir("ICMSTot");
    // The ICMS totals come from the cents computed by calcularItens; the taxes no item carries are
    // written as 0.00.
    doc.campo("vBC", reais(t.vBC));
    doc.campo("vICMS", reais(t.vICMS));
    for (const char *tag : {"vICMSDeson", "vFCPUFDest", "vICMSUFDest", "vICMSUFRemet", "vFCP", "vBCST", "vST",
                            "vFCPST", "vFCPSTRet"})
        doc.campo(tag, zero);
    doc.campo("vProd", reais(t.vProd));
    doc.campo("vFrete", reais(t.vFrete));
    doc.campo("vSeg", reais(t.vSeg));
    doc.campo("vDesc", reais(t.vDesc));
    for (const char *tag : {"vII", "vIPI", "vIPIDevol", "vPIS", "vCOFINS"})
        doc.campo(tag, zero);
    doc.campo("vOutro", reais(t.vOutro));
    doc.campo("vNF", reais(t.vNF));
    doc.campo("vTotTrib", zero);
    doc.fechar("ICMSTot");

    const char *semDiferimento = "<vDif>0.00</vDif><vDevTrib>0.00</vDevTrib>";
    const char *semCredito = "<vCredPres>0.00</vCredPres><vCredPresCondSus>0.00</vCredPresCondSus>";
    doc.abrir("IBSCBSTot");
    // The IBS/CBS totals are the summed doubles, each written by _fmt2. vIBS is the UF plus the
    // municipal sums.
    doc.campo("vBCIBSCBS", _fmt2(s.B));
    doc.fixo("<gIBS><gIBSUF>");
    doc.fixo(semDiferimento);
    doc.campo("vIBSUF", _fmt2(s.U));
    doc.fixo("</gIBSUF><gIBSMun>");
    doc.fixo(semDiferimento);
    doc.campo("vIBSMun", _fmt2(s.M));
    doc.fechar("gIBSMun");
    doc.campo("vIBS", _fmt2(s.U + s.M));
    doc.fixo(semCredito);
    doc.fixo("</gIBS><gCBS>");
    doc.fixo(semDiferimento);
    doc.campo("vCBS", _fmt2(s.C));
    doc.fixo(semCredito);
    doc.fixo("</gCBS></IBSCBSTot>");
    // An optional total that the layout takes only above zero.
    const QString vNFTot = _fmt2(s.B + s.U + s.M + s.C);
    // _fixo writes a value that rounds to zero without a sign, so a tiny negative sum also
    // compares equal to "0.00" and the element is left out.
    if (vNFTot != QLatin1String("0.00"))
        doc.campo("vNFTot", vNFTot);
}

void informacoesAdicionais(Documento &doc, const std::optional<QString> &infCpl, Escape escapar)
{
    // The schema takes no empty or blank infCpl, so an empty message leaves the group out.
    const std::optional<QString> texto =
        textoOpcional(infCpl, {QStringLiteral("Informações complementares (infCpl)"), 1, 5000}, escapar);
    if (!texto)
        return;
    doc.abrir("infAdic");
    doc.campo("infCpl", *texto);
    doc.fechar("infAdic");
}

ResponsavelTecnico tecnicoDoEstado(const DocumentoState &e, const Instalacao &inst)
{
    // Each field comes from the state when filled (blanks count as filled), otherwise from the
    // installation; the contact falls back to "Suporte".
    return {_safe(e.respTecCNPJ, inst.respTecCnpj), _safe(e.respTecXContato, QStringLiteral("Suporte")),
            _safe(e.respTecEmail, inst.respTecEmail), _safe(e.respTecFone, inst.respTecFone)};
}

ResponsavelTecnico tecnicoDaInstalacao(const Instalacao &inst)
{
    // Ignores the state and uses only the installation's values.
    return {inst.respTecCnpj, QStringLiteral("Suporte"), inst.respTecEmail, inst.respTecFone};
}

void responsavelTecnico(Documento &doc, const ResponsavelTecnico &t, Escape escapar)
{
    doc.abrir("infRespTec");
    // Whatever source supplied them, the CNPJ must be 14 digits, the e-mail 6 to 60 characters and
    // the phone 6 to 14 digits, so empty installation values are refused here.
    doc.campo("CNPJ", codigo(t.cnpj, QStringLiteral("CNPJ do responsável técnico (CNPJ)"), 14, 14));
    doc.campo("xContato",
              textoOu(t.contato, QStringLiteral("Suporte"),
                      {QStringLiteral("Contato do responsável técnico (xContato)"), 2, 60}, escapar));
    doc.campo("email",
              texto(t.email, {QStringLiteral("E-mail do responsável técnico (email)"), 6, 60}, escapar));
    doc.campo("fone", codigo(t.fone, QStringLiteral("Telefone do responsável técnico (fone)"), 6, 14));
    doc.fechar("infRespTec");
}

} // namespace fiscal::escrita
