/*
 * Implements the NF-e state: bulk setters that copy a form's totals or transport and notify once,
 * queries over the items and the referenced documents, the reset before a new import, and the
 * shared copy, comparison and adoption templates with DadosNfe. Item fields are texts in a
 * key-value map, so every reading goes through valorDe and a number parser, and a missing key
 * counts as absent or zero rather than as an error. calcularTotais and calcularTotaisIcmsItens
 * only read; sincronizarTotaisIcmsItens writes vBC without notifying, so listeners see it only
 * after a later notification.
 */
#include "modules/nfe_state.h"

#include "fiscal/regras.h"

namespace {

// Tells a missing key (nullopt) apart from a key that holds an empty text, which is returned as it
// is.
std::optional<QString> valorDe(const QMap<QString, QString> &mapa, const char *chave)
{
    const auto it = mapa.constFind(QLatin1String(chave));
    if (it == mapa.constEnd())
        return std::nullopt;
    return *it;
}

// State totals read numbers written with a point; a missing key reads as "0".
double numeroDoItem(const ProdutoItem &item, const char *chave)
{
    return fiscal::numeroComPonto(valorDe(item, chave).value_or(QStringLiteral("0")));
}

} // namespace

bool DadosNfe::mesmosValores(const DadosNfe &outra) const
{
    // Only the seven ICMSTot totals owned by DadosNfe are listed; vNF and the other totals shared
    // with the NFC-e are not part of this comparison.
    return iguaisComNaN(*this, outra,
                        std::array{&DadosNfe::vBC, &DadosNfe::vBCST, &DadosNfe::vST, &DadosNfe::vII,
                                   &DadosNfe::vIPI, &DadosNfe::vPIS, &DadosNfe::vCOFINS});
}

void NfeState::setTotaisFiscais(const TotaisFiscaisNfe &t)
{
    // Each optional is copied whole, so a total missing from t clears the stored one; t.vICMS and
    // t.vProd are never read.
    vBC = t.vBC;
    vBCST = t.vBCST;
    vCOFINS = t.vCOFINS;
    vDesc = t.vDesc;
    vFrete = t.vFrete;
    vII = t.vII;
    vIPI = t.vIPI;
    vNF = t.vNF;
    vOutro = t.vOutro;
    vPIS = t.vPIS;
    vST = t.vST;
    vSeg = t.vSeg;
    notifyListeners();
}

void NfeState::setTransporte(const Transporte &t)
{
    modFrete = t.modFrete;
    transpXNome = t.transpXNome;
    transpIE = t.transpIE;
    transpXEnder = t.transpXEnder;
    transpXMun = t.transpXMun;
    transpUF = t.transpUF;
    transpCNPJ = t.transpCNPJ;
    qVol = t.qVol;
    esp = t.esp;
    pesoL = t.pesoL;
    pesoB = t.pesoB;
    notifyListeners();
}

void NfeState::adicionarNotaReferenciada(const NotaReferenciada &nota)
{
    notasReferenciadas.append(nota);
    notifyListeners();
}

QList<NotaReferenciada> NfeState::referenciasDFeDoItem(int nItem) const
{
    QList<NotaReferenciada> resultado;
    for (const NotaReferenciada &nota : notasReferenciadas) {
        // Only references of tipo BA02 can point at an item; any other kind is skipped whatever
        // its itemDestino says.
        if (nota.value(QStringLiteral("tipo")) != QLatin1String("BA02"))
            continue;
        const auto destino = fiscal::inteiro(valorDe(nota, "itemDestino"));
        // When fiscal::inteiro gives no number, for instance because "itemDestino" is missing, the
        // reference matches no item.
        if (destino && *destino == nItem)
            resultado.append(nota);
    }
    return resultado;
}

