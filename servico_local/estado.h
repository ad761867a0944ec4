#pragma once

#include "resultado.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QLockFile;

// What the homologation simulator has authorised and cancelled, kept in a small JSON file so that
// the same requests get the same answers after a restart.
//
// A record is saved, with the protocol sequence, before its document is written, together with
// the step still due ("write this document"): the document is replaced only once the record is on
// disk, and a crash in between leaves a step that is settled later: finished when the document is
// there, taken back when it never was written (so nobody got its answer). A record whose step is
// still due is not settled: nothing is answered from it. A protocol number, once saved, is never
// given again, also when its record is taken back.
//
// One service per state: the state file is locked (a lock file beside it, held by the operating
// system, so that a crashed service leaves no lock behind) for as long as this object lives.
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

    ~EstadoSimulador();
    EstadoSimulador(const EstadoSimulador &) = delete;
    EstadoSimulador &operator=(const EstadoSimulador &) = delete;

    const QString &arquivo() const { return m_arquivo; }
    // Whether this object holds the state's lock; when not (another service holds it, and the file
    // was not even read), why this state cannot be used.
    const Resultado<void> &bloqueio() const { return m_bloqueio; }
    // False when the file existed but could not be read as this state (it is then left alone
    // and nothing is written over it).
    bool legivel() const { return m_legivel; }

    std::optional<Autorizacao> autorizacao(const QString &chave) const;
    std::optional<Cancelamento> cancelamento(const QString &chave) const;

    // The protocol number of the next record: "1", the state code, the two-digit year, ten digits
    // of sequence. It is taken only when a record is saved with it.
    QString proximoProtocolo(int ano) const;

    // Saves the record under its protocol (from proximoProtocolo) with the step of writing its
    // document to `caminho`. A failure (nothing recorded) when the file cannot be saved.
    Resultado<void> registrarAutorizacao(const QString &chave, const Autorizacao &a, const QString &caminho);
    Resultado<void> registrarCancelamento(const QString &chave, const Cancelamento &c,
                                          const QString &caminho);

    // The document of the record with this protocol is on disk. A failure when that cannot be
    // saved: the step stays due.
    Resultado<void> concluirPasso(const QString &nProt);
    // The document could not be written: the record is taken back, its protocol stays used. A
    // failure when that cannot be saved: the step stays due.
    Resultado<void> desfazerPasso(const QString &nProt);
    QList<PassoPendente> passosPendentes() const;
    // The steps still due of the records of one key.
    QList<PassoPendente> passosPendentes(const QString &chave) const;

private:
    Resultado<void> registrar(QLatin1StringView lista, const QString &chave, const QJsonObject &registro,
                              const QString &caminho);
    // Writes `dados` as the file; only on success do they become the state in memory.
    Resultado<void> salvar(const QJsonObject &dados);

    // Takes the lock beside the state file; a failure when it is held or cannot be made.
    Resultado<void> bloquear();

    QString m_arquivo;
    Resultado<void> m_bloqueio;
    int m_trava = -1; // the lock file, held open
    std::unique_ptr<QLockFile> m_bloqueioQt;
    bool m_legivel = true;
    QJsonObject m_dados;
};

} // namespace servico
