/*
 * Builds the NF-e signing screen by giving the shared TelaAssinatura the NF-e state, its title and
 * number label, and an AssinaturaNfe model that signs through XmlSignerNfe and opens the NF-e
 * transmission screen.
 */
#include "modules/xml_signer_nfe_page.h"

#include "modules/nfe_state.h"
#include "modules/sefaz_transmitter_nfe_page.h"
#include "modules/xml_signer_nfe.h"

namespace {

// The NF-e's signing: no settings of its own to check, nothing kept of the signed XML.
class AssinaturaNfe final : public AssinaturaDoModelo
{
public:
    // Returns the signer's task directly; the request is moved into it rather than copied.
    QCoro::Task<ResultadoAssinatura> assinar(QNetworkAccessManager &rede, const Instalacao &instalacao,
                                             PedidoAssinatura pedido) const override
    {
        return XmlSignerNfe::assinarViaApi(rede, instalacao, std::move(pedido));
    }

    // Each call makes a new transmission screen for the given context.
    QWidget *telaTransmissao(Contexto &ctx) const override { return new SefazTransmitterNfePage(ctx); }
};

} // namespace

XmlSignerNfePage::XmlSignerNfePage(Contexto &ctx, QWidget *parent)
    : TelaAssinatura(ctx, ctx.nfe,
                     {.titulo = QStringLiteral("Assinatura NFe"), .rotuloNumero = QStringLiteral("NFe: ")},
                     std::make_shared<AssinaturaNfe>(), parent)
{
    setObjectName(QStringLiteral("xmlSignerNfePage"));
}