TotaisIcmsItens NfeState::calcularTotaisIcmsItens() const
{
    // The same items and figures that the NF-e builders write into each item's ICMSSN900 group:
    // the CSOSN by its digits and each amount as read by the builders and written with two
    // decimals, so that the totals add up from the items of the document.
    double base = 0;
    double icms = 0;
    // With no product list the loop runs over an empty list, and both sums stay 0.
    for (const ProdutoItem &item : produtos.value_or(QList<ProdutoItem>())) {
        if (fiscal::_digitos(valorDe(item, "csosn")) != QLatin1String("900"))
            continue;
        // Each amount is rounded to two decimals before it is added: two items of 10.004 sum to
        // 20.00, not the 20.01 that rounding their total of 20.008 would give.
        base += fiscal::_round2(fiscal::_toNum(valorDe(item, "vBCICMS")));
        icms += fiscal::_round2(fiscal::_toNum(valorDe(item, "vICMS")));
    }
    return {{QStringLiteral("vBC"), base}, {QStringLiteral("vICMS"), icms}};
}

TotaisIcmsItens NfeState::sincronizarTotaisIcmsItens()
{
    const TotaisIcmsItens totais = calcularTotaisIcmsItens();
    // Only vBC is kept; vICMS has no field in this state, and no notification is sent.
    vBC = totais.value(QStringLiteral("vBC"));
    return totais;
}

TotaisCalculados NfeState::calcularTotais() const
{
    const double frete = vFrete.value_or(0);
    const double seguro = vSeg.value_or(0);
    const double desconto = vDesc.value_or(0);
    const double outras = vOutro.value_or(0);
    double prod = 0;
    double ibs = 0;
    double cbs = 0;
    for (const ProdutoItem &item : produtos.value_or(QList<ProdutoItem>())) {
        // An item's value is unit value times quantity, and a missing key reads as 0, so an item
        // without a quantity adds nothing.
        const double valorItem = numeroDoItem(item, "valor") * numeroDoItem(item, "quantidade");
        prod += valorItem;
        // IBS and CBS are 0.1% and 0.9% of each item's value: an item worth 100.00 adds 0.10 and
        // 0.90.
        ibs += 0.001 * valorItem;
        cbs += 0.009 * valorItem;
    }
    // vICMS and vNF get the same figure: products 100, freight 10 and discount 5 give 105 for
    // both.
    const double nota = frete + prod + seguro + outras - desconto;
    return {{QStringLiteral("vProd"), prod},
            {QStringLiteral("vICMS"), nota},
            {QStringLiteral("vIBS"), ibs},
            {QStringLiteral("vCBS"), cbs},
            {QStringLiteral("vNF"), nota}};
}

void NfeState::resetParaNovaImportacao()
{
    for (auto *campo :
         {&xmlGerado,     &xmlAssinado,    &retornoXml,  &destXNome,       &destCpfCnpj, &destIE,
          &destIndIEDest, &destXLgr,       &destNro,     &destXBairro,     &destCMun,    &destXMun,
          &destUF,        &destCEP,        &destCPais,   &destXPais,       &destFone,    &nNF,
          &serie,         &infCplMensagem, &chaveAcesso, &naturezaOperacao})
        campo->reset();
    produtos.reset();
    for (auto *total :
         {&vBC, &vBCST, &vST, &vFrete, &vSeg, &vDesc, &vII, &vIPI, &vPIS, &vCOFINS, &vOutro, &vNF})
        total->reset();
    crt = 3;
    // These int fields have no empty state, so they go back to the defaults declared in DadosNfe.
    tpNF = idDest = tpImp = tpEmis = finNFe = indFinal = indPres = 1;
    indIntermed = procEmi = 0;
    // Assigning QString() leaves both intermediary fields present but empty, not nullopt.
    indInterRespTecCnpj = QString();
    indInteridToken = QString();
    notasReferenciadas = QList<NotaReferenciada>();
    pagamentos.clear();
    notifyListeners();
}

void NfeState::gerarQrCode(double, double, const std::optional<QString> &)
{
    if (chaveAcesso && csc && idToken)
        notifyListeners();
}

std::unique_ptr<DocumentoState> NfeState::copia() const
{
    return copiaComo<NfeState, DadosNfe>();
}

bool NfeState::mesmosCampos(const DocumentoState &outra) const
{
    return mesmosCamposComo<NfeState, DadosNfe>(outra);
}

void NfeState::assumir(const DocumentoState &copia)
{
    assumirComo<NfeState, DadosNfe>(copia);
}
