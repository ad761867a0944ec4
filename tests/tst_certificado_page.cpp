/*
 * Tests the fiscal settings screen through its widgets, inside an environment that provides the
 * NF-e and NFC-e states, a fake platform for file and folder pickers, a recording process starter
 * and the list of snack-bar messages. The screen reads the NF-e state when it shows and follows
 * that state's emitter changes. A save writes the same values to both states, in memory only. A
 * reload reads the settings file into both states. The helpers open the screen and answer the
 * password dialog, so the cases can chain these steps with the real widgets.
 */
#include "menu/menu_principal.h"
#include "modules/certificado_page.h"
#include "modules/cryptoservice.h"
#include "modules/zelvoconfig.h"
#include "suporte/ambiente.h"
#include "suporte/arquivos.h"
#include "suporte/certificado_teste.h"
#include "suporte/interacao_formulario.h"
#include "suporte/log_capturado.h"
#include "ui/dialogos.h"
#include "ui/tema.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace teste;

namespace {

// The text the read-only company fields show when the settings leave them unset.
const QString falta = QStringLiteral("*** Falta Arquivo Parametrização ***");

CertificadoPage *abrirTela(Ambiente &amb)
{
    auto *pagina = amb.abrir<CertificadoPage>();
    // A fixed wait rather than a polled condition, because callers read the fields right after
    // this returns without QTRY.
    QTest::qWait(20); // the first frame, after which the screen fills itself
    return pagina;
}

QPushButton *botaoDoDialogo(DialogoMaterial *d, const QString &texto)
{
    // Buttons are matched by their exact visible text and the first match wins; a missing one
    // stops the whole run.
    const auto botoes = d->findChildren<QPushButton *>();
    for (QPushButton *b : botoes) {
        if (b->text() == texto)
            return b;
    }
    qFatal("botão %s não encontrado no diálogo", qPrintable(texto));
}

// Picks the file, then answers the password dialog with `senha`.
void escolherCertificado(Ambiente &amb, QWidget *p, const QString &caminho, const QString &senha)
{
    // The fake platform's file picker answers the next request with this path.
    amb.plataforma.proximoArquivo = caminho;
    clicar(p, "selecionarCertificado");
    DialogoMaterial *d = amb.dialogoAberto();
    QVERIFY(d);
    QCOMPARE(d->rotuloTitulo()->text(), QStringLiteral("Senha do Certificado"));
    QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("senhaCertificado")), senha);
    QTest::mouseClick(botaoDoDialogo(d, QStringLiteral("Confirmar")), Qt::LeftButton);
    // The dialog closes after the click, so the check polls until no dialog is open.
    QTRY_VERIFY(amb.dialogoAberto() == nullptr);
}

QList<DocumentoState *> estados(Ambiente &amb)
{
    // Both states, so that one loop can check that a save or a reload wrote the same values to
    // each.
    return {&amb.nfe, &amb.nfce};
}

} // namespace

class TstCertificadoPage : public QObject
{
    Q_OBJECT
private slots:
    // Pressing item 1 of the main menu makes the settings screen the current page.
    void abreDoMenu()
    {
        Ambiente amb;
        auto *menu = amb.abrir<MenuPrincipal>();
        auto *item = menu->findChild<QPushButton *>(QStringLiteral("menuItem1"));
        QVERIFY(item->isEnabled());
        QTest::mouseClick(item, Qt::LeftButton);
        auto *tela = qobject_cast<CertificadoPage *>(amb.paginaAtual());
        QVERIFY(tela);
        QCOMPARE(tela->appBar()->titulo(), QStringLiteral("Parâmetros Módulo"));
    }

    // With no settings file and empty states, the company name and state registration fields show
    // the missing-file text, and only the A1 block shows. It has no file label, box or folder
    // label yet.
    void semArquivoMostraFaltas()
    {
        Ambiente amb;
        auto *p = abrirTela(amb);
        QCOMPARE(p->appBar()->titulo(), QStringLiteral("Parâmetros Módulo"));
        QCOMPARE(texto(p, "razaoSocial"), falta);
        // The CNPJ shows a fixed mask-shaped placeholder instead of the missing-file text.
        QCOMPARE(texto(p, "cnpj"), QStringLiteral("99.999.999/9999-99"));
        QCOMPARE(texto(p, "inscricaoEstadual"), falta);
        QVERIFY(filho<QLineEdit>(p, "razaoSocial")->isReadOnly());
        QVERIFY(filho<QLineEdit>(p, "inscricaoEstadual")->isReadOnly());
        QCOMPARE(texto(p, "ipServer"), QString());
        QCOMPARE(texto(p, "portaServer"), QString());
        QCOMPARE(escolhido(p, "certificadoTipo"), QStringLiteral("Certificado Tipo - A1 (Arquivo .pfx)"));
        QCOMPARE(escolhido(p, "ambiente"), QStringLiteral("Produção"));
        QVERIFY(visivel(p, "blocoA1"));
        QVERIFY(!visivel(p, "blocoA3"));
        QVERIFY(!visivel(p, "arquivoCertificado"));
        QVERIFY(!visivel(p, "caixaCertificado"));
        QVERIFY(!visivel(p, "pastaSelecionada"));
    }

