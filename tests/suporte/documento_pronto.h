#pragma once

#include <QString>

class NfceState;
class NfeState;
struct Instalacao;

namespace teste {

struct CertificadoTeste;

// The states filled as an operator fills them for a sale in homologation, with the A1 certificate,
// the homologation CSC and token, the notes folder and the document XML that the entry form's
// builder generates. The NFC-e's payment matches its items (65.30).
void prepararNfce(NfceState &estado, const Instalacao &instalacao, const CertificadoTeste &certificado,
                  const QString &pastaNotas);
void prepararNfe(NfeState &estado, const Instalacao &instalacao, const CertificadoTeste &certificado,
                 const QString &pastaNotas);

} // namespace teste
