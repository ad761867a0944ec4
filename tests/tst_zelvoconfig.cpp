/*
 * Tests the reading of zelvoConfig.txt from the installation's base folder into both NfeState and
 * NfceState, and the in-place encrypt and decrypt actions on that file. Each test builds a
 * Cenario, which gives a fresh temporary base folder, writes raw file bytes, runs loadSettings
 * synchronously and then reads fields back through campo. Encrypted files are built with
 * CryptoService for the same installation and written as "KTQ:" followed by the ciphertext.
 * LogCapturado collects the log lines written during a test, so tests can check both the single
 * success line and that no password or CSC value ever appears. The full-disk test runs the actions
 * in a child process whose file size is limited.
 */
#include "modules/cryptoservice.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "modules/zelvoconfig.h"
#include "suporte/arquivos.h"
#include "suporte/instalacao_teste.h"
#include "suporte/log_capturado.h"
#include "suporte/processo_limitado.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One field of a state by its name: the text (an invalid variant when absent) or the number.
QVariant campo(const DocumentoState &s, const QString &nome)
{
    // An absent optional becomes an invalid QVariant, so an unset field differs from an empty one:
    // "Empresa|" yields QVariant(QString("")), while a file with no Empresa line yields
    // QVariant().
    const auto texto = [](const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); };
    // The lambdas capture s by reference; this is only valid because the chosen lambda runs before
    // campo returns. certificadoTipo and tpAmb are plain ints, so they never compare as invalid.
    const QHash<QString, std::function<QVariant()>> campos = {
        {QStringLiteral("emitXNome"), [&] { return texto(s.emitXNome); }},
        {QStringLiteral("emitCNPJ"), [&] { return texto(s.emitCNPJ); }},
        {QStringLiteral("emitIE"), [&] { return texto(s.emitIE); }},
        {QStringLiteral("certificadoTipo"), [&] { return QVariant(s.certificadoTipo); }},
        {QStringLiteral("certificadoA3ID"), [&] { return texto(s.certificadoA3ID); }},
        {QStringLiteral("certificadoPath"), [&] { return texto(s.certificadoPath); }},
        {QStringLiteral("certificadoSenha"), [&] { return texto(s.certificadoSenha); }},
        {QStringLiteral("notasFiscaisPath"), [&] { return texto(s.notasFiscaisPath); }},
        {QStringLiteral("ipServer"), [&] { return texto(s.ipServer); }},
        {QStringLiteral("portaServer"), [&] { return texto(s.portaServer); }},
        {QStringLiteral("tpAmb"), [&] { return QVariant(s.tpAmb); }},
        {QStringLiteral("csc"), [&] { return texto(s.csc); }},
        {QStringLiteral("idToken"), [&] { return texto(s.idToken); }},
        {QStringLiteral("cscHomo"), [&] { return texto(s.cscHomo); }},
        {QStringLiteral("idTokenHomo"), [&] { return texto(s.idTokenHomo); }},
    };
    // A misspelt name in a data column stops the whole run through qFatal. Without this check, the
    // row would quietly compare an invalid variant.
    if (!campos.contains(nome))
        qFatal("campo desconhecido: %s", qPrintable(nome));
    return campos.value(nome)();
}

// A test installation whose base folder is a fresh temporary folder.
struct Cenario
{
    // Declared first, so it is constructed before instalacao and destroyed last. The folder
    // therefore outlives every use of its path inside the scenario.
    QTemporaryDir pasta;
    Instalacao instalacao = instalacaoDeTeste();
    NfeState nfe;
    NfceState nfce;
    // The base is the subfolder "C" of the temporary folder, so each scenario resolves its
    // settings file inside its own temporary folder.
    Cenario() { instalacao.pastaBaseConfiguracao = pasta.filePath(QStringLiteral("C")); }
    // Recomputed on each call from instalacao. Tests that reset cifraChave or cifraContador still
    // reach the same file, because the base folder does not change.
    QString arquivo() const { return zelvoconfig::caminhoArquivo(instalacao); }
    void escrever(const QByteArray &conteudo) const { teste::escrever(arquivo(), conteudo); }
    // QCoro::waitFor blocks until the coroutine finishes, so the checks that follow see both
    // states already filled. Tests that only inspect fields ignore the returned Resultado.
    Resultado<void> carregar() { return QCoro::waitFor(zelvoconfig::loadSettings(nfe, nfce, instalacao)); }
};