    void salvarSemIpOuPortaRecusa_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("porta");
        // The rows cover absent values and values made only of spaces; both kinds are refused
        // alike.
        QTest::newRow("nada") << QString() << QString();
        QTest::newRow("sem IP") << QString() << QStringLiteral("5000");
        QTest::newRow("sem porta") << QStringLiteral("http://192.168.0.9") << QString();
        QTest::newRow("IP em branco") << QStringLiteral("   ") << QStringLiteral("5000");
        QTest::newRow("porta em branco") << QStringLiteral("http://192.168.0.9") << QStringLiteral("  ");
    }
    void salvarSemIpOuPortaRecusa()
    {
        QFETCH(QString, ip);
        QFETCH(QString, porta);
        Ambiente amb;
        auto *p = abrirTela(amb);
        digitar(p, "ipServer", ip);
        digitar(p, "portaServer", porta);
        digitar(p, "csc", QStringLiteral("ABC"));
        // The spies on both states' changed signals show that a refused save emits nothing.
        QSignalSpy avisosNfe(&amb.nfe, &NfeState::changed);
        QSignalSpy avisosNfce(&amb.nfce, &NfceState::changed);
        clicar(p, "salvarConfiguracoes");
        QCOMPARE(amb.snackBars(), QStringList{QStringLiteral("❌ IP e Porta Servidor são obrigatórios")});
        QCOMPARE(avisosNfe.count(), 0);
        QCOMPARE(avisosNfce.count(), 0);
        // The CSC typed before saving reached neither state, so a refused save writes no field at
        // all.
        QVERIFY(!amb.nfe.csc && !amb.nfce.csc && !amb.nfe.ipServer);
    }

    // The screen shows the NF-e state's copy; the NFC-e state is not read.
    void preencheDoEstadoNfe_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("a1");
        QTest::addColumn<bool>("a3");
        QTest::newRow("A1") << 1 << true << false;
        QTest::newRow("A3") << 2 << false << true;
        // A kind outside 1 and 2 shows neither certificate block.
        QTest::newRow("tipo fora de 1 e 2") << 3 << false << false;
    }
    void preencheDoEstadoNfe()
    {
        QFETCH(int, tipo);
        QFETCH(bool, a1);
        QFETCH(bool, a3);
        Ambiente amb;
        NfeState &nfe = amb.nfe;
        nfe.emitXNome = QStringLiteral("Padaria São João");
        nfe.emitCNPJ = QStringLiteral("11.222.333/0001-81");
        nfe.emitIE = QStringLiteral("111.222.333.444");
        nfe.ipServer = QStringLiteral("http://192.168.0.5");
        nfe.portaServer = QStringLiteral("5001");
        nfe.tpAmb = 2;
        nfe.csc = QStringLiteral("CSCPROD");
        nfe.idToken = QStringLiteral("000001");
        nfe.cscHomo = QStringLiteral("CSCHOMO");
        nfe.idTokenHomo = QStringLiteral("000002");
        nfe.certificadoTipo = tipo;
        nfe.certificadoA3ID = QStringLiteral("SERIAL-A3");
        nfe.certificadoPath = QStringLiteral("C:\\Cert\\empresa.pfx");
        nfe.notasFiscaisPath = QStringLiteral("C:\\Notas");
        // The NFC-e state gets different values, so any of them showing on screen would fail the
        // checks.
        amb.nfce.ipServer = QStringLiteral("http://10.0.0.1");
        amb.nfce.emitXNome = QStringLiteral("Outra");

        auto *p = abrirTela(amb);
        QCOMPARE(texto(p, "razaoSocial"), QStringLiteral("Padaria São João"));
        QCOMPARE(texto(p, "cnpj"), QStringLiteral("11.222.333/0001-81"));
        QCOMPARE(texto(p, "inscricaoEstadual"), QStringLiteral("111.222.333.444"));
        QCOMPARE(texto(p, "ipServer"), QStringLiteral("http://192.168.0.5"));
        QCOMPARE(texto(p, "portaServer"), QStringLiteral("5001"));
        QCOMPARE(escolhido(p, "ambiente"), QStringLiteral("Homologação"));
        // Both CSC and token pairs show whatever the environment is; tpAmb 2 selects the second
        // entry, Homologação.
        QCOMPARE(texto(p, "csc"), QStringLiteral("CSCPROD"));
        QCOMPARE(texto(p, "idToken"), QStringLiteral("000001"));
        QCOMPARE(texto(p, "cscHomo"), QStringLiteral("CSCHOMO"));
        QCOMPARE(texto(p, "idTokenHomo"), QStringLiteral("000002"));
        QCOMPARE(texto(p, "certificadoA3ID"), QStringLiteral("SERIAL-A3"));
        QCOMPARE(visivel(p, "blocoA1"), a1);
        QCOMPARE(visivel(p, "blocoA3"), a3);
        // The file label and the A3 notice are read only for the kind whose block is visible.
        if (a1)
            QCOMPARE(rotulo(p, "arquivoCertificado"), QStringLiteral("Arquivo: C:\\Cert\\empresa.pfx"));
        if (a3)
            QVERIFY(rotulo(p, "avisoA3").startsWith(QStringLiteral("ℹ️ Para certificados A3")));
        QVERIFY(visivel(p, "pastaSelecionada"));
        // The folder label has a fixed caption, a line feed, then the path.
        QCOMPARE(rotulo(p, "pastaSelecionada"), QStringLiteral("Pasta selecionada:\nC:\\Notas"));
    }

    // While the screen is open, the company fields follow later emitter changes to the NF-e state;
    // an NFC-e change leaves them as they are.
    void camposDaEmpresaAcompanhamONfe()
    {
        Ambiente amb;
        auto *p = abrirTela(amb);
        amb.nfce.setEmitente(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Só NFC-e"));
        QCOMPARE(texto(p, "razaoSocial"), falta);
        amb.nfe.setEmitente(QStringLiteral("11.222.333/0001-81"), QStringLiteral("123"),
                            QStringLiteral("Mercado"));
        // The comparison does not poll, so the screen must update within the setEmitente call.
        QCOMPARE(texto(p, "razaoSocial"), QStringLiteral("Mercado"));
        QCOMPARE(texto(p, "cnpj"), QStringLiteral("11.222.333/0001-81"));
        QCOMPARE(texto(p, "inscricaoEstadual"), QStringLiteral("123"));
    }

    // The CSC fields and the dialog's password field show one dot per character, while the token
    // ID shows plain text: three typed characters give three dots.
    void camposOcultosMostramPontos()
    {
        Ambiente amb;
        auto *p = abrirTela(amb);
        digitar(p, "csc", QStringLiteral("abc"));
        digitar(p, "cscHomo", QStringLiteral("abcd"));
        digitar(p, "idToken", QStringLiteral("000001"));
        QCOMPARE(filho<QLineEdit>(p, "csc")->displayText(), QStringLiteral("•••"));
        QCOMPARE(filho<QLineEdit>(p, "cscHomo")->displayText(), QStringLiteral("••••"));
        QCOMPARE(filho<QLineEdit>(p, "idToken")->displayText(), QStringLiteral("000001"));

        amb.plataforma.proximoArquivo = QStringLiteral("/nao/importa.pfx");
        clicar(p, "selecionarCertificado");
        DialogoMaterial *d = amb.dialogoAberto();
        QVERIFY(d);
        auto *senha = d->findChild<QLineEdit *>(QStringLiteral("senhaCertificado"));
        QTest::keyClicks(senha, QStringLiteral("12345"));
        QCOMPARE(senha->displayText(), QStringLiteral("•••••"));
        // Cancelled, as only the masking is checked here.
        QTest::mouseClick(botaoDoDialogo(d, QStringLiteral("Cancelar")), Qt::LeftButton);
    }

    // A save trims each typed value and writes the same values to both states. Each state keeps
    // its own certificate path when none was picked, and no settings file is written.
    void salvarGravaNosDoisEstadosSoNaMemoria()
    {
        Ambiente amb;
        // The NFC-e state starts with its own old path, which a save with no picked certificate
        // must keep.
        amb.nfce.certificadoPath = QStringLiteral("nfce-antigo.pfx");
        amb.plataforma.proximaPasta = QStringLiteral("/dados/notas");
        auto *p = abrirTela(amb);
        digitar(p, "ipServer", QStringLiteral("  http://192.168.0.9  "));
        digitar(p, "portaServer", QStringLiteral(" 5001 "));
        escolher(p, "ambiente", QStringLiteral("Homologação"));
        digitar(p, "csc", QStringLiteral(" CSC-P "));
        digitar(p, "idToken", QStringLiteral("000001 "));
        digitar(p, "cscHomo", QStringLiteral(" CSC-H"));
        digitar(p, "idTokenHomo", QStringLiteral(" 000002"));
        // Kind A1, yet the A3 field still counts.
        escolher(p, "certificadoTipo", QStringLiteral("Certificado Tipo - A3 (Cartão/Token)"));
        digitar(p, "certificadoA3ID", QStringLiteral(" SERIAL "));
        // Going back to A1 hides the A3 field, but the text typed into it is still saved.
        escolher(p, "certificadoTipo", QStringLiteral("Certificado Tipo - A1 (Arquivo .pfx)"));
        clicar(p, "selecionarPastaNotas");
        // The folder picker was asked exactly once.
        QCOMPARE(amb.plataforma.pastasPedidas, 1);
        QCOMPARE(rotulo(p, "pastaSelecionada"), QStringLiteral("Pasta selecionada:\n/dados/notas"));
        QVERIFY(!amb.nfe.notasFiscaisPath); // nothing stored before saving

        clicar(p, "salvarConfiguracoes");
        QCOMPARE(amb.snackBars(),
                 QStringList{QStringLiteral("✅ Configurações Fiscais Salvas (NFe e NFC-e)")});
        for (const DocumentoState *s : estados(amb)) {
            QCOMPARE(s->ipServer, std::optional<QString>(QStringLiteral("http://192.168.0.9")));
            QCOMPARE(s->portaServer, std::optional<QString>(QStringLiteral("5001")));
            QCOMPARE(s->tpAmb, 2);
            QCOMPARE(s->csc, std::optional<QString>(QStringLiteral("CSC-P")));
            QCOMPARE(s->idToken, std::optional<QString>(QStringLiteral("000001")));
            QCOMPARE(s->cscHomo, std::optional<QString>(QStringLiteral("CSC-H")));
            QCOMPARE(s->idTokenHomo, std::optional<QString>(QStringLiteral("000002")));
            QCOMPARE(s->certificadoTipo, 1);
            QCOMPARE(s->certificadoA3ID, std::optional<QString>(QStringLiteral("SERIAL")));
            QCOMPARE(s->notasFiscaisPath, std::optional<QString>(QStringLiteral("/dados/notas")));
        }
        // No certificate was selected: each state keeps its own.
        QVERIFY(!amb.nfe.certificadoPath);
        QCOMPARE(amb.nfce.certificadoPath, std::optional<QString>(QStringLiteral("nfce-antigo.pfx")));
        // The save stays in memory: no settings file appears in the installation.
        QVERIFY(!QFileInfo::exists(zelvoconfig::caminhoArquivo(amb.instalacao)));

        // A fresh opening shows what was saved.
        p->fechar();
        // The new screen reads the NF-e state, so the values it shows come from memory, not from a
        // file.
        auto *outra = abrirTela(amb);
        QCOMPARE(texto(outra, "ipServer"), QStringLiteral("http://192.168.0.9"));
        QCOMPARE(escolhido(outra, "ambiente"), QStringLiteral("Homologação"));
        QCOMPARE(texto(outra, "certificadoA3ID"), QStringLiteral("SERIAL"));
    }

    // A reload reads the file into both states and onto the screen, over values typed before it.
    // Opening the screen does not read the file.
    void recarregarTrazOsValoresDoArquivo()
    {
        Ambiente amb;
        // CRLF line ends and `key|value` pairs; "Certificado Tipo" 2 selects A3.
        teste::escrever(zelvoconfig::caminhoArquivo(amb.instalacao),
                        "Empresa|Padaria do Arquivo\r\nIP Vazev Arevodo|http://192.168.0.50\r\n"
                        "Porta Vazev Arevodo|5050\r\nCertificado Tipo|2\r\n");
        auto *p = abrirTela(amb);
        // The file is already written, yet the IP field is empty, because opening the screen does
        // not load it.
        QCOMPARE(texto(p, "ipServer"), QString());
        digitar(p, "portaServer", QStringLiteral("9999"));
        digitar(p, "csc", QStringLiteral("digitado"));

        clicar(p, "recarregarConfiguracoes");
        // The result of a reload comes as a snack bar that may arrive after the click returns, so
        // the check polls.
        QTRY_COMPARE(amb.snackBars(),
                     QStringList{QStringLiteral("✅ Configurações recarregadas com sucesso!")});
        QCOMPARE(texto(p, "razaoSocial"), QStringLiteral("Padaria do Arquivo"));
        QCOMPARE(texto(p, "ipServer"), QStringLiteral("http://192.168.0.50"));
        QCOMPARE(texto(p, "portaServer"), QStringLiteral("5050"));
        QCOMPARE(texto(p, "csc"), QString()); // not in the file: the state's (absent) value
        // Kind 2 from the file shows the A3 block.
        QVERIFY(visivel(p, "blocoA3"));
        for (const DocumentoState *s : estados(amb))
            QCOMPARE(s->portaServer, std::optional<QString>(QStringLiteral("5050")));
    }

    // A file that cannot be read as settings is told, with why; the screen and the states keep
    // what they had.
    void recarregarArquivoQueNaoCarrega_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("aviso");
        // The row's raw bytes are not valid UTF-8; the message names that cause after the common
        // prefix.
        QTest::newRow("não é UTF-8")
            << QByteArray("Empresa|Padaria S\xE3o Jo\xE3o\nPorta Vazev Arevodo|5050\n")
            << QStringLiteral("❌ Erro ao carregar: zelvoConfig.txt: o conteúdo não é UTF-8 válido");
        // Content that starts with the KTQ prefix is taken as encrypted, and this payload does not
        // decrypt.
        QTest::newRow("não decifra")
            << QByteArray("KTQ:bm90IGEgY2lwaGVy")
            << QStringLiteral("❌ Erro ao carregar: zelvoConfig.txt: o arquivo criptografado não pôde ser "
                              "descriptografado");
    }
    void recarregarArquivoQueNaoCarrega()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, aviso);
        Ambiente amb;
        teste::escrever(zelvoconfig::caminhoArquivo(amb.instalacao), conteudo);
        auto *p = abrirTela(amb);
        digitar(p, "portaServer", QStringLiteral("9999"));
        // Declares the reader's warning as expected: it stays out of the output, and the case
        // fails if the warning is not emitted.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Erro ao ler zelvoConfig.txt: ")));
        clicar(p, "recarregarConfiguracoes");
        QTRY_COMPARE(amb.snackBars().size(), 1);
        // The check uses startsWith, because the message goes on with the reader's own detail.
        QVERIFY2(amb.snackBars().at(0).startsWith(aviso), qPrintable(amb.snackBars().at(0)));
        QCOMPARE(texto(p, "razaoSocial"), falta);
        // The port typed before the reload survives a failed reload.
        QCOMPARE(texto(p, "portaServer"), QStringLiteral("9999"));
        for (const DocumentoState *s : estados(amb))
            QVERIFY(!s->portaServer && !s->emitXNome);
    }

    // With no file, a reload still reports success, and the fields keep the missing-file text.
    void recarregarSemArquivoTambemAvisa()
    {
        Ambiente amb;
        auto *p = abrirTela(amb);
        clicar(p, "recarregarConfiguracoes");
        QTRY_COMPARE(amb.snackBars(),
                     QStringList{QStringLiteral("✅ Configurações recarregadas com sucesso!")});
        QCOMPARE(texto(p, "razaoSocial"), falta);
    }

    void certificadoA1_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("digitada");
        QTest::addColumn<QString>("inicioInformacao");
        QTest::addColumn<QString>("validade"); // empty: no validity line
        const QString valido = QStringLiteral("✔️ CERTIFICADO VÁLIDO");
        // The spaces around the password show that it is trimmed: " 1234 " opens a file made with
        // "1234".
        QTest::newRow("válido, senha com brancos") << "valido"
                                                   << " 1234 "
                                                   << "Emissor: " << valido;
        QTest::newRow("expirado") << "expirado"
                                  << "1234"
                                  << "Emissor: " << QStringLiteral("❌ CERTIFICADO EXPIRADO");
        // A certificate that is not valid yet is still reported as valid; only an expiry shows the
        // red line.
        QTest::newRow("ainda não vigente") << "futuro"
                                           << "1234"
                                           << "Emissor: " << valido;
        // Rows whose expected start ends in ": " want the error's own text after it; the other
        // rows want the whole line exactly.
        QTest::newRow("senha errada")
            << "valido"
            << "errada" << QStringLiteral("❌ Erro ao validar certificado: ") << QString();
        QTest::newRow("arquivo danificado")
            << "danificado"
            << "1234" << QStringLiteral("❌ Erro ao validar certificado: ") << QString();
        QTest::newRow("arquivo sumiu")
            << "ausente"
            << "1234" << QStringLiteral("❌ Erro ao validar certificado: ") << QString();
        // A PKCS#12 file that holds only the certificate gets a message of its own, with nothing
        // appended.
        QTest::newRow("só o certificado")
            << "somenteCertificado"
            << "1234" << QStringLiteral("❌ Falha ao abrir o certificado") << QString();
    }
    void certificadoA1()
    {
        QFETCH(QString, caso);
        QFETCH(QString, digitada);
        QFETCH(QString, inicioInformacao);
        QFETCH(QString, validade);
        Ambiente amb;
        const QString caminho = amb.pastaTemporaria.filePath(QStringLiteral("empresa.pfx"));
        teste::OpcoesCertificado opcoes;
        // Offsets in seconds from now. The expired certificate runs from 30 days ago to 1 day ago;
        // the future one runs from 1 day ahead to 30 days ahead.
        const long dia = 24 * 3600;
        if (caso == QLatin1String("expirado")) {
            opcoes.inicio = -30 * dia;
            opcoes.fim = -dia;
        } else if (caso == QLatin1String("futuro")) {
            opcoes.inicio = dia;
            opcoes.fim = 30 * dia;
        }
        opcoes.somenteCertificado = caso == QLatin1String("somenteCertificado");
        if (caso == QLatin1String("danificado")) {
            // Bytes that do not form a PKCS#12 container.
            teste::escrever(caminho, QByteArray("\x30\x82\x01\x00 isto não é um PKCS#12"));
        } else if (caso != QLatin1String("ausente")) {
            teste::criarPkcs12(caminho, QStringLiteral("1234"), opcoes);
        }
        auto *p = abrirTela(amb);
        // The capture starts before the password is typed, so a log line carrying the password
        // would be seen.
        LogCapturado log;
        escolherCertificado(amb, p, caminho, digitada);

        // The file label shows the picked path even when the check fails.
        QCOMPARE(rotulo(p, "arquivoCertificado"), QStringLiteral("Arquivo: ") + caminho);
        QVERIFY(visivel(p, "caixaCertificado"));
        const QString informacao = rotulo(p, "dadosCertificado");
        QVERIFY2(informacao.startsWith(inicioInformacao), qPrintable(informacao));
        if (inicioInformacao.endsWith(QLatin1String(": ")))
            QVERIFY(informacao.size() > inicioInformacao.size()); // the error's own text follows
        else
            QCOMPARE(informacao, inicioInformacao);
        // The validity line shows only when the certificate opened and its dates could be read.
        QCOMPARE(visivel(p, "linhaValidade"), !validade.isEmpty());
        if (!validade.isEmpty()) {
            QCOMPARE(rotulo(p, "validadeCertificado"), validade);
            // Expired shows in red and valid in green; the label's style sheet must hold the
            // theme's CSS for that colour.
            const QColor cor =
                validade.startsWith(QStringLiteral("❌")) ? tema::cor::vermelho : tema::cor::verde;
            QVERIFY(filho<QLabel>(p, "validadeCertificado")->styleSheet().contains(tema::css(cor)));
        }
        // The password is stored whatever the check says, and never written to a log.
        for (const DocumentoState *s : estados(amb)) {
            QCOMPARE(s->certificadoPath, std::optional<QString>(caminho));
            // Stored trimmed: the typed " 1234 " becomes "1234".
            QCOMPARE(s->certificadoSenha, std::optional<QString>(digitada.trimmed()));
        }
        QVERIFY(!log.tudo().contains(digitada.trimmed()));
        // The password does not appear in the certificate information either.
        QVERIFY(!informacao.contains(digitada.trimmed()));
    }

    // For a valid file, the information shows issuer, subject, start and end, with the times in
    // UTC within two minutes of the expected ones.
    void dadosDoCertificadoValido()
    {
        Ambiente amb;
        const QString caminho = amb.pastaTemporaria.filePath(QStringLiteral("empresa.pfx"));
        teste::OpcoesCertificado opcoes;
        opcoes.titular = QStringLiteral("PADARIA SÃO JOÃO LTDA:11222333000181");
        // The certificate is valid from one hour ago until ten days ahead.
        opcoes.inicio = -3600;
        opcoes.fim = 10L * 24 * 3600;
        teste::criarPkcs12(caminho, QStringLiteral("s3nh@"), opcoes);
        // The reference time for both expected dates.
        const QDateTime agora = QDateTime::currentDateTimeUtc();
        auto *p = abrirTela(amb);
        escolherCertificado(amb, p, caminho, QStringLiteral("s3nh@"));

        const QStringList linhas = rotulo(p, "dadosCertificado").split(QLatin1Char('\n'));
        QCOMPARE(linhas.size(), 5); // four lines and the final line feed
        QCOMPARE(linhas.at(0), QStringLiteral("Emissor: C=BR, O=ICP-Teste, CN=AC Teste Emissor"));
        QCOMPARE(linhas.at(1),
                 QStringLiteral("Sujeito: C=BR, O=ICP-Teste, CN=PADARIA SÃO JOÃO LTDA:11222333000181"));
        QCOMPARE(linhas.at(4), QString());
        // Parses what follows the caption, using the same format the screen writes.
        const auto data = [](const QString &linha, const QString &prefixo) {
            return QDateTime::fromString(linha.mid(prefixo.size()),
                                         QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
        };
        QVERIFY(linhas.at(2).startsWith(QStringLiteral("Válido de: ")));
        QVERIFY(linhas.at(3).startsWith(QStringLiteral("Até: ")));
        QDateTime inicio = data(linhas.at(2), QStringLiteral("Válido de: "));
        QDateTime fim = data(linhas.at(3), QStringLiteral("Até: "));
        // fromString takes the quoted UTC as literal text and yields a local time, so the zone is
        // set to UTC without moving the clock fields.
        inicio.setTimeZone(QTimeZone::utc());
        fim.setTimeZone(QTimeZone::utc());
        // Two minutes of slack covers the time between making the certificate and reading `agora`.
        QVERIFY(qAbs(inicio.secsTo(agora.addSecs(-3600))) < 120);
        QVERIFY(qAbs(fim.secsTo(agora.addDays(10))) < 120);
    }

    // Cancelling (or an empty password) keeps the new path on screen and changes no state; a
    // later save stores that path with the old password.
    void semSenhaOCaminhoFicaSoNaTela_data()
    {
        QTest::addColumn<QString>("como");
        QTest::newRow("Cancelar") << "cancelar";
        // A click at (2, 2) on the dialog widget itself, which the row treats as a tap outside its
        // content.
        QTest::newRow("toque fora") << "fora";
        // Spaces only: blank once trimmed, so taken as no password.
        QTest::newRow("senha em branco") << "branco";
    }
    void semSenhaOCaminhoFicaSoNaTela()
    {
        QFETCH(QString, como);
        Ambiente amb;
        for (DocumentoState *s : estados(amb)) {
            // Both states start with an old path and password, so the final save shows which one
            // it keeps.
            s->certificadoPath = QStringLiteral("antigo.pfx");
            s->certificadoSenha = QStringLiteral("velha");
        }
        auto *p = abrirTela(amb);
        amb.plataforma.proximoArquivo = QStringLiteral("/certs/novo.pfx");
        QSignalSpy avisos(&amb.nfe, &NfeState::changed);
        clicar(p, "selecionarCertificado");
        // The file picker was asked for .pfx files only.
        QCOMPARE(amb.plataforma.extensoesPedidas, QStringList{QStringLiteral("pfx")});
        DialogoMaterial *d = amb.dialogoAberto();
        QVERIFY(d);
        if (como == QLatin1String("cancelar")) {
            QTest::mouseClick(botaoDoDialogo(d, QStringLiteral("Cancelar")), Qt::LeftButton);
        } else if (como == QLatin1String("fora")) {
            QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2));
        } else {
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("senhaCertificado")),
                             QStringLiteral("   "));
            QTest::mouseClick(botaoDoDialogo(d, QStringLiteral("Confirmar")), Qt::LeftButton);
        }
        QTRY_VERIFY(amb.dialogoAberto() == nullptr);
        QCOMPARE(rotulo(p, "arquivoCertificado"), QStringLiteral("Arquivo: /certs/novo.pfx"));
        // No changed signal: closing without a password writes nothing to the state.
        QCOMPARE(avisos.count(), 0);
        QCOMPARE(amb.nfe.certificadoPath, std::optional<QString>(QStringLiteral("antigo.pfx")));
        QVERIFY(!visivel(p, "caixaCertificado"));

        // The IP and the port are required, otherwise the save is refused.
        digitar(p, "ipServer", QStringLiteral("http://127.0.0.1"));
        digitar(p, "portaServer", QStringLiteral("5000"));
        clicar(p, "salvarConfiguracoes");
        for (const DocumentoState *s : estados(amb)) {
            // The save takes the new path from the screen but keeps the old password.
            QCOMPARE(s->certificadoPath, std::optional<QString>(QStringLiteral("/certs/novo.pfx")));
            QCOMPARE(s->certificadoSenha, std::optional<QString>(QStringLiteral("velha")));
        }
    }

    void dialogoDeArquivoCanceladoNadaMuda()
    {
        Ambiente amb;
        auto *p = abrirTela(amb);
        // The fake picker has no file to return, so the press ends with no password dialog and no
        // file label.
        amb.plataforma.proximoArquivo.reset();
        clicar(p, "selecionarCertificado");
        // A short wait gives a dialog time to appear before the check that none did.
        QTest::qWait(10);
        QVERIFY(amb.dialogoAberto() == nullptr);
        QVERIFY(!visivel(p, "arquivoCertificado"));
        amb.plataforma.proximaPasta.reset();
        // The same for the folder picker: with no folder to return, the folder label stays hidden.
        clicar(p, "selecionarPastaNotas");
        QVERIFY(!visivel(p, "pastaSelecionada"));
    }

    // Going from A1 to A3 and back hides the certificate box and its validity line, but the file
    // label keeps the chosen path.
    void trocarDeTipoLimpaACaixaDoCertificado()
    {
        Ambiente amb;
        const QString caminho = amb.pastaTemporaria.filePath(QStringLiteral("vencido.pfx"));
        teste::OpcoesCertificado opcoes;
        opcoes.inicio = -30L * 24 * 3600;
        opcoes.fim = -24L * 3600;
        teste::criarPkcs12(caminho, QStringLiteral("1234"), opcoes);
        auto *p = abrirTela(amb);
        escolherCertificado(amb, p, caminho, QStringLiteral("1234"));
        QCOMPARE(rotulo(p, "validadeCertificado"), QStringLiteral("❌ CERTIFICADO EXPIRADO"));

        escolher(p, "certificadoTipo", QStringLiteral("Certificado Tipo - A3 (Cartão/Token)"));
        QVERIFY(visivel(p, "blocoA3"));
        QVERIFY(!visivel(p, "blocoA1"));
        escolher(p, "certificadoTipo", QStringLiteral("Certificado Tipo - A1 (Arquivo .pfx)"));
        QVERIFY(visivel(p, "blocoA1"));
        QVERIFY(!visivel(p, "caixaCertificado"));
        QVERIFY(!visivel(p, "linhaValidade"));
        QCOMPARE(rotulo(p, "arquivoCertificado"), QStringLiteral("Arquivo: ") + caminho);
    }

    // The two drop-downs open on all their entries, whole, in both schemes.
    void listasMostramTodasAsEntradas_data()
    {
        QTest::addColumn<bool>("escuro");
        QTest::newRow("claro") << false;
        QTest::newRow("escuro") << true;
    }
    void listasMostramTodasAsEntradas()
    {
        QFETCH(bool, escuro);
        // The theme is applied to the whole application before the environment is built, and set
        // back to light at the end so that later cases start alike.
        tema::aplicar(*qApp, escuro);
        Ambiente amb;
        // A fixed window size gives the popups the same space on every run.
        amb.janela.resize(1000, 760);
        // With tpAmb 2, Homologação is the current environment entry when the list opens.
        for (DocumentoState *s : estados(amb))
            s->tpAmb = 2;
        auto *p = abrirTela(amb);
        for (const char *nome : {"certificadoTipo", "ambiente"}) {
            auto *combo = filho<QComboBox>(p, QString::fromLatin1(nome));
            QCOMPARE(combo->count(), 2);
            // -1 would mean the list did not open; 2 means both entries show whole.
            QCOMPARE(entradasInteirasNaLista(combo), 2);
        }
        tema::aplicar(*qApp, false);
    }

    // Each press of the two file buttons and what the operator is told.
    void criptografarEDescriptografarPelosBotoes_data()
    {
        QTest::addColumn<QByteArray>("conteudo"); // empty: no file
        QTest::addColumn<QStringList>("botoes");
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<bool>("voltaAoOriginal");
        // CRLF lines and a non-ASCII name, so a round trip has to keep the bytes exactly.
        const QByteArray plano = "Empresa|Padaria São João\r\nCSC Produção|SEGREDO\r\n";
        // Encrypting twice reports the file as already encrypted, and decrypting twice reports it
        // as already decrypted; at the end the file is byte for byte what it was.
        QTest::newRow("ida e volta")
            << plano
            << QStringList{"criptografarArquivo", "criptografarArquivo", "descriptografarArquivo",
                           "descriptografarArquivo"}
            << QStringList{QStringLiteral("Arquivo Criptografado com Sucesso!"),
                           QStringLiteral("ℹ️ O arquivo já encontra-se Criptografado."),
                           QStringLiteral("Arquivo Descriptografado com Sucesso!"),
                           QStringLiteral("ℹ️ O arquivo já está Descriptografado.")}
            << true;
        // A KTQ prefix followed by a payload that does not decrypt: the file is left exactly as
        // written.
        QTest::newRow("lixo depois de KTQ")
            << QByteArray("KTQ:@@lixo@@") << QStringList{"descriptografarArquivo"}
            << QStringList{QStringLiteral(
                   "❌ Não foi possível descriptografar o arquivo (chave diferente ou conteúdo "
                   "danificado). O arquivo não foi alterado.")}
            << true;
        // The KTQ prefix followed by the plain text encrypted with the test installation's
        // settings.
        const QByteArray cifrado =
            "KTQ:" + CryptoService(instalacaoDeTeste()).encryptText(QString::fromUtf8(plano))->toLatin1();
        // A trailing CRLF after the cipher text is accepted. The decrypted file differs from the
        // input, so there is no round-trip check.
        QTest::newRow("cifrado com quebra de linha no fim")
            << cifrado + "\r\n"
            << QStringList{"descriptografarArquivo"}
            << QStringList{QStringLiteral("Arquivo Descriptografado com Sucesso!")} << false;
        // Bytes before the prefix still count as encrypted: encrypting reports already encrypted,
        // and decrypting succeeds.
        QTest::newRow("marca de ordem de bytes antes de KTQ")
            << "\xEF\xBB\xBF" + cifrado << QStringList{"criptografarArquivo", "descriptografarArquivo"}
            << QStringList{QStringLiteral("ℹ️ O arquivo já encontra-se Criptografado."),
                           QStringLiteral("Arquivo Descriptografado com Sucesso!")}
            << false;
        // With no file, neither button shows a message.
        QTest::newRow("sem arquivo") << QByteArray()
                                     << QStringList{"criptografarArquivo", "descriptografarArquivo"}
                                     << QStringList() << true;
    }
    void criptografarEDescriptografarPelosBotoes()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QStringList, botoes);
        QFETCH(QStringList, mensagens);
        QFETCH(bool, voltaAoOriginal);
        Ambiente amb;
        const QString arquivo = zelvoconfig::caminhoArquivo(amb.instalacao);
        // An empty row leaves the file uncreated.
        if (!conteudo.isEmpty())
            teste::escrever(arquivo, conteudo);
        auto *p = abrirTela(amb);
        for (const QString &b : botoes)
            clicar(p, qPrintable(b));
        QCOMPARE(amb.snackBars(), mensagens);
        if (voltaAoOriginal)
            QCOMPARE(teste::ler(arquivo), conteudo);
        QVERIFY(!amb.nfe.emitXNome); // neither action loads the file
        if (!mensagens.isEmpty()) {
            // Each message comes with an "OK" action button on the snack bar.
            auto *acao = amb.janela.findChild<QPushButton *>(QStringLiteral("snackBarAcao"));
            QVERIFY(acao && acao->isVisible());
            QCOMPARE(acao->text(), QStringLiteral("OK"));
        }
    }

    void semCifraNaInstalacaoOsBotoesAvisam_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QByteArray>("botao");
        QTest::newRow("criptografar") << QByteArray("Empresa|X\n") << QByteArray("criptografarArquivo");
        QTest::newRow("descriptografar")
            << "KTQ:" +
                   CryptoService(instalacaoDeTeste()).encryptText(QStringLiteral("Empresa|X\n"))->toLatin1()
            << QByteArray("descriptografarArquivo");
    }
    // With no key and counter in the installation, either button gives one message and leaves the
    // file as it was.
    void semCifraNaInstalacaoOsBotoesAvisam()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QByteArray, botao);
        Ambiente amb;
        // Both cipher settings are removed before the screen opens.
        amb.instalacao.cifraChave.reset();
        amb.instalacao.cifraContador.reset();
        const QString arquivo = zelvoconfig::caminhoArquivo(amb.instalacao);
        teste::escrever(arquivo, conteudo);
        auto *p = abrirTela(amb);
        clicar(p, botao.constData());
        QCOMPARE(amb.snackBars().size(), 1);
        QVERIFY2(
            amb.snackBars().at(0).startsWith(QStringLiteral("❌ Criptografia indisponível: a instalação")),
            qPrintable(amb.snackBars().at(0)));
        // The file is unchanged byte for byte.
        QCOMPARE(teste::ler(arquivo), conteudo);
    }

    void inicializarServico_data()
    {
        QTest::addColumn<bool>("ouvindo");
        QTest::addColumn<bool>("launcherExiste");
        QTest::addColumn<int>("inicios");
        QTest::addColumn<QString>("aviso");
        const QString ativado = QStringLiteral("✅ Vazev Arevodo Ativado!");
        // The rows pair a listening or closed service port with a launcher file that exists or
        // not. A listening port starts nothing, a closed one starts the launcher once, and a
        // missing launcher matters only when the port is closed.
        QTest::newRow("serviço no ar") << true << true << 0 << ativado;
        QTest::newRow("serviço fora do ar") << false << true << 1 << ativado;
        QTest::newRow("sem o launcher com a porta fechada")
            << false << false << 0
            << QStringLiteral("❌ Erro ao Iniciar o Vazev Arevodo: script de inicialização não encontrado: ");
        QTest::newRow("sem o launcher com o serviço no ar") << true << false << 0 << ativado;
    }
    void inicializarServico()
    {
        QFETCH(bool, ouvindo);
        QFETCH(bool, launcherExiste);
        QFETCH(int, inicios);
        QFETCH(QString, aviso);
        Ambiente amb;
        QTcpServer servico;
        // Port 0 picks a free port. Closing it for the closed-port rows leaves a port that was
        // free a moment ago.
        QVERIFY(servico.listen(QHostAddress::LocalHost, 0));
        amb.instalacao.servicoPorta = servico.serverPort();
        if (!ouvindo)
            servico.close();
        // The launcher sits inside the service folder; when launcherExiste is false, no file is
        // written there.
        amb.instalacao.servicoPasta = amb.pastaTemporaria.filePath(QStringLiteral("servico"));
        amb.instalacao.servicoLauncher = amb.pastaTemporaria.filePath(QStringLiteral("servico/iniciar.sh"));
        if (launcherExiste)
            teste::escrever(amb.instalacao.servicoLauncher, "exit 0\n");
        // A listener at the address and port of the settings plays no part.
        QTcpServer outro;
        QVERIFY(outro.listen(QHostAddress::LocalHost, 0));
        // Both states point at `outro`'s port, so a probe of the settings' address would find a
        // listener in every row.
        for (DocumentoState *s : estados(amb)) {
            s->ipServer = QStringLiteral("http://127.0.0.1");
            s->portaServer = QString::number(outro.serverPort());
        }
        auto *p = abrirTela(amb);
        // Only the row with a missing launcher and a closed port logs a warning. It is declared
        // here, so the case fails if the warning is missing.
        if (!launcherExiste && !ouvindo)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                                   "^QUELTA: Erro ao Iniciar o Vazev Arevodo: ")));
        clicar(p, "inicializarServico");
        // The result comes as a snack bar after the click returns, so the count is polled.
        QTRY_COMPARE(amb.snackBars().size(), 1);
        QVERIFY2(amb.snackBars().at(0).startsWith(aviso), qPrintable(amb.snackBars().at(0)));
        QCOMPARE(amb.processos.chamadas.size(), inicios);
        // The launcher is started with its path as the only argument, in the service folder.
        if (inicios) {
            QCOMPARE(amb.processos.chamadas.at(0).argumentos, QStringList{amb.instalacao.servicoLauncher});
            QCOMPARE(amb.processos.chamadas.at(0).pasta, amb.instalacao.servicoPasta);
        }
    }
};

// Creates the QApplication that the screens need and runs each private slot, with its data rows,
// as a test case.
QTEST_MAIN(TstCertificadoPage)
#include "tst_certificado_page.moc"
