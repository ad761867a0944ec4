#pragma once

#include "fiscal/tipos.h"
#include "ui/campos.h"
#include "ui/icones.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QToolButton;
class QVBoxLayout;
class DocumentoState;
struct Endereco;

// Building blocks of the two entry forms: section heads, fields, drop-downs, rows, the address
// block, a collapsible panel, the lines of the item and payment lists, the small dialogs of text
// fields and the additional-information text the forms compose.
namespace formulario {

// Section head: bold, 16 points.
QLabel *_sectionTitle(const QString &texto);
// Sub-heading inside a section: italic.
QLabel *_sectionSubtitle(const QString &texto);

// A plain text field; a required one reads "Obrigatório" once the operator leaves it blank.
CampoTexto *_tf(const QString &rotulo, const QString &objectName, bool obrigatorio = false);
// The same for numbers: asks the input method for a numeric keyboard. Any text is accepted.
CampoTexto *_field(const QString &rotulo, const QString &objectName, bool obrigatorio = false);

struct EntradaSelecao
{
    QVariant valor;
    QString texto;
};
// A drop-down of the given entries showing `inicial` (no entry shown when none has that value).
CampoSelecao *_buildDropdown(const QString &rotulo, const QString &objectName,
                             const QList<EntradaSelecao> &entradas, const QVariant &inicial);
// The drop-down in a row after its label.
QWidget *emLinha(CampoSelecao *campo);
// Two widgets side by side, sharing the width.
QWidget *linhaDupla(QWidget *esquerda, QWidget *direita);
// A dark-blue filled button with the save icon.
QPushButton *botaoSalvarXml(const QString &objectName);

// The ten address fields of an emitter or recipient. Country code and name start as "1058" and
// "Brasil"; an absent stored value fills them so, and a blank one is saved so.
class CamposEndereco
{
public:
    // Adds the fields to `coluna`; their objectNames are `prefixo` followed by "XLgr", "Nro",
    // "XBairro", "CMun", "XMun", "UF", "CEP", "CPais", "XPais" and "Fone".
    CamposEndereco(QVBoxLayout *coluna, const QString &prefixo, bool obrigatorio);
    void preencher(const Endereco &endereco);
    // Trimmed texts, with the two country replacements.
    Endereco valores() const;

private:
    CampoTexto *m_xLgr, *m_nro, *m_xBairro, *m_cMun, *m_xMun, *m_uf, *m_cep, *m_cPais, *m_xPais, *m_fone;
};
// The stored addresses of a state as the setters take them.
Endereco enderecoEmitente(const DocumentoState &estado);
Endereco enderecoDestinatario(const DocumentoState &estado);

// A titled panel that opens and closes its content with a tap on the header.
class PainelExpansivel : public QWidget
{
    Q_OBJECT
public:
    PainelExpansivel(const QString &titulo, Icone iconeTitulo, const QString &objectName, bool aberto,
                     QWidget *parent = nullptr);
    QVBoxLayout *conteudo() const { return m_coluna; }
    bool aberto() const;
    void definirAberto(bool aberto);
    QToolButton *cabecalho() const { return m_cabecalho; }

private:
    QToolButton *m_cabecalho = nullptr;
    QToolButton *m_seta = nullptr;
    QWidget *m_corpo = nullptr;
    QVBoxLayout *m_coluna = nullptr;
};

struct AcaoLinha
{
    Icone icone;
    QColor cor;
    QString dica;
    QString objectName;
    std::function<void()> acao;
};
// One line of a list: a bold title (when given), lines of text and icons at its end. The
// `destaque` line, when given, is shown last in bold blue-grey.
QWidget *linhaDeLista(const QString &objectName, const QString &titulo, const QStringList &linhas,
                      const QList<AcaoLinha> &acoes, const QString &destaque = QString());
// Deletes every widget of the layout.
void esvaziar(QVBoxLayout *coluna);

struct CampoDialogo
{
    QString rotulo;
    QString chave;
    QString inicial;
};
// A modal dialog with a scrolling column of text fields (objectNames "dialogo_" and the key),
// "Cancelar" and the confirming button. Confirmed: the trimmed texts by key; cancelled or
// dismissed: nothing.
QCoro::Task<std::optional<QMap<QString, QString>>>
abrirDialogoCampos(QWidget *sobre, QString titulo, QList<CampoDialogo> campos, QString textoConfirmar);
// "Adicionar Pagamento": "tPag" (initially "01") and "vPag" (initially "0.00"), trimmed, the amount
// with the layout's point when it reads as one. For the form 99 ("Outros") a second dialog asks for
// the description ("xPag") until one is given; cancelling it adds no payment.
QCoro::Task<std::optional<PagamentoItem>> dialogoPagamento(QWidget *sobre);

// The additional information that a save stores: the note, in homologation followed by the
// homologation sentence, then the IBS and CBS sentence with each rate written with one decimal,
// the whole trimmed. The sentences that an earlier save of a form added (the homologation sentence
// and an IBS and CBS sentence of any rates) are taken out of the note first, so that a document
// saved, reopened and saved again carries each sentence once.
QString textoInformacoesComplementares(const QString &observacao, int ambiente, double aliquotaIbs,
                                       double aliquotaCbs, const QString &fraseHomologacao);
// A rate as an operator types it (comma or point); `padrao` when it is blank or does not read.
double lerAliquota(const QString &texto, double padrao);

} // namespace formulario
