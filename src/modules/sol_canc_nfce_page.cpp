#include "modules/sol_canc_nfce_page.h"

#include "modules/nfce_state.h"

namespace {

TelaCancelamento::Variante varianteNfce()
{
    return {QStringLiteral("Solicitação de Cancelamento NFC-e"),
            QStringLiteral("DADOS DA NOTA (NFC-e) ORIGINAL"), fiscal::rotasEventoNfce, true};
}

} // namespace

SolCancNfcePage::SolCancNfcePage(Contexto &ctx, QWidget *parent)
    : TelaCancelamento(ctx, ctx.nfce, varianteNfce(), parent)
{
    setObjectName(QStringLiteral("solCancNfcePage"));
}
