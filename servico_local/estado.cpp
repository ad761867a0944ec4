#include "estado.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace servico {

namespace {

constexpr QLatin1StringView kAutorizacoes("autorizacoes");
constexpr QLatin1StringView kCancelamentos("cancelamentos");
constexpr QLatin1StringView kSequencia("sequencia");

} // namespace

EstadoSimulador::EstadoSimulador(QString arquivo) : m_arquivo(std::move(arquivo))
{
    QFile f(m_arquivo);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        m_legivel = false;
        return;
    }
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject()) {
        m_legivel = false;
        return;
    }
    m_dados = doc.object();
}

std::optional<Autorizacao> EstadoSimulador::autorizacao(const QString &chave) const
{
    const QJsonValue v = m_dados.value(kAutorizacoes).toObject().value(chave);
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    return Autorizacao{o.value(QLatin1String("nProt")).toString(),
                       o.value(QLatin1String("dhRecbto")).toString(),
                       o.value(QLatin1String("digVal")).toString()};
}

std::optional<Cancelamento> EstadoSimulador::cancelamento(const QString &chave) const
{
    const QJsonValue v = m_dados.value(kCancelamentos).toObject().value(chave);
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    return Cancelamento{o.value(QLatin1String("nProt")).toString(),
                        o.value(QLatin1String("dhRegEvento")).toString()};
}

QString EstadoSimulador::proximoProtocolo(int ano)
{
    const qint64 sequencia = qint64(m_dados.value(kSequencia).toDouble(0)) + 1;
    m_dados.insert(kSequencia, double(sequencia));
    return QStringLiteral("135") + QString::number(ano % 100).rightJustified(2, QLatin1Char('0')) +
           QString::number(sequencia).rightJustified(10, QLatin1Char('0'));
}

bool EstadoSimulador::registrarAutorizacao(const QString &chave, const Autorizacao &a, QString *erro)
{
    QJsonObject lista = m_dados.value(kAutorizacoes).toObject();
    lista.insert(chave, QJsonObject{{QLatin1String("nProt"), a.nProt},
                                    {QLatin1String("dhRecbto"), a.dhRecbto},
                                    {QLatin1String("digVal"), a.digVal}});
    m_dados.insert(kAutorizacoes, lista);
    return salvar(erro);
}

bool EstadoSimulador::registrarCancelamento(const QString &chave, const Cancelamento &c, QString *erro)
{
    QJsonObject lista = m_dados.value(kCancelamentos).toObject();
    lista.insert(
        chave, QJsonObject{{QLatin1String("nProt"), c.nProt}, {QLatin1String("dhRegEvento"), c.dhRegEvento}});
    m_dados.insert(kCancelamentos, lista);
    return salvar(erro);
}

bool EstadoSimulador::salvar(QString *erro)
{
    if (!m_legivel) {
        *erro = QStringLiteral("O arquivo de estado %1 está ilegível; corrija-o ou apague-o.").arg(m_arquivo);
        return false;
    }
    QSaveFile f(m_arquivo);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(QJsonDocument(m_dados).toJson(QJsonDocument::Indented)) < 0 || !f.commit()) {
        *erro = QStringLiteral("Não foi possível gravar o estado em %1: %2").arg(m_arquivo, f.errorString());
        return false;
    }
    return true;
}

} // namespace servico
