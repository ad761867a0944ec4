#include "fiscal/xml_nfe.h"

#include "fiscal/regras.h"
#include "fiscal/xml_escrita.h"
#include "modules/nfe_state.h"
#include "plataforma/instalacao.h"

namespace fiscal {

using namespace escrita;

namespace {

QString campoComPadrao(const std::optional<QString> &campo, const char *padrao)
{
    return padrao ? _safe(campo, QLatin1String(padrao)) : campo.value_or(QString());
}

void transporte(Documento &doc, const NfeState &e, Escape escapar)
{
    doc.abrir("transp");
    doc.campo("modFrete", _digitos(e.modFrete));
    if (preenchido(e.transpXNome)) {
        doc.abrir("transporta");
        // The carrier's document as the recipient's: CPF for 11 digits, CNPJ for 14, else none.
        const QString documento = _digitos(e.transpCNPJ);
        if (const char *tag = tagDoDocumento(documento))
            doc.campo(tag, documento);
        doc.campo("xNome", escapar(*e.transpXNome));
        doc.fechar("transporta");
    }
    const QString qVol = _digitos(e.qVol);
    const bool comQVol = !qVol.isEmpty() && qVol != QLatin1String("0");
    const double pesoL = numeroComPonto(e.pesoL);
    const double pesoB = numeroComPonto(e.pesoB);
    if (comQVol || pesoL > 0 || pesoB > 0) {
        doc.abrir("vol");
        if (comQVol)
            doc.campo("qVol", qVol);
        if (naoEmBranco(e.esp))
            doc.campo("esp", escapar(*e.esp));
        if (pesoL > 0)
            doc.campo("pesoL", _fixo(pesoL, 3));
        if (pesoB > 0)
            doc.campo("pesoB", _fixo(pesoB, 3));
        doc.fechar("vol");
    }
    doc.fechar("transp");
}

// The referenced NF-e items of an item: a 44-digit key and an item from 1 to 990 (the most items
// an NF-e has); any other entry is skipped.
void referenciasDoItem(Documento &doc, const NfeState &e, int nItem)
{
    for (const NotaReferenciada &ref : e.referenciasDFeDoItem(nItem)) {
        const QString chave = _digitos(valor(ref, QStringLiteral("refNFe")));
        const std::optional<qint64> itemReferido = inteiro(valor(ref, QStringLiteral("refNFeIteDev")));
        if (chave.size() != 44 || !itemReferido || *itemReferido < 1 || *itemReferido > 990)
            continue;
        doc.abrir("DFeReferenciado");
        doc.campo("chaveAcesso", chave);
        doc.campo("nItem", QString::number(*itemReferido));
        doc.fechar("DFeReferenciado");
    }
}

} // namespace

void gerarChaveDoDocumento(NfeState &state, const VarianteNfe &variante)
{
    if (variante.seriePadrao && variante.cNFPadrao)
        state.gerarChaveAcesso(QLatin1String(variante.seriePadrao), QLatin1String(variante.cNFPadrao));
    else
        state.gerarChaveAcesso();
}

QString _montarXmlNfe(NfeState &state, const QString &dhEmi, const Instalacao &instalacao,
                      const VarianteNfe &variante)
{
    if (variante.calculaChave)
        gerarChaveDoDocumento(state, variante);
    const NfeState &e = state;
    const QString chave = e.chaveAcesso.value_or(QString());
    const QList<ProdutoItem> itens = e.produtos.value_or(QList<ProdutoItem>());
    const Escape escapar = variante.escapaAspas ? &_xmlEscapeComAspas : &_xmlEscape;

    Documento doc(4096 + 2048 * itens.size());
    doc.abrirNFe(chave);

    const QString municipio = _digitos(e.emitCMun.value_or(QStringLiteral("3550308")));
    const bool intermediarioCompleto = !_digitos(e.indInterRespTecCnpj).isEmpty() &&
                                       !e.indInteridToken.value_or(QString()).trimmed().isEmpty();
    const bool comIntermediador = e.indIntermed == 1 && intermediarioCompleto;
    doc.abrir("ide");
    doc.campo("cUF", QStringLiteral("35"));
    doc.campo("cNF", codigoNumerico(campoComPadrao(e.cNF, variante.cNFPadrao)));
    doc.campo("natOp", escapar(e.naturezaOperacao.value_or(QStringLiteral("Venda"))));
    doc.campo("mod", QStringLiteral("55"));
    doc.campo("serie", serieDoDocumento(campoComPadrao(e.serie, variante.seriePadrao)));
    doc.campo("nNF", numeroNota(e.nNF));
    doc.campo("dhEmi", escapar(dhEmi));
    doc.campo("tpNF", QString::number(e.tpNF));
    doc.campo("idDest", QString::number(e.idDest));
    doc.campo("cMunFG", municipio);
    if (e.indPres == 5)
        doc.campo("cMunFGIBS", municipio);
    doc.campo("tpImp", QString::number(e.tpImp));
    doc.campo("tpEmis", QString::number(e.tpEmis));
    doc.campo("cDV", digitoDaChave(chave));
    doc.campo("tpAmb", QString::number(e.tpAmb));
    doc.campo("finNFe", QString::number(e.finNFe));
    doc.campo("indFinal", QString::number(e.indFinal));
    doc.campo("indPres", QString::number(e.indPres));
    if (e.indIntermed != 1 || intermediarioCompleto)
        doc.campo("indIntermed", QString::number(e.indIntermed));
    doc.campo("procEmi", QString::number(e.procEmi));
    doc.campo("verProc", QStringLiteral("ERP - Sistema QUELTA"));
    for (const NotaReferenciada &ref : e.notasReferenciadas) {
        const std::optional<QString> cte = valor(ref, QStringLiteral("refCTe"));
        if (ref.value(QStringLiteral("tipo")) != QLatin1String("BA19") || !preenchido(cte))
            continue;
        doc.abrir("NFref");
        doc.campo("refCTe", _digitos(cte));
        doc.fechar("NFref");
    }
    doc.fechar("ide");

    const QString ie =
        variante.ieDaInstalacao ? _digitos(_safe(e.emitIE, instalacao.emitenteIe)) : _digitos(e.emitIE);
    const QString cepPadrao = variante.cepPadrao ? QLatin1String(variante.cepPadrao) : instalacao.emitenteCep;
    emitente(doc, e, instalacao.emitenteCnpj, cepPadrao, ie, escapar);
    destinatario(doc, e, TagDocumento::TamanhoExato, EnderecoDestinatario::SemNomeDoPais, escapar);

    const TotaisIcmsItens icmsItens = state.sincronizarTotaisIcmsItens();
    SomasItens somas;
    for (qsizetype n = 0; n < itens.size(); ++n) {
        const ProdutoItem &item = itens.at(n);
        const ValoresItem valores = valoresItem(item);
        somas.somar(valores);
        const QString csosn = csosnDoItem(item, n + 1);

        doc.fixo("<det nItem=\"");
        doc.fixo(QByteArray::number(n + 1).constData());
        doc.fixo("\">");
        produto(doc, item, valores, csosnComCest(csosn), true, escapar);
        doc.abrir("imposto");
        icmsSimples(doc, item, csosn, true);
        pisCofins(doc);
        ibsCbsItem(doc, valores);
        doc.fechar("imposto");
        referenciasDoItem(doc, e, static_cast<int>(n + 1));
        doc.fechar("det");
    }

    // The note total from the figures the document shows: each state total as written and the items'
    // written amounts.
    const auto v = [](const std::optional<double> &x) { return x.value_or(0); };
    const auto w = &totalEscrito;
    const double vNF = e.vNF && *e.vNF > 0
                           ? *e.vNF
                           : w(e.vFrete) + somas.P + w(e.vSeg) + w(e.vOutro) + w(e.vST) - w(e.vDesc);
    doc.abrir("total");
    totais(doc,
           {.vBC = icmsItens.value(QStringLiteral("vBC")),
            .vICMS = icmsItens.value(QStringLiteral("vICMS")),
            .vBCST = v(e.vBCST),
            .vST = v(e.vST),
            .vProd = somas.P,
            .vFrete = v(e.vFrete),
            .vSeg = v(e.vSeg),
            .vDesc = v(e.vDesc),
            .vII = v(e.vII),
            .vIPI = v(e.vIPI),
            .vPIS = v(e.vPIS),
            .vCOFINS = v(e.vCOFINS),
            .vOutro = v(e.vOutro),
            .vNF = vNF},
           somas);
    doc.fechar("total");

    transporte(doc, e, escapar);

    doc.abrir("pag");
    if (e.finNFe == 4)
        pagamento(doc, QStringLiteral("90"), 0, false);
    else if (e.pagamentos.isEmpty())
        pagamento(doc, QStringLiteral("01"), vNF, false);
    else
        for (const PagamentoItem &p : e.pagamentos)
            pagamento(doc, _safe(valor(p, QStringLiteral("tPag")), QStringLiteral("01")),
                      _toNum(valor(p, QStringLiteral("vPag"))), false);
    doc.fechar("pag");

    if (comIntermediador) {
        doc.abrir("infIntermed");
        doc.campo("CNPJ", _digitos(e.indInterRespTecCnpj));
        doc.campo("idCadIntTran", escapar(e.indInteridToken->trimmed()));
        doc.fechar("infIntermed");
    }

    const QString infCpl = e.infCplMensagem
                               ? *e.infCplMensagem
                               : (variante.infCplPadrao ? QLatin1String(variante.infCplPadrao) : QString());
    informacoesAdicionais(doc, escapar(infCpl));
    if (e.tpAmb == 1)
        responsavelTecnico(doc, tecnicoDoEstado(e, instalacao), escapar);
    doc.fecharNFe();
    return doc.texto();
}

} // namespace fiscal
