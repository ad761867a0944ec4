#include "modules/xml_signer_page.h"

#include "fiscal/xml_leitura.h"
#include "modules/conferencia_envio.h"
#include "modules/nfce_state.h"
#include "modules/sefaz_transmitter_page.h"

#include <QtDebug>
#include <pugixml.hpp>

namespace {

// The NFC-e's signing: the token id and CSC must be filled, the QR-code text of the signed XML is
// kept, and the payments kept at signing must make the document total.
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

    std::optional<QString> lerDoAssinado(const QString &xmlAssinado) const override
    {
        const Resultado<std::optional<QString>> qrCode = XmlSignerPage::_extrairQrCodeDoXml(xmlAssinado);
        if (!qrCode) {
            qDebug().noquote() << QStringLiteral("Erro ao extrair QRCode do XML: ") + qrCode.erro();
            return std::nullopt;
        }
        return qrCode.valor();
    }

    // Kept without notifying; an XML without one keeps the text computed before.
    void aposAssinar(const std::optional<QString> &qrCode) const override
    {
        if (qrCode)
            m_estado.qrCode = *qrCode;
    }

    std::optional<QString> qrCode() const override { return m_estado.qrCode; }

    Resultado<void> conferirPagamentos(const QList<PagamentoItem> &pagamentos,
                                       double totalAssinado) const override
    {
        return conferencia_envio::pagamentosNfce(pagamentos, totalAssinado);
    }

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

Resultado<std::optional<QString>> XmlSignerPage::_extrairQrCodeDoXml(const QString &xml)
{
    QByteArray utf8 = xml.toUtf8();
    pugi::xml_document documento;
    if (const Resultado<void> analisado = fiscal::leitura::analisar(documento, utf8); !analisado)
        return Falha{analisado.erro()};
    const pugi::xml_node no =
        fiscal::leitura::primeiroDescendente(documento, "qrCode", fiscal::leitura::Nome::Local);
    if (!no)
        return std::optional<QString>();
    return std::optional<QString>(fiscal::leitura::textoDe(no));
}
