#pragma once

#include "fiscal/identificacao.h"

#include <QString>

class NfeState;
struct Instalacao;

namespace fiscal {

// What sets apart the three writers of the model-55 document: the NF-e entry form, the validation
// screen (the document of a TXT import) and the NF-e XML generator screen.
struct VarianteNfe
{
    // cNF and serie for an unset or empty field; nullptr: the field as stored (an unset cNF is
    // 12345678, an empty one 00000000; the series must be filled).
    const char *cNFPadrao = nullptr;
    const char *seriePadrao = nullptr;
    // The emitter's CEP for an unset or empty field; nullptr: the installation's.
    const char *cepPadrao = nullptr;
    // The emitter's IE for an unset or empty field: the installation's; otherwise it must be filled.
    bool ieDaInstalacao = false;
    // Whether escaping also writes the double quote as "&quot;".
    bool escapaAspas = false;
    // The additional information when the state holds none (an empty one stays empty); nullptr: empty.
    const char *infCplPadrao = nullptr;

    // The entry form's document.
    static constexpr VarianteNfe entradaDados() { return {}; }
    // The document of an import on the validation screen.
    static constexpr VarianteNfe importacao() { return {.ieDaInstalacao = true}; }
    // The generator screen's document.
    static constexpr VarianteNfe gerador()
    {
        return {.cNFPadrao = "00000001",
                .seriePadrao = "1",
                .cepPadrao = "01000000",
                .ieDaInstalacao = true,
                .escapaAspas = true,
                .infCplPadrao = "PROJETO NFe AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"};
    }
};

// The NF-e (model 55, layout 4.00) of the state as document text, without signature, emitted at
// `dhEmi`. Keeps the ICMS base of the CSOSN 900 items in the state (without notifying) and, once
// the document is written, the access key made of the numbering it writes (which notifies);
// otherwise only reads. Fallbacks of the emitter and the technician come from the installation.
// A state that cannot be written as a document the tax authority accepts stops it: ErroAplicacao
// naming the field, and the key stays as it was.
// The numbering and access key that the builder of `variante` writes for the state emitted at
// `dhEmi`: the name of the document file. ErroAplicacao as `identificarDocumento`.
Identificacao identificarNfe(const NfeState &state, const QString &dhEmi, const Instalacao &instalacao,
                             const VarianteNfe &variante = VarianteNfe::entradaDados());

QString _montarXmlNfe(NfeState &state, const QString &dhEmi, const Instalacao &instalacao,
                      const VarianteNfe &variante = VarianteNfe::entradaDados());

// The totals the state holds (typed on the form or brought by an import) against the items, as the
// builder takes them: ErroAplicacao naming the total that the items do not make.
void conferirTotais(const NfeState &state);

} // namespace fiscal
