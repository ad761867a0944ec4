/*
 * Prepares and sends an NF-e cancellation event. The typed justification and key are normalised
 * and checked, and _montarXmlEvento writes the envEvento text. executarCancelamento posts it to
 * the service's signing route and then its sending route, each reply read as a JSON object. It
 * writes the returned XML to the event file named after the key and maps the SEFAZ status to a
 * DesfechoCancelamento. The key is checked before it forms any path.
 */
#include "fiscal/evento_cancelamento.h"

#include "fiscal/regras.h"
#include "fiscal/xml_leitura.h"
#include "modules/documento_state.h"
#include "plataforma/caminhos.h"
#include "plataforma/gravacao.h"
#include "plataforma/http.h"
#include "plataforma/instalacao.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrl>

namespace fiscal {

namespace {

using Tipo = DesfechoCancelamento::Tipo;

DesfechoCancelamento falha(const QString &mensagem)
{
    return {Tipo::Falha, mensagem};
}

// The reply as a JSON object read by the charset of its Content-Type; the failure's text otherwise.
Resultado<QJsonObject> objetoDaResposta(const http::Resposta &resposta, const QString &etapa)
{
    // The body is decoded by the charset its Content-Type declares. Bytes invalid for that charset
    // fail with the step named.
    const std::optional<QString> texto = http::textoPorCharset(resposta.corpo, resposta.contentType);
    if (!texto)
        return Falha{
            QStringLiteral("Resposta %1 com caracteres inválidos para o conjunto de caracteres declarado.")
                .arg(etapa)};
    QJsonParseError erroJson;
    const QJsonDocument json = QJsonDocument::fromJson(texto->toUtf8(), &erroJson);
    // Valid JSON that is not an object, such as an array, is also refused. The message carries a
    // snippet of the text.
    if (erroJson.error != QJsonParseError::NoError || !json.isObject())
        return Falha{QStringLiteral("Resposta %1 não é um objeto JSON válido: ").arg(etapa) +
                     http::trecho(*texto)};
    return json.object();
}

// The status values accepted as a registered event when the sending step succeeds.
bool eventoRegistrado(const QString &status)
{
    return status == QLatin1String("135") || status == QLatin1String("128") ||
           status == QLatin1String("136") || status == QLatin1String("155");
}

// Whether the file already holds an event that SEFAZ registered (procEventoNFe with its retEvento).
bool guardaEventoRegistrado(const QString &arquivo)
{
    QFile f(arquivo);
    // A missing, unreadable or non-XML file counts as not registered, so a later success may write
    // it.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    pugi::xml_document documento;
    if (!leitura::analisar(documento, bytes))
        return false;
    const pugi::xml_node raiz = documento.document_element();
    // Names are compared without prefix, so a prefixed root or child still matches.
    if (qstrcmp(leitura::nomeLocal(raiz.name()), "procEventoNFe") != 0)
        return false;
    const pugi::xml_node ret = leitura::primeiroFilho(raiz, "retEvento", leitura::Nome::Local);
    const pugi::xml_node inf = leitura::primeiroFilho(ret, "infEvento", leitura::Nome::Local);
    const QString cStat = leitura::textoDe(leitura::primeiroFilho(inf, "cStat", leitura::Nome::Local));
    // This accepts three of the four codes that eventoRegistrado accepts; "128" is not among them.
    return cStat == QLatin1String("135") || cStat == QLatin1String("136") || cStat == QLatin1String("155");
}

} // namespace

namespace {

// Limits count QChar units, so a character outside the Basic Multilingual Plane counts as two.
constexpr int minimoJustificativa = 15;
constexpr int maximoJustificativa = 255;

QString justificativaNormalizada(const QString &digitada)
{
    QString texto = digitada;
    // CRLF is replaced first, so "a\r\nb" becomes "a b" rather than two spaces.
    texto.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : texto) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    // Only the ends are trimmed. Runs of spaces inside the text are kept.
    return texto.trimmed();
}

} // namespace

Resultado<QString> justificativaDoEvento(const QString &digitada)
{
    const QString texto = justificativaNormalizada(digitada);
    // The length is checked after normalisation, so trailing line breaks or spaces do not reach
    // the minimum.
    if (texto.size() < minimoJustificativa)
        return Falha{QStringLiteral("Justificativa muito curta")};
    if (texto.size() > maximoJustificativa)
        return Falha{QStringLiteral("Justificativa muito longa: %1 caracteres, o máximo é %2")
                         .arg(texto.size())
                         .arg(maximoJustificativa)};
    return texto;
}