// The exact and only line a successful load writes. Several tests compare the whole captured log
// against it, so any extra line, such as one echoing a value, fails them.
const QString linhaSucesso = QStringLiteral("Configurações do QUELTA carregadas com sucesso.");

// CRLF endings, a tab inside the IE key and a trailing backslash in the folder path exercise the
// parser. The password and CSC values contain "segredo" and "SECRETO", which the log checks search
// for.
const QByteArray arquivoCompleto = "Empresa|Padaria São João Ltda\r\n"
                                   "Empresa CNPJ|11.222.333/0001-81\r\n"
                                   "Empresa\tIns.Estadual|111.222.333.444\r\n"
                                   "Certificado Tipo|1\r\n"
                                   "Certificado PWD|segredo-do-pfx\r\n"
                                   "Pasta Emissão Notas|C:\\Notas\\\r\n"
                                   "CSC Produção|CSC-PRODUCAO-SECRETO\r\n"
                                   "CSC Homologação|CSC-HOMOLOGACAO-SECRETO\r\n"
                                   "Ambiente Emissão|2\r\n";

} // namespace

class TstZelvoConfig : public QObject
{
    Q_OBJECT
private slots:
    // The file sits at base + "zelvo/Aplicativos/windows/zelvoConfig.txt". The expected path goes
    // through toNativeSeparators, so on Windows the slashes are compared as backslashes.
    void caminhoAbaixoDaPastaBase()
    {
        Instalacao inst = instalacaoDeTeste();
        inst.pastaBaseConfiguracao = QStringLiteral("/srv/base");
        QCOMPARE(
            zelvoconfig::caminhoArquivo(inst),
            QDir::toNativeSeparators(QStringLiteral("/srv/base/zelvo/Aplicativos/windows/zelvoConfig.txt")));
    }

    // Each row gives the file bytes, a field name known to campo and the expected variant. An
    // invalid QVariant means the load must leave that field unset.
    void tabelaDeChaves_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QVariant>("esperado");
        const auto texto = [](const char *t) { return QVariant(QString::fromUtf8(t)); };

