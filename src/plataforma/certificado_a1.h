#pragma once

#include "plataforma/resultado.h"

#include <QDateTime>
#include <QString>

// What an A1 certificate file (PKCS#12) shows the operator.
struct CertificadoA1
{
    // "Emissor: …\nSujeito: …\nVálido de: …\nAté: …\n", the names' attributes in the order the
    // certificate holds them, the dates in UTC.
    QString informacao;
    // Its validity ended before `agora`.
    bool expirado = false;
};

namespace certificado_a1 {

// Reads the file with its password. The certificate described is the container's second entry
// (the private key first, then its certificate, then the chain). A failure reads as the screen
// shows it: "❌ Erro ao validar certificado: " and the reason of the file or of OpenSSL, or
// "❌ Falha ao abrir o certificado" when the container holds fewer than two entries.
Resultado<CertificadoA1> ler(const QString &caminho, const QString &senha,
                             const QDateTime &agora = QDateTime::currentDateTimeUtc());

} // namespace certificado_a1
