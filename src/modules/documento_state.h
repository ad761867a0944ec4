#pragma once

#include "fiscal/identificacao.h"
#include "fiscal/tipos.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// The ten items of an emitter or recipient address, as the setters take them.
struct Endereco {
    std::optional<QString> xLgr, nro, xBairro, cMun, xMun, UF, CEP, cPais, xPais, fone;
};

// The fields that the NFC-e and the NF-e states have in common (DocumentoState below); a plain
// value, so that a state's fields can be copied whole.
struct DadosDocumento
{
    // Settings
    int certificadoTipo = 1; // 1 A1 file, 2 A3 token or card
    std::optional<QString> certificadoA3ID;
    std::optional<QString> certificadoPath;
    std::optional<QString> certificadoSenha;
    std::optional<QString> notasFiscaisPath;

    // The document on its way: generated, signed
    std::optional<QString> xmlGerado;
    std::optional<QString> xmlAssinado;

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

    // Environment (1 production, 2 homologation) with the CSC and token of each
    int tpAmb = 1;
    std::optional<QString> csc, idToken, cscHomo, idTokenHomo;

    // Local service
    std::optional<QString> ipServer, portaServer;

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
};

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
    // thread: nothing listens to it, and only that work touches it until it is handed back.
    virtual std::unique_ptr<DocumentoState> copia() const = 0;
    // Takes every field of a copy made by `copia` (of the same model) and notifies once.
    virtual void assumir(const DocumentoState &copia) = 0;

    // Setters: store unchanged, then notify once.
    void setCertificadoTipo(int tipo);
    void setCertificadoA3ID(const std::optional<QString> &id);
    void setCertificadoPath(const std::optional<QString> &caminho);
    void setCertificado(const std::optional<QString> &caminho, const std::optional<QString> &senha);
    void setnotasFiscaisPath(const std::optional<QString> &pasta);
    void setipServer(const std::optional<QString> &ip);
    void setportaServer(const std::optional<QString> &porta);
    void setTpAmb(int ambiente);
    void setCSC(const std::optional<QString> &valor);
    void setIdToken(const std::optional<QString> &valor);
    void setCSCHomo(const std::optional<QString> &valor);
    void setIdTokenHomo(const std::optional<QString> &valor);
    void setXmlGerado(const std::optional<QString> &xml);
    void setXmlAssinado(const std::optional<QString> &xml);
    void setExcChave(const QString &chave);
    void setExcProtocolo(const QString &protocolo);
    void setExcJustificativa(const QString &justificativa);
    void setEmitente(const std::optional<QString> &cnpj, const std::optional<QString> &ie,
                     const std::optional<QString> &nome);
    void setEnderEmit(const Endereco &e);
    void setConsumidor(const std::optional<QString> &nome, const std::optional<QString> &cpfCnpj,
                       const std::optional<QString> &ie, const std::optional<QString> &indIEDest);
    void setEnderDest(const Endereco &e);
    // The third argument is accepted and ignored.
    void setNumeracao(const std::optional<QString> &numero, const std::optional<QString> &serie,
                      const std::optional<QString> &ignorado = std::nullopt);
    void setCNF(const std::optional<QString> &valor);
    void setDocSegurancaProd(const std::optional<QString> &numero, const std::optional<QString> &serie,
                             const std::optional<QString> &cNF, const std::optional<QString> &csc,
                             const std::optional<QString> &idToken, int ambiente);
    void setDocSegurancaHomo(const std::optional<QString> &numero, const std::optional<QString> &serie,
                             const std::optional<QString> &cNF, const std::optional<QString> &csc,
                             const std::optional<QString> &idToken, int ambiente);
    void setCRT(int valor);
    void setRespTec(const std::optional<QString> &cnpj, const std::optional<QString> &contato,
                    const std::optional<QString> &email, const std::optional<QString> &fone);
    void setInfCplMensagem(const std::optional<QString> &texto);
    void setProdutos(const QList<ProdutoItem> &itens);
    void setChaveAcesso(const std::optional<QString> &chave);
    void setPagamentos(const QList<PagamentoItem> &itens);
    // Keeps nothing of the result; only notifies.
    void setRetornoDiagnostico(const RetornoTransmissao &retorno);

    // The numbering and the access key of the document emitted at `dhEmi` with a builder's
    // fallbacks (fiscal::identificarDocumento), the key kept in `chaveAcesso` with a notification.
    // ErroAplicacao naming the field when the state cannot be written as a document; the key
    // then stays as it was.
    fiscal::Identificacao gerarChaveAcesso(const QString &dhEmi, const fiscal::PadroesNumeracao &padroes);
    // The key of the state's own fields at the current moment, without fallbacks, and notifies;
    // without emitter CNPJ, number or series it changes nothing, and fields that make no key
    // leave no key.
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
    template <class Estado, class Proprios> void assumirComo(const DocumentoState &copia)
    {
        const auto &outra = dynamic_cast<const Estado &>(copia);
        static_cast<DadosDocumento &>(*this) = outra;
        static_cast<Proprios &>(static_cast<Estado &>(*this)) = outra;
        notifyListeners();
    }
    void notifyListeners() { emit changed(); }
    virtual QString justificativaPadrao() const = 0;
};
