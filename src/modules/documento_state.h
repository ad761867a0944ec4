#pragma once

#include "fiscal/identificacao.h"
#include "fiscal/tipos.h"

#include <QObject>
#include <QString>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

// The ten items of an emitter or recipient address, as the setters take them.
struct Endereco
{
    std::optional<QString> xLgr, nro, xBairro, cMun, xMun, UF, CEP, cPais, xPais, fone;
};

// The settings that an issue needs, which the settings file and the settings screen give both states:
// certificate, notes folder, environment with the CSC and token of each, local service address.
struct ConfiguracaoDocumento
{
    int certificadoTipo = 1; // 1 A1 file, 2 A3 token or card
    std::optional<QString> certificadoA3ID;
    std::optional<QString> certificadoPath;
    std::optional<QString> certificadoSenha;
    std::optional<QString> notasFiscaisPath;

    // Environment (1 production, 2 homologation) with the CSC and token of each
    int tpAmb = 1;
    std::optional<QString> csc, idToken, cscHomo, idTokenHomo;

    // Local service
    std::optional<QString> ipServer, portaServer;

    bool operator==(const ConfiguracaoDocumento &) const = default;
};

// The fields that the NFC-e and the NF-e states have in common (DocumentoState below): the settings
// and the document. A plain value, so that a state's fields can be copied and compared whole.
struct DadosDocumento : ConfiguracaoDocumento
{
    // The document on its way: generated, signed, and the authorised XML returned by the transmission
    std::optional<QString> xmlGerado;
    std::optional<QString> xmlAssinado;
    std::optional<QString> retornoXml;

    // Cancellation event
    QString excChave;
    QString excProtocolo;
    QString excJustificativa;
    QString idEvento;
    QString idLote = QStringLiteral("1");
    QString cOrgao = QStringLiteral("35");
    QString dhEvento;
    QString tpEvento = QStringLiteral("110111");
    QString nSeqEvento = QStringLiteral("1");
    QString verEvento = QStringLiteral("1.00");
    QString versaoDetEvento = QStringLiteral("1.00");
    QString descEvento = QStringLiteral("Cancelamento");

    // Recipient
    std::optional<QString> destXNome, destCpfCnpj, destIE, destIndIEDest;
    // Emitter
    std::optional<QString> emitCNPJ, emitIE, emitXNome;
    std::optional<QString> emitXLgr, emitNro, emitXBairro, emitCMun, emitXMun, emitUF, emitCEP, emitCPais,
        emitXPais, emitFone;
    // Recipient address
    std::optional<QString> destXLgr, destNro, destXBairro, destCMun, destXMun, destUF, destCEP, destCPais,
        destXPais, destFone;

    // Numbering
    std::optional<QString> nNF, serie;
    std::optional<QString> cNF;
    int crt = 3;

    // Responsible technician
    std::optional<QString> respTecCNPJ, respTecXContato, respTecEmail, respTecFone;

    std::optional<QString> infCplMensagem;

    std::optional<QString> chaveAcesso;

    // Items and payments
    std::optional<QList<ProdutoItem>> produtos;
    QList<PagamentoItem> pagamentos;

    // Totals shared by both documents
    std::optional<double> vNF;
    std::optional<double> vFrete;
    std::optional<double> vDesc;
    std::optional<double> vSeg;
    std::optional<double> vOutro;

    bool operator==(const DadosDocumento &) const = default;
    // The same as `==`, but a number that is NaN equals a NaN in the same field: a state holds the
    // same values as its own copy, whatever its totals.
    bool mesmosValores(const DadosDocumento &outra) const;
};

// `a == b`, with a NaN in one of the number fields `numeros` equal to a NaN in the same field of `b`.
template <class Dados, std::size_t N>
bool iguaisComNaN(const Dados &a, const Dados &b,
                  const std::array<std::optional<double> Dados::*, N> &numeros)
{
    if (a == b)
        return true;
    Dados x = a;
    Dados y = b;
    for (const auto campo : numeros) {
        const bool nanX = (x.*campo) && std::isnan(*(x.*campo));
        const bool nanY = (y.*campo) && std::isnan(*(y.*campo));
        if (nanX != nanY)
            return false;
        if (nanX)
            x.*campo = y.*campo = 0.0;
    }
    return x == y;
}

