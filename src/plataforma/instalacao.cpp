/*
 * Reads one installation's INI file into an `Instalacao`. `lerIni` flattens the file into
 * "secao/chave" pairs, using `semComentario` to drop comments. `carregar` then picks each known
 * key out of that map, resolving path keys against the file's own folder and keeping the struct's
 * defaults where a key is absent or invalid. `doAmbiente` only chooses which file `carregar`
 * reads. A missing file still gives the default host, port and script host, with an empty
 * `arquivo`.
 */
#include "plataforma/instalacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// The program that runs the launcher script when the file names none; `carregar` sets it before
// reading, so it holds even without a file.
QString scriptHostPadrao()
{
#ifdef Q_OS_WIN
    return QStringLiteral("wscript.exe");
#else
    return QStringLiteral("/bin/sh");
#endif
}

// The line without its comment: a ";" that begins the line or follows a blank starts one, to the end
// of the line ("porta = 5000 ; a porta", "[sefaz] ; endereços"). A ";" inside a value stays.
QString semComentario(const QString &linha)
{
    for (qsizetype i = 0; i < linha.size(); ++i) {
        // Requiring a blank before the ";" keeps values such as "a;b" whole, while "x ; nota" is
        // cut to "x ".
        if (linha.at(i) == QLatin1Char(';') && (i == 0 || linha.at(i - 1).isSpace()))
            return linha.left(i);
    }
    return linha;
}

// A plain INI reader: "[secao]" lines, "chave = valor" lines, UTF-8; comments are lines that begin
// with "#" and whatever follows a ";" that begins the line or follows a blank. Values are taken
// literally otherwise (a Windows path keeps its backslashes).
QHash<QString, QString> lerIni(const QString &arquivo)
{
    QHash<QString, QString> valores;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return valores;
    QString secao;
    // Lines are split on "\n" only; a "\r" left by Windows line ends is removed by the `trimmed()`
    // below.
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &bruta : linhas) {
        // The comment is cut before trimming, so a line holding only "; nota" becomes empty and is
        // skipped.
        const QString linha = semComentario(bruta).trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        // Keys that come before any section header are stored with an empty section, as "/chave".
        if (linha.startsWith(QLatin1Char('[')) && linha.endsWith(QLatin1Char(']'))) {
            secao = linha.mid(1, linha.size() - 2).trimmed();
            continue;
        }
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        // -1 means no "=" and 0 means an empty key; both lines are ignored.
        if (igual <= 0)
            continue;
        // Under "[servicoLocal]", "porta = 5000" is stored as "servicoLocal/porta" → "5000". A key
        // repeated later replaces the earlier value, and keys are case-sensitive.
        valores.insert(secao + QLatin1Char('/') + linha.left(igual).trimmed(),
                       linha.mid(igual + 1).trimmed());
    }
    return valores;
}

} // namespace

QString Instalacao::urlServicoLocal() const
{
    return QStringLiteral("http://%1:%2").arg(servicoHost).arg(servicoPorta);
}

Instalacao Instalacao::carregar(const QString &arquivoIni)
{
    Instalacao inst;
    inst.servicoHostScript = scriptHostPadrao();
    const QFileInfo info(arquivoIni);
    // A missing path or a folder yields the defaults, with `arquivo` left empty.
    if (!info.isFile())
        return inst;
    inst.arquivo = info.absoluteFilePath();
    const QDir pasta = info.absoluteDir();

    const QHash<QString, QString> ini = lerIni(arquivoIni);
    // A key present with an empty value gives the empty string, not `padrao`; "host =" therefore
    // leaves `servicoHost` empty.
    const auto texto = [&](const char *chave, const QString &padrao = QString()) {
        return ini.value(QLatin1String(chave), padrao);
    };
    const auto caminho = [&](const char *chave) {
        const QString valor = texto(chave);
        if (valor.isEmpty())
            return valor;
        // A relative value is resolved against the INI's folder and an absolute one is kept.
        // `cleanPath` folds "..", so "../servico/iniciar.vbs" next to an INI in C:/emissor/config
        // becomes C:\emissor\servico\iniciar.vbs on Windows.
        return QDir::toNativeSeparators(QDir::cleanPath(pasta.absoluteFilePath(valor)));
    };

    inst.emitenteCnpj = texto("emitente/cnpj");
    inst.emitenteIe = texto("emitente/ie");
    inst.emitenteCep = texto("emitente/cep");
    inst.respTecCnpj = texto("responsavelTecnico/cnpj");
    inst.respTecEmail = texto("responsavelTecnico/email");
    inst.respTecFone = texto("responsavelTecnico/fone");

    inst.pastaBaseConfiguracao = caminho("configuracao/pastaBase");

    inst.servicoHost = texto("servicoLocal/host", inst.servicoHost);
    bool ok = false;
    const int porta = texto("servicoLocal/porta").toInt(&ok);
    // A non-number, 0 or 70000 keeps the default port of 5000.
    if (ok && porta > 0 && porta < 65536)
        inst.servicoPorta = porta;
    inst.servicoHostScript = texto("servicoLocal/hostScript", inst.servicoHostScript);
    inst.servicoLauncher = caminho("servicoLocal/launcher");
    inst.servicoPasta = caminho("servicoLocal/pasta");

    inst.urlQrCodeNfce = texto("sefaz/qrCodeNfce");
    inst.urlConsultaQrCodeNfceProducao = texto("sefaz/consultaQrCodeNfceProducao");
    inst.urlConsultaQrCodeNfceHomologacao = texto("sefaz/consultaQrCodeNfceHomologacao");
    inst.urlConsultaNfceProducao = texto("sefaz/consultaNfceProducao");
    inst.urlConsultaNfceHomologacao = texto("sefaz/consultaNfceHomologacao");
    inst.urlConsultaNfeProducao = texto("sefaz/consultaNfeProducao");
    inst.urlConsultaNfeHomologacao = texto("sefaz/consultaNfeHomologacao");
    inst.urlPortalNfeProducao = texto("sefaz/portalNfeProducao");
    inst.urlPortalNfeHomologacao = texto("sefaz/portalNfeHomologacao");

    // `contains` keeps an absent key as an empty optional, while a key present with an empty value
    // gives an engaged empty string.
    if (ini.contains(QStringLiteral("cifra/chave")))
        inst.cifraChave = texto("cifra/chave");
    if (ini.contains(QStringLiteral("cifra/contador")))
        inst.cifraContador = texto("cifra/contador");
    return inst;
}

Instalacao Instalacao::doAmbiente()
{
    const QString variavel = qEnvironmentVariable("EMISSOR_INSTALACAO");
    // The environment variable wins; an empty value counts as unset.
    if (!variavel.isEmpty())
        return carregar(variavel);
    // Falls back to the file beside the executable, which `carregar` treats like any other path,
    // missing or not.
    const QString aoLado =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("instalacao.ini"));
    return carregar(aoLado);
}
