// The application's writer of document files (arquivos::gravarUtf8) on a full disk: a child
// process whose files cannot grow past a limit, so that write() fails with EFBIG as it does with
// ENOSPC. The write must fail and leave the old file exactly as it was.
#include "plataforma/gravacao.h"
#include "suporte/arquivos.h"
#include "suporte/processo_limitado.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString auxiliar = QStringLiteral(AUXILIAR_GRAVACAO_BIN);

// A document of about `bytes` bytes of UTF-8 with accented text, as the entry forms write.
QByteArray documento(qsizetype bytes)
{
    QByteArray xml = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe>";
    while (xml.size() < bytes)
        xml += "<det><xProd>P\xc3\x83O DE QUEIJO</xProd><vProd>7.50</vProd></det>";
    return xml + "</infNFe></NFe>";
}

} // namespace

class TstGravacao : public QObject
{
    Q_OBJECT
private slots:
    void discoCheioMantemOArquivoAnterior_data()
    {
        QTest::addColumn<QByteArray>("anterior"); // empty: no file before
        QTest::addColumn<qsizetype>("tamanho");
        QTest::addColumn<qint64>("limite");
        // Below the size of the write buffer the text reaches the disk only when the file is
        // committed; above it, write() itself goes to the disk.
        QTest::newRow("texto pequeno sobre arquivo assinado")
            << QByteArray("<NFe><infNFe Id=\"NFe1\"/><Signature/></NFe>") << qsizetype(4000) << qint64(1024);
        QTest::newRow("texto pequeno, arquivo novo") << QByteArray() << qsizetype(4000) << qint64(1024);
        QTest::newRow("texto grande sobre arquivo assinado")
            << QByteArray("<NFe><infNFe Id=\"NFe1\"/><Signature/></NFe>") << qsizetype(200000)
            << qint64(65536);
        QTest::newRow("nada cabe") << QByteArray("<NFe/>") << qsizetype(100) << qint64(0);
    }

    void discoCheioMantemOArquivoAnterior()
    {
        QFETCH(QByteArray, anterior);
        QFETCH(qsizetype, tamanho);
        QFETCH(qint64, limite);
        QTemporaryDir pasta;
        const QString origem = pasta.filePath(QStringLiteral("origem.txt"));
        teste::escrever(origem, documento(tamanho));
        QDir(pasta.path()).mkdir(QStringLiteral("notas"));
        const QString destino = pasta.filePath(QStringLiteral("notas/NFe35250611222333000181.xml"));
        if (!anterior.isEmpty())
            teste::escrever(destino, anterior);

        const teste::ResultadoFilho r =
            teste::executar(auxiliar, {QStringLiteral("gravar"), destino, origem}, limite);
        QVERIFY2(r.terminou, qPrintable(r.erros));
        QCOMPARE(r.codigo, 1);
        // The operator's message names the file and what went wrong.
        QVERIFY2(r.saida.startsWith(destino + QStringLiteral(": ")) && r.saida.size() > destino.size() + 2,
                 qPrintable(r.saida));
        if (anterior.isEmpty())
            QVERIFY(!QFileInfo::exists(destino));
        else
            QCOMPARE(teste::ler(destino), anterior);
        // No half-written copy is left beside it.
        QCOMPARE(QDir(pasta.filePath(QStringLiteral("notas"))).entryList(QDir::Files | QDir::Hidden),
                 anterior.isEmpty() ? QStringList() : QStringList{QFileInfo(destino).fileName()});

        // With room on the disk the same write goes through.
        const teste::ResultadoFilho comEspaco =
            teste::executar(auxiliar, {QStringLiteral("gravar"), destino, origem}, tamanho * 2);
        QCOMPARE(comEspaco.codigo, 0);
        QCOMPARE(teste::ler(destino), documento(tamanho));
    }

    // A disk that loses what was written: the sync of the file, or of the folder that holds its
    // new name, fails with EIO. The write is reported failed; when the file's own sync failed, the
    // old file stays as it was and nothing is left beside it.
    void sincronizacaoQueFalha_data()
    {
        QTest::addColumn<QString>("tipo"); // what fails to sync: "arquivo" or "pasta"
        QTest::addColumn<qsizetype>("tamanho");
        QTest::newRow("sincronizar o arquivo, texto pequeno") << "arquivo" << qsizetype(4000);
        QTest::newRow("sincronizar o arquivo, texto grande") << "arquivo" << qsizetype(200000);
        QTest::newRow("sincronizar a pasta") << "pasta" << qsizetype(4000);
    }

