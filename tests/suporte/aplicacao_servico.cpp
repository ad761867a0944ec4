/*
 * Drives the whole application against a real local service in a temporary folder. The constructor
 * writes a test certificate, the settings file and an installation INI, exports the launcher
 * variables and builds the Aplicacao. iniciar then waits for the main menu and for the service's
 * port, and only then starts a watchdog. pararServico and the destructor end both through the pid
 * file. The free functions check each on-screen stage of a document through labels, the notes
 * folder, printed PDFs and the blocking dialog.
 */
#include "suporte/aplicacao_servico.h"

#include "menu/menu_principal.h"
#include "modules/tela.h"
#include "modules/zelvoconfig.h"
#include "suporte/ambiente.h"
#include "suporte/arquivos.h"
#include "suporte/instalacao_teste.h"
#include "suporte/interacao_formulario.h"
#include "suporte/servico_processo.h"
#include "suporte/xml_consulta.h"
#include "ui/dialogos.h"
#include "ui/navegacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <csignal>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace teste {

namespace {

// The environment variables that the constructor sets; the destructor unsets each of them so a
// later test does not inherit them.
const char *const variaveisLancador[] = {"EMISSOR_INSTALACAO", "EMISSOR_SERVICO_BIN", "EMISSOR_SERVICO_PID"};

// Listening on port 0 lets the system choose a free loopback port. The server closes when it goes
// out of scope, so the port is returned unbound for the service to take.
quint16 portaLivre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The settings file in its plain form, with its fifteen keys (the IE key has a real tab).
QByteArray arquivoConfiguracao(const CertificadoTeste &certificado, const QString &notas, quint16 porta)
{
    const QStringList linhas{
        QStringLiteral("Empresa|PADARIA BOM GOSTO LTDA"),
        QStringLiteral("Empresa CNPJ|11.222.333/0001-81"),
        QStringLiteral("Empresa\tIns.Estadual|110.042.490.114"),
        QStringLiteral("Certificado Tipo|1"),
        QStringLiteral("Certificado A3 ID|"),
        QStringLiteral("Certificado Path|") + certificado.pfx,
        QStringLiteral("Certificado PWD|") + certificado.senha,
        QStringLiteral("Pasta Emissão Notas|") + notas,
        QStringLiteral("IP Vazev Arevodo|http://127.0.0.1"),
        QStringLiteral("Porta Vazev Arevodo|%1").arg(porta),
        QStringLiteral("Ambiente Emissão|2"),
        QStringLiteral("CSC Produção|CSC-PRODUCAO-0001"),
        QStringLiteral("ID Token Produção|000001"),
        QStringLiteral("CSC Homologação|CSC-HOMOLOGACAO-0002"),
        QStringLiteral("ID Token Homologação|000002"),
    };
    // Lines are joined with CR LF and one more CR LF is appended, so the last line ends like the
    // others.
    return linhas.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

} // namespace

AplicacaoComServico::AplicacaoComServico()
{
    m_certificado = criarCertificado(m_pasta.filePath(QStringLiteral("certificado")));
    m_porta = portaLivre();
    QDir().mkpath(pastaNotas());
    QDir().mkpath(pastaEstadoServico());

    Instalacao inst = instalacaoDeTeste();
    inst.pastaBaseConfiguracao = m_pasta.filePath(QStringLiteral("base"));
    inst.servicoPorta = m_porta;
    inst.servicoLauncher =
        QDir(ServicoLocalProcesso::pastaDoLancador()).filePath(QStringLiteral("iniciar.sh"));
    inst.servicoPasta = ServicoLocalProcesso::pastaDoLancador();
    inst.servicoHostScript = QStringLiteral("/bin/sh");
    escrever(zelvoconfig::caminhoArquivo(inst), arquivoConfiguracao(m_certificado, pastaNotas(), m_porta));

    // What the launcher and the service read: the installation with the port, the schemas and the
    // state folder, the service's executable and where its process id goes.
    const QString ini = m_pasta.filePath(QStringLiteral("instalacao.ini"));
    // For example, port 40123 gives the line "porta = 40123". The schemas and state folders fill
    // the two later placeholders in one arg call.
    escrever(ini, QStringLiteral("[servicoLocal]\nhost = 127.0.0.1\nporta = %1\nschemas = %2\nestado = %3\n")
                      .arg(m_porta)
                      .arg(ServicoLocalProcesso::pastaSchemas(), pastaEstadoServico())
                      .toUtf8());
    // Set in this process's environment before the application exists, so the launcher and the
    // service can read them.
    qputenv("EMISSOR_INSTALACAO", QFile::encodeName(ini));
    qputenv("EMISSOR_SERVICO_BIN", QFile::encodeName(ServicoLocalProcesso::executavel()));
    qputenv("EMISSOR_SERVICO_PID", QFile::encodeName(arquivoPid()));

    plataforma.documentos = m_pasta.filePath(QStringLiteral("Documentos"));
    QDir().mkpath(plataforma.documentos);
    // The application is built only after the settings and the variables are in place, and it uses
    // the real process starter.
    m_app = std::make_unique<Aplicacao>(inst, plataforma, m_processos);
    m_app->janela.resize(900, 700);
}

AplicacaoComServico::~AplicacaoComServico()
{
    // The application goes before the service is stopped, and the variables are cleared last.
    m_app.reset();
    pararServico();
    for (const char *variavel : variaveisLancador)
        qunsetenv(variavel);
}

bool AplicacaoComServico::iniciar()
{
    if (!m_certificado.ok) {
        m_falha = QStringLiteral("certificado de teste não criado");
        return false;
    }
    // An answer before start-up means something else already holds the port, and the test could
    // not tell it from the service it starts.
    if (portaResponde()) {
        m_falha = QStringLiteral("a porta %1 já estava ocupada").arg(m_porta);
        return false;
    }
    if (!iniciarAteOMenu(QString()))
        return false;
    // Start-up does not wait for the service; the operator would meet it a moment later.
    if (!QTest::qWaitFor([this] { return portaResponde(); }, esperaServicoMs)) {
        m_falha =
            QStringLiteral("o serviço não respondeu na porta %1 (pid %2)").arg(m_porta).arg(pidServico());
        return false;
    }
    // The watchdog starts only after the port answers; if there is no pid by then, it is not
    // started.
    vigiarServico();
    return true;
}

bool AplicacaoComServico::iniciarAteOMenu(const QString &quando)
{
    iniciarAplicacao(*m_app);
    if (!QTest::qWaitFor([this] { return qobject_cast<MenuPrincipal *>(paginaAtual()) != nullptr; },
                         esperaServicoMs)) {
        m_falha = QStringLiteral("o menu não apareceu") + quando;
        return false;
    }
    if (!QTest::qWaitForWindowExposed(&m_app->janela)) {
        m_falha = QStringLiteral("a janela não foi exibida") + quando;
        return false;
    }
    return true;
}

bool AplicacaoComServico::reiniciar()
{
    // Copied out before the reset, since the old Aplicacao, which holds this value, is destroyed
    // next.
    const Instalacao instalacao = m_app->instalacao;
    m_app.reset();
    m_app = std::make_unique<Aplicacao>(instalacao, plataforma, m_processos);
    m_app->janela.resize(900, 700);
    return iniciarAteOMenu(QStringLiteral(" depois do reinício"));
}

void AplicacaoComServico::vigiarServico()
{
#ifdef Q_OS_LINUX
    const qint64 pid = pidServico();
    // Without a pid in the file there is nothing for the watchdog to end.
    if (pid <= 0)
        return;
    // Runs in the child before it executes. The kernel then sends it SIGTERM when its parent dies,
    // which fires the trap that ends the service.
    m_vigia.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_vigia.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("trap 'kill %1 2>/dev/null; exit 0' TERM; echo pronto; while :; do sleep 1; done")
             .arg(pid)});
    // Once it has said so, its trap is set.
    m_vigia.waitForReadyRead(5000);
