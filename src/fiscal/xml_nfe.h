#pragma once

#include <QString>

class NfeState;
struct Instalacao;

namespace fiscal {

// What sets apart the three writers of the model-55 document: the NF-e entry form, the validation
// screen (the document of a TXT import) and the NF-e XML generator screen.
struct VarianteNfe
{
    // Whether the builder has the state compute the access key first (the generator screen does
    // it itself, just before).
    bool calculaChave;
    // cNF and serie for an unset or empty field; nullptr writes the field as stored.
    const char *cNFPadrao;
    const char *seriePadrao;
    // The emitter's CEP for an unset or empty field; nullptr: the installation's.
    const char *cepPadrao;
    // The emitter's IE for an unset or empty field: the installation's; otherwise an empty element.
    bool ieDaInstalacao;
    // Whether escaping also writes the double quote as "&quot;".
    bool escapaAspas;
    // The additional information when the state holds none (an empty one stays empty); nullptr: empty.
    const char *infCplPadrao;

    // The entry form's document.
    static constexpr VarianteNfe entradaDados()
    {
        return {true, nullptr, nullptr, nullptr, false, false, nullptr};
    }
    // The document of an import on the validation screen.
    static constexpr VarianteNfe importacao()
    {
        return {true, nullptr, nullptr, nullptr, true, false, nullptr};
    }
    // The generator screen's document.
    static constexpr VarianteNfe gerador()
    {
        return {false,
                "00000001",
                "1",
                "01000000",
                true,
                true,
                "PROJETO NFe AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"};
    }
};

// Has the state compute the key of the document that the variant writes: with the variant's
// fallbacks for an unset or empty series and numeric code when it has them (the generator's), so
// that Id, cNF, serie and cDV agree; otherwise from the state's fields as they stand.
void gerarChaveDoDocumento(NfeState &state, const VarianteNfe &variante);

// The NF-e (model 55, layout 4.00) of the state as document text, without signature. Has the
// state compute its access key first (unless the variant says otherwise) and, before the items,
// keeps the ICMS base of the CSOSN 900 items in the state (without notifying); otherwise only
// reads. Fallbacks of the emitter and the technician come from the installation.
QString _montarXmlNfe(NfeState &state, const QString &dhEmi, const Instalacao &instalacao,
                      const VarianteNfe &variante = VarianteNfe::entradaDados());

} // namespace fiscal
