#pragma once

#include "fiscal/tipos.h"

#include <QCoroTask>
#include <QString>

class QNetworkAccessManager;
struct Instalacao;

// Signing of an NF-e by the local service ("/api/AssinaturaNfe/assinar"); the NFC-e signer's
// twin, sending the NF-e consultation addresses. Never throws.
class XmlSignerNfe
{
public:
    // Arguments and result as XmlSigner::assinarViaApi.
    static QCoro::Task<ResultadoAssinatura>
    assinarViaApi(QNetworkAccessManager &rede, const Instalacao &instalacao, QString caminhoArquivoXml,
                  QString certificadoA3ID, QString caminhoCertificado, int certificadoTipo, QString csc,
                  QString idToken, QString senhaCertificado, int ambiente, QString xml);
};
