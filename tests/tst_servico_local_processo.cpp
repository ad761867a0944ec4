// The stand-in local service as the application meets it: its executable over HTTP on the
// loopback address, its configuration from the installation, and the launcher script; and as a
// hostile page, a full disk or a crash meet it.
#include "fiscal/chave_acesso.h"
#include "plataforma/http.h"
#include "suporte/arquivos.h"
#include "suporte/certificado_teste.h"
#include "suporte/evento_teste.h"
#include "suporte/pedidos_servico.h"
#include "suporte/processo_limitado.h"
#include "suporte/servico_processo.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>
#endif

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

const QString chaveNfe = QStringLiteral("35250611222333000181550010000004561876543211");

// The NF-e of the fixtures with the number `nNF`, its access key made to match.
QString nfeNumero(int nNF)
{
    const QString chave43 =
        chaveNfe.left(25) + QString::number(nNF).rightJustified(9, QLatin1Char('0')) + chaveNfe.mid(34, 9);
    const int dv = fiscal::_calcularDV(chave43);
    return QString::fromUtf8(teste::ler(teste::dados(QStringLiteral("nfe_homologacao.xml"))))
        .replace(chaveNfe, chave43 + QString::number(dv))
        .replace(QLatin1String("<nNF>456</nNF>"), QStringLiteral("<nNF>%1</nNF>").arg(nNF))
        .replace(QLatin1String("<cDV>1</cDV>"), QStringLiteral("<cDV>%1</cDV>").arg(dv));
}

QString chaveDe(const QString &xml)
{
    static const QRegularExpression id(QStringLiteral("Id=\"NFe([0-9]{44})\""));
    return id.match(xml).captured(1);
}

// The protocol in the nfeProc that a file holds; empty when it holds none.
QString protocoloNoArquivo(const QString &caminho)
{
    static const QRegularExpression nProt(QStringLiteral("<protNFe.*<nProt>([0-9]+)</nProt>"));
    return nProt.match(QString::fromUtf8(teste::ler(caminho))).captured(1);
}

// A state folder and a notes folder of their own, and the service on that state.
struct Bancada
{
    explicit Bancada(const QString &pasta)
        : estado(pasta + QStringLiteral("/estado")), notas(pasta + QStringLiteral("/notas")), servico(estado)
    {
        QDir().mkpath(notas);
    }
    QString estado;
    QString notas;
    ServicoLocalProcesso servico;
};

// A reply read off the socket, as the bytes came.
struct RespostaBruta
{
    int status = 0;
    QByteArray cabecalhos; // the header lines, as sent
    QJsonObject corpo;
    QByteArray cabecalho(const QByteArray &nome) const
    {
        for (const QByteArray &linha : cabecalhos.split('\n')) {
            if (linha.toLower().startsWith(nome.toLower() + ':'))
                return linha.mid(nome.size() + 1).trimmed();
        }
        return QByteArray();
    }
};

// Reads one whole reply (framed by Content-Length) from a socket that sent a request.
RespostaBruta lerResposta(QTcpSocket &s)
{
    QByteArray dados;
    RespostaBruta r;
    const QDeadlineTimer prazo(10000);
    while (!prazo.hasExpired()) {
        const qsizetype fim = dados.indexOf("\r\n\r\n");
        if (fim >= 0) {
            r.cabecalhos = dados.left(fim);
            const qsizetype tamanho = r.cabecalho("Content-Length").toLongLong();
            if (dados.size() >= fim + 4 + tamanho) {
                r.status = dados.mid(9, 3).toInt();
                r.corpo = QJsonDocument::fromJson(dados.mid(fim + 4, tamanho)).object();
                return r;
            }
        }
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(100) &&
            s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0)
            break;
        dados += s.readAll();
    }
    return r;
}

// Sends raw request bytes on a new connection ("%PORTA%" becomes the port) and reads the reply.
RespostaBruta trocar(quint16 porta, QByteArray requisicao)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, porta);
    if (!s.waitForConnected(5000))
        return {};
    s.write(requisicao.replace("%PORTA%", QByteArray::number(porta)));
    return lerResposta(s);
}

QByteArray post(const QByteArray &caminho, const QByteArray &cabecalhos, const QByteArray &corpo = "{}")
{
    return "POST " + caminho + " HTTP/1.1\r\n" + cabecalhos +
           "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(corpo.size()) +
           "\r\n\r\n" + corpo;
}

// All that a connection brings back until the service closes it (at most `prazo` ms).
struct Conversa
{
    QByteArray dados;
    bool fechou = false; // the service closed the connection
    int respostas() const { return int(dados.count("HTTP/1.1 ")); }
};

Conversa lerAteFechar(QTcpSocket &s, int prazo = 10000)
{
    Conversa c;
    const QDeadlineTimer fim(prazo);
    while (!fim.hasExpired()) {
        c.dados += s.readAll();
        if (s.state() != QAbstractSocket::ConnectedState) {
            c.dados += s.readAll();
            c.fechou = true;
            break;
        }
        s.waitForReadyRead(50);
    }
    return c;
}

// Writes `partes` on a new connection, one after the other, each once the service had a moment to
// read the one before; then reads until the service closes it.
Conversa conversar(quint16 porta, const QList<QByteArray> &partes)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, porta);
    if (!s.waitForConnected(5000))
        return {};
    for (QByteArray parte : partes) {
        s.write(parte.replace("%PORTA%", QByteArray::number(porta)));
        s.waitForBytesWritten(5000);
        QTest::qWait(200);
    }
    return lerAteFechar(s);
}

} // namespace

