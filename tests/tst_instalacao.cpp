/*
 * Tests how an installation INI file loads into Instalacao: values are read as literal text,
 * relative paths are resolved against the file's folder in native separators, and absent or
 * invalid entries keep their defaults. They also cover finding the file through the
 * EMISSOR_INSTALACAO environment variable, and matching a document file name to a file on disk
 * whose prefix is spelled differently. The helper valor maps an INI key to its field, so
 * data-driven rows can name values by key. caminhoDe builds the path the loader is expected to
 * give a relative entry.
 */
#include "plataforma/caminhos.h"
#include "plataforma/instalacao.h"
#include "suporte/arquivos.h"
#include "suporte/ini_teste.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One value of an installation by the key that the INI file gives it.
QString valor(const Instalacao &inst, const QString &chave)
{
    // The table is rebuilt on each call and its lambdas capture inst by reference, which holds
    // because one is called before valor returns. Absent optional cipher values show as
    // "<ausente>", so a test tells them apart from an empty string. The port is turned into text,
    // so the default compares as "5000".
    const QHash<QString, std::function<QString()>> valores = {
        {QStringLiteral("emitente/cnpj"), [&] { return inst.emitenteCnpj; }},
        {QStringLiteral("emitente/ie"), [&] { return inst.emitenteIe; }},
        {QStringLiteral("emitente/cep"), [&] { return inst.emitenteCep; }},
        {QStringLiteral("responsavelTecnico/cnpj"), [&] { return inst.respTecCnpj; }},
        {QStringLiteral("responsavelTecnico/email"), [&] { return inst.respTecEmail; }},
        {QStringLiteral("responsavelTecnico/fone"), [&] { return inst.respTecFone; }},
        {QStringLiteral("configuracao/pastaBase"), [&] { return inst.pastaBaseConfiguracao; }},
        {QStringLiteral("servicoLocal/porta"), [&] { return QString::number(inst.servicoPorta); }},
        {QStringLiteral("servicoLocal/hostScript"), [&] { return inst.servicoHostScript; }},
        {QStringLiteral("servicoLocal/launcher"), [&] { return inst.servicoLauncher; }},
        {QStringLiteral("servicoLocal/pasta"), [&] { return inst.servicoPasta; }},
        {QStringLiteral("sefaz/qrCodeNfce"), [&] { return inst.urlQrCodeNfce; }},
        {QStringLiteral("sefaz/consultaQrCodeNfceProducao"),
         [&] { return inst.urlConsultaQrCodeNfceProducao; }},
        {QStringLiteral("sefaz/consultaQrCodeNfceHomologacao"),
         [&] { return inst.urlConsultaQrCodeNfceHomologacao; }},
        {QStringLiteral("sefaz/consultaNfceProducao"), [&] { return inst.urlConsultaNfceProducao; }},
        {QStringLiteral("sefaz/consultaNfceHomologacao"), [&] { return inst.urlConsultaNfceHomologacao; }},
        {QStringLiteral("sefaz/consultaNfeProducao"), [&] { return inst.urlConsultaNfeProducao; }},
        {QStringLiteral("sefaz/consultaNfeHomologacao"), [&] { return inst.urlConsultaNfeHomologacao; }},
        {QStringLiteral("sefaz/portalNfeProducao"), [&] { return inst.urlPortalNfeProducao; }},
        {QStringLiteral("sefaz/portalNfeHomologacao"), [&] { return inst.urlPortalNfeHomologacao; }},
        {QStringLiteral("cifra/chave"),
         [&] { return inst.cifraChave.value_or(QStringLiteral("<ausente>")); }},
        {QStringLiteral("cifra/contador"),
         [&] { return inst.cifraContador.value_or(QStringLiteral("<ausente>")); }},
    };
    // An unknown key stops the run outright instead of yielding an empty string that could falsely
    // match an empty expected value.
    if (!valores.contains(chave))
        qFatal("chave desconhecida: %s", qPrintable(chave));
    return valores.value(chave)();
}

// A path of the file as the installation resolves it: relative ones from the file's folder.
QString caminhoDe(const QString &pasta, const QString &caminho)
{
    // absoluteFilePath keeps an absolute caminho and joins a relative one to pasta; cleanPath then
    // drops "." and ".." parts. For example, pasta "/tmp/x" and caminho "dados" give
    // "/tmp/x/dados" on Unix.
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(pasta).absoluteFilePath(caminho)));
}

} // namespace

