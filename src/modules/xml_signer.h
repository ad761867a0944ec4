#pragma once

#include "fiscal/tipos.h"

#include <QCoroTask>
#include <QString>

class QNetworkAccessManager;
struct Instalacao;

// What a signing asks of the local service: the document, the certificate that signs it, the CSC
// and token of its environment, and the document file that the service reports as written.
struct PedidoAssinatura
{
    QString xml;
    QString caminhoArquivoXml;
    int certificadoTipo = 1; // 1 A1 file, 2 A3 token or card
    QString certificadoA3ID;
    QString caminhoCertificado;
    QString senhaCertificado;
    QString csc;
    QString idToken;
    int ambiente = 2; // 1 production, 2 homologation
};

// Signing of an NFC-e by the local service: the document's XML goes with the certificate and
// CSC settings to "/api/Assinatura/assinar" and the signed XML comes back. Never throws: every
// failure is a result with `sucesso` false and a message.
class XmlSigner
{
public:
    // The call goes to Instalacao::urlServicoLocal(); the SEFAZ consultation addresses sent come
    // from the installation (production ones for `ambiente` 1, homologation ones otherwise).
    // `rede` and `instalacao` must outlive the call. Pass a named request (std::move): g++ 12
    // destroys a braced temporary handed to a coroutine too early.
    static QCoro::Task<ResultadoAssinatura>
    assinarViaApi(QNetworkAccessManager &rede, const Instalacao &instalacao, PedidoAssinatura pedido);
};

// What the NFC-e and NF-e signers share; they differ in the path and the two addresses sent.
namespace assinatura_api {

struct Destino
{
    QString urlServico;    // "http://host:port" of the local service
    QString caminho;       // the path of the call
    QString urlBaseQRCode; // sent as "urlBaseQRCode"
    QString urlConsulta;   // sent as "urlConsulta"
};

// Posts the signing request (keys in the order the service expects) to the destination.
QCoro::Task<ResultadoAssinatura> assinar(QNetworkAccessManager &rede, Destino destino,
                                         PedidoAssinatura pedido);

} // namespace assinatura_api
