#pragma once

#include "modules/tela.h"

#include <QString>

class Ambiente;
class DocumentoState;

namespace teste {

struct CertificadoTeste;

// A screen that stands below the one under test, as the menu does.
class TelaAbaixo : public Tela
{
public:
    explicit TelaAbaixo(Contexto &ctx) : Tela(ctx, QStringLiteral("Abaixo")) {}
};

// The NF-e state for `nfe`, else the NFC-e one.
DocumentoState &estadoDe(Ambiente &amb, bool nfe);

// The model's document ready to sign (teste::prepararNfce / prepararNfe) with the folder "notas"
// of the environment's temporary folder as its notes folder; returns that folder.
QString prepararDocumento(Ambiente &amb, bool nfe, const CertificadoTeste &certificado);

} // namespace teste