    void sincronizacaoQueFalha()
    {
        QFETCH(QString, tipo);
        QFETCH(qsizetype, tamanho);
        QTemporaryDir pasta;
        const QString origem = pasta.filePath(QStringLiteral("origem.txt"));
        teste::escrever(origem, documento(tamanho));
        const QString notas = pasta.filePath(QStringLiteral("notas"));
        QDir().mkdir(notas);
        const QString destino = QDir(notas).filePath(QStringLiteral("NFe35250611222333000181.xml"));
        const QByteArray anterior("<NFe><infNFe Id=\"NFe1\"/><Signature/></NFe>");
        teste::escrever(destino, anterior);

        const teste::ResultadoFilho r =
            teste::executar(auxiliar, {QStringLiteral("gravar"), destino, origem}, std::nullopt,
                            teste::comFalhasDoSistema({QStringLiteral("FALHA_FSYNC_EM=") + notas,
                                                       QStringLiteral("FALHA_FSYNC_TIPO=") + tipo}));
        QVERIFY2(r.terminou, qPrintable(r.erros));
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.saida.startsWith(destino + QStringLiteral(": ")) && r.saida.size() > destino.size() + 2,
                 qPrintable(r.saida));
        if (tipo == QLatin1String("arquivo")) {
            QCOMPARE(teste::ler(destino), anterior);
            QCOMPARE(QDir(notas).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QFileInfo(destino).fileName()});
        }

        // The same write on a disk that keeps it.
        const teste::ResultadoFilho semFalha =
            teste::executar(auxiliar, {QStringLiteral("gravar"), destino, origem}, std::nullopt,
                            teste::comFalhasDoSistema({}));
        QCOMPARE(semFalha.codigo, 0);
        QCOMPARE(teste::ler(destino), documento(tamanho));
    }

    // A symbolic link in the notes folder is never written through: the write is refused with a
    // message naming the path, the file it points to (anywhere, of any kind) keeps what it held,
    // and the link stays a link.
    void vinculoSimbolicoNaoEGravado_data()
    {
        QTest::addColumn<QString>("alvo");        // relative to the temporary folder
        QTest::addColumn<QByteArray>("conteudo"); // of the target; empty: it does not exist
        QTest::newRow("arquivo fora da pasta") << "fora/.bashrc" << QByteArray("export PATH=/usr/bin\n");
        QTest::newRow("XML autorizado fora da pasta")
            << "fora/NFe1-nfeProc.xml" << QByteArray("<nfeProc><protNFe/></nfeProc>");
        QTest::newRow("alvo inexistente") << "fora/novo.xml" << QByteArray();
    }

    void vinculoSimbolicoNaoEGravado()
    {
        QFETCH(QString, alvo);
        QFETCH(QByteArray, conteudo);
        QTemporaryDir pasta;
        QVERIFY(QDir(pasta.path()).mkpath(QStringLiteral("notas")) &&
                QDir(pasta.path()).mkpath(QStringLiteral("fora")));
        const QString destino = pasta.filePath(alvo);
        if (!conteudo.isEmpty())
            teste::escrever(destino, conteudo);
        const QString vinculo = pasta.filePath(QStringLiteral("notas/NFe35250611222333000181.xml"));
        QVERIFY(QFile::link(destino, vinculo));

        const Resultado<void> gravado = arquivos::gravarUtf8(vinculo, QStringLiteral("<NFe/>"));
        QVERIFY(!gravado);
        QVERIFY2(gravado.erro().startsWith(vinculo + QStringLiteral(": ")) &&
                     gravado.erro().contains(QStringLiteral("vínculo simbólico")),
                 qPrintable(gravado.erro()));
        QCOMPARE(QFileInfo::exists(destino), !conteudo.isEmpty());
        if (!conteudo.isEmpty())
            QCOMPARE(teste::ler(destino), conteudo);
        QVERIFY(QFileInfo(vinculo).isSymLink());
        QCOMPARE(QDir(pasta.filePath(QStringLiteral("notas")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(vinculo).fileName()});
    }
};

QTEST_GUILESS_MAIN(TstGravacao)
#include "tst_gravacao.moc"
