#pragma once

#include "modules/documento_state.h"

// Carrier and volumes of an NF-e, as the entry form hands them over.
struct Transporte
{
    QString modFrete = QStringLiteral("9");
    std::optional<QString> transpXNome, transpIE, transpXEnder, transpXMun, transpUF, transpCNPJ;
    std::optional<QString> qVol, esp, pesoL, pesoB;
};

// The fourteen ICMSTot totals that `setTotaisFiscais` takes; vICMS and vProd have no field of their own.
struct TotaisFiscaisNfe
{
    std::optional<double> vBC, vBCST, vCOFINS, vDesc, vFrete, vICMS, vII, vIPI, vNF, vOutro, vPIS, vProd, vST,
        vSeg;
};

// The fields of the NF-e state that the NFC-e has not.
struct DadosNfe
{
    std::optional<QString> naturezaOperacao;
    int tpNF = 1;
    int idDest = 1;
    int tpImp = 1;
    int tpEmis = 1;
    int finNFe = 1;
    int indFinal = 1;
    int indPres = 1;
    int indIntermed = 0;
    std::optional<QString> indInterRespTecCnpj;
    std::optional<QString> indInteridToken;
    int procEmi = 0;

    // ICMSTot totals (vNF, vFrete, vDesc, vSeg and vOutro are shared with the NFC-e)
    std::optional<double> vBC, vBCST, vST, vII, vIPI, vPIS, vCOFINS;

    // Referenced documents; callers may empty it or append to it directly, without a notification.
    QList<NotaReferenciada> notasReferenciadas;

    // Transport and volumes
    QString modFrete = QStringLiteral("9");
    std::optional<QString> transpXNome, transpIE, transpXEnder, transpXMun, transpUF, transpCNPJ;
    std::optional<QString> qVol, esp, pesoL, pesoB;

    bool operator==(const DadosNfe &) const = default;
    // As DadosDocumento::mesmosValores, for the ICMSTot totals.
    bool mesmosValores(const DadosNfe &outra) const;
};

// The current NF-e (model 55) of the run and the settings its issue needs.
class NfeState : public DocumentoState, public DadosNfe
{
    Q_OBJECT
public:
    explicit NfeState(QObject *parent = nullptr) : DocumentoState(parent) {}

    std::unique_ptr<DocumentoState> copia() const override;
    bool mesmosCampos(const DocumentoState &outra) const override;
    void assumir(const DocumentoState &copia) override;

    void setNaturezaOperacao(const std::optional<QString> &texto) { guardar(naturezaOperacao, texto); }
    void setTpNF(int v) { guardar(tpNF, v); }
    void setIdDest(int v) { guardar(idDest, v); }
    void setTpImp(int v) { guardar(tpImp, v); }
    void setTpEmis(int v) { guardar(tpEmis, v); }
    void setFinNFe(int v) { guardar(finNFe, v); }
    void setIndFinal(int v) { guardar(indFinal, v); }
    void setIndPres(int v) { guardar(indPres, v); }
    void setIndIntermed(int v) { guardar(indIntermed, v); }
    void setProcEmi(int v) { guardar(procEmi, v); }
    void setIndInterRespTecCnpj(const std::optional<QString> &cnpj) { guardar(indInterRespTecCnpj, cnpj); }
    void setIndInteridToken(const std::optional<QString> &id) { guardar(indInteridToken, id); }
    // Each total into the field of its name; vICMS and vProd are ignored.
    void setTotaisFiscais(const TotaisFiscaisNfe &t);
    void setTransporte(const Transporte &t);
    void adicionarNotaReferenciada(const NotaReferenciada &nota);

    // The "BA02" references whose "itemDestino" reads as the whole number nItem, in list order.
    QList<NotaReferenciada> referenciasDFeDoItem(int nItem) const;

    // Sums "vBCICMS" and "vICMS" over the items with "csosn" "900".
    TotaisIcmsItens calcularTotaisIcmsItens() const;
    // The same, keeping "vBC" in the field `vBC` without notifying.
    TotaisIcmsItens sincronizarTotaisIcmsItens();
    // "vProd", "vICMS", "vIBS", "vCBS", "vNF" of the items and the stored totals; unrounded.
    TotaisCalculados calcularTotais() const;

    // Clears the current document; settings, emitter, technician, cancellation, cNF and the
    // transport and volume fields stay.
    void resetParaNovaImportacao();

    // Keeps nothing: notifies when key, CSC and token are present, otherwise does nothing.
    void gerarQrCode(double vNF, double vICMS, const std::optional<QString> &dhEmiParam = std::nullopt);

    QString modelo() const override { return QStringLiteral("55"); }
    int tipoEmissao() const override { return tpEmis; }

protected:
    QString justificativaPadrao() const override
    {
        return QStringLiteral("ERRO NO PREENCHIMENTO DOS CAMPOS DA NFe (NOTA FISCAL)");
    }
};