class TstServicoLocalProcesso : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    QNetworkAccessManager m_rede;
    teste::CertificadoTeste m_cert;

    http::Resposta postar(quint16 porta, const char *caminho, const QByteArray &corpo)
    {
        return QCoro::waitFor(
            http::postar(m_rede.proxy(),
                         QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(porta).arg(QLatin1String(caminho))),
                         corpo, QByteArrayLiteral("application/json")));
    }

    // A document as the signing screen leaves it: signed by the service and written to its file.
    struct Documento
    {
        QString chave;
        QString assinado;
        QString caminho;
    };

    Documento assinarEGravar(quint16 porta, int nNF, const QString &pastaNotas)
    {
        return assinarEGravar(porta, nfeNumero(nNF), pastaNotas);
    }

    Documento assinarEGravar(quint16 porta, const QString &xml, const QString &pastaNotas)
    {
        const QJsonObject pedido{{QStringLiteral("xmlOriginal"), xml},
                                 {QStringLiteral("certificadoTipo"), 1},
                                 {QStringLiteral("caminhoCertificado"), m_cert.pfx},
                                 {QStringLiteral("senhaCertificado"), m_cert.senha}};
        const http::Resposta r = postar(porta, "/api/AssinaturaNfe/assinar", QJsonDocument(pedido).toJson());
        Documento d;
        d.assinado =
            QJsonDocument::fromJson(r.corpo).object().value(QStringLiteral("xmlAssinado")).toString();
        d.chave = chaveDe(d.assinado);
        d.caminho = QDir(pastaNotas).filePath(QStringLiteral("NFe") + d.chave + QStringLiteral(".xml"));
        teste::escrever(d.caminho, d.assinado.toUtf8());
        return d;
    }

    QByteArray pedidoTransmissao(const Documento &d) const
    {
        return QJsonDocument(QJsonObject{{QStringLiteral("xmlAssinado"), d.assinado},
                                         {QStringLiteral("certificadoTipo"), 1},
                                         {QStringLiteral("certificadoA3ID"), QString()},
                                         {QStringLiteral("certificadoPath"), m_cert.pfx},
                                         {QStringLiteral("senha"), m_cert.senha},
                                         {QStringLiteral("tpAmb"), 2},
                                         {QStringLiteral("idToken"), QStringLiteral("000001")},
                                         {QStringLiteral("csc"), QStringLiteral("CSC-TESTE")},
                                         {QStringLiteral("caminhoXml"), d.caminho}})
            .toJson(QJsonDocument::Compact);
    }

    // The reply object of one transmission, with "httpStatus" added.
    QJsonObject transmitir(quint16 porta, const Documento &d)
    {
        const http::Resposta r = postar(porta, "/api/TransmissaoNfe/enviarNFe", pedidoTransmissao(d));
        QJsonObject o = QJsonDocument::fromJson(r.corpo).object();
        o.insert(QStringLiteral("httpStatus"), r.respondeu ? r.status : 0);
        return o;
    }

    // Has the service sign the cancellation of `chave` with `protocolo` and send it; the reply of the
    // sending, with "httpStatus" added.
    QJsonObject cancelar(quint16 porta, const QString &chave, const QString &protocolo,
                         const QString &pastaNotas)
    {
        const QJsonObject assinatura{
            {QStringLiteral("XmlOriginal"), teste::eventoCancelamento(chave, protocolo)},
            {QStringLiteral("certificadoTipo"), 1},
            {QStringLiteral("CaminhoCertificado"), m_cert.pfx},
            {QStringLiteral("SenhaCertificado"), m_cert.senha}};
        const http::Resposta assinado =
            postar(porta, "/api/AssinaturaEventoNfe/assinarEventoNFe", QJsonDocument(assinatura).toJson());
        const QJsonObject envio{
            {QStringLiteral("XmlAssinado"), QJsonDocument::fromJson(assinado.corpo)
                                                .object()
                                                .value(QStringLiteral("xmlAssinado"))
                                                .toString()},
            {QStringLiteral("certificadoTipo"), 1},
            {QStringLiteral("CertificadoPath"), m_cert.pfx},
            {QStringLiteral("Senha"), m_cert.senha},
            {QStringLiteral("TpAmb"), 2},
            {QStringLiteral("CaminhoXml"),
             QDir(pastaNotas)
                 .filePath(QStringLiteral("NFe") + chave + QStringLiteral("-procEventoNFe.xml"))}};
        const http::Resposta r =
            postar(porta, "/api/TransmissaoEventoNfe/enviarEventoNFe", QJsonDocument(envio).toJson());
        QJsonObject o = QJsonDocument::fromJson(r.corpo).object();
        o.insert(QStringLiteral("httpStatus"), r.respondeu ? r.status : 0);
        return o;
    }

    // Restarts the service without any limit and has it authorise `d`: its protocol, which its file
    // then holds; empty when that does not happen.
    QString autorizarComEspaco(ServicoLocalProcesso &servico, const Documento &d)
    {
        servico.parar();
        servico.limitarArquivos(std::nullopt);
        if (!servico.iniciar())
            return QString();
        const QJsonObject r = transmitir(servico.porta(), d);
        const QString protocolo = r.value(QStringLiteral("protocolo")).toString();
        if (r.value(QStringLiteral("status")).toString() != QLatin1String("100") ||
            protocoloNoArquivo(d.caminho) != protocolo)
            return QString();
        return protocolo;
    }

