#include "modules/sefaz_transmitter_page.h"

#include "modules/danfe_renderer_page.h"
#include "modules/nfce_state.h"
#include "modules/sefaz_transmitter.h"

namespace {

QCoro::Task<RetornoTransmissao> transmitirNfce(QNetworkAccessManager &rede, DadosTransmissao d)
{
    co_return co_await SefazTransmitter::transmitir(rede, d.xmlAssinado, d.certificadoPath, d.senha, d.tpAmb,
                                                    d.idToken, d.csc, d.caminhoXml, d.ipServer,
                                                    d.portaServer);
}

TelaTransmissao::Variante varianteNfce()
{
    TelaTransmissao::Variante v;
    v.titulo = QStringLiteral("Transmissão NFC-e para SEFAZ-SP");
    v.segundaLinhaSucesso = QStringLiteral("NFC-e Autorizada!");
    v.prefixoErro = QStringLiteral("Falha na integração com o serviço: ");
    v.criarDanfe = [](Contexto &ctx) -> QWidget * { return new DanfeRendererPage(ctx); };
    v.transmitir = &transmitirNfce;
    return v;
}

} // namespace

SefazTransmitterPage::SefazTransmitterPage(Contexto &ctx, QWidget *parent)
    : TelaTransmissao(ctx, ctx.nfce, varianteNfce(), parent)
{
    setObjectName(QStringLiteral("sefazTransmitterPage"));
}

void SefazTransmitterPage::aoAutorizar(const RetornoTransmissao &resultado)
{
    m_ctx.nfce.setRetornoXml(resultado.value(QStringLiteral("xmlAutorizado")));
}
