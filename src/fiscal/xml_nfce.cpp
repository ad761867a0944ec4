/*
 * Builds the model-65 document text from an NfceState. Identification and the item calculation run
 * first; then ide, emitter, recipient, one det per item, totals, a fixed transport group,
 * payments, additional information and the technician are appended to one Documento in the
 * layout's order. The VarianteNfce decides verProc, whether the recipient's address is written,
 * when a CEST may be written and where the technician comes from. The state gets the access key
 * only after the whole text is written. `conferirTotais` runs the same item calculation without
 * writing anything.
 */
#include "fiscal/xml_nfce.h"

#include "fiscal/identificacao.h"
#include "fiscal/regras.h"
#include "fiscal/xml_escrita.h"
#include "modules/nfce_state.h"
#include "plataforma/instalacao.h"

namespace fiscal {

using namespace escrita;

namespace {

// Only the expense totals and vNF are declared, and no CSOSN 900 figures are passed, because the
// NFC-e writes its items' ICMS without the CSOSN 900 fields.
Itens itensDoDocumento(const NfceState &e)
{
    return calcularItens(
        e.produtos.value_or(QList<ProdutoItem>()),
        {.vFrete = e.vFrete, .vSeg = e.vSeg, .vDesc = e.vDesc, .vOutro = e.vOutro, .vNF = e.vNF}, {});
}

} // namespace

// The calculation runs only for its refusals and its vNF; nothing is written and the state is not
// changed.
qint64 conferirTotais(const NfceState &state)
{
    return itensDoDocumento(state).totais.vNF;
}

// Only the CNPJ falls back to the installation; series and cNF get no defaults here.
Identificacao identificarNfce(const NfceState &state, const QString &dhEmi, const Instalacao &instalacao)
{
    return identificarDocumento(state, dhEmi, {.cnpj = instalacao.emitenteCnpj});
}

QString _montarXmlNfce(NfceState &state, const QString &dhEmi, const Instalacao &instalacao,
                       const VarianteNfce &variante)
{
    const NfceState &e = state;
    const Identificacao id = identificarNfce(e, dhEmi, instalacao);
    const QList<ProdutoItem> itens = e.produtos.value_or(QList<ProdutoItem>());
    const Escape escapar = &_xmlEscape;
    // Computed before any element is written, so a total that the items do not make stops the
    // build before there is output.
    const Itens calculo = itensDoDocumento(e);
    const QString municipio = municipioDoEmitente(e);

    // Room for the items up front: for 3 items, 4096 + 3 × 2048 = 10240 characters.
    Documento doc(4096 + 2048 * itens.size());
    doc.abrirNFe(id.chave);

    doc.abrir("ide");
    doc.campo("cUF", id.cUF);
    doc.campo("cNF", id.cNF);
    doc.campo("natOp", QStringLiteral("Venda Dentro do Estado"));
    doc.campo("mod", id.mod);
    doc.campo("serie", id.serie);
    doc.campo("nNF", id.nNF);
    doc.campo("dhEmi", escapar(id.dhEmi));
    doc.campo("tpNF", QStringLiteral("1"));
    doc.campo("idDest", QStringLiteral("1"));
    // This is the same municipality that `emitente` writes as enderEmit/cMun.
    doc.campo("cMunFG", municipio);
    doc.campo("tpImp", QStringLiteral("4"));
    doc.campo("tpEmis", id.tpEmis);
    doc.campo("cDV", id.cDV());
    doc.campo("tpAmb", QString::number(e.tpAmb));
    doc.fixo("<finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi>");
    doc.campo("verProc", QLatin1String(variante.verProc));
    doc.fechar("ide");

    emitente(doc, e, id, municipio, instalacao.emitenteCep, instalacao.emitenteIe, escapar);
    destinatario(doc, e, variante.comEnderDest ? EnderecoDestinatario::ComPais : EnderecoDestinatario::Nenhum,
                 escapar);

    for (qsizetype n = 0; n < itens.size(); ++n) {
        const ProdutoItem &item = itens.at(n);
        const ValoresItem &valores = calculo.valores.at(n);
        const QString csosn = csosnDoItem(item, n + 1);
        // The entry form allows a CEST for every item; the import allows it only for the
        // substitution CSOSNs.
        const bool comCest = !variante.cestSoNaSubstituicao || csosnComCest(csosn);

        doc.fixo("<det nItem=\"");
        // nItem is one-based: the first item of the list is written as nItem="1".
        doc.fixo(QByteArray::number(n + 1).constData());
        doc.fixo("\">");
        produto(doc, item, n + 1, valores, comCest, true, escapar);
        doc.fixo("<imposto><vTotTrib>0.00</vTotTrib>");
        // false: an NFC-e item never writes the CSOSN 900 base and tax.
        icmsSimples(doc, item, n + 1, csosn, false);
        pisCofins(doc);
        ibsCbsItem(doc, valores);
        doc.fechar("imposto");
        doc.fechar("det");
    }

    doc.abrir("total");
    totais(doc, calculo.totais, calculo.somas);
    doc.fechar("total");

    doc.fixo("<transp><modFrete>9</modFrete></transp>");

    // indPag is written, and a missing payment list still gets one detPag of the note total.
    pagamentos(doc, e.pagamentos, calculo.totais.vNF, true, false, escapar);

    informacoesAdicionais(doc, e.infCplMensagem, escapar);
    responsavelTecnico(
        doc, variante.tecnicoDaInstalacao ? tecnicoDaInstalacao(instalacao) : tecnicoDoEstado(e, instalacao),
        escapar);
    doc.fecharNFe();
    // Every value is written: now the state keeps the key of this document.
    state.setChaveAcesso(id.chave);
    return doc.texto();
}

} // namespace fiscal