private slots:
    void initTestCase()
    {
        m_cert = teste::criarCertificado(m_pasta.path());
        QVERIFY(m_cert.ok);
    }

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

    // What the service says reaches the application as UTF-8, whole: a text with accents comes as
    // its own UTF-8 bytes in the JSON body, never as the UTF-8 of a Latin-1 reading of them ("mÃªs").
    void textosChegamEmUtf8()
    {
        Bancada b(m_pasta.filePath(QStringLiteral("utf8")));
        QVERIFY(b.servico.iniciar());
        const quint16 porta = b.servico.porta();
        // An NF-e whose key names June while its dhEmi says July.
        const Documento doOutroMes = assinarEGravar(
            porta,
            nfeNumero(8001).replace(QLatin1String("<dhEmi>2025-06-"), QLatin1String("<dhEmi>2025-07-")),
            b.notas);
        QVERIFY(!doOutroMes.chave.isEmpty());
        const QString semCertificado = m_pasta.filePath(QStringLiteral("utf8/não existe.pfx"));
        struct Caso
        {
            const char *nome;
            const char *caminho;
            QByteArray corpo;
            QStringList trechos;
        };
        const QList<Caso> casos{
            {"corpo que não é JSON",
             "/api/Assinatura/assinar",
             "isto não é JSON",
             {QStringLiteral("O corpo da requisição não é um objeto JSON válido.")}},
            {"certificado que não existe",
             "/api/AssinaturaNfe/assinar",
             QJsonDocument(QJsonObject{{QStringLiteral("xmlOriginal"), nfeNumero(8002)},
                                       {QStringLiteral("certificadoTipo"), 1},
                                       {QStringLiteral("caminhoCertificado"), semCertificado},
                                       {QStringLiteral("senhaCertificado"), m_cert.senha}})
                 .toJson(),
             {QStringLiteral("Certificado A1 não encontrado ou sem permissão de leitura: ") +
              semCertificado}},
            {"mês da chave diferente do de dhEmi",
             "/api/TransmissaoNfe/enviarNFe",
             pedidoTransmissao(doOutroMes),
             {QStringLiteral("Rejeição: Mês de Emissão informado na Chave de Acesso difere do Mês de Emissão "
                             "da NF-e"),
              QStringLiteral("(ano e mês de dhEmi: chave 2506, documento 2507)")}},
        };
        for (const Caso &c : casos) {
            const http::Resposta r = postar(porta, c.caminho, c.corpo);
            QVERIFY2(r.respondeu, qPrintable(QString::fromUtf8(c.nome) + QStringLiteral(": ") + r.falha));
            QCOMPARE(r.contentType, QStringLiteral("application/json; charset=utf-8"));
            QStringDecoder utf8(QStringConverter::Utf8);
            const QString corpo = utf8(r.corpo);
            QVERIFY2(!utf8.hasError(), c.nome);
            const QString motivo =
                QJsonDocument::fromJson(r.corpo).object().value(QStringLiteral("motivo")).toString();
            for (const QString &trecho : c.trechos)
                QVERIFY2(motivo.contains(trecho) && r.corpo.contains(trecho.toUtf8()),
                         qPrintable(QString::fromUtf8(c.nome) + QStringLiteral(": ") + corpo));
            // "Ã" opens the UTF-8 of a Latin-1 reading of "ã", "ç", "é", "ê", "ó", …
            QVERIFY2(!motivo.contains(QChar(0xC3)),
                     qPrintable(QString::fromUtf8(c.nome) + QStringLiteral(": ") + motivo));
        }
    }

    void portaESchemasDaInstalacao()
    {
        const teste::CertificadoTeste &cert = m_cert;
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

    // Installed where the user cannot write (the executable's folder read-only), the service keeps
    // its state, its log and its process id in the user's own data folder, and still works.
    void pastaDoExecutavelSemEscrita()
    {
#ifndef Q_OS_LINUX
        QSKIP("o teste troca de usuário e muda permissões de um jeito só do Linux");
#else
        QTemporaryDir raiz;
        QVERIFY(QFile::setPermissions(raiz.path(), QFile::permissions(raiz.path()) | QFile::ReadOther |
                                                       QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        const QString bin = raiz.filePath(QStringLiteral("bin"));
        const QString dados = raiz.filePath(QStringLiteral("dados"));
        const QString notas = raiz.filePath(QStringLiteral("dados/notas"));
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(notas));
        const QString executavel = QDir(bin).filePath(QStringLiteral("servico_local"));
        QVERIFY(QFile::copy(ServicoLocalProcesso::executavel(), executavel));
        QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        const auto devolver = qScopeGuard([bin] { // so that the folder can be removed again
            QFile::setPermissions(bin, QFile::permissions(bin) | QFile::WriteOwner);
        });
        // Root may write anywhere: the service then runs as an ordinary user.
        const bool trocarUsuario = ::geteuid() == 0;
        const uid_t usuario = 65534;
        QString schemas = ServicoLocalProcesso::pastaSchemas();
        if (trocarUsuario) {
            // The build tree may lie below a folder that only root can enter (root's home).
            const QString origem = schemas;
            schemas = raiz.filePath(QStringLiteral("schemas"));
            QVERIFY(QDir().mkpath(schemas));
            for (const QString &xsd : QDir(origem).entryList({QStringLiteral("*.xsd")}, QDir::Files))
                QVERIFY(QFile::copy(QDir(origem).filePath(xsd), QDir(schemas).filePath(xsd)));
            for (const QString &p : {dados, notas})
                QVERIFY(::chown(QFile::encodeName(p).constData(), usuario, usuario) == 0);
            QFile::setPermissions(m_cert.pfx, QFile::permissions(m_cert.pfx) | QFile::ReadOther);
            QFile::setPermissions(m_pasta.path(), QFile::permissions(m_pasta.path()) | QFile::ExeOther);
        }

        const quint16 porta = portaLivre();
        QProcess lancador;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("EMISSOR_SERVICO_BIN"), executavel);
        ambiente.remove(QStringLiteral("EMISSOR_SERVICO_PID"));
        ambiente.remove(QStringLiteral("EMISSOR_INSTALACAO"));
        ambiente.insert(QStringLiteral("HOME"), dados);
        ambiente.insert(QStringLiteral("XDG_DATA_HOME"), dados);
        lancador.setProcessEnvironment(ambiente);
        lancador.setWorkingDirectory(ServicoLocalProcesso::pastaDoLancador());
        lancador.setChildProcessModifier([trocarUsuario, usuario] {
            if (trocarUsuario && (::setgid(usuario) != 0 || ::setuid(usuario) != 0))
                ::_exit(99);
        });
        lancador.start(QStringLiteral("/bin/sh"),
                       {QStringLiteral("iniciar.sh"), QStringLiteral("--porta"), QString::number(porta),
                        QStringLiteral("--schemas"), schemas});
        QVERIFY(lancador.waitForFinished(5000));
        QCOMPARE(lancador.exitCode(), 0);
        const QString propria = QDir(dados).filePath(QStringLiteral("servico_local"));
        QFile arquivoPid(QDir(propria).filePath(QStringLiteral("servico_local.pid")));
        QVERIFY2(arquivoPid.open(QIODevice::ReadOnly), qPrintable(lancador.readAllStandardError()));
        const pid_t pid = pid_t(arquivoPid.readAll().trimmed().toLongLong());
        QVERIFY(pid > 0);
        const auto encerrar = qScopeGuard([pid] { ::kill(pid, SIGTERM); });
        QTRY_VERIFY_WITH_TIMEOUT(conecta(QHostAddress::LocalHost, porta), 10000);

        const Documento d = assinarEGravar(porta, 4001, notas);
        QVERIFY(!d.chave.isEmpty());
        if (trocarUsuario) // the signing screen wrote it as the operator
            QVERIFY(::chown(QFile::encodeName(d.caminho).constData(), usuario, usuario) == 0);
        const QJsonObject r = transmitir(porta, d);
        QVERIFY2(r.value(QStringLiteral("status")).toString() == QLatin1String("100"),
                 QJsonDocument(r).toJson(QJsonDocument::Compact).constData());
        QCOMPARE(protocoloNoArquivo(d.caminho), r.value(QStringLiteral("protocolo")).toString());
        QVERIFY(QFileInfo::exists(QDir(propria).filePath(QStringLiteral("estado_simulador.json"))));
        QVERIFY(QFile(QDir(propria).filePath(QStringLiteral("servico_local.log"))).size() > 0);
        QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("servico_local")});
