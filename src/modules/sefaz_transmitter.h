#pragma once

#include "fiscal/tipos.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

// What a transmission sends to the local service: the signed document with the settings the request
// needs, every unset value already replaced by its default.
struct PedidoTransmissao
{
    QString xmlAssinado;
    int certificadoTipo = 1; // with certificadoA3ID, sent for the NF-e only
    QString certificadoA3ID;
    QString certificadoPath;
    QString senha;
    int tpAmb = 2;
    QString idToken;
    QString csc;
    QString caminhoXml; // the document file the service writes the authorised XML into
    // Scheme and host ("http://127.0.0.1") and the port text of the local service.
    QString ipServer = QStringLiteral("http://127.0.0.1");
    QString portaServer = QStringLiteral("5000");
};

// Transmission of a signed NFC-e through the local service ("/Transmissao/enviar"), which
// brings back the SEFAZ-SP answer. Every outcome becomes a RetornoTransmissao: a reply 200 or
// 400 with a JSON object gives its sixteen members; another status with a JSON object gives
// status "999" with "Erro no Servidor: Status ..."; any failure (no connection, time-out, a bad
// address, an empty, undecodable or non-object body) gives status "999" with "Falha de conexão
// com a API de Transmissão: ...". Never throws.
class SefazTransmitter
{
public:
    static constexpr std::chrono::milliseconds tempoLimitePadrao{45000};

    // `rede` must outlive the call. Pass a named request (std::move): g++ 12 destroys a braced
    // temporary handed to a coroutine too early.
    static QCoro::Task<RetornoTransmissao>
    transmitir(QNetworkAccessManager &rede, PedidoTransmissao pedido,
               std::chrono::milliseconds tempoLimite = tempoLimitePadrao);
};

// What the NFC-e and NF-e transmitters share: the body, the post and the reading of every outcome.
namespace transmissao_api {

// Where a model's transmission goes.
struct Rota
{
    QString documento; // "NFC-e" or "NFe", for the first log line
    QString caminhoEndpoint;
    bool enviaCertificadoTipo = false; // the NF-e body carries certificadoTipo and certificadoA3ID
};

QCoro::Task<RetornoTransmissao> transmitir(QNetworkAccessManager &rede, Rota rota, PedidoTransmissao pedido,
                                           std::chrono::milliseconds tempoLimite);

} // namespace transmissao_api
