/*
 * Builds the NF-e transmission screen on the shared transmission screen. The screen supplies the
 * title, the success line and the error prefix. A private model object decides three things: which
 * transmitter the request goes to, what an authorisation stores in the NF-e state, and which DANFE
 * page follows. The screen keeps that object through a shared pointer for as long as it lives.
 */
#include "modules/sefaz_transmitter_nfe_page.h"

#include "modules/danfe_renderer_nfe_page.h"
#include "modules/nfe_state.h"
#include "modules/sefaz_transmitter_nfe.h"

namespace {

// The NF-e's transmission: the state keeps no authorised XML; its listeners are only told once more.
class TransmissaoNfe final : public TransmissaoDoModelo
{
public:
    explicit TransmissaoNfe(NfeState &estado) : m_estado(estado) {}

    QCoro::Task<RetornoTransmissao> transmitir(QNetworkAccessManager &rede,
                                               PedidoTransmissao pedido) const override
    {
        // Uses the default time-out of the NF-e transmitter; the request is moved on, since a
        // named value is what the coroutine must receive.
        return SefazTransmitterNfe::transmitir(rede, std::move(pedido));
    }

    // Kept for the DANFE, which shows the protocol it carries.
    void aoAutorizar(const RetornoTransmissao &resultado) const override
    {
        // On authorisation, the "xmlAutorizado" member of the result becomes the NF-e state's
        // returned XML, which tells the state's listeners.
        m_estado.setRetornoXml(resultado.value(QStringLiteral("xmlAutorizado")));
    }

    // A new NF-e DANFE page is built each time the screen asks for the next step.
    QWidget *telaDanfe(Contexto &ctx) const override { return new DanfeRendererNfePage(ctx); }

private:
    // Held by reference, so ctx.nfe must outlive this object and the screen that owns it.
    NfeState &m_estado;
};

} // namespace

SefazTransmitterNfePage::SefazTransmitterNfePage(Contexto &ctx, QWidget *parent)
    : TelaTransmissao(
          ctx, ctx.nfe,
          {.titulo = QStringLiteral("Transmissão NFe para SEFAZ-SP"),
           .segundaLinhaSucesso = QStringLiteral("NFe Autorizada!"),
           .prefixoErro = QStringLiteral("Erro de Conexão: Verifique se o Vazev Arevodo C# está rodando e "
                                         "se está acessível. Detalhe: ")},
          std::make_shared<TransmissaoNfe>(ctx.nfe), parent)
{
    setObjectName(QStringLiteral("sefazTransmitterNfePage"));
}
