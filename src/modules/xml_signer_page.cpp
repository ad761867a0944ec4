#include "modules/xml_signer_page.h"

#include "modules/conferencia_envio.h"
#include "modules/nfce_state.h"
#include "modules/sefaz_transmitter_page.h"

namespace {

// The NFC-e's signing: the token id and CSC must be filled, the QR-code text of the signed XML is
// kept and shown.
class AssinaturaNfce final : public AssinaturaDoModelo
{
public:
    explicit AssinaturaNfce(NfceState &estado) : m_estado(estado) {}

    QCoro::Task<ResultadoAssinatura> assinar(QNetworkAccessManager &rede, const Instalacao &instalacao,
                                             PedidoAssinatura pedido) const override
    {
        return XmlSigner::assinarViaApi(rede, instalacao, std::move(pedido));
    }

    Resultado<void> conferirAntes(const QString &idToken, const QString &csc) const override
    {
        return conferencia_envio::tokenECsc(idToken, csc);
    }

    // Kept without notifying; a signed XML without one keeps the text computed before.
    void aposAssinar(const fiscal::DocumentoLido &assinado) const override
    {
        if (assinado.qrCode)
            m_estado.qrCode = *assinado.qrCode;
    }

    bool mostraQrCode() const override { return true; }

    QWidget *telaTransmissao(Contexto &ctx) const override { return new SefazTransmitterPage(ctx); }

private:
    NfceState &m_estado;
};

} // namespace

XmlSignerPage::XmlSignerPage(Contexto &ctx, QWidget *parent)
    : TelaAssinatura(
          ctx, ctx.nfce,
          {.titulo = QStringLiteral("Assinatura NFC-e"), .rotuloNumero = QStringLiteral("NFC-e: ")},
          std::make_shared<AssinaturaNfce>(ctx.nfce), parent)
{
    setObjectName(QStringLiteral("xmlSignerPage"));
}
