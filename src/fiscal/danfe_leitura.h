#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

class NfceState;

// What the two DANFE screens show, worked out from the document XML (and, for the NFC-e, from
// the state's own fields where the XML is missing or lacks a value). Elements are found by their
// exact name; "element X" is the first element named X anywhere in document order.
namespace fiscal::danfe {

// One row of an item table, as the screens show it before formatting.
struct ItemDanfe
{
    QString codigo, descricao, quantidade, unidade, valorUnitario, valorTotal;
};

struct PagamentoDanfe
{
    QString tPag, vPag;
};

// The SEFAZ-SP NFC-e consultation pages (path "/consulta") of each environment.
struct PaginasConsulta
{
    QString producao, homologacao;
};

// The NFC-e as its DANFE screen shows it.
struct DanfeNfce
{
    QString xmlAssinado; // the signed XML the shown document comes from (empty: none)
    QString emitenteNome, emitenteCnpj, emitenteIe;
    QString numero, serie;
    QString dataEmissao;
    int ambiente = 1;
    int tpImp = 4;
    QString naturezaOperacao, cfop;
    QString consumidorNome, consumidorDocumento, consumidorTipo;
    QString total;
    QString infCpl;
    QString protocolo, dataRecebimento;
    QString chaveAcesso;
    QList<PagamentoDanfe> pagamentos;
    QList<ItemDanfe> itens;
    QString qrCode;
};

// What an NFC-e text says, read once so that a screen can keep it: each value is absent where
// its element is. Any thread may read.
struct NfceXml
{
    bool lido = false; // the text parsed
    QString erro;      // why it did not (empty for an empty text)
    std::optional<QString> modelo;
    std::optional<QString> emitenteNome, emitenteCnpj, emitenteIe, numero, serie; // the name in capitals
    QString dataEmissao;
    int ambiente = 1;
    int tpImp = 4;
    QString naturezaOperacao, cfop;                             // the nature in capitals
    std::optional<QString> consumidorNome, consumidorDocumento; // the name in capitals
    QString consumidorTipo;
    std::optional<QString> total;
    QString infCpl, protocolo, dataRecebimento;
    std::optional<QString> chaveAcesso;
    QList<PagamentoDanfe> pagamentos;
    QList<ItemDanfe> itens;
    QString qrCode; // empty when the document has none
};
NfceXml lerNfceXml(const QString &xml);

// The shown document: the signed XML of `estado` with the state's fallbacks and the protocol of
// the authorised XML. `agora` is the local moment shown as the emission time without a signed XML.
DanfeNfce lerDanfeNfce(const NfceState &estado, const PaginasConsulta &consulta, const QDateTime &agora);
// The same from readings already made: `assinado` of the state's signed XML, `autorizado` of its
// authorised XML.
DanfeNfce lerDanfeNfce(const NfceState &estado, const PaginasConsulta &consulta, const QDateTime &agora,
                       const NfceXml &assinado, const NfceXml &autorizado);

// A referenced document of an NF-e ("tipo" is kept, not shown).
struct ReferenciaDanfe
{
    QString tipo, modelo, serie, numero, chave;
    bool operator==(const ReferenciaDanfe &) const = default;
};

// The text of a refNF reference in place of a key.
inline const QString chaveManual = QStringLiteral("Série/Nº Informados Manualmente");

// A party of the NF-e: document and name; the recipient also its address and IE indicator.
struct ParteDanfe
{
    QString doc, nome, end, tipoEmitente;
};

// The NF-e as its DANFE screen shows it.
struct DanfeNfe
{
    QString ambiente = QStringLiteral("1");
    QString numero, serie, naturezaOperacao, chaveAcesso;
    QString totalNota = QStringLiteral("0,00");
    QString totalIssqn = QStringLiteral("0,00");
    QString dadosAdicionais, cfop, protocolo;
    ParteDanfe emitente, destinatario, transportadora;
    QList<ItemDanfe> itens;
    QList<ReferenciaDanfe> referencias;
    // Why the reading stopped early (empty when it went through); the values read before the
    // failing step are kept, the others keep their defaults.
    QString erro;
};

// Reads an NF-e text step by step (identification, parties, items, references, protocol).
DanfeNfe lerDanfeNfe(const QString &xml);

// The last reading of a text, made again only when the text changes (a page change or a notice
// that leaves the document as it was reads nothing).
template <class Leitura, Leitura (*ler)(const QString &)> class LeituraGuardada
{
public:
    const Leitura &de(const QString &texto)
    {
        if (!m_feita || texto != m_texto)
            guardar(texto, ler(texto));
        return m_leitura;
    }
    // Whether the reading kept is that of `texto`.
    bool guardada(const QString &texto) const { return m_feita && texto == m_texto; }
    // Keeps a reading of `texto` made elsewhere (in a worker).
    void guardar(const QString &texto, Leitura leitura)
    {
        m_texto = texto;
        m_leitura = std::move(leitura);
        m_feita = true;
    }

private:
    QString m_texto;
    Leitura m_leitura;
    bool m_feita = false;
};

// Pages of an item list: the count rounded up, `semItens` when the list is empty; the rows of a
// zero-based page (none past the end).
int contarPaginas(qsizetype itens, int porPagina, int semItens);
QList<ItemDanfe> itensDaPagina(const QList<ItemDanfe> &itens, int pagina, int porPagina);

// A sending batch ("<enviNFe") shown as an nfeProc holding its first NFe; any other text, a batch
// without NFe or one that does not parse (reported on the debug console) unchanged.
QString desembrulharLote(const QString &texto);

// The model text of a document: the first element `mod` anywhere (NFC-e screen) or ide/mod
// (NF-e screen); nothing when there is none. Raises ErroTexto when the text does not parse.
enum class OndeModelo { Qualquer, Ide };
std::optional<QString> lerModelo(const QString &texto, OndeModelo onde);

// The file's bytes as strict UTF-8 text (a leading byte-order mark dropped). Raises ErroTexto when
// the file cannot be read or is not valid UTF-8.
QString lerArquivoUtf8(const QString &caminho);

} // namespace fiscal::danfe
