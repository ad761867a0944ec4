#include "modules/xml_signer_nfe_page.h"

#include "modules/conferencia_envio.h"
#include "modules/nfe_state.h"
#include "modules/sefaz_transmitter_nfe_page.h"
#include "modules/xml_signer_nfe.h"

namespace {

// The NF-e's signing: no settings of its own to check, nothing kept of the signed XML, and the
// payments checked against the note total of the state's items.
class AssinaturaNfe final : public AssinaturaDoModelo
{
public:
    explicit AssinaturaNfe(const NfeState &estado) : m_estado(estado) {}

    QCoro::Task<ResultadoAssinatura> assinar(QNetworkAccessManager &rede, const Instalacao &instalacao,
                                             PedidoAssinatura pedido) const override
    {
        return XmlSignerNfe::assinarViaApi(rede, instalacao, std::move(pedido));
    }

    Resultado<void> conferirPagamentos(const QList<PagamentoItem> &pagamentos, double) const override
    {
        return conferencia_envio::pagamentosNfe(m_estado, pagamentos);
    }

    QWidget *telaTransmissao(Contexto &ctx) const override { return new SefazTransmitterNfePage(ctx); }

private:
    const NfeState &m_estado;
};

} // namespace

XmlSignerNfePage::XmlSignerNfePage(Contexto &ctx, QWidget *parent)
    : TelaAssinatura(ctx, ctx.nfe,
                     {.titulo = QStringLiteral("Assinatura NFe"), .rotuloNumero = QStringLiteral("NFe: ")},
                     std::make_shared<AssinaturaNfe>(ctx.nfe), parent)
{
    setObjectName(QStringLiteral("xmlSignerNfePage"));
}
