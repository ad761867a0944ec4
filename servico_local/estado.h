#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// What the homologation simulator has authorised and cancelled, kept in a small JSON file so that
// the same requests get the same answers after a restart.
//
// A record is saved, with the protocol sequence, before its document is written, together with
// the step still due ("write this document"): the document is replaced only once the record is on
// disk, and a crash in between leaves a step that the next start finishes (the document is there)
// or takes back (it never was written, so nobody got its answer). A protocol number, once saved,
// is never given again, also when its record is taken back.
namespace servico {

struct Autorizacao
{
    QString nProt;
    QString dhRecbto;
    QString digVal;
};

struct Cancelamento
{
    QString nProt;
    QString dhRegEvento;
};

// A record whose document was still being written.
struct PassoPendente
{
    QString nProt;   // the record's protocol
    QString chave;   // the document's key
    QString caminho; // the file that receives the document
};

class EstadoSimulador
{
public:
    // Reads `arquivo` when it exists; a missing file is an empty state.
    explicit EstadoSimulador(QString arquivo);

    const QString &arquivo() const { return m_arquivo; }
    // False when the file existed but could not be read as this state (it is then left alone
    // and nothing is written over it).
    bool legivel() const { return m_legivel; }

    std::optional<Autorizacao> autorizacao(const QString &chave) const;
    std::optional<Cancelamento> cancelamento(const QString &chave) const;

    // The protocol number of the next record: "1", the state code, the two-digit year, ten digits
    // of sequence. It is taken only when a record is saved with it.
    QString proximoProtocolo(int ano) const;

    // Saves the record under its protocol (from proximoProtocolo) with the step of writing its
    // document to `caminho`. False (with `erro`, nothing recorded) when the file cannot be saved.
    bool registrarAutorizacao(const QString &chave, const Autorizacao &a, const QString &caminho,
                              QString *erro);
    bool registrarCancelamento(const QString &chave, const Cancelamento &c, const QString &caminho,
                               QString *erro);

    // The document of the record with this protocol is on disk. A failed save keeps the step for
    // the next start, which finds the document and finishes it.
    void concluirPasso(const QString &nProt);
    // The document could not be written: the record is taken back, its protocol stays used. False
    // (with `erro`) when that cannot be saved: the step then waits for the next start.
    bool desfazerPasso(const QString &nProt, QString *erro);
    QList<PassoPendente> passosPendentes() const;

private:
    bool registrar(QLatin1StringView lista, const QString &chave, const QJsonObject &registro,
                   const QString &caminho, QString *erro);
    // Writes `dados` as the file; only on success do they become the state in memory.
    bool salvar(const QJsonObject &dados, QString *erro);

    QString m_arquivo;
    bool m_legivel = true;
    QJsonObject m_dados;
};

} // namespace servico
