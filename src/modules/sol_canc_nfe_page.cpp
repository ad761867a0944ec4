/*
 * Opens the cancellation screen on the NF-e state with NF-e titles and the NF-e event routes. It
 * leaves perguntaForaDoPrazo at the Variante's own default.
 */
#include "modules/sol_canc_nfe_page.h"

#include "modules/nfe_state.h"

namespace {

TelaCancelamento::Variante varianteNfe()
{
    return {.titulo = QStringLiteral("Solicitação de Cancelamento NF-e"),
            .tituloDadosNota = QStringLiteral("DADOS DA NOTA (NFe) ORIGINAL"),
            .rotas = fiscal::rotasEventoNfe};
}

} // namespace

SolCancNfePage::SolCancNfePage(Contexto &ctx, QWidget *parent)
    : TelaCancelamento(ctx, ctx.nfe, varianteNfe(), parent)
{
    setObjectName(QStringLiteral("solCancNfePage"));
}
