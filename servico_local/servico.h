#pragma once

#include "configuracao.h"
#include "estado.h"
#include "schemas.h"

#include <QDateTime>
#include <QJsonObject>
#include <functional>

// The local service's operations, one per route, on JSON bodies. They sign with the A1
// certificate of the request, act as the SEFAZ homologation environment (it cannot reach SEFAZ)
// and render the DANFE. Every operation answers a JSON object with an HTTP status; nothing
// throws out of them.
namespace servico {

enum class Modelo { Nfce, Nfe };

struct Resposta
{
    int status = 200;
    QJsonObject corpo;
};

class Servico
{
public:
    explicit Servico(const Configuracao &configuracao);

    // Signs `infNFe` of "xmlOriginal", a document of the route's model; an NFC-e (mod 65) first
    // gets `infNFeSupl` with its QR-code text and consultation address. Answers {"xmlAssinado"}.
    Resposta assinar(const QJsonObject &requisicao, Modelo modelo);
    // Homologation simulator: checks and authorises "xmlAssinado", a document of the route's
    // model, records it and then writes the nfeProc to "caminhoXml". Answers the SEFAZ status,
    // reason, protocol and the authorised XML.
    Resposta transmitir(const QJsonObject &requisicao, Modelo modelo);
    // Signs `infEvento` of every `evento` of "XmlOriginal". Answers {"xmlAssinado"}.
    Resposta assinarEvento(const QJsonObject &requisicao);
    // Homologation simulator of the cancellation event 110111; records it and then writes the
    // procEventoNFe to "CaminhoXml". Answers {"status", "motivo", "protocolo", "xmlAutorizado"}.
    Resposta enviarEvento(const QJsonObject &requisicao);
    // The DANFE PDF of "xml", an NF-e or NFC-e. Answers {"pdfBase64"}.
    Resposta danfe(const QJsonObject &requisicao);

    const EstadoSimulador &estado() const { return m_estado; }
    // The clock of the receptions (UTC): the times of authorisations and events, and what the
    // rules on dhEmi and the cancellation window compare with.
    void definirRelogio(std::function<QDateTime()> relogio) { m_relogio = std::move(relogio); }
    // Whether this service can run; when another instance uses its state, why not.
    const Resultado<void> &inicio() const { return m_estado.bloqueio(); }

private:
    // Finishes or takes back the records whose document a crash left unwritten.
    void retomarPassosPendentes();
    // Settles every record of `chave` whose step is still due, so that what is answered for the key
    // comes from settled records only; throws (500, with the reason) when one cannot be settled.
    void assentarChave(const QString &chave);
    Resposta transmitirOuFalhar(const QJsonObject &requisicao, Modelo modelo);
    Resposta enviarEventoOuFalhar(const QJsonObject &requisicao);

    ValidadorSchema m_schemas;
    EstadoSimulador m_estado;
    std::function<QDateTime()> m_relogio = [] { return QDateTime::currentDateTimeUtc(); };
};

} // namespace servico
