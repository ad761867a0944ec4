#pragma once

#include <QString>

class NfceState;
struct Instalacao;

namespace fiscal {

// What sets apart the two writers of the model-65 document: the NFC-e entry form and the
// validation screen, which builds the document of a TXT or CF-e SAT import.
struct VarianteNfce
{
    const char *verProc;
    // cMunFG: "3550308" for an unset emitter municipality (an empty one stays empty); otherwise
    // the municipality as stored.
    bool cMunFGPadrao;
    // Recipient document: CPF for exactly 11 digits and CNPJ for exactly 14 (neither for another
    // length); otherwise CPF up to 11 digits and CNPJ above.
    bool documentoPorTamanhoExato;
    // Whether the recipient's address is written (when its street is filled).
    bool comEnderDest;
    // ICMS: the item's own CSOSN, with a CEST only for the substitution CSOSNs; otherwise every item
    // as CSOSN 102 with its CEST whenever it has one.
    bool csosnDoItem;
    // Technician: the installation's fixed one; otherwise the state's fields with fallbacks.
    bool tecnicoDaInstalacao;

    // The entry form's document.
    static constexpr VarianteNfce entradaDados()
    {
        return {"ERp - Sistema QUELTA", false, false, true, false, false};
    }
    // The document of an import on the validation screen.
    static constexpr VarianteNfce importacao()
    {
        return {"ERP - Sistema QUELTA", true, true, false, true, true};
    }
};

// The NFC-e (model 65, layout 4.00) of the state as document text, without signature and QR code.
// First has the state compute its access key (which notifies); otherwise only reads. Fallbacks of
// the emitter and the technician come from the installation.
QString _montarXmlNfce(NfceState &state, const QString &dhEmi, const Instalacao &instalacao,
                       const VarianteNfce &variante = VarianteNfce::entradaDados());

} // namespace fiscal
