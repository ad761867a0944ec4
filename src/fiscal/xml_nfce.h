#pragma once

#include "fiscal/identificacao.h"

#include <QString>

class NfceState;
struct Instalacao;

namespace fiscal {

// What sets apart the two writers of the model-65 document: the NFC-e entry form and the
// validation screen, which builds the document of a TXT or CF-e SAT import.
struct VarianteNfce
{
    const char *verProc = "";
    // Whether the recipient's address is written (when its street is filled).
    bool comEnderDest = false;
    // The CEST only for the substitution CSOSNs; otherwise whenever the item has one. Either way the
    // ICMS group is that of the item's own CSOSN.
    bool cestSoNaSubstituicao = false;
    // Technician: the installation's fixed one; otherwise the state's fields with fallbacks.
    bool tecnicoDaInstalacao = false;

    // The entry form's document.
    static constexpr VarianteNfce entradaDados()
    {
        return {.verProc = "ERp - Sistema QUELTA", .comEnderDest = true};
    }
    // The document of an import on the validation screen.
    static constexpr VarianteNfce importacao()
    {
        return {.verProc = "ERP - Sistema QUELTA", .cestSoNaSubstituicao = true, .tecnicoDaInstalacao = true};
    }
};

// The NFC-e (model 65, layout 4.00) of the state as document text, without signature and QR code,
// emitted at `dhEmi`. Once the document is written, the state keeps the access key made of the
// numbering it writes (which notifies); otherwise it only reads. Fallbacks of the emitter and the
// technician come from the installation. A state that cannot be written as a document the tax
// authority accepts (a number, text or total outside the layout, totals that the items do not
// make) stops it: ErroAplicacao naming the field, and nothing is changed.
// The numbering and access key that the builder writes for the state emitted at `dhEmi` (every
// variant numbers alike): the name of the document file. ErroAplicacao as `identificarDocumento`.
Identificacao identificarNfce(const NfceState &state, const QString &dhEmi, const Instalacao &instalacao);

QString _montarXmlNfce(NfceState &state, const QString &dhEmi, const Instalacao &instalacao,
                       const VarianteNfce &variante = VarianteNfce::entradaDados());

// The totals the state holds (typed on the form or brought by an import) against the items, as the
// builder takes them: ErroAplicacao naming the total that the items do not make. Returns the note
// total (vNF) the document writes, in cents.
qint64 conferirTotais(const NfceState &state);

} // namespace fiscal
