#pragma once

#include "fiscal/tipos.h"

#include <QCoroTask>
#include <QString>

class QNetworkAccessManager;
struct Instalacao;

// Signing of an NFC-e by the local service: the document's XML goes with the certificate and
// CSC settings to "/api/Assinatura/assinar" and the signed XML comes back. Never throws: every
// failure is a result with `sucesso` false and a message.
class XmlSigner
{
public:
    // The call goes to Instalacao::urlServicoLocal(); the SEFAZ consultation addresses sent come
    // from the installation (production ones for `ambiente` 1, homologation ones otherwise).
    // `rede` and `instalacao` must outlive the call; the other arguments are copied.
    static QCoro::Task<ResultadoAssinatura>
    assinarViaApi(QNetworkAccessManager &rede, const Instalacao &instalacao, QString caminhoArquivoXml,
                  QString certificadoA3ID, QString caminhoCertificado, int certificadoTipo, QString csc,
                  QString idToken, QString senhaCertificado, int ambiente, QString xml);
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
                                         QString caminhoArquivoXml, QString certificadoA3ID,
                                         QString caminhoCertificado, int certificadoTipo, QString csc,
                                         QString idToken, QString senhaCertificado, int ambiente,
                                         QString xml);

} // namespace assinatura_api
