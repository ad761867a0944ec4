#pragma once

#include "modules/formulario_documento.h"

#include <qcoro/qcorotask.h>

class CampoTexto;

// "Entrada de dados NFC-e": an NFC-e typed by hand or completed after an import. The form keeps
// its own copy of every value, fills itself once from the NFC-e state when it opens (it does not
// follow the state afterwards) and writes the state only on "SALVAR XML", which also writes the
// document file; the XML itself is not put into the state.
class EntradaDadosPage : public FormularioDocumento
{
    Q_OBJECT
public:
    explicit EntradaDadosPage(Contexto &ctx, QWidget *parent = nullptr);

    // Fills the form from the NFC-e state; CRT, technician, totals and rates keep what they show.
    void _popularDoEstado();
    void _salvarCamposNoEstado() override;
    // "Adicionar Produto": ten fields, stored as typed (trimmed), quantity and unit value with the
    // layout's point when they read as numbers.
    QCoro::Task<> _adicionarProdutoDialog();

protected:
    ListaDeLinhas::Linha linhaProduto(const ProdutoItem &item) const override;
    void novoProduto() override { _adicionarProdutoDialog(); }
    QString montarDocumento(const QString &dhEmi) override;

private:
    CampoTexto *m_frete = nullptr;
    CampoTexto *m_desconto = nullptr;
    CampoTexto *m_seguro = nullptr;
    CampoTexto *m_outras = nullptr;
};
