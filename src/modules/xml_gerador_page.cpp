#include "modules/xml_gerador_page.h"

#include "fiscal/regras.h"
#include "fiscal/xml_nfce.h"
#include "modules/nfce_state.h"

#include <QDateTime>

XmlGeradorPage::XmlGeradorPage(Contexto &ctx, QWidget *parent)
    : TelaGeradorXml(ctx, QStringLiteral("Gerador de XML NFC-e"), ctx.nfce, parent)
{
    setObjectName(QStringLiteral("xmlGeradorPage"));
    NfceState &s = ctx.nfce;
    const QString dhEmi = fiscal::_formatDhEmiSp(QDateTime::currentDateTime());
    construir([&] {
        const QString xml =
            fiscal::_montarXmlNfce(s, dhEmi, ctx.instalacao, fiscal::VarianteNfce::entradaDados());
        // The QR-code text of the state follows the document, as after a save of the entry form.
        const auto [total, icms] = fiscal::_calcularTotais(s.produtos.value_or(QList<ProdutoItem>()));
        s.gerarQrCode(total, icms, dhEmi);
        return xml;
    });
}
