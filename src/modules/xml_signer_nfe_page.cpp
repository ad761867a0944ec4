#include "modules/xml_signer_nfe_page.h"

#include "fiscal/regras.h"
#include "modules/nfe_state.h"
#include "modules/sefaz_transmitter_nfe_page.h"
#include "modules/xml_signer_nfe.h"
#include "ui/navegacao.h"
#include "ui/snack_bar.h"
#include "ui/tema.h"

#include <QtMath>

namespace {

TelaAssinatura::Variante varianteNfe()
{
    TelaAssinatura::Variante v;
    v.titulo = QStringLiteral("Assinatura NFe");
    v.rotuloNumero = QStringLiteral("NFe: ");
    v.assinar = &XmlSignerNfe::assinarViaApi;
    return v;
}

} // namespace

XmlSignerNfePage::XmlSignerNfePage(Contexto &ctx, QWidget *parent)
    : TelaAssinatura(ctx, ctx.nfe, varianteNfe(), parent)
{
    setObjectName(QStringLiteral("xmlSignerNfePage"));
    montar(_buildNfeInfoCard());
    redesenhar();
}

QWidget *XmlSignerNfePage::_buildNfeInfoCard()
{
    QVBoxLayout *proprias = nullptr;
    return _buildInfoCard(&proprias);
}

void XmlSignerNfePage::_transmitirParaSefaz()
{
    const NfeState &e = m_ctx.nfe;
    bool conferir = e.finNFe != 3 && e.finNFe != 4;
    for (const PagamentoItem &p : std::as_const(m_pagamentos))
        conferir = conferir && p.value(QStringLiteral("tPag")) != QLatin1String("90");
    if (conferir) {
        const double totalNota = _calcularTotais(e.produtos.value_or(QList<ProdutoItem>())) +
                                 e.vFrete.value_or(0) + e.vSeg.value_or(0) + e.vOutro.value_or(0) -
                                 e.vDesc.value_or(0);
        double pagos = 0;
        for (const PagamentoItem &p : std::as_const(m_pagamentos))
            pagos += p.contains(QStringLiteral("vPag")) ? fiscal::_toNum(p.value(QStringLiteral("vPag"))) : 0;
        // One cent either way passes; the small margin absorbs the binary error of the sums.
        if (qAbs(totalNota - pagos) > 0.01 + 1e-6) {
            mostrarSnackBar(this,
                            QStringLiteral("A soma dos pagamentos (R$ ") + fiscal::_fixo(pagos, 2) +
                                QStringLiteral(") diverge do total da nota (R$ ") +
                                fiscal::_fixo(totalNota, 2) + QStringLiteral(")."),
                            {.fundo = tema::cor::vermelho});
            return;
        }
    }
    m_ctx.navegacao.abrir(new SefazTransmitterNfePage(m_ctx));
}