// What the NFC-e and the NF-e states have in common: the settings that an issue needs (certificate,
// notes folder, environment, CSC and token ids, local service address), the cancellation fields,
// the parties, the numbering and the items. Fields are public and named as the document layout
// names them; a setter stores and then emits `changed()` once, a direct store assigns the field
// and emits nothing.
class DocumentoState : public QObject, public DadosDocumento
{
    Q_OBJECT
public:
    // A state of the same model holding a copy of every field, for work away from the window's
    // thread: nothing listens to it, and only that work touches it until it is handed back
    // (TrabalhoNoEstado below).
    virtual std::unique_ptr<DocumentoState> copia() const = 0;
    // Whether every field holds what the same field of `outra`, a state of the same model, holds.
    virtual bool mesmosCampos(const DocumentoState &outra) const = 0;
    // Takes the document of a copy made by `copia` (of the same model), every field but the settings,
    // and notifies once. The settings stay as the settings file or the settings screen left them:
    // work on a copy never writes them.
    virtual void assumir(const DocumentoState &copia) = 0;

    // Setters: store unchanged, then notify once (those of one field through `guardar`).
    void setCertificadoTipo(int tipo) { guardar(certificadoTipo, tipo); }
    void setCertificadoA3ID(const std::optional<QString> &id) { guardar(certificadoA3ID, id); }
    void setCertificadoPath(const std::optional<QString> &caminho) { guardar(certificadoPath, caminho); }
    void setCertificado(const std::optional<QString> &caminho, const std::optional<QString> &senha);
    void setnotasFiscaisPath(const std::optional<QString> &pasta) { guardar(notasFiscaisPath, pasta); }
    void setipServer(const std::optional<QString> &ip) { guardar(ipServer, ip); }
    void setportaServer(const std::optional<QString> &porta) { guardar(portaServer, porta); }
    void setTpAmb(int ambiente) { guardar(tpAmb, ambiente); }
    void setCSC(const std::optional<QString> &valor) { guardar(csc, valor); }
    void setIdToken(const std::optional<QString> &valor) { guardar(idToken, valor); }
    void setCSCHomo(const std::optional<QString> &valor) { guardar(cscHomo, valor); }
    void setIdTokenHomo(const std::optional<QString> &valor) { guardar(idTokenHomo, valor); }
    void setXmlGerado(const std::optional<QString> &xml) { guardar(xmlGerado, xml); }
    void setXmlAssinado(const std::optional<QString> &xml) { guardar(xmlAssinado, xml); }
    void setRetornoXml(const std::optional<QString> &xml) { guardar(retornoXml, xml); }
    void setExcChave(const QString &chave) { guardar(excChave, chave); }
    void setExcProtocolo(const QString &protocolo) { guardar(excProtocolo, protocolo); }
    void setExcJustificativa(const QString &justificativa) { guardar(excJustificativa, justificativa); }
    void setEmitente(const std::optional<QString> &cnpj, const std::optional<QString> &ie,
                     const std::optional<QString> &nome);
    void setEnderEmit(const Endereco &e);
    void setConsumidor(const std::optional<QString> &nome, const std::optional<QString> &cpfCnpj,
                       const std::optional<QString> &ie, const std::optional<QString> &indIEDest);
    void setEnderDest(const Endereco &e);
    // The third argument is accepted and ignored.
    void setNumeracao(const std::optional<QString> &numero, const std::optional<QString> &serie,
                      const std::optional<QString> &ignorado = std::nullopt);
    void setCNF(const std::optional<QString> &valor) { guardar(cNF, valor); }
    void setDocSegurancaProd(const std::optional<QString> &numero, const std::optional<QString> &serie,
                             const std::optional<QString> &cNF, const std::optional<QString> &csc,
                             const std::optional<QString> &idToken, int ambiente);
    void setDocSegurancaHomo(const std::optional<QString> &numero, const std::optional<QString> &serie,
                             const std::optional<QString> &cNF, const std::optional<QString> &csc,
                             const std::optional<QString> &idToken, int ambiente);
    void setCRT(int valor) { guardar(crt, valor); }
    void setRespTec(const std::optional<QString> &cnpj, const std::optional<QString> &contato,
                    const std::optional<QString> &email, const std::optional<QString> &fone);
    void setInfCplMensagem(const std::optional<QString> &texto) { guardar(infCplMensagem, texto); }
    void setProdutos(const QList<ProdutoItem> &itens) { guardar(produtos, itens); }
    void setChaveAcesso(const std::optional<QString> &chave) { guardar(chaveAcesso, chave); }
    void setPagamentos(const QList<PagamentoItem> &itens) { guardar(pagamentos, itens); }
    // Keeps nothing of the result; only notifies.
    void setRetornoDiagnostico(const RetornoTransmissao &retorno);

