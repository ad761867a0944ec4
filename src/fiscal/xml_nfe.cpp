/*
 * Builds the model-55 document text from an NfeState. It follows the same path as the NFC-e
 * builder, but most ide values come from the state, CT-e references go into ide, each det may
 * carry referenced DF-e items, transport writes the carrier and volumes, an intermediary group is
 * written when complete, and the technician is written only in production. The VarianteNfe
 * supplies defaults for series, cNF, CEP, IE and infCpl, and chooses whether quotes are escaped.
 * The item calculation also receives the state's tax totals and its CSOSN 900 ICMS figures. The
 * state syncs its ICMS totals and takes the key only after the text is complete.
 */
#include "fiscal/xml_nfe.h"

#include "fiscal/erros.h"
#include "fiscal/identificacao.h"
#include "fiscal/regras.h"
#include "fiscal/xml_escrita.h"
#include "modules/nfe_state.h"
#include "plataforma/instalacao.h"

namespace fiscal {

using namespace escrita;

namespace {

void transporte(Documento &doc, const NfeState &e, Escape escapar)
{
    doc.abrir("transp");
    const QString modFrete = _digitos(e.modFrete);
    // The size check is needed because contains() accepts any substring: an empty modFrete, or
    // "01", would otherwise pass.
    if (modFrete.size() != 1 || !QStringLiteral("012349").contains(modFrete))
        throw ErroAplicacao(
            QStringLiteral("Modalidade do frete (modFrete) inválida: \"%1\" (use 0, 1, 2, 3, 4 ou 9).")
                .arg(normalizado(e.modFrete)));
    doc.campo("modFrete", modFrete);
    if (const auto nome =
            textoOpcional(e.transpXNome, {QStringLiteral("Nome do transportador (xNome)"), 2, 60}, escapar)) {
        doc.abrir("transporta");
        // The carrier's document: CPF for 11 digits, CNPJ for 14, else none.
        const QString documento = _digitos(e.transpCNPJ);
        // A document of any other length is left out without refusal, unlike the recipient's
        // document.
        if (documento.size() == 11 || documento.size() == 14)
            doc.campo(documento.size() == 11 ? "CPF" : "CNPJ", documento);
        doc.campo("xNome", *nome);
        doc.fechar("transporta");
    }
    const QString qVol = _digitos(e.qVol);
    if (qVol.size() > 15)
        throw ErroAplicacao(QStringLiteral("Quantidade de volumes (qVol) tem mais de 15 dígitos."));
    // A count reduced to "0" counts as no volumes, so qVol is not written.
    const bool comQVol = !qVol.isEmpty() && qVol != QLatin1String("0");
    // Typed as the form's other amounts: "12,5" is 12.5, and a weight that is no number is refused.
    const double pesoL = numeroDigitado(e.pesoL, QStringLiteral("Peso Líquido (kg)"));
    const double pesoB = numeroDigitado(e.pesoB, QStringLiteral("Peso Bruto (kg)"));
    if (comQVol || pesoL > 0 || pesoB > 0) {
        doc.abrir("vol");
        if (comQVol)
            doc.campo("qVol", qVol);
        if (const auto esp =
                textoOpcional(e.esp, {QStringLiteral("Espécie dos volumes (esp)"), 1, 60}, escapar))
            doc.campo("esp", *esp);
        // The limit applies only once a vol group is written, before either weight is written.
        for (const double peso : {pesoL, pesoB}) {
            if (peso >= 1e12)
                throw ErroAplicacao(
                    QStringLiteral("Peso dos volumes (pesoL/pesoB) acima do que o leiaute admite."));
        }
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
    // Unlike the CT-e references in ide, a bad entry here is skipped silently; it does not stop
    // the document.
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

// Unlike the NFC-e, declared tax totals are passed here, so any of them that is not 0 is refused.
// The state's CSOSN 900 figures become vBC and vICMS.
Itens itensDoDocumento(const NfeState &e)
{
    return calcularItens(e.produtos.value_or(QList<ProdutoItem>()),
                         {.vFrete = e.vFrete,
                          .vSeg = e.vSeg,
                          .vDesc = e.vDesc,
                          .vOutro = e.vOutro,
                          .vNF = e.vNF,
                          .vBCST = e.vBCST,
                          .vST = e.vST,
                          .vII = e.vII,
                          .vIPI = e.vIPI,
                          .vPIS = e.vPIS,
                          .vCOFINS = e.vCOFINS},
                         e.calcularTotaisIcmsItens());
}

} // namespace

// The result is discarded; only the refusals of the calculation matter here.
void conferirTotais(const NfeState &state)
{
    itensDoDocumento(state);
}

Identificacao identificarNfe(const NfeState &state, const QString &dhEmi, const Instalacao &instalacao,
                             const VarianteNfe &variante)
{
    // A null pointer in the variant gives an empty QString, which leaves that part without a
    // default.
    const PadroesNumeracao padroes{.cnpj = instalacao.emitenteCnpj,
                                   .serie =
                                       variante.seriePadrao ? QLatin1String(variante.seriePadrao) : QString(),
                                   .cNF = variante.cNFPadrao ? QLatin1String(variante.cNFPadrao) : QString()};
    return identificarDocumento(state, dhEmi, padroes);
}

QString _montarXmlNfe(NfeState &state, const QString &dhEmi, const Instalacao &instalacao,
                      const VarianteNfe &variante)
{
    const NfeState &e = state;
    const Identificacao id = identificarNfe(e, dhEmi, instalacao, variante);
    const QList<ProdutoItem> itens = e.produtos.value_or(QList<ProdutoItem>());
    const Escape escapar = variante.escapaAspas ? &_xmlEscapeComAspas : &_xmlEscape;
    const Itens calculo = itensDoDocumento(e);

    Documento doc(4096 + 2048 * itens.size());
    doc.abrirNFe(id.chave);

    const QString municipio = municipioDoEmitente(e);
    // An intermediary counts only when both a CNPJ with digits and a non-blank token are present.
    const bool intermediarioCompleto = !_digitos(e.indInterRespTecCnpj).isEmpty() &&
                                       !e.indInteridToken.value_or(QString()).trimmed().isEmpty();
    const bool comIntermediador = e.indIntermed == 1 && intermediarioCompleto;
    doc.abrir("ide");
    doc.campo("cUF", id.cUF);
    doc.campo("cNF", id.cNF);
    doc.campo("natOp", textoOu(e.naturezaOperacao, QStringLiteral("Venda"),
                               {QStringLiteral("Natureza da operação (natOp)"), 1, 60}, escapar));
    doc.campo("mod", id.mod);
    doc.campo("serie", id.serie);
    doc.campo("nNF", id.nNF);
    doc.campo("dhEmi", escapar(id.dhEmi));
    doc.campo("tpNF", QString::number(e.tpNF));
    doc.campo("idDest", QString::number(e.idDest));
    doc.campo("cMunFG", municipio);
    // cMunFGIBS is written only for indPres 5, and it repeats cMunFG.
    if (e.indPres == 5)
        doc.campo("cMunFGIBS", municipio);
    doc.campo("tpImp", QString::number(e.tpImp));
    doc.campo("tpEmis", id.tpEmis);
    doc.campo("cDV", id.cDV());
    doc.campo("tpAmb", QString::number(e.tpAmb));
    doc.campo("finNFe", QString::number(e.finNFe));
    doc.campo("indFinal", QString::number(e.indFinal));
    doc.campo("indPres", QString::number(e.indPres));
    // An indIntermed of 1 without a complete intermediary leaves out both this element and
    // infIntermed; any other value is always written.
    if (e.indIntermed != 1 || intermediarioCompleto)
        doc.campo("indIntermed", QString::number(e.indIntermed));
    doc.campo("procEmi", QString::number(e.procEmi));
    doc.campo("verProc", QStringLiteral("ERP - Sistema QUELTA"));
    // Only references of tipo "BA19" with a filled refCTe are written, and their key must be
    // exactly 44 digits or the build is refused.
    for (const NotaReferenciada &ref : e.notasReferenciadas) {
        const std::optional<QString> cte = valor(ref, QStringLiteral("refCTe"));
        if (ref.value(QStringLiteral("tipo")) != QLatin1String("BA19") || !preenchido(cte))
            continue;
        doc.abrir("NFref");
        doc.campo("refCTe", codigo(*cte, QStringLiteral("Chave do CT-e referenciado (refCTe)"), 44, 44));
        doc.fechar("NFref");
    }
    doc.fechar("ide");

    // The variant's fixed CEP is used over the installation's. Without ieDaInstalacao the IE
    // fallback is empty, so the state must supply the IE.
    emitente(doc, e, id, municipio,
             variante.cepPadrao ? QLatin1String(variante.cepPadrao) : instalacao.emitenteCep,
             variante.ieDaInstalacao ? instalacao.emitenteIe : QString(), escapar);
    destinatario(doc, e, EnderecoDestinatario::SemNomeDoPais, escapar);

    for (qsizetype n = 0; n < itens.size(); ++n) {
        const ProdutoItem &item = itens.at(n);
        const ValoresItem &valores = calculo.valores.at(n);
        const QString csosn = csosnDoItem(item, n + 1);

        doc.fixo("<det nItem=\"");
        doc.fixo(QByteArray::number(n + 1).constData());
        doc.fixo("\">");
        // The CEST is written only for substitution CSOSNs. false means the CFOP is not limited to
        // 5xxx as it is for an NFC-e.
        produto(doc, item, n + 1, valores, csosnComCest(csosn), false, escapar);
        doc.abrir("imposto");
        // true: a CSOSN 900 item also writes modBC, vBC, pICMS and vICMS.
        icmsSimples(doc, item, n + 1, csosn, true);
        pisCofins(doc);
        ibsCbsItem(doc, valores);
        doc.fechar("imposto");
        // Referenced items go after imposto, still inside the item's det.
        referenciasDoItem(doc, e, static_cast<int>(n + 1));
        doc.fechar("det");
    }

    doc.abrir("total");
    totais(doc, calculo.totais, calculo.somas);
    doc.fechar("total");

    transporte(doc, e, escapar);

    // A finNFe of 4 writes the single detPag of tPag 90 and vPag 0. indPag is never written in
    // this document.
    pagamentos(doc, e.pagamentos, calculo.totais.vNF, false, e.finNFe == 4, escapar);

    if (comIntermediador) {
        doc.abrir("infIntermed");
        // The CNPJ must reduce to exactly 14 digits; the token must normalise to between 2 and 60
        // characters.
        doc.campo("CNPJ",
                  codigo(*e.indInterRespTecCnpj, QStringLiteral("CNPJ do intermediador (CNPJ)"), 14, 14));
        doc.campo("idCadIntTran",
                  texto(*e.indInteridToken,
                        {QStringLiteral("Identificador no intermediador (idCadIntTran)"), 2, 60}, escapar));
        doc.fechar("infIntermed");
    }

    // A message the state holds takes precedence even when it is empty, so an empty message
    // suppresses the variant's default, and informacoesAdicionais then leaves infAdic out.
    const std::optional<QString> infCpl =
        e.infCplMensagem
            ? e.infCplMensagem
            : (variante.infCplPadrao ? std::optional<QString>(QLatin1String(variante.infCplPadrao))
                                     : std::nullopt);
    informacoesAdicionais(doc, infCpl, escapar);
    // The technician group is written only when tpAmb is 1.
    if (e.tpAmb == 1)
        responsavelTecnico(doc, tecnicoDoEstado(e, instalacao), escapar);
    doc.fecharNFe();

    // Every value is written: now the state keeps the ICMS base of the items and the document's key.
    state.sincronizarTotaisIcmsItens();
    state.setChaveAcesso(id.chave);
    return doc.texto();
}

} // namespace fiscal