class TstInstalacao : public QObject
{
    Q_OBJECT
private slots:
    void leValoresEResolveCaminhos()
    {
        QTemporaryDir pasta;
        const QString ini = pasta.filePath(QStringLiteral("instalacao.ini"));
        // The file mixes "key = value" with "key=value" and opens with a ";" comment line, so
        // every form must parse for the checks below to pass.
        teste::escrever(ini, QByteArrayLiteral("; comentario\n"
                                               "[emitente]\n"
                                               "cnpj = 11222333000181\n"
                                               "cep=01001000\n"
                                               "[configuracao]\n"
                                               "pastaBase = dados\n"
                                               "[servicoLocal]\n"
                                               "porta = 5123\n"
                                               "launcher = C:\\Arevodo\\iniciar.vbs\n"
                                               "pasta = servico\n"
                                               "[sefaz]\n"
                                               "qrCodeNfce = https://www.nfce.fazenda.sp.gov.br/nfce/qrcode\n"
                                               "[cifra]\n"
                                               "chave = 0123-abcd, com virgula\n"));
        const Instalacao inst = Instalacao::carregar(ini);
        // The loader records the absolute path of the file it read, not the path as passed.
        QCOMPARE(inst.arquivo, QFileInfo(ini).absoluteFilePath());
        QCOMPARE(inst.emitenteCnpj, QStringLiteral("11222333000181"));
        QCOMPARE(inst.emitenteCep, QStringLiteral("01001000"));
        QCOMPARE(inst.servicoPorta, 5123);
        // The URL is built from the default host and the port read from the file.
        QCOMPARE(inst.urlServicoLocal(), QStringLiteral("http://127.0.0.1:5123"));
        // The relative "dados" is resolved against the INI file's folder, not the working
        // directory.
        QCOMPARE(inst.pastaBaseConfiguracao,
                 QDir::toNativeSeparators(pasta.filePath(QStringLiteral("dados"))));
        QCOMPARE(inst.servicoPasta, QDir::toNativeSeparators(pasta.filePath(QStringLiteral("servico"))));
        QCOMPARE(inst.urlQrCodeNfce, QStringLiteral("https://www.nfce.fazenda.sp.gov.br/nfce/qrcode"));
        // Values are literal: commas and backslashes are not interpreted.
        QCOMPARE(inst.cifraChave, std::optional<QString>(QStringLiteral("0123-abcd, com virgula")));
        // Only a substring is checked, so the test holds however the platform treats a
        // drive-letter path with backslashes.
        QVERIFY(inst.servicoLauncher.contains(QStringLiteral("iniciar.vbs")));
        // Keys that the file does not hold keep their defaults; no cipher text is invented.
        QVERIFY(!inst.cifraContador.has_value());
        // The file has no host entry, so the default loopback address stays.
        QCOMPARE(inst.servicoHost, QStringLiteral("127.0.0.1"));
    }