QString _montarXmlEvento(const DocumentoState &e, const Instalacao &instalacao)
{
    const std::optional<QString> chave = chaveDoCancelamento(e.excChave);
    // With a valid key, the CNPJ is the 14 characters at positions 7–20 of its digits. Otherwise
    // it is the digits of e.emitCNPJ passed to _safe with the installation's CNPJ.
    const QString cnpj = chave ? chave->mid(6, 14) : _digitos(_safe(e.emitCNPJ, instalacao.emitenteCnpj));
    // The key enters the XML as typed, escaped, not as normalised. The Id uses the quote-escaping
    // variant because it sits inside an attribute, and the justification is normalised the same
    // way as in justificativaDoEvento.
    return QStringLiteral("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                          "<idLote>1</idLote><evento versao=\"1.00\"><infEvento Id=\"%1\">"
                          "<cOrgao>35</cOrgao><tpAmb>%2</tpAmb><CNPJ>%3</CNPJ><chNFe>%4</chNFe>"
                          "<dhEvento>%5</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                          "<verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
                          "<descEvento>Cancelamento</descEvento><nProt>%6</nProt><xJust>%7</xJust>"
                          "</detEvento></infEvento></evento></envEvento>")
        .arg(QStringLiteral("ID110111") + _xmlEscapeComAspas(e.excChave) + QStringLiteral("01"),
             QString::number(e.tpAmb), cnpj, _xmlEscape(e.excChave), _xmlEscape(e.dhEvento),
             _xmlEscape(e.excProtocolo), _xmlEscape(justificativaNormalizada(e.excJustificativa)));
}

// Only path separators, ".." and control characters are refused. Letters and other symbols pass,
// because the check concerns the file name alone.
Resultado<void> chaveNomeiaArquivo(const QString &chave)
{
    bool controle = false;
    for (const QChar c : chave)
        controle = controle || c.category() == QChar::Other_Control;
    if (!chave.contains(QLatin1Char('/')) && !chave.contains(QLatin1Char('\\')) &&
        !chave.contains(QLatin1String("..")) && !controle)
        return {};
    return Falha{
        QStringLiteral("Chave de Acesso recusada: \"%1\" não pode formar o nome do arquivo do evento "
                       "(contém separador de pasta, \"..\" ou caractere de controle). Informe "
                       "somente os 44 dígitos da chave.")
            .arg(chave)};
}

// Spaces, dots and hyphens are dropped. Any other non-digit, or a count other than 44, gives
// nothing.
std::optional<QString> chaveDoCancelamento(const QString &digitada)
{
    QString chave;
    for (const QChar c : digitada) {
        if (c.isSpace() || c == QLatin1Char('.') || c == QLatin1Char('-'))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        chave += c;
    }
    if (chave.size() != 44)
        return std::nullopt;
    return chave;
}

QString arquivoEventoCancelamento(const QString &pasta, const QString &chave)
{
    // The file is "NFe<key>-procEventoNFe.xml" inside pasta.
    return caminhos::juntar(pasta, QStringLiteral("NFe") + chave + QStringLiteral("-procEventoNFe.xml"));
}

