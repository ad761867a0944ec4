#pragma once

#include "fiscal/tipos.h"

#include <QLatin1String>
#include <QString>
#include <optional>

class DocumentoState;
struct Instalacao;

namespace fiscal {
struct Identificacao;
}

// The pieces that the model-65 and the model-55 builders write alike. A document is assembled as
// text, element by element, without a declaration and without white space between elements. Every
// value is written in the form the layout's schema takes, or the builder stops with ErroAplicacao
// and a message that names the field: no document is written that the tax authority must refuse
// for its form, its key or its sums.
namespace fiscal::escrita {

using Escape = QString (*)(const QString &);

class Documento
{
public:
    explicit Documento(qsizetype reserva = 8192) { m_texto.reserve(reserva); }

    void abrir(const char *tag);
    void fechar(const char *tag);
    // <tag>valor</tag>, the value as given (escaped or reduced beforehand where needed).
    void campo(const char *tag, const QString &valor);
    // A fixed piece of markup.
    void fixo(const char *texto) { m_texto += QLatin1String(texto); }
    // <NFe xmlns="..."><infNFe Id="NFe<chave>" versao="4.00">.
    void abrirNFe(const QString &chave);
    void fecharNFe();

    const QString &texto() const { return m_texto; }

private:
    QString m_texto;
};

// The text stored under a key of a map; absent when the key is missing.
std::optional<QString> valor(const QMap<QString, QString> &mapa, const QString &chave);

// Set and not empty.
bool preenchido(const std::optional<QString> &texto);
// Set and not empty once surrounding white space is removed.
bool naoEmBranco(const std::optional<QString> &texto);

// Money in cents as the document writes it (two decimals, rounded as _round2).
qint64 centavos(double valor);
// An amount in cents for a message, with a decimal comma as the screens write money ("10,45").
QString reaisNaMensagem(qint64 centavos);

// ---- Texts and codes in the layout's form ----

// A free text of the layout: what the message calls it (e.g. "Descrição do item 1 (xProd)") and
// the lengths the schema allows.
struct RegraTexto
{
    QString campo;
    int minimo = 1;
    int maximo = 60;
};

// The text as the layout takes it: tabs and line breaks as spaces, the other control characters
// left out, no blanks at either end. Empty when nothing remains.
QString normalizado(const QString &texto);

// The normalised text, escaped. ErroAplicacao naming the field when it is shorter or longer than
// the rule allows or holds a character outside the layout's (Latin-1) alphabet.
QString texto(const QString &valor, const RegraTexto &regra, Escape escapar);
// The same with the fallback in place of a text that is unset or empty once normalised.
QString textoOu(const std::optional<QString> &valor, const QString &padrao, const RegraTexto &regra,
                Escape escapar);
// Nothing for a text that is unset or empty once normalised (the element is left out).
std::optional<QString> textoOpcional(const std::optional<QString> &valor, const RegraTexto &regra,
                                     Escape escapar);

// The digits of a code; ErroAplicacao naming the field unless they are from `minimo` to `maximo`.
QString codigo(const QString &valor, const QString &campo, int minimo, int maximo);
// Nothing for a code without digits (and no other character); otherwise as `codigo`.
std::optional<QString> codigoOpcional(const std::optional<QString> &valor, const QString &campo, int minimo,
                                      int maximo);

// ---- Groups ----

// Emitter: CNPJ (the key's), xNome, enderEmit, IE and CRT (1 or 4: the items carry CSOSN only). `municipio`
// is the enderEmit/cMun that ide/cMunFG repeats; the CEP falls back to `cepPadrao`, the IE to `iePadrao`
// (empty: the IE must be filled).
void emitente(Documento &doc, const DocumentoState &estado, const Identificacao &id, const QString &municipio,
              const QString &cepPadrao, const QString &iePadrao, Escape escapar);
// The emitter's municipality code as enderEmit and ide/cMunFG write it: 3550308 when unset or
// empty.
QString municipioDoEmitente(const DocumentoState &estado);

// Whether the recipient's address is written with its country's name.
enum class EnderecoDestinatario { Nenhum, ComPais, SemNomeDoPais };

// The recipient, when its document is filled, is not fifteen nines and its name is not
// "A CONSUMIDOR": CPF for 11 digits, CNPJ for 14 (any other length is refused). An NFC-e's
// recipient is no ICMS taxpayer (indIEDest 1 is refused).
void destinatario(Documento &doc, const DocumentoState &estado, EnderecoDestinatario endereco,
                  Escape escapar);

// The figures of one item as the document writes them: quantity and unit value as written (their
// product is the line amount vProd, rounded to the cent), the item's share of freight, insurance,
// discount and other expenses, and the IBS/CBS base and taxes of vProd. Money in cents.
struct ValoresItem
{
    double q = 0, v = 0;
    QString qTexto, vTexto;
    qint64 vProd = 0;
    qint64 vFrete = 0, vSeg = 0, vDesc = 0, vOutro = 0;
    double b = 0, u = 0, m = 0, i = 0, c = 0;
};

// The sums over the items as written. B is the IBS/CBS base (vProd), U, M and C the taxes.
struct SomasItens
{
    double B = 0, U = 0, M = 0, C = 0;
};

// The totals the state holds for the document (typed on a form or read from an import), each
// unset or 0 when it was not given.
struct TotaisDeclarados
{
    std::optional<double> vFrete, vSeg, vDesc, vOutro, vNF;
    // Totals of taxes that no item of these builders carries.
    std::optional<double> vBCST, vST, vII, vIPI, vPIS, vCOFINS;
};

// ICMSTot as the tax authority computes it from the items. Money in cents.
struct TotaisIcms
{
    qint64 vBC = 0, vICMS = 0, vProd = 0, vFrete = 0, vSeg = 0, vDesc = 0, vOutro = 0, vNF = 0;
};

struct Itens
{
    QList<ValoresItem> valores;
    SomasItens somas;
    TotaisIcms totais;
};

// The items and totals of a document. Each expense total of the document (freight, insurance,
// discount, other expenses) is the sum of the items' shares: what the items do not carry of a
// declared total is apportioned over them by their vProd (the remainder cent on the last); items
// that carry more than it is refused. A declared total of a tax no item carries must be 0, and a
// declared vNF must be the computed one. vBC and vICMS are the sums of the CSOSN 900 items' own
// figures (`icms900`). A document without items, of more than 990, with negative or oversized
// figures, or whose total is negative is refused. Every refusal names the field.
Itens calcularItens(const QList<ProdutoItem> &itens, const TotaisDeclarados &declarados,
                    const TotaisIcmsItens &icms900);

// The CSOSN of an item of a builder that reads it: the digits of "csosn", "102" when the item has
// none. A CSOSN without a digit, one the layout does not know, or one whose group needs data the
// program does not collect (101, 201, 202, 203) is refused, naming the item.
QString csosnDoItem(const ProdutoItem &item, qsizetype nItem);
// Whether a CEST is written for the CSOSN (tax substitution codes only).
bool csosnComCest(const QString &csosn);

// prod of item `nItem`. `comCest`: whether the item's CEST may be written at all. An item without
// an NCM is refused, and in an NFC-e (`nfce`) a CFOP that is not of a sale within the state (5xxx).
void produto(Documento &doc, const ProdutoItem &item, qsizetype nItem, const ValoresItem &valores,
             bool comCest, bool nfce, Escape escapar);

// ICMS of a Simples Nacional item: the group of the CSOSN (its digits, from csosnDoItem) with orig
// and CSOSN; for CSOSN 900, when `com900`, also modBC, vBC, pICMS and vICMS of the item.
void icmsSimples(Documento &doc, const ProdutoItem &item, qsizetype nItem, const QString &csosn, bool com900);

// The fixed PIS and COFINS groups of every item.
void pisCofins(Documento &doc);

// IBSCBS of an item at the fixed rates.
void ibsCbsItem(Documento &doc, const ValoresItem &valores);

// ICMSTot, IBSCBSTot and vNFTot (inside an open `total`).
void totais(Documento &doc, const TotaisIcms &icms, const SomasItens &somas);

// pag: one detPag per payment (tPag, two digits, its "xPag" for tPag 99, which must have one, and
// vPag), or one of the note total when there are none, the NFC-e's with indPag 0 first; then vTroco
// when the payments pass the note total. `semPagamento` writes the single detPag of tPag 90 and
// vPag 0.
void pagamentos(Documento &doc, const QList<PagamentoItem> &lista, qint64 vNF, bool comIndPag,
                bool semPagamento, Escape escapar);
// The change (vTroco) that `pagamentos` writes for a list of payments and the note total, in cents:
// what the payments pass the total by, 0 when they do not or none is listed. More than the 100
// payments of a document, a payment that is negative or beyond the layout's 13 integer digits, and
// a change beyond them are refused, naming the field.
qint64 troco(const QList<PagamentoItem> &lista, qint64 vNF);

// infAdic with infCpl (at most 5000 characters), left out when the text is empty or blank.
void informacoesAdicionais(Documento &doc, const std::optional<QString> &infCpl, Escape escapar);

struct ResponsavelTecnico
{
    QString cnpj, contato, email, fone;
};
// The technician from the state's fields, each falling back to the installation ("Suporte" for
// the contact).
ResponsavelTecnico tecnicoDoEstado(const DocumentoState &estado, const Instalacao &inst);
// The installation's fixed technician.
ResponsavelTecnico tecnicoDaInstalacao(const Instalacao &inst);
void responsavelTecnico(Documento &doc, const ResponsavelTecnico &tecnico, Escape escapar);

} // namespace fiscal::escrita
