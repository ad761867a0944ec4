#pragma once

#include "plataforma/resultado.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class DocumentoState;
class QNetworkAccessManager;
struct Instalacao;

// The cancellation event 110111 of an authorised document: its XML, its file and the two calls to
// the local service that sign it and send it to SEFAZ.
namespace fiscal {

// The event (envEvento with one evento) as one line of text, from the cancellation fields of the
// state: key, protocol, justification (as `justificativaDoEvento` writes it), event time,
// environment and the CNPJ of the document's emitter: the one its key carries, since the author of
// the event is the emitter of the document (a branch's document is cancelled under the branch's
// CNPJ); when the key is not 44 digits, the state's emitter CNPJ (its digits), else the
// installation's. Values are escaped for XML.
QString _montarXmlEvento(const DocumentoState &estado, const Instalacao &instalacao);

// The justification typed on the cancellation screen as the event carries it: without blanks at
// either end, each line break or tab a space. A failure, with the text for the operator, when it
// then holds fewer than 15 or more than 255 characters.
Resultado<QString> justificativaDoEvento(const QString &digitada);

// Whether the typed key can name the event file; a failure, with the text for the operator, when it
// holds a folder separator, ".." or a control character (the file could land outside its folder).
Resultado<void> chaveNomeiaArquivo(const QString &chave);

// The key typed on the cancellation screen as the event and its file carry it: its 44 digits once
// the blanks, dots and hyphens that group them on a DANFE are taken out; nothing when what is typed
// is anything else.
std::optional<QString> chaveDoCancelamento(const QString &digitada);

// The event file of a key: the folder, "NFe", the key and "-procEventoNFe.xml".
QString arquivoEventoCancelamento(const QString &pasta, const QString &chave);

// The local service's paths of one model.
struct RotasEvento
{
    const char *assinatura;
    const char *envio;
};
inline constexpr RotasEvento rotasEventoNfce{"/api/AssinaturaEventoNfce/assinarEventoNFce",
                                             "/api/TransmissaoEventoNfce/enviarEventoNFce"};
inline constexpr RotasEvento rotasEventoNfe{"/api/AssinaturaEventoNfe/assinarEventoNFe",
                                            "/api/TransmissaoEventoNfe/enviarEventoNFe"};

struct PedidoCancelamento
{
    QString urlServico; // "http://host:port" of the local service
    RotasEvento rotas = rotasEventoNfce;
    QString pasta; // the folder of the event file
    QString chave; // the key as typed: it names the file
    QString xmlEvento;
    int certificadoTipo = 1;
    std::optional<QString> certificadoA3ID, certificadoPath, certificadoSenha;
    int tpAmb = 2;
    // Whether the rejection 501 (out of time) is an outcome of its own (NFC-e) or a rejection like
    // any other (NF-e).
    bool foraDoPrazoProprio = false;
};

struct DesfechoCancelamento
{
    enum class Tipo { Sucesso, ForaDoPrazo, JaCancelada, Falha };
    Tipo tipo = Tipo::Falha;
    // Sucesso, JaCancelada and Falha: the message to show.
    QString mensagem;
};

// Has the service sign the event, sends it and, when SEFAZ registers it, writes the authorised event
// (or, without it, the signed one) into the event file: a request that is not registered is never
// saved under the event file's name. A key that cannot name the file fails before anything is sent.
// Never throws.
QCoro::Task<DesfechoCancelamento> executarCancelamento(QNetworkAccessManager &rede,
                                                       PedidoCancelamento pedido);

} // namespace fiscal
