// The stand-in local service as the application meets it: its executable over HTTP on the
// loopback address, its configuration from the installation, and the launcher script.
#include "plataforma/http.h"
#include "suporte/certificado_teste.h"
#include "suporte/servico_processo.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <signal.h>

namespace {

quint16 portaLivre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool conecta(const QHostAddress &endereco, quint16 porta)
{
    QTcpSocket s;
    s.connectToHost(endereco, porta);
    return s.waitForConnected(2000);
}

} // namespace

class TstServicoLocalProcesso : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    QNetworkAccessManager m_rede;

    http::Resposta postar(quint16 porta, const char *caminho, const QByteArray &corpo)
    {
        return QCoro::waitFor(http::postar(
            m_rede, QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(porta).arg(QLatin1String(caminho))),
            corpo, QByteArrayLiteral("application/json")));
    }

private slots:
    void rotasRespondemObjetosJson_data()
    {
        QTest::addColumn<QByteArray>("caminho");
        for (const char *c :
             {"/api/Assinatura/assinar", "/api/AssinaturaNfe/assinar", "/Transmissao/enviar",
              "/api/TransmissaoNfe/enviarNFe", "/api/AssinaturaEventoNfce/assinarEventoNFce",
              "/api/AssinaturaEventoNfe/assinarEventoNFe", "/api/TransmissaoEventoNfce/enviarEventoNFce",
              "/api/TransmissaoEventoNfe/enviarEventoNFe", "/api/DanfeNF/enviarDanfeNF"})
            QTest::newRow(c) << QByteArray(c);
    }

    void rotasRespondemObjetosJson()
    {
        QFETCH(QByteArray, caminho);
        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("rotas")));
        QVERIFY(servico.iniciar());
        for (const QByteArray &corpo : {QByteArray("{}"), QByteArray("isto não é JSON"), QByteArray("[1]")}) {
            const http::Resposta r = postar(servico.porta(), caminho.constData(), corpo);
            QVERIFY2(r.respondeu, qPrintable(r.falha));
            QCOMPARE(r.status, 400);
            QCOMPARE(r.contentType, QStringLiteral("application/json; charset=utf-8"));
            const QJsonDocument json = QJsonDocument::fromJson(r.corpo);
            QVERIFY(json.isObject());
            QVERIFY(!json.object().value(QStringLiteral("motivo")).toString().isEmpty());
        }
        const http::Resposta desconhecida = postar(servico.porta(), "/api/Outra/rota", "{}");
        QCOMPARE(desconhecida.status, 404);
        QVERIFY(QJsonDocument::fromJson(desconhecida.corpo)
                    .object()
                    .value(QStringLiteral("motivo"))
                    .toString()
                    .contains(QStringLiteral("/api/Outra/rota")));
    }

    void portaESchemasDaInstalacao()
    {
        const teste::CertificadoTeste cert = teste::criarCertificado(m_pasta.path());
        QVERIFY(cert.ok);
        QDir(m_pasta.path()).mkpath(QStringLiteral("instalacao/schemas-vazio"));
        const quint16 porta = portaLivre();
        const QString ini = m_pasta.filePath(QStringLiteral("instalacao/teste.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[servicoLocal]\nhost = 127.0.0.1\nporta = " + QByteArray::number(porta) +
                "\nschemas = schemas-vazio\n");
        f.close();

        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("estado-ini")));
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("EMISSOR_INSTALACAO"), ini);
        servico.definirAmbiente(ambiente);
        QVERIFY(
            servico.iniciar({QStringLiteral("--estado"), m_pasta.filePath(QStringLiteral("estado-ini"))}));
        QCOMPARE(servico.porta(), porta);

        const QJsonObject pedido{
            {QStringLiteral("xmlAssinado"), QStringLiteral("<NFe/>")},
            {QStringLiteral("certificadoPath"), cert.pfx},
            {QStringLiteral("senha"), cert.senha},
            {QStringLiteral("tpAmb"), 2},
            {QStringLiteral("caminhoXml"), m_pasta.filePath(QStringLiteral("NFe1.xml"))}};
        const http::Resposta r = postar(porta, "/Transmissao/enviar", QJsonDocument(pedido).toJson());
        QCOMPARE(r.status, 500);
        const QString motivo =
            QJsonDocument::fromJson(r.corpo).object().value(QStringLiteral("motivo")).toString();
        QVERIFY2(
            motivo.contains(QDir::cleanPath(m_pasta.filePath(QStringLiteral("instalacao/schemas-vazio")))),
            qPrintable(motivo));
        // The password never reaches the service's log.
        servico.parar();
        QVERIFY(!servico.saidaDeErro().contains(cert.senha));
    }

    void ouveSomenteNoLoopback()
    {
        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("loopback")));
        QVERIFY(servico.iniciar());
        QVERIFY(conecta(QHostAddress::LocalHost, servico.porta()));
        QHostAddress externo;
        for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                externo = a;
        }
        if (externo.isNull())
            QSKIP("sem endereço de rede além do loopback");
        QVERIFY(!conecta(externo, servico.porta()));
    }

    void lancadorIniciaEmSegundoPlano()
    {
        const quint16 porta = portaLivre();
        const QString arquivoPid = m_pasta.filePath(QStringLiteral("servico.pid"));
        QProcess lancador;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.remove(QStringLiteral("EMISSOR_SERVICO_BIN"));
        ambiente.insert(QStringLiteral("EMISSOR_BUILD"), ServicoLocalProcesso::pastaBuild());
        ambiente.insert(QStringLiteral("EMISSOR_SERVICO_PID"), arquivoPid);
        lancador.setProcessEnvironment(ambiente);
        lancador.setWorkingDirectory(ServicoLocalProcesso::pastaDoLancador());
        QElapsedTimer relogio;
        relogio.start();
        lancador.start(QStringLiteral("/bin/sh"),
                       {QStringLiteral("iniciar.sh"), QStringLiteral("--porta"), QString::number(porta),
                        QStringLiteral("--estado"), m_pasta.filePath(QStringLiteral("estado-lancador")),
                        QStringLiteral("--schemas"), ServicoLocalProcesso::pastaSchemas()});
        QVERIFY(lancador.waitForFinished(5000));
        QCOMPARE(lancador.exitCode(), 0);
        QVERIFY(relogio.elapsed() < 3000);

        QFile f(arquivoPid);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const qint64 pid = f.readAll().trimmed().toLongLong();
        QVERIFY(pid > 0);
        const QDeadlineTimer prazo(10000);
        bool respondeu = false;
        while (!respondeu && !prazo.hasExpired()) {
            respondeu = conecta(QHostAddress::LocalHost, porta);
            if (!respondeu)
                QTest::qWait(100);
        }
        ::kill(pid_t(pid), SIGTERM);
        QVERIFY(respondeu);
        QTRY_VERIFY_WITH_TIMEOUT(!conecta(QHostAddress::LocalHost, porta), 5000);
    }

    void lancadorSemExecutavel()
    {
        QProcess lancador;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("EMISSOR_SERVICO_BIN"),
                        m_pasta.filePath(QStringLiteral("nao-existe")));
        lancador.setProcessEnvironment(ambiente);
        lancador.setWorkingDirectory(ServicoLocalProcesso::pastaDoLancador());
        lancador.start(QStringLiteral("/bin/sh"), {QStringLiteral("iniciar.sh")});
        QVERIFY(lancador.waitForFinished(5000));
        QCOMPARE(lancador.exitCode(), 1);
        QVERIFY(
            QString::fromUtf8(lancador.readAllStandardError()).contains(QStringLiteral("não encontrado")));
    }
};

QTEST_GUILESS_MAIN(TstServicoLocalProcesso)
#include "tst_servico_local_processo.moc"
