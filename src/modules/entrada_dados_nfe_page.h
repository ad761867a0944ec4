#pragma once

#include "modules/formulario.h"
#include "modules/formulario_documento.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class CampoSelecao;
class CampoTexto;
class QPushButton;
class ReferenciasNfe;

// "Entrada de dados NFe": an NF-e typed by hand or completed after the NF-e TXT import. The form
// keeps its own copy of every value and writes the NF-e state only on "SALVAR XML", which also
// writes the document file. It fills itself from the state once, when it opens; afterwards every
// notification of the state redraws it with what the operator typed, which stays until he saves.
class EntradaDadosNfePage : public FormularioDocumento
{
    Q_OBJECT
public:
    explicit EntradaDadosNfePage(Contexto &ctx, QWidget *parent = nullptr);

    // Fills the form from the NF-e state; CRT, technician and rates keep what they show.
    void _popularDoEstado();
    void _salvarCamposNoEstado() override;
    // Adds an item, or changes the one at `indice` in its place.
    QCoro::Task<> _abrirProdutoDialog(std::optional<int> indice = std::nullopt);

protected:
    void redesenhar() override;
    ListaDeLinhas::Linha linhaProduto(const ProdutoItem &item) const override;
    void alterarProduto(int indice) override;
    void novoProduto() override;
    QString montarDocumento(const QString &dhEmi) override;
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    // A drop-down of whole numbers whose choice is kept in `alvo` (`padrao` when none) and redraws.
    CampoSelecao *escolha(const QString &rotulo, const QString &nome,
                          const QList<formulario::EntradaSelecao> &entradas, int *alvo, int padrao);
    void agendarRedesenho();
    void posicionarSalvar();

    int m_finNFe = 1, m_tpNF = 1, m_indFinal = 1, m_indIntermed = 0, m_indPres = 1, m_tpEmis = 1,
        m_procEmi = 0;
    QString m_modFrete = QStringLiteral("9");
    bool m_redesenhoAgendado = false;

    QPushButton *m_salvarFlutuante = nullptr;
    ReferenciasNfe *m_referencias = nullptr;
    CampoSelecao *m_finNFeCampo = nullptr, *m_tpNFCampo = nullptr, *m_indFinalCampo = nullptr,
                 *m_indIntermedCampo = nullptr, *m_indPresCampo = nullptr, *m_tpEmisCampo = nullptr,
                 *m_procEmiCampo = nullptr, *m_modFreteCampo = nullptr;
    QWidget *m_intermediador = nullptr;
    CampoTexto *m_cnpjIntermediador = nullptr, *m_idCadIntTran = nullptr;
    QWidget *m_blocoTransporte = nullptr;
    CampoTexto *m_transpXNome = nullptr, *m_transpCNPJ = nullptr, *m_transpIE = nullptr,
               *m_transpUF = nullptr, *m_transpXMun = nullptr, *m_transpXEnder = nullptr, *m_qVol = nullptr,
               *m_esp = nullptr, *m_pesoL = nullptr, *m_pesoB = nullptr;
    CampoTexto *m_vFrete = nullptr, *m_vDesc = nullptr, *m_vSeg = nullptr, *m_vOutro = nullptr,
               *m_vBC = nullptr, *m_vBCST = nullptr, *m_vST = nullptr, *m_vIPI = nullptr, *m_vPIS = nullptr,
               *m_vCOFINS = nullptr;
};