#endif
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

    // Only the application on this machine drives the service: a request for another host name
    // (DNS rebinding) or from a web page (Origin) is refused, and so is anything it cannot bound
    // before reading it. Refusals come in the service's JSON shape, before any body is read.
    void requisicoesRecusadas_data()
    {
        QTest::addColumn<QByteArray>("requisicao");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("motivo");
        const QByteArray host = "Host: 127.0.0.1:%PORTA%\r\n";
        const QByteArray danfe = "/api/DanfeNF/enviarDanfeNF";
        QTest::newRow("Host de outro nome")
            << post(danfe, "Host: emissor.exemplo.com.br:%PORTA%\r\n") << 403 << "Host";
        QTest::newRow("Host com outra porta") << post(danfe, "Host: 127.0.0.1:1\r\n") << 403 << "Host";
        QTest::newRow("Host sem porta") << post(danfe, "Host: 127.0.0.1\r\n") << 403 << "Host";
        QTest::newRow("sem Host (HTTP/1.0)")
            << QByteArray("POST /api/DanfeNF/enviarDanfeNF HTTP/1.0\r\nContent-Length: 2\r\n\r\n{}") << 403
            << "Host";
        QTest::newRow("dois Host") << post(danfe, host + "Host: emissor.exemplo.com.br\r\n") << 403 << "Host";
        QTest::newRow("Origin de outra página")
            << post(danfe, host + "Origin: https://emissor.exemplo.com.br\r\n") << 403 << "Origin";
        QTest::newRow("Origin null") << post(danfe, host + "Origin: null\r\n") << 403 << "Origin";
        QTest::newRow("Origin do próprio serviço")
            << post(danfe, host + "Origin: http://127.0.0.1:%PORTA%\r\n") << 403 << "Origin";
        QTest::newRow("corpo acima do limite, nada enviado")
            << QByteArray("POST /api/TransmissaoNfe/enviarNFe HTTP/1.1\r\n" + host +
                          "Content-Type: application/json\r\nContent-Length: 33554433\r\n\r\n")
            << 413 << "limite";
        QTest::newRow("corpo acima do limite, chegando")
            << QByteArray(
                   "POST /api/TransmissaoNfe/enviarNFe HTTP/1.1\r\n" + host +
                   "Content-Type: application/json\r\nContent-Length: 4000000000\r\n\r\n{\"xmlAssinado\":\"" +
                   QByteArray(200000, 'x'))
            << 413 << "limite";
        QTest::newRow("corpo em pedaços")
            << QByteArray("POST /api/DanfeNF/enviarDanfeNF HTTP/1.1\r\n" + host +
                          "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n")
            << 411 << "Content-Length";
        QTest::newRow("Content-Length inválido")
            << QByteArray("POST /api/DanfeNF/enviarDanfeNF HTTP/1.1\r\n" + host +
                          "Content-Length: 2x\r\n\r\n{}")
            << 400 << "Content-Length";
        QTest::newRow("cabeçalhos enormes")
            << post(danfe, host + "X-Preenchimento: " + QByteArray(100000, 'a') + "\r\n") << 431
            << "cabeçalhos";
        QTest::newRow("linhas terminadas só em LF")
            << QByteArray("POST /api/DanfeNF/enviarDanfeNF HTTP/1.1\nHost: 127.0.0.1:%PORTA%\nOrigin: null\n"
                          "Content-Length: 2\n\n{}")
            << 403 << "Origin";
        QTest::newRow("GET numa rota")
            << QByteArray("GET /api/TransmissaoNfe/enviarNFe HTTP/1.1\r\n" + host + "\r\n") << 405 << "POST";
        QTest::newRow("PUT numa rota")
            << QByteArray("PUT /Transmissao/enviar HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}")
            << 405 << "POST";
    }

    void requisicoesRecusadas()
    {
        QFETCH(QByteArray, requisicao);
        QFETCH(int, status);
        QFETCH(QString, motivo);
        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("recusas")));
        QVERIFY(servico.iniciar());
        const RespostaBruta r = trocar(servico.porta(), requisicao);
        QCOMPARE(r.status, status);
        QCOMPARE(r.cabecalho("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QVERIFY2(r.corpo.value(QStringLiteral("motivo")).toString().contains(motivo),
                 qPrintable(r.corpo.value(QStringLiteral("motivo")).toString()));
        if (status == 405)
            QCOMPARE(r.cabecalho("Allow"), QByteArray("POST"));
        // The service goes on answering.
        QCOMPARE(
            trocar(servico.porta(), post("/api/DanfeNF/enviarDanfeNF", "Host: 127.0.0.1:%PORTA%\r\n")).status,
            400);
    }

    // The application's own address, by number or by name, reaches the routes.
    void enderecoDoServicoPassa_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::newRow("127.0.0.1") << QByteArray("127.0.0.1:%PORTA%");
        QTest::newRow("localhost") << QByteArray("localhost:%PORTA%");
        QTest::newRow("LOCALHOST") << QByteArray("LOCALHOST:%PORTA%");
    }

    void enderecoDoServicoPassa()
    {
        QFETCH(QByteArray, host);
        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("endereco")));
        QVERIFY(servico.iniciar());
        const RespostaBruta r =
            trocar(servico.porta(), post("/api/DanfeNF/enviarDanfeNF", "Host: " + host + "\r\n"));
        QCOMPARE(r.status, 400);
        QVERIFY2(r.corpo.value(QStringLiteral("motivo")).toString().contains(QStringLiteral("vazio")),
                 qPrintable(r.corpo.value(QStringLiteral("motivo")).toString()));
    }

    // A connection carries one request: the service answers it with "Connection: close" and closes
    // it. Nothing that follows on that connection is served, whether it comes with the request or
    // after it; a head that two parsers could frame differently (a folded header line) is refused.
    void umaRequisicaoPorConexao_data()
    {
        QTest::addColumn<QList<QByteArray>>("partes");
        QTest::addColumn<QString>("motivo"); // of the one answer
        const QByteArray host = "Host: 127.0.0.1:%PORTA%\r\n";
        const QByteArray danfe = "/api/DanfeNF/enviarDanfeNF";
        const QByteArray valida = post(danfe, host);
        const QByteArray alheia =
            "POST /api/Outra/rota HTTP/1.1\r\nHost: emissor.exemplo.com.br\r\n"
            "Origin: https://emissor.exemplo.com.br\r\nContent-Length: 40000000\r\n\r\n" +
            QByteArray(1000, 'x');
        QTest::newRow("duas válidas juntas")
            << QList<QByteArray>{valida + valida} << "uma requisição por conexão";
        QTest::newRow("a segunda depois da resposta")
            << QList<QByteArray>{valida, post(danfe, host + "Origin: https://emissor.exemplo.com.br\r\n")}
            << "vazio";
        QTest::newRow("alheia junto, em pedaços")
            << QList<QByteArray>{valida + alheia.left(20), alheia.mid(20)} << "uma requisição por conexão";
        QTest::newRow("alheia logo depois")
            << QList<QByteArray>{valida.chopped(1), valida.right(1) + alheia} << "uma requisição por conexão";
        QTest::newRow("alheia no corpo, com Content-Length dobrado")
            << QList<QByteArray>{"POST " + danfe + " HTTP/1.1\r\n" + host +
                                 "X-Dobra: a\r\n Content-Length: " + QByteArray::number(alheia.size()) +
                                 "\r\n\r\n" + alheia}
            << "malformada";
        QTest::newRow("alheia no corpo, como corpo")
            << QList<QByteArray>{post(danfe, host, alheia)} << "JSON";
    }

    void umaRequisicaoPorConexao()
    {
        QFETCH(QList<QByteArray>, partes);
        QFETCH(QString, motivo);
        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("conexao")));
        QVERIFY(servico.iniciar());
        const Conversa c = conversar(servico.porta(), partes);
        QVERIFY2(c.fechou, c.dados.constData());
        QVERIFY2(c.respostas() == 1, c.dados.constData());
        QVERIFY2(c.dados.startsWith("HTTP/1.1 400 "), c.dados.constData());
        QVERIFY2(c.dados.contains("\r\nConnection: close\r\n"), c.dados.constData());
        QVERIFY2(QString::fromUtf8(c.dados).contains(motivo), c.dados.constData());
        // The service goes on answering.
        QCOMPARE(
            trocar(servico.porta(), post("/api/DanfeNF/enviarDanfeNF", "Host: 127.0.0.1:%PORTA%\r\n")).status,
            400);
    }

    // Connections that never finish their request cannot use up the service: beyond the ones it
    // keeps, the oldest unfinished one gives way, so that with the 1024 descriptors of an ordinary
    // process the application is still answered; and each is closed once its time is up.
    void conexoesIncompletasNaoEsgotamOServico()
    {
        const int quantas = 1100;
        if (!teste::permitirDescritores(quantas + 200))
            QSKIP("este processo não pode abrir conexões bastantes");
        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("incompletas")));
        servico.limitarDescritores(1024);
        QVERIFY(servico.iniciar());
        const QByteArray cabeca = "POST /api/DanfeNF/enviarDanfeNF HTTP/1.1\r\nHost: 127.0.0.1:" +
                                  QByteArray::number(servico.porta()) + "\r\n";
        std::vector<std::unique_ptr<QTcpSocket>> abertas;
        for (int i = 0; i < quantas; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QHostAddress::LocalHost, servico.porta());
            QVERIFY(s->waitForConnected(5000));
            s->write(cabeca);
            abertas.push_back(std::move(s));
        }
        QTest::qWait(500);
        const RespostaBruta r =
            trocar(servico.porta(), post("/api/DanfeNF/enviarDanfeNF", "Host: 127.0.0.1:%PORTA%\r\n"));
        QCOMPARE(r.status, 400);
        QVERIFY(r.corpo.value(QStringLiteral("motivo")).toString().contains(QStringLiteral("vazio")));
        QTRY_VERIFY(abertas.front()->state() == QAbstractSocket::UnconnectedState);
        // The newest ones are closed when their time is up.
        QTRY_VERIFY_WITH_TIMEOUT(abertas.back()->state() == QAbstractSocket::UnconnectedState, 40000);
    }

    // Bodies still on their way hold memory: all connections together may bring at most twice the
    // body limit at a time, and a request that would go beyond it is refused (503) at its head.
    void corposEmCursoLimitados()
    {
        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("corpos")));
        QVERIFY(servico.iniciar());
        std::vector<teste::CorpoRetido> retidos = teste::reterCorpos(servico.porta(), 8, 31 * 1024 * 1024);
        QCOMPARE(retidos.size(), std::size_t(8));
        int recusadas = 0;
        for (teste::CorpoRetido &c : retidos) {
            if (!c.respondeuNaCabeca)
                continue;
            const RespostaBruta r = lerResposta(*c.conexao);
            QCOMPARE(r.status, 503);
            QVERIFY2(r.corpo.value(QStringLiteral("motivo")).toString().contains(QStringLiteral("MB")),
                     qPrintable(r.corpo.value(QStringLiteral("motivo")).toString()));
            ++recusadas;
        }
        QCOMPARE(recusadas, 6);
        // Small requests still pass beside the two that are arriving.
        QCOMPARE(
            trocar(servico.porta(), post("/api/DanfeNF/enviarDanfeNF", "Host: 127.0.0.1:%PORTA%\r\n")).status,
            400);
        // The memory this leaves the service holding is measured by bench_servico_assinatura
        // (BM_CorposEmCurso).
    }

    // A FIFO named like a document is not read (it would wait for a writer): refused at once, and
    // the service goes on answering.
    void danfeDeFifoNaoBloqueia()
    {
        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("fifo")));
        QVERIFY(servico.iniciar());
        const QString fila = m_pasta.filePath(QStringLiteral("fila.xml"));
        QVERIFY(::mkfifo(QFile::encodeName(fila).constData(), 0600) == 0);
        const auto liberar = qScopeGuard([fila] {
            // Lets a service that opened it go on, so that it can be stopped.
            const int fd = ::open(QFile::encodeName(fila).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        const QByteArray corpo =
            QJsonDocument(QJsonObject{{QStringLiteral("xml"), QString()}, {QStringLiteral("path"), fila}})
                .toJson(QJsonDocument::Compact);
        const RespostaBruta r =
            trocar(servico.porta(), post("/api/DanfeNF/enviarDanfeNF", "Host: 127.0.0.1:%PORTA%\r\n", corpo));
        QCOMPARE(r.status, 400);
        QVERIFY(!r.corpo.contains(QStringLiteral("pdfBase64")));
        QCOMPARE(
            trocar(servico.porta(), post("/api/DanfeNF/enviarDanfeNF", "Host: 127.0.0.1:%PORTA%\r\n")).status,
            400);
    }

    // One state, one service: a second service on the same state folder does not start (both would
    // give the same protocols to other keys), while a lock that a crashed service left behind does
    // not keep the next one from starting.
    void segundaInstanciaNoMesmoEstadoNaoInicia()
    {
        Bancada b(m_pasta.filePath(QStringLiteral("instancias")));
        QVERIFY(b.servico.iniciar());
        ServicoLocalProcesso segunda(b.estado);
        QVERIFY(!segunda.iniciar());
        QVERIFY(segunda.terminou());
        QVERIFY2(segunda.saidaDeErro().contains(QStringLiteral("outra instância")), "sem o motivo");

        const Documento d = assinarEGravar(b.servico.porta(), 5001, b.notas);
        const QJsonObject autorizado = transmitir(b.servico.porta(), d);
        QCOMPARE(autorizado.value(QStringLiteral("status")).toString(), QStringLiteral("100"));
        b.servico.matar();

        ServicoLocalProcesso terceira(b.estado);
        QVERIFY(terceira.iniciar());
        const QJsonObject duplicado = transmitir(terceira.porta(), d);
        QCOMPARE(duplicado.value(QStringLiteral("status")).toString(), QStringLiteral("204"));
        QVERIFY(duplicado.value(QStringLiteral("motivo"))
                    .toString()
                    .contains(autorizado.value(QStringLiteral("protocolo")).toString()));
    }

    // A lock that cannot be made (here a folder holds its name) keeps the service from starting too,
    // and it says so instead of blaming another instance.
    void travaQueNaoSePodeCriar()
    {
        const QString estado = m_pasta.filePath(QStringLiteral("trava-impossivel"));
        QVERIFY(QDir().mkpath(estado + QStringLiteral("/estado_simulador.json.lock")));
        ServicoLocalProcesso servico(estado);
        QVERIFY(!servico.iniciar());
        QVERIFY(servico.terminou());
        const QString erro = servico.saidaDeErro();
        QVERIFY2(erro.contains(QStringLiteral("não foi possível criar a trava")), qPrintable(erro));
        QVERIFY2(!erro.contains(QStringLiteral("outra instância")), qPrintable(erro));
    }

    // Killed between saving a record and writing its document (at the very rename that would put the
    // document in its file), then started on a full disk: the record cannot be settled, so for that
    // key the service answers only with the reason (500), neither as a duplicate of a protocol that
    // no file holds nor by registering a cancellation against it. Once there is room it settles the
    // record (its document never came) and the key gets one protocol.
    void registroPendenteNaoAssentadoNaoResponde()
    {
        Bancada b(m_pasta.filePath(QStringLiteral("pendente")));
        QVERIFY(b.servico.iniciar());
        const Documento d = assinarEGravar(b.servico.porta(), 6001, b.notas);
        QVERIFY(!d.chave.isEmpty());
        b.servico.parar();

        b.servico.definirAmbiente(teste::ambienteCom(teste::comFalhasDoSistema(
            {QStringLiteral("MATAR_AO_RENOMEAR=") + QFileInfo(d.caminho).fileName()})));
        QVERIFY(b.servico.iniciar());
        QCOMPARE(transmitir(b.servico.porta(), d).value(QStringLiteral("httpStatus")).toInt(), 0);
        QVERIFY(b.servico.terminou());
        QCOMPARE(QString::fromUtf8(teste::ler(d.caminho)), d.assinado);
        const QJsonObject estado =
            QJsonDocument::fromJson(
                teste::ler(QDir(b.estado).filePath(QStringLiteral("estado_simulador.json"))))
                .object();
        QVERIFY(!estado.value(QStringLiteral("pendentes")).toObject().isEmpty());
        const QString perdido = estado.value(QStringLiteral("autorizacoes"))
                                    .toObject()
                                    .value(d.chave)
                                    .toObject()
                                    .value(QStringLiteral("nProt"))
                                    .toString();
        QVERIFY(!perdido.isEmpty());

        // No room for anything.
        b.servico.definirAmbiente(QProcessEnvironment::systemEnvironment());
        if (!b.servico.limitarArquivos(0))
            QSKIP("esta plataforma não limita o tamanho dos arquivos de um processo");
        QVERIFY(b.servico.iniciar());
        for (int vez = 0; vez < 2; ++vez) {
            const QJsonObject r = transmitir(b.servico.porta(), d);
            QCOMPARE(r.value(QStringLiteral("httpStatus")).toInt(), 500);
            QVERIFY(!r.contains(QStringLiteral("status")));
            QVERIFY2(r.value(QStringLiteral("motivo")).toString().contains(d.chave),
                     qPrintable(r.value(QStringLiteral("motivo")).toString()));
            const QJsonObject c = cancelar(b.servico.porta(), d.chave, perdido, b.notas);
            QCOMPARE(c.value(QStringLiteral("httpStatus")).toInt(), 500);
            QVERIFY(!c.contains(QStringLiteral("status")));
        }
        QCOMPARE(QString::fromUtf8(teste::ler(d.caminho)), d.assinado);

        // Room again, while it runs.
        QVERIFY(teste::limitarArquivosDe(b.servico.pid(), std::nullopt));
        QCOMPARE(
            cancelar(b.servico.porta(), d.chave, perdido, b.notas).value(QStringLiteral("status")).toString(),
            QStringLiteral("217"));
        const QJsonObject autorizado = transmitir(b.servico.porta(), d);
        QCOMPARE(autorizado.value(QStringLiteral("status")).toString(), QStringLiteral("100"));
        const QString protocolo = autorizado.value(QStringLiteral("protocolo")).toString();
        QVERIFY(protocolo != perdido);
        QCOMPARE(protocoloNoArquivo(d.caminho), protocolo);
        QCOMPARE(cancelar(b.servico.porta(), d.chave, protocolo, b.notas)
                     .value(QStringLiteral("status"))
                     .toString(),
                 QStringLiteral("135"));
    }

    // A disk that loses what was written (fsync fails, through the fault library): nothing is
    // answered as authorised. When the state's sync fails nothing is recorded; when the document's
    // own sync fails its file keeps the signed document and the record is taken back; when only its
    // folder's sync fails the record is settled by what the file holds. Either way the key ends up
    // with one protocol, the one its file holds.
    void sincronizacaoQueFalha_data()
    {
        QTest::addColumn<QString>("onde"); // "estado" or "notas"
        QTest::addColumn<QString>("tipo"); // "arquivo", "pasta", or "" for both
        QTest::addColumn<bool>("gravado"); // whether the document reached its file
        QTest::newRow("estado") << "estado"
                                << "" << false;
        QTest::newRow("documento") << "notas"
                                   << "arquivo" << false;
        QTest::newRow("pasta do documento") << "notas"
                                            << "pasta" << true;
    }

    void sincronizacaoQueFalha()
    {
        QFETCH(QString, onde);
        QFETCH(QString, tipo);
        QFETCH(bool, gravado);
        Bancada b(m_pasta.filePath(QStringLiteral("sincronizacao-") + QTest::currentDataTag()));
        QVERIFY(b.servico.iniciar());
        const Documento d = assinarEGravar(b.servico.porta(), 7001, b.notas);
        b.servico.parar();

        QStringList falhas{QStringLiteral("FALHA_FSYNC_EM=") +
                           (onde == QLatin1String("estado") ? b.estado : b.notas)};
        if (!tipo.isEmpty())
            falhas.append(QStringLiteral("FALHA_FSYNC_TIPO=") + tipo);
        b.servico.definirAmbiente(teste::ambienteCom(teste::comFalhasDoSistema(falhas)));
        QVERIFY(b.servico.iniciar());
        const QJsonObject falha = transmitir(b.servico.porta(), d);
        QCOMPARE(falha.value(QStringLiteral("httpStatus")).toInt(), 500);
        QVERIFY(!falha.contains(QStringLiteral("status")));
        QVERIFY2(
            falha.value(QStringLiteral("motivo")).toString().contains(QStringLiteral("Não foi possível")),
            qPrintable(falha.value(QStringLiteral("motivo")).toString()));
        if (!gravado)
            QCOMPARE(QString::fromUtf8(teste::ler(d.caminho)), d.assinado);

        b.servico.parar();
        b.servico.definirAmbiente(QProcessEnvironment::systemEnvironment());
        QVERIFY(b.servico.iniciar());
        const QJsonObject depois = transmitir(b.servico.porta(), d);
        const QString noArquivo = protocoloNoArquivo(d.caminho);
        QVERIFY(!noArquivo.isEmpty());
        if (gravado) {
            QCOMPARE(depois.value(QStringLiteral("status")).toString(), QStringLiteral("204"));
            QVERIFY(depois.value(QStringLiteral("motivo")).toString().contains(noArquivo));
        } else {
            QCOMPARE(depois.value(QStringLiteral("status")).toString(), QStringLiteral("100"));
            QCOMPARE(depois.value(QStringLiteral("protocolo")).toString(), noArquivo);
        }
    }

    // A full disk (the service's files cannot grow past a limit) while it writes the authorised
    // document: the transmission fails with the operator's message, the signed file stays, and the
    // key is not left authorised (once there is room it is authorised normally).
    void discoCheioAoGravarODocumento()
    {
        Bancada b(m_pasta.filePath(QStringLiteral("cheio-documento")));
        QVERIFY(b.servico.iniciar());
        const Documento d = assinarEGravar(b.servico.porta(), 1001, b.notas);
        QVERIFY(!d.chave.isEmpty());
        b.servico.parar();

        // Room for the state file (a few hundred bytes), not for the document (several kB).
        if (!b.servico.limitarArquivos(3000))
            QSKIP("esta plataforma não limita o tamanho dos arquivos de um processo");
        QVERIFY(b.servico.iniciar());
        const QJsonObject falha = transmitir(b.servico.porta(), d);
        QCOMPARE(falha.value(QStringLiteral("httpStatus")).toInt(), 500);
        const QString motivo = falha.value(QStringLiteral("motivo")).toString();
        QVERIFY2(motivo.startsWith(QStringLiteral("Não foi possível gravar ") + d.caminho),
                 qPrintable(motivo));
        QCOMPARE(QString::fromUtf8(teste::ler(d.caminho)), d.assinado);

        QVERIFY(!autorizarComEspaco(b.servico, d).isEmpty());
    }

    // A full disk while it saves its state: nothing is written, the failure is answered, the state
    // file keeps what it had, and what it had still holds.
    void discoCheioAoGravarOEstado()
    {
        Bancada b(m_pasta.filePath(QStringLiteral("cheio-estado")));
        QVERIFY(b.servico.iniciar());
        const Documento primeiro = assinarEGravar(b.servico.porta(), 2001, b.notas);
        const Documento segundo = assinarEGravar(b.servico.porta(), 2002, b.notas);
        const QJsonObject autorizado = transmitir(b.servico.porta(), primeiro);
        QCOMPARE(autorizado.value(QStringLiteral("status")).toString(), QStringLiteral("100"));
        b.servico.parar();
        const QString arquivoEstado = QDir(b.estado).filePath(QStringLiteral("estado_simulador.json"));
        const QByteArray estadoAntes = teste::ler(arquivoEstado);
        QVERIFY(!estadoAntes.isEmpty());

        // Room for nothing larger than the state file as it is.
        if (!b.servico.limitarArquivos(estadoAntes.size()))
            QSKIP("esta plataforma não limita o tamanho dos arquivos de um processo");
        QVERIFY(b.servico.iniciar());
        const QJsonObject falha = transmitir(b.servico.porta(), segundo);
        QCOMPARE(falha.value(QStringLiteral("httpStatus")).toInt(), 500);
        const QString motivo = falha.value(QStringLiteral("motivo")).toString();
        QVERIFY2(motivo.startsWith(QStringLiteral("Não foi possível gravar o estado")), qPrintable(motivo));
        QCOMPARE(QString::fromUtf8(teste::ler(segundo.caminho)), segundo.assinado);
        QCOMPARE(teste::ler(arquivoEstado), estadoAntes);
        QCOMPARE(transmitir(b.servico.porta(), primeiro).value(QStringLiteral("status")).toString(),
                 QStringLiteral("204"));

        const QString protocolo = autorizarComEspaco(b.servico, segundo);
        QVERIFY(!protocolo.isEmpty());
        QVERIFY(protocolo != autorizado.value(QStringLiteral("protocolo")).toString());
    }

    // kill -9 during transmissions, again and again, restarting on the same state each time: no
    // protocol goes to two documents, no key is authorised twice, and every document that reached
    // its file is answered 204 when re-sent to its own path.
    void quedasNaoRepetemProtocoloNemAutorizacao()
    {
        Bancada b(m_pasta.filePath(QStringLiteral("quedas")));
        ServicoLocalProcesso &servico = b.servico;
        QVERIFY(servico.iniciar());
        QList<Documento> documentos;
        for (int n = 0; n < 24; ++n)
            documentos.append(assinarEGravar(servico.porta(), 3000 + n, b.notas));
        QVERIFY(!documentos.last().chave.isEmpty());

        QHash<QString, QString> protocoloDaChave, chaveDoProtocolo;
        const auto observar = [&](const QString &chave, const QString &nProt) {
            if (protocoloDaChave.contains(chave) && protocoloDaChave.value(chave) != nProt)
                return QStringLiteral("a chave %1 foi autorizada duas vezes (%2 e %3)")
                    .arg(chave, protocoloDaChave.value(chave), nProt);
            if (chaveDoProtocolo.contains(nProt) && chaveDoProtocolo.value(nProt) != chave)
                return QStringLiteral("o protocolo %1 foi dado a %2 e a %3")
                    .arg(nProt, chaveDoProtocolo.value(nProt), chave);
            protocoloDaChave.insert(chave, nProt);
            chaveDoProtocolo.insert(nProt, chave);
            return QString();
        };
        QRandomGenerator aleatorio(16);
        const int rodadas = 10;
        for (int rodada = 0; rodada <= rodadas; ++rodada) {
            if (rodada > 0)
                QVERIFY2(servico.iniciar(), qPrintable(QStringLiteral("rodada %1").arg(rodada)));
            // What reached its file is known after the restart.
            QList<Documento> pendentes;
            for (const Documento &d : std::as_const(documentos)) {
                const QString gravado = protocoloNoArquivo(d.caminho);
                if (gravado.isEmpty()) {
                    pendentes.append(d);
                    continue;
                }
                const QByteArray antes = teste::ler(d.caminho);
                const QJsonObject r = transmitir(servico.porta(), d);
                QVERIFY2(
                    r.value(QStringLiteral("status")).toString() == QLatin1String("204") &&
                        r.value(QStringLiteral("motivo")).toString().contains(gravado),
                    qPrintable(QStringLiteral("rodada %1, %2 (arquivo com %3): %4")
                                   .arg(rodada)
                                   .arg(d.chave, gravado,
                                        QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact)))));
                QCOMPARE(teste::ler(d.caminho), antes);
            }
            if (rodada == rodadas || pendentes.isEmpty())
                break;

            // Four transmissions in flight, then the crash: at a random moment, or (every other
            // round) as soon as one of their documents reaches its file.
            const QList<Documento> lote = pendentes.mid(0, 4);
            std::vector<QCoro::Task<http::Resposta>> envios;
            for (const Documento &d : lote)
                envios.push_back(
                    http::postar(m_rede.proxy(),
                                 QUrl(QStringLiteral("http://127.0.0.1:%1/api/TransmissaoNfe/enviarNFe")
                                          .arg(servico.porta())),
                                 pedidoTransmissao(d), QByteArrayLiteral("application/json")));
            const bool aoGravar = rodada % 2 == 0;
            const QDeadlineTimer prazo(aoGravar ? 10000 : qint64(aleatorio.bounded(400)));
            while (!prazo.hasExpired()) {
                if (aoGravar && std::any_of(lote.cbegin(), lote.cend(), [](const Documento &d) {
                        return !protocoloNoArquivo(d.caminho).isEmpty();
                    }))
                    break;
                QTest::qWait(1);
            }
            servico.matar();
            for (qsizetype i = 0; i < lote.size(); ++i) {
                const http::Resposta r = QCoro::waitFor(std::move(envios[size_t(i)]));
                const QJsonObject o = QJsonDocument::fromJson(r.corpo).object();
                if (o.value(QStringLiteral("status")).toString() == QLatin1String("100")) {
                    const QString erro =
                        observar(lote.at(i).chave, o.value(QStringLiteral("protocolo")).toString());
                    QVERIFY2(erro.isEmpty(), qPrintable(erro));
                }
            }
            for (const Documento &d : std::as_const(documentos)) {
                const QString gravado = protocoloNoArquivo(d.caminho);
                if (!gravado.isEmpty()) {
                    const QString erro = observar(d.chave, gravado);
                    QVERIFY2(erro.isEmpty(), qPrintable(erro));
                }
            }
        }
        QVERIFY2(!protocoloDaChave.isEmpty(), "nenhuma transmissão chegou a ser autorizada");

        // Whatever is left is authorised once, and everything is answered 204 from then on.
        for (const Documento &d : std::as_const(documentos)) {
            if (!protocoloNoArquivo(d.caminho).isEmpty())
                continue;
            const QJsonObject r = transmitir(servico.porta(), d);
            QCOMPARE(r.value(QStringLiteral("status")).toString(), QStringLiteral("100"));
            const QString erro = observar(d.chave, r.value(QStringLiteral("protocolo")).toString());
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
        }
        for (const Documento &d : std::as_const(documentos)) {
            const QJsonObject r = transmitir(servico.porta(), d);
            QCOMPARE(r.value(QStringLiteral("status")).toString(), QStringLiteral("204"));
            QVERIFY(r.value(QStringLiteral("motivo")).toString().contains(protocoloDaChave.value(d.chave)));
            QCOMPARE(protocoloNoArquivo(d.caminho), protocoloDaChave.value(d.chave));
        }
    }
};

QTEST_GUILESS_MAIN(TstServicoLocalProcesso)
#include "tst_servico_local_processo.moc"
