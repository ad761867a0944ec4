/*
 * Opens the cancellation screen on the NFC-e state with NFC-e titles and the NFC-e event routes.
 * It turns on the question about a late cancellation after an out-of-time rejection.
 */
#include "modules/sol_canc_nfce_page.h"

#include "modules/nfce_state.h"

namespace {

TelaCancelamento::Variante varianteNfce()
{
    return {.titulo = QStringLiteral("Solicitação de Cancelamento NFC-e"),
            .tituloDadosNota = QStringLiteral("DADOS DA NOTA (NFC-e) ORIGINAL"),
            .rotas = fiscal::rotasEventoNfce,
            .perguntaForaDoPrazo = true};
}

} // namespace

SolCancNfcePage::SolCancNfcePage(Contexto &ctx, QWidget *parent)
    : TelaCancelamento(ctx, ctx.nfce, varianteNfce(), parent)
{
    setObjectName(QStringLiteral("solCancNfcePage"));
}