#endif
}

qint64 AplicacaoComServico::pidServico() const
{
    // An absent or empty file reads as an empty array, which toLongLong turns into 0.
    return ler(arquivoPid()).trimmed().toLongLong();
}

QString AplicacaoComServico::executavelDoServico() const
{
#ifdef Q_OS_LINUX
    // On Linux the /proc entry of the pid links to the running executable. canonicalFilePath
    // resolves that link, and gives an empty string when the process no longer exists.
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pidServico())).canonicalFilePath();
#else
    return {};
#endif
}

bool AplicacaoComServico::portaResponde() const
{
    QTcpSocket s;
    s.connectToHost(QHostAddress(QHostAddress::LocalHost), m_porta);
    // True only when a connection completes within 500 ms.
    return s.waitForConnected(500);
}

void AplicacaoComServico::pararServico()
{
    // The watchdog is killed with SIGKILL, so its trap does not run; the service is ended below
    // instead.
    if (m_vigia.state() != QProcess::NotRunning) {
        m_vigia.kill();
        m_vigia.waitForFinished(5000);
    }
    const qint64 pid = pidServico();
    if (pid <= 0)
        return;
    ::kill(pid_t(pid), SIGTERM);
    // The service is no child of this process: its port closing tells that it ended.
    if (!QTest::qWaitFor([this] { return !portaResponde(); }, 5000))
        ::kill(pid_t(pid), SIGKILL);
    // Removing the pid file makes pidServico return 0, so a second call returns early and does
    // nothing.
    QFile::remove(arquivoPid());
}