QCoro::Task<DesfechoCancelamento> executarCancelamento(QNetworkAccessManager &rede, PedidoCancelamento p)
{
    // The key is checked before any path is built from it.
    if (const Resultado<void> aceita = chaveNomeiaArquivo(p.chave); !aceita)
        co_return falha(aceita.erro());
    const QString arquivo = caminhos::resolverSemCaixa(arquivoEventoCancelamento(p.pasta, p.chave));
    // The event SEFAZ registered is the record of the cancellation: a later attempt for the same key
    // works without writing over it (only a new registration would replace it).
    const bool registrado = guardaEventoRegistrado(arquivo);

    // Signing
    const QByteArray corpoAssinatura =
        http::CorpoJson()
            .texto(QStringLiteral("XmlOriginal"), p.xmlEvento)
            .numero(QStringLiteral("certificadoTipo"), p.certificadoTipo)
            .textoOuNulo(QStringLiteral("CaminhoCertificado"), p.certificadoPath)
            .textoOuNulo(QStringLiteral("SenhaCertificado"), p.certificadoSenha)
            .textoOuNulo(QStringLiteral("certificadoA3ID"), p.certificadoA3ID)
            .bytes();
    // StrictMode makes malformed URL text give an invalid QUrl instead of being corrected.
    const QUrl urlAssinatura(p.urlServico + QLatin1String(p.rotas.assinatura), QUrl::StrictMode);
    const http::Resposta assinatura = co_await http::postar(rede.proxy(), urlAssinatura, corpoAssinatura,
                                                            QByteArrayLiteral("application/json"));
    // No reply at all: the transport's failure text is returned.
    if (!assinatura.respondeu)
        co_return falha(assinatura.falha);
    // A non-200 signing reply shows a snippet of its body. The body is decoded by charset, falling
    // back to Latin-1 so some text always appears.
    if (assinatura.status != 200) {
        const std::optional<QString> texto = http::textoPorCharset(assinatura.corpo, assinatura.contentType);
        co_return falha(QStringLiteral("Erro na Assinatura: ") +
                        http::trecho(texto.value_or(QString::fromLatin1(assinatura.corpo))));
    }
    const Resultado<QJsonObject> assinado =
        objetoDaResposta(assinatura, QStringLiteral("da assinatura do evento"));
    if (!assinado)
        co_return falha(assinado.erro());
    const QJsonValue xmlAssinado = assinado.valor().value(QLatin1String("xmlAssinado"));
    // Without a string xmlAssinado, nothing is sent.
    if (!xmlAssinado.isString())
        co_return falha(
            QStringLiteral("Resposta da assinatura do evento sem o XML assinado (\"xmlAssinado\")."));

    // Sending
    const QByteArray corpoEnvio = http::CorpoJson()
                                      .texto(QStringLiteral("XmlAssinado"), xmlAssinado.toString())
                                      .numero(QStringLiteral("certificadoTipo"), p.certificadoTipo)
                                      .textoOuNulo(QStringLiteral("certificadoA3ID"), p.certificadoA3ID)
                                      .textoOuNulo(QStringLiteral("CertificadoPath"), p.certificadoPath)
                                      .textoOuNulo(QStringLiteral("Senha"), p.certificadoSenha)
                                      .numero(QStringLiteral("TpAmb"), p.tpAmb)
                                      .texto(QStringLiteral("CaminhoXml"), arquivo)
                                      .bytes();
    // The sending body also passes the event file's path as CaminhoXml.
    const QUrl urlEnvio(p.urlServico + QLatin1String(p.rotas.envio), QUrl::StrictMode);
    const http::Resposta envio =
        co_await http::postar(rede.proxy(), urlEnvio, corpoEnvio, QByteArrayLiteral("application/json"));
    if (!envio.respondeu)
        co_return falha(envio.falha);
    const Resultado<QJsonObject> lido = objetoDaResposta(envio, QStringLiteral("do envio do evento"));
    if (!lido)
        co_return falha(lido.erro());
    const QJsonObject &retorno = lido.valor();
    const auto membro = [&retorno](const char *nome) {
        return http::textoJson(retorno.value(QLatin1String(nome))).value_or(QString());
    };
    // A missing status gives "", which matches no case below and ends as a rejection.
    const QString status = membro("status");

    // Success requires both HTTP 200 and a registered status.
    if (envio.status == 200 && eventoRegistrado(status)) {
        const QJsonValue autorizado = retorno.value(QLatin1String("xmlAutorizado"));
        const bool comAutorizado = autorizado.isString() && !autorizado.toString().isEmpty();
        // An authorised XML in the reply is always written. The signed XML is written only when
        // the file does not already hold a registered event, so a retry without xmlAutorizado
        // keeps the earlier record.
        if (comAutorizado || !registrado) {
            if (const Resultado<void> gravado = arquivos::gravarUtf8(
                    arquivo, comAutorizado ? autorizado.toString() : xmlAssinado.toString());
                !gravado)
                co_return falha(gravado.erro());
        }
        co_return DesfechoCancelamento{Tipo::Sucesso,
                                       QStringLiteral("Cancelamento Processado com Sucesso!\nProtocolo: ") +
                                           membro("protocolo")};
    }
    // Status 501 becomes ForaDoPrazo only when the request flags foraDoPrazoProprio. Otherwise it
    // falls to the generic rejection.
    if (p.foraDoPrazoProprio && status == QLatin1String("501"))
        co_return DesfechoCancelamento{Tipo::ForaDoPrazo, QString()};
    // This status is mapped whatever the HTTP status was.
    if (status == QLatin1String("573"))
        co_return DesfechoCancelamento{Tipo::JaCancelada,
                                       QStringLiteral("Esta nota já foi cancelada na SEFAZ (Rejeição 573).")};
    // The message reads "Rejeição SEFAZ: <motivo> (Status: <status>)".
    co_return falha(QStringLiteral("Rejeição SEFAZ: ") + membro("motivo") + QStringLiteral(" (Status: ") +
                    status + QLatin1Char(')'));
}

} // namespace fiscal
