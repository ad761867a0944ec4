#pragma once

#include "fiscal/tipos.h"
#include "modules/tela.h"
#include "ui/lista_linhas.h"

#include <QList>
#include <functional>
#include <qcoro/qcorotask.h>

class CampoSelecao;
class CampoTexto;
class DocumentoState;
class QPushButton;
class QVBoxLayout;

namespace formulario {
class CamposEndereco;
}

// What the NFC-e and NF-e entry forms have in common: the emitter, recipient, numbering,
// environment, technician, rates and note sections, the item and payment lists, the fill of
// those parts from the state, their save into it, and "SALVAR XML". Each form lays the sections
// out in its own order and adds its own.
class FormularioDocumento : public Tela
{
    Q_OBJECT
public:
    ~FormularioDocumento() override;

    // The form's own lists, in order of entry.
    const QList<ProdutoItem> &produtos() const { return m_produtos; }
    const QList<PagamentoItem> &pagamentos() const { return m_pagamentos; }

    // Copies the form into the state with its setters. A typed amount that does not read as a
    // number stops it with ErroAplicacao naming the field, before the state is changed.
    virtual void _salvarCamposNoEstado() = 0;
    // "SALVAR XML": the form into the state, the notes folder (picked when the state has none),
    // the emission time, the access key, the document, and its file unless that one is authorised.
    QCoro::Task<> _salvarXml();
    QCoro::Task<> _adicionarPagamentoDialog();

protected:
    struct Modelo
    {
        QString titulo;
        QString tituloDestinatario;
        QString rotuloDocumentoDestinatario;
        QString rotuloNumero;
        // Appended to the additional information in homologation.
        QString fraseHomologacao;
        // Whether the shared fields read "Obrigatório" when left blank.
        bool camposObrigatorios = false;
        // Whether an item's card offers "Alterar produto" besides "Excluir produto".
        bool produtosAlteraveis = false;
    };
    FormularioDocumento(Contexto &ctx, DocumentoState &estado, const Modelo &modelo, QWidget *parent);

    // The app-bar action (restore icon) that clears the state's document; the form keeps what it
    // shows.
    void adicionarRestaurar(std::function<void()> limparEstado);

    // "SALVAR XML" (dark blue, save icon), which runs the save.
    QPushButton *botaoSalvar(const QString &objectName);
    // Emitter, recipient and numbering, each followed by a divider.
    void secoesDasPartes(QVBoxLayout *coluna);
    // Environment, technician and items, each followed by a divider.
    void secoesDeAmbienteEItens(QVBoxLayout *coluna);
    // The rates, payments and note, and the second "SALVAR XML" at the end.
    void secoesFinais(QVBoxLayout *coluna);

    void secaoEmitente(QVBoxLayout *coluna);
    void secaoDestinatario(QVBoxLayout *coluna);
    void secaoDocumento(QVBoxLayout *coluna);
    void secaoSeguranca(QVBoxLayout *coluna);
    void secaoResponsavelTecnico(QVBoxLayout *coluna);
    void secaoProdutos(QVBoxLayout *coluna);
    void secaoReforma(QVBoxLayout *coluna);
    void secaoPagamentos(QVBoxLayout *coluna);
    void secaoObservacoes(QVBoxLayout *coluna);

    // Fills numbering, environment with its CSC and token, both parties, the lists and the note.
    void preencherComum(const DocumentoState &estado);
    // Emitter, its address, recipient, its address, numbering and cNF.
    void salvarPartesENumeracao(DocumentoState &estado);
    // Environment with the CSC and token of its pair, CRT, technician and the security setter.
    void salvarAmbienteETecnico(DocumentoState &estado);
    // The additional information, composed from the note, the environment and the rates.
    void salvarInformacoesComplementares(DocumentoState &estado);
    // Copies of the item and payment lists.
    void salvarListas(DocumentoState &estado);

    // Shows the item list as it stands (only the cards that changed are drawn again) and rebuilds
    // the payment lines.
    virtual void redesenhar();
    // The card of an item in the item list.
    virtual ListaDeLinhas::Linha linhaProduto(const ProdutoItem &item) const = 0;
    // "Alterar produto" on the card at `indice` (forms whose items can be changed).
    virtual void alterarProduto(int indice);
    // "Adicionar produto".
    virtual void novoProduto() = 0;
    // The document text built with the given emission time (which keeps its key in the state), then
    // the QR-code step.
    virtual QString montarDocumento(const QString &dhEmi) = 0;

    void removerProduto(int indice);

    // The most items a document holds.
    static constexpr int maximoDeItens = 990;

    DocumentoState &m_estado;
    Modelo m_modelo;
    QList<ProdutoItem> m_produtos;
    QList<PagamentoItem> m_pagamentos;
    int m_ambiente = 1;
    int m_crt = 1;
    int m_indIEDest = 9;

    CampoTexto *m_emitXNome = nullptr, *m_emitCNPJ = nullptr, *m_emitIE = nullptr;
    formulario::CamposEndereco *m_enderEmit = nullptr;
    CampoSelecao *m_crtCampo = nullptr;
    CampoTexto *m_destXNome = nullptr, *m_destCpfCnpj = nullptr, *m_destIE = nullptr;
    CampoSelecao *m_indIEDestCampo = nullptr;
    formulario::CamposEndereco *m_enderDest = nullptr;
    CampoTexto *m_nNF = nullptr, *m_serie = nullptr, *m_cNF = nullptr;
    CampoSelecao *m_ambienteCampo = nullptr;
    CampoTexto *m_csc = nullptr, *m_idToken = nullptr;
    CampoTexto *m_respTecCNPJ = nullptr, *m_respTecContato = nullptr, *m_respTecEmail = nullptr,
               *m_respTecFone = nullptr;
    CampoTexto *m_aliquotaIbs = nullptr, *m_aliquotaCbs = nullptr;
    CampoTexto *m_observacao = nullptr;
    ListaDeLinhas *m_listaProdutos = nullptr;
    QVBoxLayout *m_linhasPagamentos = nullptr;
};