QString AplicacaoComServico::copiarFixture(const QString &nome)
{
    // The copy keeps only the fixture's file name, under importar/ in the temporary folder; for
    // example "nfe/nota.xml" becomes importar/nota.xml.
    const QString copia = m_pasta.filePath(QStringLiteral("importar/") + QFileInfo(nome).fileName());
    escrever(copia, ler(dados(nome)));
    return copia;
}

QStringList AplicacaoComServico::arquivosNotas() const
{
    return QDir(pastaNotas()).entryList(QDir::Files, QDir::Name);
}

QWidget *AplicacaoComServico::paginaAtual() const
{
    return m_app->janela.navegacao().atual();
}

QStringList AplicacaoComServico::snackBars() const
{
    return snackBarsDe(m_app->janela);
}

DialogoMaterial *AplicacaoComServico::dialogoAberto() const
{
    return dialogoAbertoEm(m_app->janela);
}

void AplicacaoComServico::clicarMenu(int entrada)
{
    auto *menu = qobject_cast<MenuPrincipal *>(paginaAtual());
    QVERIFY2(menu, "o menu não está no topo");
    // Entry 3 is looked up as the child button named "menuItem3", and it must be enabled.
    auto *item = menu->findChild<QPushButton *>(QStringLiteral("menuItem%1").arg(entrada));
    QVERIFY(item && item->isEnabled());
    QTest::mouseClick(item, Qt::LeftButton);
    QVERIFY(paginaAtual() != menu);
    // The screen's first frame, where several screens start their work.
    QTest::qWait(10);
}

void AplicacaoComServico::voltar()
{
    auto *pagina = qobject_cast<Pagina *>(paginaAtual());
    QVERIFY(pagina && pagina->appBar()->botaoVoltar());
    QWidget *antes = pagina;
    QTest::mouseClick(pagina->appBar()->botaoVoltar(), Qt::LeftButton);
    QTRY_VERIFY(paginaAtual() != antes);
}

void AplicacaoComServico::voltarAoMenu()
{
    // Stops at the first failed step, so a back arrow that does not work cannot loop forever.
    while (!qobject_cast<MenuPrincipal *>(paginaAtual())) {
        voltar();
        if (QTest::currentTestFailed())
            return;
    }
}

PdfLido lerPdf(const QByteArray &bytes)
{
    // QPdfDocument reads from a file, so the bytes go to a temporary folder that is removed on
    // return.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("impresso.pdf"));
    escrever(arquivo, bytes);
    QPdfDocument documento;
    documento.load(arquivo);
    PdfLido lido;
    // A PDF that does not load gives zero pages and empty text.
    if (documento.status() != QPdfDocument::Status::Ready)
        return lido;
    lido.paginas = documento.pageCount();
    QStringList textos;
    for (int p = 0; p < lido.paginas; ++p)
        textos.append(documento.getAllText(p).text().simplified());
    lido.texto = textos.join(QLatin1Char(' '));
    return lido;
}

void esperarAssinatura(AplicacaoComServico &a, QWidget *assinatura)
{
    QVERIFY(assinatura && assinatura == a.paginaAtual());
    // Waits for either ending. The next check then requires the success one and reports the error
    // text otherwise.
    QTRY_VERIFY_WITH_TIMEOUT(visivel(assinatura, QStringLiteral("cabecalhoSucesso")) ||
                                 visivel(assinatura, QStringLiteral("cartaoErro")),
                             esperaServicoMs);
    QVERIFY2(visivel(assinatura, QStringLiteral("cabecalhoSucesso")),
             qPrintable(rotulo(assinatura, QStringLiteral("textoErro"))));
    QCOMPARE(rotulo(assinatura, QStringLiteral("textoSucesso")),
             QStringLiteral("XML assinado com sucesso e pronto para envio!"));
}

