#pragma once

#include "fiscal/tipos.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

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

    // `ipServer` holds scheme and host (e.g. "http://127.0.0.1"), `portaServer` the port text;
    // callers pass "http://127.0.0.1" and "5000" when the settings leave them unset. `rede` must
    // outlive the call.
    static QCoro::Task<RetornoTransmissao>
    transmitir(QNetworkAccessManager &rede, QString xmlAssinado, QString certificadoPath, QString senha,
               int tpAmb, QString idToken, QString csc, QString caminhoXml, QString ipServer,
               QString portaServer, std::chrono::milliseconds tempoLimite = tempoLimitePadrao);
};

// What the NFC-e and NF-e transmitters share: the body, the post and the reading of every outcome.
namespace transmissao_api {

struct Pedido
{
    QString documento; // "NFC-e" or "NFe", for the first log line
    QString caminhoEndpoint;
    QString xmlAssinado;
    std::optional<int> certificadoTipo; // NF-e only, with certificadoA3ID
    QString certificadoA3ID;
    QString certificadoPath;
    QString senha;
    int tpAmb = 2;
    QString idToken;
    QString csc;
    QString caminhoXml;
    QString ipServer;
    QString portaServer;
};

QCoro::Task<RetornoTransmissao> transmitir(QNetworkAccessManager &rede, Pedido pedido,
                                           std::chrono::milliseconds tempoLimite);

} // namespace transmissao_api
