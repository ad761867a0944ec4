#pragma once

#include "fiscal/tipos.h"

#include <QLatin1String>
#include <QString>
#include <optional>

class DocumentoState;
struct Instalacao;

// The pieces that the model-65 and the model-55 builders write alike. A document is assembled as
// text, element by element, without a declaration and without white space between elements.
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
    // <NFe xmlns="..."><infNFe Id="NFe<chave>" versao="4.00">, the key reduced to its digits.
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

// The number of the document read as a whole number (unset counts as 1), written back in decimal;
// "1" when it is not a whole number.
QString numeroNota(const std::optional<QString> &nNF);
// The last digit of the key; "0" without a key.
QString digitoDaChave(const QString &chave);
// The series as a number: its digits without leading zeros ("001" gives "1", "000" gives "0"); the
// empty text when it has no digit. The key keeps its three-digit series.
QString serieDoDocumento(const QString &serie);
// The numeric code as the key carries it: its digits, left-padded with zeros to eight; the empty
// text when it has no digit.
QString codigoNumerico(const QString &cNF);

// The tag of a person's document by its digits: CPF for 11, CNPJ for 14, none (nullptr) otherwise.
const char *tagDoDocumento(const QString &digitos);

// Emitter: CNPJ, xNome, enderEmit, IE (already decided by the builder) and CRT. The CNPJ and the
// CEP fall back to the given values.
void emitente(Documento &doc, const DocumentoState &estado, const QString &cnpjPadrao,
              const QString &cepPadrao, const QString &ie, Escape escapar);

// How the recipient's document picks its tag: CPF up to 11 digits and CNPJ above, or CPF for
// exactly 11 and CNPJ for exactly 14 (neither for any other length).
enum class TagDocumento { AteOnzeCpf, TamanhoExato };
// Whether and how the recipient's address is written.
enum class EnderecoDestinatario { Nenhum, ComPais, SemNomeDoPais };

// The recipient, when its document is filled, is not fifteen nines and its name is not
// "A CONSUMIDOR".
void destinatario(Documento &doc, const DocumentoState &estado, TagDocumento tag,
                  EnderecoDestinatario endereco, Escape escapar);

// The figures of one item: quantity, unit value, line amount (unrounded) and, from the amount as
// written (rounded to the cent), the IBS/CBS base and taxes.
struct ValoresItem
{
    double q = 0, v = 0, p = 0;
    double b = 0, u = 0, m = 0, i = 0, c = 0;
};
ValoresItem valoresItem(const ProdutoItem &item);

// The sums over the items. P is the sum of the items' amounts as written (rounded to the cent), so
// ICMSTot's vProd and the totals that follow from it add up from the items the document shows;
// it equals the IBS/CBS base B.
struct SomasItens
{
    double P = 0, B = 0, U = 0, M = 0, C = 0;
    void somar(const ValoresItem &v);
};

// The CSOSN of an item of a builder that reads it: the digits of "csosn", "102" when the item has
// none. A CSOSN without a digit (an empty one included) names no ICMS group: ErroAplicacao, naming
// the item by its number.
QString csosnDoItem(const ProdutoItem &item, qsizetype nItem);
// Whether a CEST is written for the CSOSN (tax substitution codes only).
bool csosnComCest(const QString &csosn);

// prod of an item. `comCest`: whether the item's CEST may be written at all; `despesasDoItem`: the
// item's own freight, insurance, discount and other expenses (NF-e).
void produto(Documento &doc, const ProdutoItem &item, const ValoresItem &valores, bool comCest,
             bool despesasDoItem, Escape escapar);

// ICMS of a Simples Nacional item: the group of the CSOSN (its digits, from csosnDoItem) with orig
// and CSOSN; for CSOSN 900, when `com900`, also modBC, vBC, pICMS and vICMS of the item.
void icmsSimples(Documento &doc, const ProdutoItem &item, const QString &csosn, bool com900);

// The fixed PIS and COFINS groups of every item.
void pisCofins(Documento &doc);

// IBSCBS of an item at the fixed rates.
void ibsCbsItem(Documento &doc, const ValoresItem &valores);

// The values of ICMSTot that are not always zero.
struct TotaisIcms
{
    double vBC = 0, vICMS = 0, vBCST = 0, vST = 0, vProd = 0, vFrete = 0, vSeg = 0, vDesc = 0, vII = 0,
           vIPI = 0, vPIS = 0, vCOFINS = 0, vOutro = 0, vNF = 0;
};
// The state's total as written: rounded to the cent, 0 when unset.
double totalEscrito(const std::optional<double> &total);

// ICMSTot, IBSCBSTot and vNFTot (inside an open `total`).
void totais(Documento &doc, const TotaisIcms &icms, const SomasItens &somas);

// One detPag: tPag (reduced to its digits) and vPag; the NFC-e's with indPag 0 first.
void pagamento(Documento &doc, const QString &tPag, double vPag, bool comIndPag);

// infAdic with infCpl, left out when the text is empty or blank.
void informacoesAdicionais(Documento &doc, const QString &infCplEscapado);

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