void esperarAutorizacao(AplicacaoComServico &a, QWidget *transmissao, const QString &documento,
                        const QString &chave, QString *protocolo, QByteArray *autorizado)
{
    QVERIFY2(transmissao && transmissao == a.paginaAtual(),
             qPrintable(a.snackBars().join(QLatin1Char('\n'))));
    // "---" until a result arrives.
    QTRY_VERIFY_WITH_TIMEOUT(rotulo(transmissao, QStringLiteral("valorStatus")) != QLatin1String("---"),
                             esperaServicoMs);
    QVERIFY2(rotulo(transmissao, QStringLiteral("valorStatus")) == QLatin1String("100"),
             qPrintable(rotulo(transmissao, QStringLiteral("valorMotivo"))));
    QCOMPARE(rotulo(transmissao, QStringLiteral("statusLinha1")), QStringLiteral("SUCESSO"));
    *protocolo = rotulo(transmissao, QStringLiteral("valorProtocolo"));
    // 1, the state's code, the year, a sequence of ten digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^135\\d{12}$")).match(*protocolo).hasMatch(),
             qPrintable(*protocolo));

    const QString nome = QFileInfo(documento).fileName();
    QCOMPARE(rotulo(transmissao, QStringLiteral("valorArquivo")), nome);
    // The notes folder must hold exactly the transmitted file and nothing else.
    QCOMPARE(a.arquivosNotas(), QStringList{nome});
    *autorizado = ler(documento);
    // The authorised file is parsed as XML, and its protocol, key and status are compared with
    // what the screen showed.
    const XmlConsulta x(QString::fromUtf8(*autorizado));
    QVERIFY(x.analisado());
    QCOMPARE(x.texto("/nfeProc/protNFe/infProt/nProt"), *protocolo);
    QCOMPARE(x.texto("/nfeProc/protNFe/infProt/chNFe"), chave);
    QCOMPARE(x.texto("/nfeProc/protNFe/infProt/cStat"), QStringLiteral("100"));
}

void imprimirDanfe(AplicacaoComServico &a, QWidget *danfe, const QString &botao, const QString &protocolo)
{
    QVERIFY(danfe && danfe == a.paginaAtual());
    // Counting before the click lets the wait below require exactly one new print job.
    const qsizetype antes = a.plataforma.impressoes.size();
    clicar(danfe, botao);
    QTRY_COMPARE_WITH_TIMEOUT(a.plataforma.impressoes.size(), antes + 1, esperaServicoMs);
    QTRY_VERIFY(!a.dialogoAberto());
    QCOMPARE(a.plataforma.impressoes.last().nome, QStringLiteral("Document"));
    const PdfLido pdf = lerPdf(a.plataforma.impressoes.last().pdf);
    QVERIFY(pdf.paginas >= 1);
    QVERIFY2(pdf.texto.contains(protocolo), qPrintable(pdf.texto));
}

void confirmarBloqueio(AplicacaoComServico &a, const QString &protocolo, const QString &botao)
{
    // Waits until the dialog on top is the blocking dialog, whose text starts with its title.
    QTRY_VERIFY(textoDialogoBloqueio(a.dialogoAberto()).startsWith(QStringLiteral("Arquivo já Transmitido")));
    const QString textos = textoDialogoBloqueio(a.dialogoAberto());
    QVERIFY2(textos.contains(QStringLiteral("Protocolo: ") + protocolo), qPrintable(textos));
    QVERIFY2(textos.contains(botao), qPrintable(textos));
    clicar(a.dialogoAberto(), QStringLiteral("retornarXmlBloqueado"));
    QTRY_VERIFY(!a.dialogoAberto());
}

void confirmarBloqueioVoltandoAoMenu(AplicacaoComServico &a, const QString &protocolo)
{
    PASSO(confirmarBloqueio(a, protocolo, QStringLiteral("Retornar! Para Menu...")));
    QTRY_VERIFY(qobject_cast<MenuPrincipal *>(a.paginaAtual()));
}

QString textoDialogoBloqueio(DialogoMaterial *dialogo)
{
    // Any other dialog, or none, yields an empty string, so callers can poll on it.
    if (!dialogo || dialogo->objectName() != QLatin1String("dialogoXmlBloqueado"))
        return {};
    // The title comes first, then every other non-empty label, then the text of every button.
    QStringList textos{dialogo->rotuloTitulo()->text()};
    for (const QLabel *l : dialogo->findChildren<QLabel *>()) {
        if (l != dialogo->rotuloTitulo() && !l->text().isEmpty())
            textos.append(l->text());
    }
    for (const QPushButton *b : dialogo->findChildren<QPushButton *>())
        textos.append(b->text());
    return textos.join(QLatin1Char('\n'));
}

} // namespace teste
