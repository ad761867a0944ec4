// How the stand-in local service reads its installation file: the port, the schemas and the state
// folder, with the comments an installer writes into it.
#include "configuracao.h"
#include "suporte/ini_teste.h"

#include <QDir>
#include <QtTest>

namespace {

// The configuration the service starts with when EMISSOR_INSTALACAO names `ini`.
servico::Resultado<servico::Configuracao> configuracaoCom(const QString &ini)
{
    qputenv("EMISSOR_INSTALACAO", ini.toUtf8());
    auto c = servico::lerConfiguracao({QStringLiteral("servico_local")});
    qunsetenv("EMISSOR_INSTALACAO");
    return c;
}

} // namespace

class TstServicoConfiguracao : public QObject
{
    Q_OBJECT
private slots:
    // The Windows example of the README, read from the README itself: the service takes its port
    // from it and starts.
    void exemploDoReadme()
    {
        const teste::IniTemporario ini(teste::exemploDoReadme());
        const QHash<QString, QString> valores = servico::lerIni(ini.caminho());
        QCOMPARE(valores.value(QStringLiteral("servicoLocal/porta")), QStringLiteral("5000"));
        QCOMPARE(valores.value(QStringLiteral("servicoLocal/pasta")), QStringLiteral("C:\\Vazev Arevodo"));
        QCOMPARE(valores.value(QStringLiteral("configuracao/pastaBase")), QStringLiteral("C:\\"));
        QCOMPARE(valores.value(QStringLiteral("emitente/cnpj")), QStringLiteral("11222333000181"));
        QCOMPARE(valores.value(QStringLiteral("cifra/contador")), QStringLiteral("..."));
        QVERIFY(!valores.contains(QStringLiteral("sefaz/chave")));
        const auto c = configuracaoCom(ini.caminho());
        QVERIFY2(c, qPrintable(c ? QString() : c.erro()));
        QCOMPARE(c.valor().porta, quint16(5000));
    }

    // The development installation shows every key of the stand-in, its state folder among them.
    void instalacaoDeDesenvolvimentoMostraCadaChave_data()
    {
        QTest::addColumn<QString>("chave");
        for (const char *chave : {"servicoLocal/porta", "servicoLocal/schemas", "servicoLocal/estado"})
            QTest::newRow(chave) << QString::fromLatin1(chave);
    }
    void instalacaoDeDesenvolvimentoMostraCadaChave()
    {
        QFETCH(QString, chave);
        const teste::IniTemporario ini(teste::lerDasFontes(QStringLiteral("instalacao/desenvolvimento.ini")));
        const QHash<QString, QString> valores = servico::lerIni(ini.caminho());
        QVERIFY2(!valores.value(chave).isEmpty(), qPrintable(chave));
    }

    void comentariosNoFimDaLinha_data() { teste::linhasComComentarios(); }
    void comentariosNoFimDaLinha()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, chave);
        QFETCH(QString, esperado);
        const teste::IniTemporario ini(conteudo);
        const QHash<QString, QString> valores = servico::lerIni(ini.caminho());
        QVERIFY2(valores.contains(chave), qPrintable(QStringList(valores.keys()).join(QLatin1Char(' '))));
        QCOMPARE(valores.value(chave), esperado);
    }

    // Relative folders are taken from the file's folder; a port that is not one stops the start.
    void pastasEPorta()
    {
        const teste::IniTemporario ini("[servicoLocal] ; o serviço\nporta = 5123 ; a porta\n"
                                       "schemas = xsd ; PL_010b\nestado = estado\n");
        const auto c = configuracaoCom(ini.caminho());
        QVERIFY2(c, qPrintable(c ? QString() : c.erro()));
        QCOMPARE(c.valor().porta, quint16(5123));
        QCOMPARE(c.valor().pastaSchemas, QDir(ini.pasta()).filePath(QStringLiteral("xsd")));
        QCOMPARE(c.valor().pastaEstado, QDir(ini.pasta()).filePath(QStringLiteral("estado")));

        const teste::IniTemporario errada("[servicoLocal]\nporta = cinco mil ; errada\n");
        const auto e = configuracaoCom(errada.caminho());
        QVERIFY(!e);
        QCOMPARE(e.erro(), QStringLiteral("Porta inválida em %1: cinco mil").arg(errada.caminho()));
    }
};

QTEST_GUILESS_MAIN(TstServicoConfiguracao)
#include "tst_servico_configuracao.moc"
