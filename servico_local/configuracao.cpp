/*
 * Builds the service's configuration in layers: defaults first, then the INI file named by
 * EMISSOR_INSTALACAO, then the command line, each overriding the one before. lerIni is a small
 * line-based INI reader that gives "secao/chave" keys. porta checks port text. A relative path in
 * the INI is resolved against the INI's own folder; one on the command line is resolved against
 * the working directory. A bad port in either place is a failure, not a silent fallback.
 */
#include "configuracao.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef SERVICO_SCHEMAS_PADRAO
// When the build does not define it, the schema folder stays empty unless the INI or the command
// line sets it.
#define SERVICO_SCHEMAS_PADRAO ""
#endif

namespace servico {

namespace {

// The line without its comment: a ";" that begins the line or follows a blank starts one, to the end
// of the line. A ";" inside a value stays.
QString semComentario(const QString &linha)
{
    // "porta = 5000 ; local" becomes "porta = 5000 ", while "url=a;b" keeps ";b" because that ";"
    // follows a non-blank.
    for (qsizetype i = 0; i < linha.size(); ++i) {
        if (linha.at(i) == QLatin1Char(';') && (i == 0 || linha.at(i - 1).isSpace()))
            return linha.left(i);
    }
    return linha;
}

} // namespace

// A file that cannot be opened gives an empty hash. Keys before any section get the key "/chave".
// A repeated key keeps its last value. A "\r" left by CRLF endings is removed by trimmed.
QHash<QString, QString> lerIni(const QString &arquivo)
{
    QHash<QString, QString> valores;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return valores;
    QString secao;
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &bruta : linhas) {
        const QString linha = semComentario(bruta).trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        // "[ servicoLocal ]" sets the section to "servicoLocal".
        if (linha.startsWith(QLatin1Char('[')) && linha.endsWith(QLatin1Char(']'))) {
            secao = linha.mid(1, linha.size() - 2).trimmed();
            continue;
        }
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        // A line without "=", or one that starts with it (an empty key), is ignored. Only the
        // first "=" splits, so a value may contain more.
        if (igual > 0)
            valores.insert(secao + QLatin1Char('/') + linha.left(igual).trimmed(),
                           linha.mid(igual + 1).trimmed());
    }
    return valores;
}

namespace {

std::optional<quint16> porta(const QString &texto)
{
    bool ok = false;
    const int n = texto.toInt(&ok);
    // 0 is accepted: it asks for any free port. "70000" and "abc" both give nullopt.
    if (!ok || n < 0 || n > 65535)
        return std::nullopt;
    return quint16(n);
}

} // namespace

Resultado<Configuracao> lerConfiguracao(const QStringList &argumentos)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serviço local de assinatura, transmissão (simulador de "
                                                    "homologação) e DANFE."));
    parser.addHelpOption();
    const QCommandLineOption opPorta(QStringLiteral("porta"),
                                     QStringLiteral("Porta no endereço 127.0.0.1 (0: livre)."),
                                     QStringLiteral("porta"));
    const QCommandLineOption opSchemas(QStringLiteral("schemas"),
                                       QStringLiteral("Pasta dos schemas PL_010b."), QStringLiteral("pasta"));
    const QCommandLineOption opEstado(QStringLiteral("estado"), QStringLiteral("Pasta do arquivo de estado."),
                                      QStringLiteral("pasta"));
    parser.addOptions({opPorta, opSchemas, opEstado});
    if (!parser.parse(argumentos))
        return Falha{parser.errorText()};
    // Help comes back as a failure carrying the help text, so the caller prints it and does not
    // start.
    if (parser.isSet(QStringLiteral("help")))
        return Falha{parser.helpText()};

    Configuracao c;
    c.pastaSchemas = QString::fromUtf8(SERVICO_SCHEMAS_PADRAO);
    // Beside the executable, unless the user cannot write there (an installed program): then in
    // the user's own data folder.
    c.pastaEstado = QCoreApplication::applicationDirPath();
    if (!QFileInfo(c.pastaEstado).isWritable())
        c.pastaEstado = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);

    const QString ini = qEnvironmentVariable("EMISSOR_INSTALACAO");
    // An unset variable, or one naming something that is not a file, leaves the defaults.
    if (!ini.isEmpty() && QFileInfo(ini).isFile()) {
        const QHash<QString, QString> valores = lerIni(ini);
        const QDir pastaIni = QFileInfo(ini).absoluteDir();
        if (valores.contains(QStringLiteral("servicoLocal/porta"))) {
            const auto p = porta(valores.value(QStringLiteral("servicoLocal/porta")));
            if (!p)
                return Falha{QStringLiteral("Porta inválida em %1: %2")
                                 .arg(ini, valores.value(QStringLiteral("servicoLocal/porta")))};
            c.porta = *p;
        }
        const QString schemas = valores.value(QStringLiteral("servicoLocal/schemas"));
        if (!schemas.isEmpty())
            c.pastaSchemas = QDir::cleanPath(pastaIni.absoluteFilePath(schemas));
        const QString estado = valores.value(QStringLiteral("servicoLocal/estado"));
        if (!estado.isEmpty())
            c.pastaEstado = QDir::cleanPath(pastaIni.absoluteFilePath(estado));
    }

    if (parser.isSet(opPorta)) {
        const auto p = porta(parser.value(opPorta));
        if (!p)
            return Falha{QStringLiteral("Porta inválida: %1").arg(parser.value(opPorta))};
        c.porta = *p;
    }
    if (parser.isSet(opSchemas))
        c.pastaSchemas = QDir(parser.value(opSchemas)).absolutePath();
    if (parser.isSet(opEstado))
        c.pastaEstado = QDir(parser.value(opEstado)).absolutePath();
    return c;
}

} // namespace servico
