#include "estado.h"

#include "arquivo.h"

#include <QFile>
#include <QJsonDocument>
#include <QtDebug>

namespace servico {

namespace {

constexpr QLatin1StringView kAutorizacoes("autorizacoes");
constexpr QLatin1StringView kCancelamentos("cancelamentos");
constexpr QLatin1StringView kSequencia("sequencia");
constexpr QLatin1StringView kPendentes("pendentes");

qint64 sequencia(const QJsonObject &dados)
{
    return qint64(dados.value(kSequencia).toDouble(0));
}

QString protocolo(int ano, qint64 sequencia)
{
    return QStringLiteral("135") + QString::number(ano % 100).rightJustified(2, QLatin1Char('0')) +
           QString::number(sequencia).rightJustified(10, QLatin1Char('0'));
}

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

QString EstadoSimulador::proximoProtocolo(int ano) const
{
    return protocolo(ano, sequencia(m_dados) + 1);
}

bool EstadoSimulador::registrarAutorizacao(const QString &chave, const Autorizacao &a, const QString &caminho,
                                           QString *erro)
{
    return registrar(kAutorizacoes, chave,
                     QJsonObject{{QLatin1String("nProt"), a.nProt},
                                 {QLatin1String("dhRecbto"), a.dhRecbto},
                                 {QLatin1String("digVal"), a.digVal}},
                     caminho, erro);
}

bool EstadoSimulador::registrarCancelamento(const QString &chave, const Cancelamento &c,
                                            const QString &caminho, QString *erro)
{
    return registrar(
        kCancelamentos, chave,
        QJsonObject{{QLatin1String("nProt"), c.nProt}, {QLatin1String("dhRegEvento"), c.dhRegEvento}},
        caminho, erro);
}

bool EstadoSimulador::registrar(QLatin1StringView lista, const QString &chave, const QJsonObject &registro,
                                const QString &caminho, QString *erro)
{
    const QString nProt = registro.value(QLatin1String("nProt")).toString();
    QJsonObject dados = m_dados;
    dados.insert(kSequencia, double(sequencia(m_dados) + 1));
    QJsonObject registros = dados.value(lista).toObject();
    registros.insert(chave, registro);
    dados.insert(lista, registros);
    QJsonObject pendentes = dados.value(kPendentes).toObject();
    pendentes.insert(nProt, QJsonObject{{QLatin1String("lista"), QString(lista)},
                                        {QLatin1String("chave"), chave},
                                        {QLatin1String("caminho"), caminho}});
    dados.insert(kPendentes, pendentes);
    return salvar(dados, erro);
}

void EstadoSimulador::concluirPasso(const QString &nProt)
{
    QJsonObject dados = m_dados;
    QJsonObject pendentes = dados.value(kPendentes).toObject();
    pendentes.remove(nProt);
    dados.insert(kPendentes, pendentes);
    QString erro;
    if (!salvar(dados, &erro))
        qWarning().noquote() << "servico_local: o passo do protocolo" << nProt
                             << "fica para o próximo início:" << erro;
}

bool EstadoSimulador::desfazerPasso(const QString &nProt, QString *erro)
{
    QJsonObject dados = m_dados;
    QJsonObject pendentes = dados.value(kPendentes).toObject();
    const QJsonObject passo = pendentes.take(nProt).toObject();
    dados.insert(kPendentes, pendentes);
    const QString lista = passo.value(QLatin1String("lista")).toString();
    QJsonObject registros = dados.value(lista).toObject();
    const QString chave = passo.value(QLatin1String("chave")).toString();
    if (registros.value(chave).toObject().value(QLatin1String("nProt")).toString() == nProt)
        registros.remove(chave);
    dados.insert(lista, registros);
    return salvar(dados, erro);
}

QList<PassoPendente> EstadoSimulador::passosPendentes() const
{
    QList<PassoPendente> passos;
    const QJsonObject pendentes = m_dados.value(kPendentes).toObject();
    for (auto it = pendentes.constBegin(); it != pendentes.constEnd(); ++it) {
        const QJsonObject p = it.value().toObject();
        passos.append({it.key(), p.value(QLatin1String("chave")).toString(),
                       p.value(QLatin1String("caminho")).toString()});
    }
    return passos;
}

bool EstadoSimulador::salvar(const QJsonObject &dados, QString *erro)
{
    if (!m_legivel) {
        *erro = QStringLiteral("O arquivo de estado %1 está ilegível; corrija-o ou apague-o.").arg(m_arquivo);
        return false;
    }
    if (const auto falha = gravarArquivo(m_arquivo, QJsonDocument(dados).toJson(QJsonDocument::Indented))) {
        *erro = QStringLiteral("Não foi possível gravar o estado em %1: %2").arg(m_arquivo, *falha);
        return false;
    }
    m_dados = dados;
    return true;
}

} // namespace servico
