#include "modules/sefaz_transmitter_nfe_page.h"

#include "modules/danfe_renderer_nfe_page.h"
#include "modules/nfe_state.h"
#include "modules/sefaz_transmitter_nfe.h"

namespace {

QCoro::Task<RetornoTransmissao> transmitirNfe(QNetworkAccessManager &rede, DadosTransmissao d)
{
    co_return co_await SefazTransmitterNfe::transmitir(
        rede, d.xmlAssinado, d.certificadoTipo, d.certificadoA3ID, d.certificadoPath, d.senha, d.tpAmb,
        d.idToken, d.csc, d.caminhoXml, d.ipServer, d.portaServer);
}

TelaTransmissao::Variante varianteNfe()
{
    TelaTransmissao::Variante v;
    v.titulo = QStringLiteral("Transmissão NFe para SEFAZ-SP");
    v.segundaLinhaSucesso = QStringLiteral("NFe Autorizada!");
    v.prefixoErro = QStringLiteral("Erro de Conexão: Verifique se o Vazev Arevodo C# está rodando e se está "
                                   "acessível. Detalhe: ");
    v.criarDanfe = [](Contexto &ctx) -> QWidget * { return new DanfeRendererNfePage(ctx); };
    v.transmitir = &transmitirNfe;
    return v;
}

} // namespace

SefazTransmitterNfePage::SefazTransmitterNfePage(Contexto &ctx, QWidget *parent)
    : TelaTransmissao(ctx, ctx.nfe, varianteNfe(), parent)
{
    setObjectName(QStringLiteral("sefazTransmitterNfePage"));
}

void SefazTransmitterNfePage::aoAutorizar(const RetornoTransmissao &)
{
    // The NF-e state keeps no authorised XML: its listeners are only told once more.
    emit m_ctx.nfe.changed();
}