    // The Windows example of the README, read from the README itself, gives every value it shows.
    void exemploDoReadme_data()
    {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("esperado"); // a path: relative to the file's folder
        // Rows flagged true compare against caminhoDe of the expected text instead of the raw
        // text.
        QTest::addColumn<bool>("caminho");
        const auto linha = [](const char *chave, const char *esperado, bool caminho = false) {
            // Each row is named by its INI key, so a failure names the key that broke.
            QTest::newRow(chave) << QString::fromUtf8(chave) << QString::fromUtf8(esperado) << caminho;
        };
        linha("emitente/cnpj", "11222333000181");
        linha("emitente/ie", "110042490114");
        linha("emitente/cep", "01001000");
        linha("responsavelTecnico/cnpj", "11222333000181");
        linha("responsavelTecnico/email", "suporte@example.com");
        linha("responsavelTecnico/fone", "11999999999");
        linha("configuracao/pastaBase", "C:\\", true);
        linha("servicoLocal/porta", "5000");
        linha("servicoLocal/hostScript", "wscript.exe");
        linha("servicoLocal/launcher", "C:\\Vazev Arevodo\\iniciar.vbs", true);
        linha("servicoLocal/pasta", "C:\\Vazev Arevodo", true);
        linha("sefaz/qrCodeNfce", "https://www.nfce.fazenda.sp.gov.br/nfce/qrcode");
        linha("sefaz/consultaQrCodeNfceProducao",
              "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx");
        linha(
            "sefaz/consultaQrCodeNfceHomologacao",
            "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx");
        linha("sefaz/consultaNfceProducao", "https://www.nfce.fazenda.sp.gov.br/consulta");
        linha("sefaz/consultaNfceHomologacao", "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
        linha("sefaz/consultaNfeProducao", "https://www.nfe.fazenda.sp.gov.br/consulta");
        linha("sefaz/consultaNfeHomologacao", "https://www.homologacao.nfe.fazenda.sp.gov.br/consulta");
        linha("sefaz/portalNfeProducao", "https://www.nfe.fazenda.gov.br/portal/consultaRecaptcha.aspx");
        linha("sefaz/portalNfeHomologacao", "https://hom.nfe.fazenda.gov.br/portal/consultaRecaptcha.aspx");
        // The README shows "..." for the cipher entries, and the loader keeps that literal text.
        linha("cifra/chave", "...");
        linha("cifra/contador", "...");
    }
    void exemploDoReadme()
    {
        QFETCH(QString, chave);
        QFETCH(QString, esperado);
        QFETCH(bool, caminho);
        // IniTemporario writes the README example to a temporary file; its folder, from pasta(),
        // is what relative paths are expected to resolve against.
        const teste::IniTemporario ini(teste::exemploDoReadme());
        const Instalacao inst = Instalacao::carregar(ini.caminho());
        QCOMPARE(valor(inst, chave), caminho ? caminhoDe(ini.pasta(), esperado) : esperado);
    }

    // The shared helper supplies the conteudo, chave and esperado columns fetched below.
    void comentariosNoFimDaLinha_data() { teste::linhasComComentarios(); }
    void comentariosNoFimDaLinha()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, chave);
        QFETCH(QString, esperado);
        const teste::IniTemporario ini(conteudo);
        QCOMPARE(valor(Instalacao::carregar(ini.caminho()), chave), esperado);
    }

    void semArquivo()
    {
        // With no file, arquivo stays empty and every value falls back: port 5000, no cipher
        // values, a non-empty host script.
        const Instalacao inst = Instalacao::carregar(QStringLiteral("/nao/existe/instalacao.ini"));
        QVERIFY(inst.arquivo.isEmpty());
        QCOMPARE(inst.servicoPorta, 5000);
        QVERIFY(!inst.cifraChave && !inst.cifraContador);
        QVERIFY(!inst.servicoHostScript.isEmpty());
    }

    void portaInvalidaMantemPadrao()
    {
        QTemporaryDir pasta;
        const QString ini = pasta.filePath(QStringLiteral("i.ini"));
        // 99999 is above the largest TCP port, 65535, so the value is rejected and the default
        // 5000 is kept.
        teste::escrever(ini, QByteArrayLiteral("[servicoLocal]\nporta = 99999\n"));
        QCOMPARE(Instalacao::carregar(ini).servicoPorta, 5000);
    }

    void variavelDeAmbiente()
    {
        QTemporaryDir pasta;
        const QString ini = pasta.filePath(QStringLiteral("outra.ini"));
        teste::escrever(ini, QByteArrayLiteral("[emitente]\nie = 123\n"));
        // The variable is set only around doAmbiente and removed right after, so it cannot leak
        // into later tests in this process.
        qputenv("EMISSOR_INSTALACAO", ini.toUtf8());
        const Instalacao inst = Instalacao::doAmbiente();
        qunsetenv("EMISSOR_INSTALACAO");
        QCOMPARE(inst.emitenteIe, QStringLiteral("123"));
    }

    void arquivoDeDocumentoSemCaixa()
    {
        QTemporaryDir pasta;
        const QString chave = QStringLiteral("35260111222333000181550010000000011123456780");
        // The name is the folder, the given prefix and the key joined with ".xml", in native
        // separators.
        const QString escrito = caminhos::arquivoDocumento(pasta.path(), chave, QStringLiteral("Nfe"));
        QCOMPARE(escrito, QDir::toNativeSeparators(pasta.path()) + QDir::separator() + QStringLiteral("Nfe") +
                              chave + QStringLiteral(".xml"));
        // Nothing exists yet: the name is used as given.
        QCOMPARE(caminhos::resolverSemCaixa(escrito), escrito);
        teste::escrever(escrito, "<NFe/>");
        // Another spelling of the prefix reaches the same file.
        const QString lido = caminhos::arquivoDocumento(pasta.path(), chave);
        QCOMPARE(QFileInfo(caminhos::resolverSemCaixa(lido)).fileName(),
                 QStringLiteral("Nfe") + chave + QStringLiteral(".xml"));
        QCOMPARE(teste::ler(caminhos::resolverSemCaixa(lido)), QByteArray("<NFe/>"));
        // A folder that does not exist is no error.
        QCOMPARE(caminhos::resolverSemCaixa(QStringLiteral("/nao/existe/NFe1.xml")),
                 QStringLiteral("/nao/existe/NFe1.xml"));
    }
};

// The tests use no windows, so a GUI-less application object is enough.
QTEST_GUILESS_MAIN(TstInstalacao)
#include "tst_instalacao.moc"