        QTest::newRow("Empresa") << QByteArray("Empresa|Padaria São João") << "emitXNome"
                                 << texto("Padaria São João");
        QTest::newRow("Empresa CNPJ")
            << QByteArray("Empresa CNPJ|11.222.333/0001-81") << "emitCNPJ" << texto("11.222.333/0001-81");
        QTest::newRow("IE com tabulação")
            << QByteArray("Empresa\tIns.Estadual|111.222") << "emitIE" << texto("111.222");
        // Keys are matched literally: with a space where the tab goes, the IE key is not
        // recognised and emitIE stays unset.
        QTest::newRow("IE com espaço é ignorada")
            << QByteArray("Empresa Ins.Estadual|111.222") << "emitIE" << QVariant();
        QTest::newRow("Certificado Tipo 2")
            << QByteArray("Certificado Tipo|2") << "certificadoTipo" << QVariant(2);
        // Any integer is stored as written, here 7, with no check against 1 and 2.
        QTest::newRow("Certificado Tipo fora de 1 e 2")
            << QByteArray("Certificado Tipo|7") << "certificadoTipo" << QVariant(7);
        // An empty or non-numeric value leaves certificadoTipo at 1, the value a fresh state
        // holds.
        QTest::newRow("Certificado Tipo vazio")
            << QByteArray("Certificado Tipo|") << "certificadoTipo" << QVariant(1);
        QTest::newRow("Certificado Tipo não numérico")
            << QByteArray("Certificado Tipo|A3") << "certificadoTipo" << QVariant(1);
        QTest::newRow("Certificado A3 ID")
            << QByteArray("Certificado A3 ID|0123456789") << "certificadoA3ID" << texto("0123456789");
        QTest::newRow("Certificado Path") << QByteArray("Certificado Path|C:\\Cert\\empresa.pfx")
                                          << "certificadoPath" << texto("C:\\Cert\\empresa.pfx");
        QTest::newRow("Certificado PWD")
            << QByteArray("Certificado PWD|s3nh@") << "certificadoSenha" << texto("s3nh@");
        QTest::newRow("Pasta Emissão Notas")
            << QByteArray("Pasta Emissão Notas|C:\\Notas") << "notasFiscaisPath" << texto("C:\\Notas");
        QTest::newRow("IP") << QByteArray("IP Vazev Arevodo|http://192.168.0.5") << "ipServer"
                            << texto("http://192.168.0.5");
        QTest::newRow("Porta") << QByteArray("Porta Vazev Arevodo|5001") << "portaServer" << texto("5001");
        QTest::newRow("Ambiente 2") << QByteArray("Ambiente Emissão|2") << "tpAmb" << QVariant(2);
        // A non-numeric environment value still yields 2, while a file without the key leaves the
        // default 1 (next row).
        QTest::newRow("Ambiente em letras")
            << QByteArray("Ambiente Emissão|homologacao") << "tpAmb" << QVariant(2);
        QTest::newRow("Ambiente ausente") << QByteArray("Empresa|X") << "tpAmb" << QVariant(1);
        QTest::newRow("CSC Produção") << QByteArray("CSC Produção|ABC123") << "csc" << texto("ABC123");
        QTest::newRow("ID Token Produção")
            << QByteArray("ID Token Produção|000001") << "idToken" << texto("000001");
        QTest::newRow("CSC Homologação")
            << QByteArray("CSC Homologação|HOM456") << "cscHomo" << texto("HOM456");
        QTest::newRow("ID Token Homologação")
            << QByteArray("ID Token Homologação|000002") << "idTokenHomo" << texto("000002");
        // Matching is exact in accents and, in the next row, in letter case.
        QTest::newRow("chave sem acento não conta") << QByteArray("CSC Producao|ABC") << "csc" << QVariant();
        QTest::newRow("chave em outra caixa não conta")
            << QByteArray("empresa|X") << "emitXNome" << QVariant();
        QTest::newRow("valor vazio guarda texto vazio") << QByteArray("Empresa|") << "emitXNome" << texto("");
        // Only the second field is the value; with "Empresa|Nome|sobra", the "sobra" part is
        // dropped, and the next row shows the same for a CSC.
        QTest::newRow("três campos") << QByteArray("Empresa|Nome|sobra") << "emitXNome" << texto("Nome");
        QTest::newRow("valor com barras perde o resto")
            << QByteArray("CSC Produção|AB|CD|EF") << "csc" << texto("AB");
        // The key and the value are trimmed of spaces, tabs and CR before matching. "  Empresa \t"
        // therefore matches "Empresa", and the value becomes "Nome da Loja".
        QTest::newRow("brancos em volta")
            << QByteArray("  Empresa \t|  Nome da Loja  \r\n") << "emitXNome" << texto("Nome da Loja");
        QTest::newRow("CR LF") << QByteArray("Empresa CNPJ|1\r\nEmpresa|Loja\r\n") << "emitXNome"
                               << texto("Loja");
        // Keys are applied in file order, so a repeated key keeps its last value.
        QTest::newRow("a última repetição vale")
            << QByteArray("Empresa|Primeira\nEmpresa|Segunda\n") << "emitXNome" << texto("Segunda");
        // The UTF-8 byte-order mark is dropped before parsing; otherwise it would stick to the
        // first key and "Empresa" would not match.
        QTest::newRow("marca de ordem de bytes") << QByteArray("\xEF\xBB\xBF"
                                                               "Empresa|Loja")
                                                 << "emitXNome" << texto("Loja");
        // A line without "|" is skipped rather than failing the load; the CNPJ line after it is
        // still read.
        QTest::newRow("linha sem barra é ignorada")
            << QByteArray("Empresa Loja\nEmpresa CNPJ|1") << "emitXNome" << QVariant();
    }
    // Every row must give the same result in both states. The log must hold only the success line,
    // so a recognised key never produces a log line of its own.
    void tabelaDeChaves()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, nome);
        QFETCH(QVariant, esperado);
        Cenario c;
        c.escrever(conteudo);
        LogCapturado log;
        c.carregar();
        QCOMPARE(campo(c.nfe, nome), esperado);
        QCOMPARE(campo(c.nfce, nome), esperado);
        QCOMPARE(log.linhas(), QStringList{linhaSucesso});
    }

    // Only the keys in the file change; the load notifies nobody.
    void somenteAsChavesDoArquivoMudam()
    {
        Cenario c;
        // Presets values for keys that the file below does not mention, to show the load does not
        // clear them.
        for (DocumentoState *s :
             {static_cast<DocumentoState *>(&c.nfe), static_cast<DocumentoState *>(&c.nfce)}) {
            s->csc = QStringLiteral("antigo");
            s->certificadoTipo = 2;
            s->emitCNPJ = QStringLiteral("99");
        }
        c.escrever("Empresa|Mercado Central\nAmbiente Emissão|2\n");
        // The spies are created after the presets, so they count only signals emitted by the load
        // itself.
        QSignalSpy avisosNfe(&c.nfe, &NfeState::changed);
        QSignalSpy avisosNfce(&c.nfce, &NfceState::changed);
        LogCapturado log;
        c.carregar();
        for (const DocumentoState *s :
             {static_cast<DocumentoState *>(&c.nfe), static_cast<DocumentoState *>(&c.nfce)}) {
            QCOMPARE(s->emitXNome, std::optional<QString>(QStringLiteral("Mercado Central")));
            QCOMPARE(s->tpAmb, 2);
            QCOMPARE(s->csc, std::optional<QString>(QStringLiteral("antigo")));
            QCOMPARE(s->certificadoTipo, 2);
            QCOMPARE(s->emitCNPJ, std::optional<QString>(QStringLiteral("99")));
            // emitIE was neither preset nor in the file, so it stays unset.
            QVERIFY(!s->emitIE);
        }
        QCOMPARE(avisosNfe.count(), 0);
        QCOMPARE(avisosNfce.count(), 0);
    }

    // With no file, the load writes nothing to the log and leaves the defaults: tpAmb 1 and
    // certificadoTipo 1.
    void semArquivoNadaMudaENadaDiz()
    {
        Cenario c;
        LogCapturado log;
        c.carregar();
        QVERIFY(log.linhas().isEmpty());
        QCOMPARE(c.nfe.tpAmb, 1);
        QCOMPARE(c.nfe.certificadoTipo, 1);
        QVERIFY(!c.nfe.emitXNome && !c.nfce.emitXNome);
    }

    // The whole load is rejected: even the CNPJ line, which comes before the invalid bytes, is not
    // applied.
    void arquivoQueNaoEUtf8()
    {
        Cenario c;
        // Latin-1 bytes: the name's "ã" is not a UTF-8 sequence.
        c.escrever(
            "Empresa CNPJ|11222333000181\nEmpresa|Padaria S\xE3o Jo\xE3o\nCertificado PWD|segredo-do-pfx\n");
        LogCapturado log;
        const Resultado<void> carregado = c.carregar();
        QVERIFY(!carregado);
        QCOMPARE(carregado.erro(), QStringLiteral("zelvoConfig.txt: o conteúdo não é UTF-8 válido"));
        QCOMPARE(log.linhas().size(), 1);
        // QVERIFY2 prints the whole log if the prefix check fails.
        QVERIFY2(log.linhas().at(0).startsWith(QStringLiteral("Erro ao ler zelvoConfig.txt: ")),
                 qPrintable(log.tudo()));
        QVERIFY(!c.nfe.emitCNPJ && !c.nfce.emitCNPJ);
        QVERIFY(!c.nfe.emitXNome && !c.nfce.emitXNome);
        // The error path must not echo the file's contents, password included.
        QVERIFY(!log.tudo().contains(QStringLiteral("segredo")));
    }

    void arquivoIlegivel()
    {
        Cenario c;
        // A directory at the file's path makes the read fail, which must produce exactly one "Erro
        // ao ler" line.
        QDir().mkpath(c.arquivo()); // a folder where the file should be
        LogCapturado log;
        QVERIFY(!c.carregar());
        QCOMPARE(log.linhas().size(), 1);
        QVERIFY(log.linhas().at(0).startsWith(QStringLiteral("Erro ao ler zelvoConfig.txt: ")));
    }

    void arquivoCriptografadoCarrega()
    {
        Cenario c;
        // The ciphertext is a QString; it is written as Latin-1 bytes after the "KTQ:" marker.
        c.escrever("KTQ:" +
                   CryptoService(c.instalacao).encryptText(QString::fromUtf8(arquivoCompleto))->toLatin1());
        LogCapturado log;
        c.carregar();
        for (const DocumentoState *s :
             {static_cast<DocumentoState *>(&c.nfe), static_cast<DocumentoState *>(&c.nfce)}) {
            QCOMPARE(s->emitXNome, std::optional<QString>(QStringLiteral("Padaria São João Ltda")));
            QCOMPARE(s->emitIE, std::optional<QString>(QStringLiteral("111.222.333.444")));
            // The trailing backslash of the folder survives the round trip through encryption and
            // parsing.
            QCOMPARE(s->notasFiscaisPath, std::optional<QString>(QStringLiteral("C:\\Notas\\")));
            QCOMPARE(s->tpAmb, 2);
        }
        QCOMPARE(log.linhas(), QStringList{linhaSucesso});
    }

    // An encrypted file that another editor saved with a line break at its end, a byte-order mark
    // or blanks around its text reads as encrypted: the load sets its values, the decrypt action
    // writes back the plain text and the encrypt action refuses it.
    void criptografadoComBrancosEMarca_data()
    {
        QTest::addColumn<QByteArray>("antes");
        QTest::addColumn<QByteArray>("depois");
        // Each row gives the bytes placed before and after the ciphertext in the file.
        QTest::newRow("quebra LF") << QByteArray() << QByteArray("\n");
        QTest::newRow("quebra CR LF") << QByteArray() << QByteArray("\r\n");
        QTest::newRow("marca de ordem de bytes") << QByteArray("\xEF\xBB\xBF") << QByteArray();
        QTest::newRow("marca e quebra") << QByteArray("\xEF\xBB\xBF") << QByteArray("\r\n");
        QTest::newRow("brancos em volta") << QByteArray(" \t\r\n") << QByteArray(" \n\n");
    }
    void criptografadoComBrancosEMarca()
    {
        QFETCH(QByteArray, antes);
        QFETCH(QByteArray, depois);
        Cenario c;
        const QByteArray cifrado =
            "KTQ:" + CryptoService(c.instalacao).encryptText(QString::fromUtf8(arquivoCompleto))->toLatin1();
        // The exact bytes on disk; they are compared again after the refused encrypt.
        const QByteArray conteudo = antes + cifrado + depois;
        c.escrever(conteudo);
        LogCapturado log;
        c.carregar();
        for (const DocumentoState *s :
             {static_cast<DocumentoState *>(&c.nfe), static_cast<DocumentoState *>(&c.nfce)}) {
            QCOMPARE(s->emitXNome, std::optional<QString>(QStringLiteral("Padaria São João Ltda")));
            QCOMPARE(s->tpAmb, 2);
        }
        QCOMPARE(log.linhas(), QStringList{linhaSucesso});

        // Surrounding blanks and a mark do not hide the "KTQ:" form. Encrypting is refused, and
        // the file keeps every byte, including the mark and the blanks.
        QCOMPARE(zelvoconfig::criptografarArquivo(c.instalacao).situacao,
                 zelvoconfig::Situacao::JaCriptografado);
        QCOMPARE(teste::ler(c.arquivo()), conteudo);
        // Decryption writes back only the plain text, so the bytes around the ciphertext are gone
        // and the file equals arquivoCompleto.
        QCOMPARE(zelvoconfig::descriptografarArquivo(c.instalacao).situacao,
                 zelvoconfig::Situacao::Descriptografado);
        QCOMPARE(teste::ler(c.arquivo()), arquivoCompleto);
    }

    // A stored text that does not decrypt (junk, another installation's key, no key at all)
    // sets nothing, is answered as a failure that says why and never shows what the file holds.
    void criptografadoQueNaoDecifraNadaDefine_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<bool>("semCifra");
        // This installation differs from the test one only in cifraContador, which is enough to
        // make its ciphertext unreadable here.
        Instalacao outra = instalacaoDeTeste();
        outra.cifraContador = QStringLiteral("outro-contador1");
        // Not valid ciphertext. The readable "Empresa|" line after the marker must not be parsed
        // as plain text.
        QTest::newRow("lixo") << QByteArray("KTQ:Empresa|Nome que não deve entrar\n") << false;
        QTest::newRow("outra instalação")
            << "KTQ:" + CryptoService(outra).encryptText(QString::fromUtf8(arquivoCompleto))->toLatin1()
            << false;
        // Encrypted with the usable test installation. The test then resets cifraChave, so the key
        // is missing when loading, not wrong.
        QTest::newRow("instalação sem cifra") << "KTQ:" + CryptoService(instalacaoDeTeste())
                                                              .encryptText(QString::fromUtf8(arquivoCompleto))
                                                              ->toLatin1()
                                              << true;
    }
    void criptografadoQueNaoDecifraNadaDefine()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(bool, semCifra);
        Cenario c;
        // Reset before writing and loading; arquivo() depends only on the base folder, so the path
        // stays the same.
        if (semCifra)
            c.instalacao.cifraChave.reset();
        c.escrever(conteudo);
        LogCapturado log;
        const Resultado<void> carregado = c.carregar();
        QVERIFY(!carregado);
        // The two prefixes tell a missing key apart from a failed decryption; QVERIFY2 shows the
        // actual message on failure.
        QVERIFY2(carregado.erro().startsWith(semCifra
                                                 ? QStringLiteral("zelvoConfig.txt: o arquivo está "
                                                                  "criptografado e não pôde ser lido: ")
                                                 : QStringLiteral("zelvoConfig.txt: o arquivo criptografado "
                                                                  "não pôde ser descriptografado")),
                 qPrintable(carregado.erro()));
        QVERIFY(!c.nfe.emitXNome && !c.nfce.emitXNome);
        QVERIFY(!c.nfe.certificadoSenha && !c.nfce.certificadoSenha);
        // The file says environment 2, but since nothing was applied, tpAmb keeps its default 1.
        QCOMPARE(c.nfe.tpAmb, 1);
        QVERIFY(!log.linhas().contains(linhaSucesso));
        QVERIFY(log.tudo().contains(QStringLiteral("Erro ao ler zelvoConfig.txt: ")));
        QVERIFY(!log.tudo().contains(QStringLiteral("Nome que não deve entrar")));
        QVERIFY(!log.tudo().contains(QStringLiteral("segredo")));
        QVERIFY(!log.tudo().contains(QStringLiteral("SECRETO")));
    }

    // The file goes through load, encrypt, refused encrypt, load of the encrypted form and
    // decrypt; no step may log a secret value.
    void senhaECscNaoChegamAoLog()
    {
        Cenario c;
        c.escrever(arquivoCompleto);
        LogCapturado log;
        c.carregar();
        QCOMPARE(c.nfe.certificadoSenha, std::optional<QString>(QStringLiteral("segredo-do-pfx")));
        QCOMPARE(c.nfce.cscHomo, std::optional<QString>(QStringLiteral("CSC-HOMOLOGACAO-SECRETO")));
        // The first encrypt succeeds and the second one reports JaCriptografado.
        QCOMPARE(zelvoconfig::criptografarArquivo(c.instalacao).situacao,
                 zelvoconfig::Situacao::Criptografado);
        QCOMPARE(zelvoconfig::criptografarArquivo(c.instalacao).situacao,
                 zelvoconfig::Situacao::JaCriptografado);
        c.carregar();
        QCOMPARE(zelvoconfig::descriptografarArquivo(c.instalacao).situacao,
                 zelvoconfig::Situacao::Descriptografado);
        QVERIFY(!log.tudo().contains(QStringLiteral("segredo")));
        QVERIFY(!log.tudo().contains(QStringLiteral("SECRETO")));
    }

    // Encrypting then decrypting gives back the very bytes; each action refuses a second time.
    void criptografarEDescriptografarNoLugar()
    {
        Cenario c;
        // A byte-order mark, a line without "|" and a last line without a break show that
        // decryption restores the bytes verbatim, not a re-parsed version of the text.
        const QByteArray original = "\xEF\xBB\xBF" + arquivoCompleto + "linha sem barra\r\nÚltima|sem quebra";
        c.escrever(original);

        auto r = zelvoconfig::criptografarArquivo(c.instalacao);
        QCOMPARE(r.situacao, zelvoconfig::Situacao::Criptografado);
        const QByteArray cifrado = teste::ler(c.arquivo());
        QVERIFY(cifrado.startsWith("KTQ:"));
        QVERIFY(!cifrado.contains("Padaria"));
        // Decoding and re-encoding gives the same text only if everything after "KTQ:" is
        // canonical Base64 with no line breaks.
        QCOMPARE(QByteArray::fromBase64(cifrado.mid(4)).toBase64(),
                 cifrado.mid(4)); // plain Base64, no breaks

        r = zelvoconfig::criptografarArquivo(c.instalacao);
        QCOMPARE(r.situacao, zelvoconfig::Situacao::JaCriptografado);
        QCOMPARE(teste::ler(c.arquivo()), cifrado);

        // Neither action touches the states; the load reads the encrypted form.
        QVERIFY(!c.nfe.emitXNome);
        // The load reads the encrypted file and fills the states from the decrypted text.
        c.carregar();
        QCOMPARE(c.nfce.emitXNome, std::optional<QString>(QStringLiteral("Padaria São João Ltda")));

        r = zelvoconfig::descriptografarArquivo(c.instalacao);
        QCOMPARE(r.situacao, zelvoconfig::Situacao::Descriptografado);
        // The decrypted file equals the original byte for byte, mark and unterminated last line
        // included.
        QCOMPARE(teste::ler(c.arquivo()), original);

        r = zelvoconfig::descriptografarArquivo(c.instalacao);
        // A second decrypt finds plain text, returns JaDescriptografado and leaves the file
        // untouched.
        QCOMPARE(r.situacao, zelvoconfig::Situacao::JaDescriptografado);
        QCOMPARE(teste::ler(c.arquivo()), original);
    }

    // The actions that cannot do their work leave the file as it was.
    void acoesQueNaoMudamOArquivo_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<bool>("criptografar");
        QTest::addColumn<bool>("semCifra");
        QTest::addColumn<int>("situacao");
        using zelvoconfig::Situacao;
        // Encrypted with the test installation's cipher; the "cortado" row drops its last four
        // characters.
        const QByteArray cifrado =
            "KTQ:" + CryptoService(instalacaoDeTeste()).encryptText(QStringLiteral("Empresa|X"))->toLatin1();
        QTest::newRow("descriptografar lixo")
            << QByteArray("KTQ:não é base64") << false << false << int(Situacao::FalhaDescriptografia);
        QTest::newRow("descriptografar cortado")
            << cifrado.left(cifrado.size() - 4) << false << false << int(Situacao::FalhaDescriptografia);
        // Here cifraContador is reset (the earlier test resets cifraChave); both actions then
        // report CifraIndisponivel.
        QTest::newRow("criptografar sem cifra")
            << QByteArray("Empresa|X") << true << true << int(Situacao::CifraIndisponivel);
        QTest::newRow("descriptografar sem cifra")
            << cifrado << false << true << int(Situacao::CifraIndisponivel);
        QTest::newRow("criptografar não UTF-8")
            << QByteArray("Empresa|S\xE3o") << true << false << int(Situacao::ErroArquivo);
        // A non-UTF-8 byte after the marker gives ErroArquivo, not FalhaDescriptografia.
        QTest::newRow("descriptografar não UTF-8")
            << QByteArray("KTQ:\xE3") << false << false << int(Situacao::ErroArquivo);
    }
    void acoesQueNaoMudamOArquivo()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(bool, criptografar);
        QFETCH(bool, semCifra);
        QFETCH(int, situacao);
        Cenario c;
        if (semCifra)
            c.instalacao.cifraContador.reset();
        c.escrever(conteudo);
        LogCapturado log;
        const auto r = criptografar ? zelvoconfig::criptografarArquivo(c.instalacao)
                                    : zelvoconfig::descriptografarArquivo(c.instalacao);
        // Compared as int because the data column stores the enum as int.
        QCOMPARE(int(r.situacao), situacao);
        QCOMPARE(teste::ler(c.arquivo()), conteudo);
        // When the cipher is unavailable, the result must carry a non-empty detalhe explaining
        // why.
        if (semCifra)
            QVERIFY(!r.detalhe.isEmpty());
    }

    // On a full disk (a child process whose files cannot grow past `limite` bytes) both actions
    // report the failed write and leave the file as it was; with room they go through.
    void discoCheioMantemOArquivo_data()
    {
        QTest::addColumn<bool>("criptografar");
        QTest::addColumn<qint64>("limite");
        QTest::addColumn<int>("situacao"); // with room on the disk
        // The limit of 64 bytes is smaller than either result the helper must write; with 0, no
        // byte of the new file fits.
        QTest::newRow("criptografar") << true << qint64(64) << int(zelvoconfig::Situacao::Criptografado);
        QTest::newRow("descriptografar")
            << false << qint64(64) << int(zelvoconfig::Situacao::Descriptografado);
        QTest::newRow("criptografar, nada cabe")
            << true << qint64(0) << int(zelvoconfig::Situacao::Criptografado);
    }
    void discoCheioMantemOArquivo()
    {
        QFETCH(bool, criptografar);
        QFETCH(qint64, limite);
        QFETCH(int, situacao);
        Cenario c;
        const QByteArray conteudo =
            criptografar
                ? arquivoCompleto
                : "KTQ:" +
                      CryptoService(c.instalacao).encryptText(QString::fromUtf8(arquivoCompleto))->toLatin1();
        c.escrever(conteudo);
        const QStringList argumentos{criptografar ? QStringLiteral("criptografar")
                                                  : QStringLiteral("descriptografar"),
                                     c.instalacao.pastaBaseConfiguracao};
        // AUXILIAR_GRAVACAO_BIN is a build macro giving the helper executable. The helper is run
        // with the action name and the base folder.
        const QString auxiliar = QStringLiteral(AUXILIAR_GRAVACAO_BIN);

        // The child's exit code is the Situacao value of the action, and its error output holds
        // the log lines.
        const teste::ResultadoFilho cheio = teste::executar(auxiliar, argumentos, limite);
        QVERIFY2(cheio.terminou, qPrintable(cheio.erros));
        QCOMPARE(cheio.codigo, int(zelvoconfig::Situacao::ErroArquivo));
        QVERIFY2(cheio.erros.contains(QStringLiteral("Erro ao gravar zelvoConfig.txt: ")),
                 qPrintable(cheio.erros));
        QCOMPARE(teste::ler(c.arquivo()), conteudo);
        // The hidden files are listed too, so a leftover temporary file from the failed write
        // would make this check fail.
        QCOMPARE(QDir(QFileInfo(c.arquivo()).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("zelvoConfig.txt")});

        // Run again without a size limit; the same action then completes with the row's expected
        // Situacao.
        const teste::ResultadoFilho comEspaco = teste::executar(auxiliar, argumentos);
        QCOMPARE(comEspaco.codigo, situacao);
        // After encrypting, the file starts with "KTQ:"; after decrypting, it does not.
        QCOMPARE(teste::ler(c.arquivo()).startsWith("KTQ:"), criptografar);
    }

    // With no file, both actions report ArquivoAusente, create no file and write nothing to the
    // log.
    void acoesSemArquivoNadaFazem()
    {
        Cenario c;
        LogCapturado log;
        QCOMPARE(zelvoconfig::criptografarArquivo(c.instalacao).situacao,
                 zelvoconfig::Situacao::ArquivoAusente);
        QCOMPARE(zelvoconfig::descriptografarArquivo(c.instalacao).situacao,
                 zelvoconfig::Situacao::ArquivoAusente);
        QVERIFY(!QFileInfo::exists(c.arquivo()));
        QVERIFY(log.linhas().isEmpty());
    }
};

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstZelvoConfig)
#include "tst_zelvoconfig.moc"
