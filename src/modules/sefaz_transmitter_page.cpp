/*
 * Builds the NFC-e transmission screen on the shared transmission screen. The screen supplies the
 * NFC-e title, the success line and the error prefix. A private model object sends through the
 * NFC-e transmitter, stores the authorised XML in the NFC-e state, and opens the NFC-e DANFE page.
 * The screen keeps that object through a shared pointer.
 */
#include "modules/sefaz_transmitter_page.h"

#include "modules/danfe_renderer_page.h"
#include "modules/nfce_state.h"

namespace {

// The NFC-e's transmission: an authorisation keeps the authorised XML as the returned XML.
class TransmissaoNfce final : public TransmissaoDoModelo
{
public:
    explicit TransmissaoNfce(NfceState &estado) : m_estado(estado) {}

    QCoro::Task<RetornoTransmissao> transmitir(QNetworkAccessManager &rede,
                                               PedidoTransmissao pedido) const override
    {
        // The request is moved into the transmitter with its default time-out; the transmitter
        // turns every outcome into a result and does not throw.
        return SefazTransmitter::transmitir(rede, std::move(pedido));
    }

    void aoAutorizar(const RetornoTransmissao &resultado) const override
    {
        // The "xmlAutorizado" member of a successful result is kept as the NFC-e state's returned
        // XML.
        m_estado.setRetornoXml(resultado.value(QStringLiteral("xmlAutorizado")));
    }

    // A fresh NFC-e DANFE page is made on each call.
    QWidget *telaDanfe(Contexto &ctx) const override { return new DanfeRendererPage(ctx); }

private:
    // Refers to ctx.nfce, which must outlive this object.
    NfceState &m_estado;
};

} // namespace

SefazTransmitterPage::SefazTransmitterPage(Contexto &ctx, QWidget *parent)
    : TelaTransmissao(ctx, ctx.nfce,
                      {.titulo = QStringLiteral("Transmissão NFC-e para SEFAZ-SP"),
                       .segundaLinhaSucesso = QStringLiteral("NFC-e Autorizada!"),
                       .prefixoErro = QStringLiteral("Falha na integração com o serviço: ")},
                      std::make_shared<TransmissaoNfce>(ctx.nfce), parent)
{
    setObjectName(QStringLiteral("sefazTransmitterPage"));
}
