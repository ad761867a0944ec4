#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// What the homologation simulator has authorised and cancelled, kept in a small JSON file so that
// the same requests get the same answers after a restart.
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

    // The next protocol number: "1", the state code, the two-digit year, ten digits of sequence.
    QString proximoProtocolo(int ano);

    // Record and write the file at once; false (with `erro`) when it cannot be written.
    bool registrarAutorizacao(const QString &chave, const Autorizacao &a, QString *erro);
    bool registrarCancelamento(const QString &chave, const Cancelamento &c, QString *erro);

private:
    bool salvar(QString *erro);

    QString m_arquivo;
    bool m_legivel = true;
    QJsonObject m_dados;
};

} // namespace servico
