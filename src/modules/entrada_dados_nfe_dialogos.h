#pragma once

#include "fiscal/tipos.h"
#include "modules/formulario.h"
#include "ui/lista_linhas.h"

#include <QList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class CampoTexto;
class NfeState;
class QLabel;
class QToolButton;
class QVBoxLayout;

// The NF-e item as the item dialog writes it, from the dialog's texts by key: the fourteen keys as
// typed (trimmed; quantity, unit value, freight and discount with the layout's point) and the
// amounts the dialog works out: vProd and vBCICMS (quantity times unit value), pICMS (the rate) and
// vICMS (base times rate over 100), each with two decimals, and icmsModBC "3". The numbers read as
// an operator types them ("5,30", "1.234,56"); one that is no number stays as typed, for the save
// to refuse by name, and counts as 0 in the amounts worked out.
ProdutoItem montarProdutoNfe(const QMap<QString, QString> &textos);

// The card of an NF-e item in the item list (whose edit and delete icons the form gives).
ListaDeLinhas::Linha linhaProdutoNfe(const ProdutoItem &item);

// "Adicionar Produto" (no item) or "Alterar Produto" (the item's values, defaults for missing keys).
// The confirmed item, or nothing when cancelled.
QCoro::Task<std::optional<ProdutoItem>> dialogoProdutoNfe(QWidget *sobre, std::optional<ProdutoItem> atual);

// "Notas Fiscais Referenciadas": Reference 1, any number of extra NF-e reference cards, the CT-e
// key and the model 1/1A or rural producer note. Collapsed when the form opens.
class ReferenciasNfe : public formulario::PainelExpansivel
{
    Q_OBJECT
public:
    explicit ReferenciasNfe(QWidget *parent = nullptr);

    // Appends a card after the last one.
    void adicionarCartao(const QString &chave = QString(), const QString &item = QString());
    // Removes the card at `posicao` (0 is the one numbered 2); the later ones are numbered again.
    void removerCartao(int posicao);

    // The references of the state: the first BA02 into Reference 1 and each further one into a
    // card, the first BA03 into its six fields (kept when there is none), the first BA19's key.
    void preencher(const QList<NotaReferenciada> &notas);
    // Replaces the state's references by those of the fields: Reference 1 (or, when its key is
    // blank, the BA03 note), the cards with a key, the CT-e; the BA02 entries numbered 1, 2, ...
    // as this document's items in screen order.
    void salvar(NfeState &estado) const;

signals:
    // A card was added or removed: the form redraws.
    void alterado();

private:
    struct Cartao
    {
        QWidget *widget;
        QLabel *titulo;
        QToolButton *remover;
        CampoTexto *chave;
        CampoTexto *item;
    };
    void numerar();

    CampoTexto *m_chave1 = nullptr, *m_item1 = nullptr;
    QVBoxLayout *m_colunaCartoes = nullptr;
    QList<Cartao> m_cartoes;
    CampoTexto *m_refCTe = nullptr;
    CampoTexto *m_uf = nullptr, *m_aamm = nullptr, *m_cnpj = nullptr, *m_mod = nullptr, *m_serie = nullptr,
               *m_nNF = nullptr;
};
