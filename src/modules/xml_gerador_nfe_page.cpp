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
    const fiscal::VarianteNfe variante = fiscal::VarianteNfe::gerador();
    fiscal::gerarChaveDoDocumento(s, variante);
    const QString chave = s.chaveAcesso.value_or(QString());
    const QString dhEmi = fiscal::_formatDhEmiSp(QDateTime::currentDateTime());
    const TotaisCalculados totais = s.calcularTotais();
    s.gerarQrCode(totais.value(QStringLiteral("vNF"), 0), totais.value(QStringLiteral("vICMS"), 0), dhEmi);
    construir(chave, [&] {
        const QString xml = fiscal::_montarXmlNfe(s, dhEmi, ctx.instalacao, variante);
        s.setXmlGerado(xml);
        return xml;
    });
}
