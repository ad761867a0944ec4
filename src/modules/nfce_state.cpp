/*
 * Implements the NFC-e state's changes, each storing its values and then notifying listeners once,
 * so they see the whole update. The reset empties the document fields before a new import.
 * gerarQrCode builds the consultation text from the key, the recipient, the totals and the CSC
 * settings. Copying, comparison and adoption use the shared templates, with DadosNfce as the extra
 * fields.
 */
#include "modules/nfce_state.h"

#include "fiscal/chave_acesso.h"

void NfceState::setTotaisOpcionais(std::optional<double> desconto, std::optional<double> frete,
                                   std::optional<double> outrasDespesas, std::optional<double> seguro)
{
    vDesc = desconto;
    vFrete = frete;
    vOutro = outrasDespesas;
    vSeg = seguro;
    notifyListeners();
}

void NfceState::resetParaNovaImportacao()
{
    xmlGerado.reset();
    xmlAssinado.reset();
    retornoXml.reset();
    for (auto *campo : {&destXNome, &destCpfCnpj, &destIE, &destIndIEDest, &destXLgr, &destNro, &destXBairro,
                        &destCMun, &destXMun, &destUF, &destCEP, &destCPais, &destXPais, &destFone, &nNF,
                        &serie, &infCplMensagem, &chaveAcesso, &qrCode})
        campo->reset();
    vNF.reset();
    produtos.reset();
    vFrete.reset();
    vDesc.reset();
    vSeg.reset();
    vOutro.reset();
    // crt is a plain int with no empty state, so it is set back to 3 rather than reset.
    crt = 3;
    pagamentos.clear();
    notifyListeners();
}

void NfceState::gerarQrCode(double valorNota, double valorIcms, const std::optional<QString> &dhEmiParam)
{
    if (!chaveAcesso || !csc || !idToken)
        return;
    fiscal::ParametrosQrCode p;
    p.urlBase = urlBaseQrCode;
    p.chave = *chaveAcesso;
    p.tpAmb = tpAmb;
    // Only digits are kept, so a formatted CPF such as 123.456.789-09 becomes 12345678909; with no
    // recipient the digits come from an empty text.
    p.cDest = fiscal::_somenteDigitos(destCpfCnpj.value_or(QString()));
    // An empty dhEmiParam counts as absent: both "" and nullopt take the current time from
    // _formatDhEmiSpNow.
    p.dhEmi = dhEmiParam && !dhEmiParam->isEmpty() ? *dhEmiParam : fiscal::_formatDhEmiSpNow();
    p.vNF = valorNota;
    p.vICMS = valorIcms;
    p.idToken = *idToken;
    p.csc = *csc;
    qrCode = fiscal::montarQrCodeNfce(p);
    notifyListeners();
}

std::unique_ptr<DocumentoState> NfceState::copia() const
{
    return copiaComo<NfceState, DadosNfce>();
}

bool NfceState::mesmosCampos(const DocumentoState &outra) const
{
    return mesmosCamposComo<NfceState, DadosNfce>(outra);
}

void NfceState::assumir(const DocumentoState &copia)
{
    assumirComo<NfceState, DadosNfce>(copia);
}
