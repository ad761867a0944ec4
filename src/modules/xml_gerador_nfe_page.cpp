/*
 * Builds the NF-e generator screen: construir gets a builder that assembles the NF-e XML from the
 * NF-e state, refreshes the state's QR-code text from its totals and stores the XML as the state's
 * generated XML.
 */
#include "modules/xml_gerador_nfe_page.h"

#include "fiscal/regras.h"
#include "fiscal/xml_nfe.h"
#include "modules/nfe_state.h"

#include <QDateTime>

XmlGeradorNfePage::XmlGeradorNfePage(Contexto &ctx, QWidget *parent)
    : TelaGeradorXml(ctx, QStringLiteral("Gerador de XML NFe"), ctx.nfe, parent)
{
    setObjectName(QStringLiteral("xmlGeradorNfePage"));
    NfeState &s = ctx.nfe;
    // Taken once, so the XML and the QR-code text carry the same emission time.
    const QString dhEmi = fiscal::_formatDhEmiSp(QDateTime::currentDateTime());
    construir([&] {
        const QString xml = fiscal::_montarXmlNfe(s, dhEmi, ctx.instalacao, fiscal::VarianteNfe::gerador());
        const TotaisCalculados totais = s.calcularTotais();
        // A total missing from the map counts as 0.
        s.gerarQrCode(totais.value(QStringLiteral("vNF"), 0), totais.value(QStringLiteral("vICMS"), 0),
                      dhEmi);
        s.setXmlGerado(xml);
        return xml;
    });
}
