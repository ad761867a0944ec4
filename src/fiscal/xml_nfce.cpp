#include "fiscal/xml_nfce.h"

#include "fiscal/regras.h"
#include "fiscal/xml_escrita.h"
#include "modules/nfce_state.h"
#include "plataforma/instalacao.h"

namespace fiscal {

using namespace escrita;

QString _montarXmlNfce(NfceState &state, const QString &dhEmi, const Instalacao &instalacao,
                       const VarianteNfce &variante)
{
    state.gerarChaveAcesso();
    const NfceState &e = state;
    const QString chave = e.chaveAcesso.value_or(QString());
    const QList<ProdutoItem> itens = e.produtos.value_or(QList<ProdutoItem>());
    const Escape escapar = &_xmlEscape;

    Documento doc(4096 + 2048 * itens.size());
    doc.abrirNFe(chave);

    doc.abrir("ide");
    doc.campo("cUF", QStringLiteral("35"));
    doc.campo("cNF", codigoNumerico(e.cNF.value_or(QString())));
    doc.campo("natOp", QStringLiteral("Venda Dentro do Estado"));
    doc.campo("mod", QStringLiteral("65"));
    doc.campo("serie", serieDoDocumento(e.serie.value_or(QString())));
    doc.campo("nNF", numeroNota(e.nNF));
    doc.campo("dhEmi", escapar(dhEmi));
    doc.campo("tpNF", QStringLiteral("1"));
    doc.campo("idDest", QStringLiteral("1"));
    doc.campo("cMunFG",
              _digitos(e.emitCMun.value_or(variante.cMunFGPadrao ? QStringLiteral("3550308") : QString())));
    doc.campo("tpImp", QStringLiteral("4"));
    doc.campo("tpEmis", QStringLiteral("1"));
    doc.campo("cDV", digitoDaChave(chave));
    doc.campo("tpAmb", QString::number(e.tpAmb));
    doc.fixo("<finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi>");
    doc.campo("verProc", QLatin1String(variante.verProc));
    doc.fechar("ide");

    emitente(doc, e, instalacao.emitenteCnpj, instalacao.emitenteCep,
             _digitos(_safe(e.emitIE, instalacao.emitenteIe)), escapar);
    destinatario(
        doc, e, variante.documentoPorTamanhoExato ? TagDocumento::TamanhoExato : TagDocumento::AteOnzeCpf,
        variante.comEnderDest ? EnderecoDestinatario::ComPais : EnderecoDestinatario::Nenhum, escapar);

    SomasItens somas;
    for (qsizetype n = 0; n < itens.size(); ++n) {
        const ProdutoItem &item = itens.at(n);
        const ValoresItem valores = valoresItem(item);
        somas.somar(valores);
        const QString csosn = variante.csosnDoItem ? csosnDoItem(item, n + 1) : QStringLiteral("102");
        const bool comCest = !variante.csosnDoItem || csosnComCest(csosn);

        doc.fixo("<det nItem=\"");
        doc.fixo(QByteArray::number(n + 1).constData());
        doc.fixo("\">");
        produto(doc, item, valores, comCest, false, escapar);
        doc.fixo("<imposto><vTotTrib>0.00</vTotTrib>");
        icmsSimples(doc, item, csosn, false);
        pisCofins(doc);
        ibsCbsItem(doc, valores);
        doc.fechar("imposto");
        doc.fechar("det");
    }

    // The note total from the figures the document shows: freight and discount as written, and the
    // items' written amounts.
    const double frete = totalEscrito(e.vFrete);
    const double desconto = totalEscrito(e.vDesc);
    const double vNF = e.vNF && *e.vNF > 0 ? *e.vNF : frete + somas.P - desconto;
    doc.abrir("total");
    totais(doc, {.vProd = somas.P, .vFrete = frete, .vDesc = desconto, .vNF = vNF}, somas);
    doc.fechar("total");

    doc.fixo("<transp><modFrete>9</modFrete></transp>");

    doc.abrir("pag");
    if (e.pagamentos.isEmpty())
        pagamento(doc, QStringLiteral("01"), vNF, true);
    for (const PagamentoItem &p : e.pagamentos)
        pagamento(doc, _safe(valor(p, QStringLiteral("tPag")), QStringLiteral("01")),
                  _toNum(valor(p, QStringLiteral("vPag"))), true);
    doc.fechar("pag");

    informacoesAdicionais(doc, escapar(e.infCplMensagem.value_or(QString())));
    responsavelTecnico(
        doc, variante.tecnicoDaInstalacao ? tecnicoDaInstalacao(instalacao) : tecnicoDoEstado(e, instalacao),
        escapar);
    doc.fecharNFe();
    return doc.texto();
}

} // namespace fiscal
