/*
 * Helpers for sending-screen tests: one picks a document state by kind, the other prepares that
 * kind's document with a fresh notes folder under the temporary folder.
 */
#include "suporte/telas_envio.h"

#include "suporte/ambiente.h"
#include "suporte/documento_pronto.h"

#include <QDir>

namespace teste {

DocumentoState &estadoDe(Ambiente &amb, bool nfe)
{
    // The cast gives both arms of the conditional the same base type.
    return nfe ? static_cast<DocumentoState &>(amb.nfe) : amb.nfce;
}

QString prepararDocumento(Ambiente &amb, bool nfe, const CertificadoTeste &certificado)
{
    const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
    QDir().mkpath(notas);
    if (nfe)
        prepararNfe(amb.nfe, amb.instalacao, certificado, notas);
    else
        prepararNfce(amb.nfce, amb.instalacao, certificado, notas);
    return notas;
}

} // namespace teste
