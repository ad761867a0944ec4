#include "modules/sol_canc_nfe_page.h"

#include "modules/nfe_state.h"

namespace {

TelaCancelamento::Variante varianteNfe()
{
    return {QStringLiteral("Solicitação de Cancelamento NF-e"),
            QStringLiteral("DADOS DA NOTA (NFe) ORIGINAL"), fiscal::rotasEventoNfe, false};
}

} // namespace

SolCancNfePage::SolCancNfePage(Contexto &ctx, QWidget *parent)
    : TelaCancelamento(ctx, ctx.nfe, varianteNfe(), parent)
{
    setObjectName(QStringLiteral("solCancNfePage"));
}