    // The key of the state's own fields at the current moment, without fallbacks
    // (fiscal::identificarDocumento), and notifies; without emitter CNPJ, number or series it changes
    // nothing, and fields that make no key leave no key. The builders keep the key of the document
    // they write with setChaveAcesso.
    void gerarChaveAcesso();

    // Fills the cancellation event fields (the justification of the model replaces what was
    // typed; the key and protocol stay; the event time is São Paulo's) and notifies.
    void prepararDadosCancelamento();

    // Model digits of the key: "65" or "55".
    virtual QString modelo() const = 0;
    // The emission type the document writes (ide/tpEmis).
    virtual int tipoEmissao() const { return 1; }

signals:
    void changed();

protected:
    explicit DocumentoState(QObject *parent = nullptr) : QObject(parent) {}
    // `copia` and `assumir` of a model whose own fields are `Proprios`.
    template <class Estado, class Proprios> std::unique_ptr<DocumentoState> copiaComo() const
    {
        auto outra = std::make_unique<Estado>();
        static_cast<DadosDocumento &>(*outra) = *this;
        static_cast<Proprios &>(*outra) = static_cast<const Estado &>(*this);
        return outra;
    }
    template <class Estado, class Proprios> bool mesmosCamposComo(const DocumentoState &outra) const
    {
        const auto &o = dynamic_cast<const Estado &>(outra);
        return static_cast<const DadosDocumento &>(*this).mesmosValores(o) &&
               static_cast<const Proprios &>(static_cast<const Estado &>(*this)).mesmosValores(o);
    }
    template <class Estado, class Proprios> void assumirComo(const DocumentoState &copia)
    {
        const auto &outra = dynamic_cast<const Estado &>(copia);
        const ConfiguracaoDocumento configuracao = *this;
        static_cast<DadosDocumento &>(*this) = outra;
        static_cast<ConfiguracaoDocumento &>(*this) = configuracao;
        static_cast<Proprios &>(static_cast<Estado &>(*this)) = outra;
        notifyListeners();
    }
    void notifyListeners() { emit changed(); }
    // What a setter of one field does: stores `valor` in `campo` unchanged, then notifies once.
    template <class Campo, class Valor> void guardar(Campo &campo, const Valor &valor)
    {
        campo = valor;
        notifyListeners();
    }
    virtual QString justificativaPadrao() const = 0;
};

// Work on a state away from the window's thread. Made on the window's thread, it keeps the state's
// fields as they are and a copy for the worker, which only the worker touches until its work is over.
// Back on the window's thread, the copy's document is handed back only while the state still holds
// every field as the copy found it: a result made from data that changed meanwhile (the settings
// saved on their screen, another document stored) is not taken; its work is to be done again on the
// current state, or dropped.
class TrabalhoNoEstado
{
public:
    explicit TrabalhoNoEstado(DocumentoState &estado);

    const std::shared_ptr<DocumentoState> &copia() const { return m_copia; }
    // Whether the state still holds every field as the copy found it.
    bool vigente() const;
    // Hands the copy's document back (DocumentoState::assumir) when `vigente`; false, and nothing
    // handed back, otherwise.
    bool devolver() const;

private:
    DocumentoState &m_estado;
    std::unique_ptr<const DocumentoState> m_origem;
    std::shared_ptr<DocumentoState> m_copia;
};
