// The DANFE screens on the whole road through the stand-in local service: a document it signed
// and authorised is shown with its protocol and QR code, and its PDF reaches the print dialog.
#include "danfe_telas.h"
#include "fiscal/identificacao.h"
#include "modules/danfe_renderer_nfe_page.h"
#include "modules/danfe_renderer_page.h"
#include "modules/sefaz_transmitter.h"
#include "modules/sefaz_transmitter_nfe.h"
#include "modules/xml_signer.h"
#include "modules/xml_signer_nfe.h"
#include "plataforma/caminhos.h"
#include "suporte/ambiente.h"
#include "suporte/arquivos.h"
#include "suporte/certificado_teste.h"
#include "suporte/pedidos_servico.h"
#include "suporte/servico_processo.h"
#include "suporte/texto_pdf.h"
#include "ui/codigo_qr.h"

#include <QBuffer>
#include <QCoroTask>
#include <QLabel>
#include <QPdfDocument>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <pugixml.hpp>

namespace {

// The text of the first element of that name, read with a parser of its own.
QString elemento(const QString &xml, const char *nome)
{
    // The text is parsed into a pugixml document of its own. A load failure returns a null
    // QString. find_node walks depth-first in document order, so the first element named `nome`
    // wins. When no element matches, the null node's text reads as an empty string.
    pugi::xml_document doc;
    const QByteArray utf8 = xml.toUtf8();
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size())))
        return QString();
    const pugi::xml_node no =
        doc.find_node([nome](const pugi::xml_node &n) { return std::strcmp(n.name(), nome) == 0; });
    return QString::fromUtf8(no.text().get());
}

// The text on every page of a PDF; empty when it does not load.
QString textoDoPdf(const QByteArray &pdf, int *paginas)
{
    // QBuffer needs a non-const QByteArray pointer, hence the local copy. The buffer and the
    // QPdfDocument live only for this call.
    QByteArray copia = pdf;
    QBuffer buffer(&copia);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument documento;
    documento.load(&buffer);
    *paginas = documento.status() == QPdfDocument::Status::Ready ? documento.pageCount() : 0;
    QString texto;
    for (int i = 0; i < *paginas; ++i)
        texto += documento.getAllText(i).text() + QLatin1Char('\n');
    return texto;
}

// What the stand-in's PDF must hold whatever fonts it found: the key in groups of four and the
// protocol, each whole on one line, drawn with the fonts this run offers (EMISSOR_FONTE_DANFE).
void verificarPdfDoServico(const QByteArray &pdf, const QString &chave, const QString &protocolo)
{
    // Every group of four digits that is followed by another digit gets a space after it. For
    // example, "12345678" becomes "1234 5678". A 44-digit key becomes eleven groups joined by ten
    // spaces, and the lookahead keeps a trailing space off the last group.
    QString grupos = chave;
    grupos.replace(QRegularExpression(QStringLiteral("(\\d{4})(?=\\d)")), QStringLiteral("\\1 "));
    const QStringList linhas = teste::linhasDoPdf(pdf);
    // The grouped key and the protocol must each appear within a single extracted line. On failure
    // the message shows the value sought and then every line that was read.
    for (const QString &valor : {grupos, protocolo})
        QVERIFY2(teste::algumaLinhaTem(linhas, valor),
                 qPrintable(valor + QLatin1Char('\n') + linhas.join(QLatin1Char('\n'))));
    // With no font family configured for this run, only the two texts are checked. Otherwise every
    // font the PDF names must belong to that family, and a failure lists the ones that do not.
    const QString familia = teste::familiaDaExecucao();
    if (familia.isEmpty())
        return;
    const QStringList outras = teste::fontesDeOutraFamilia(pdf, familia);
    QVERIFY2(outras.isEmpty(), qPrintable(outras.join(QLatin1Char(' '))));
}

} // namespace

// Each test starts its own local service process in its own state folder under m_pasta, so the
// NFC-e and NF-e runs share nothing but the certificate.
class TstDanfeServico : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Filled once in initTestCase; its pfx path and password are used both for signing and for
    // transmitting in every test.
    teste::CertificadoTeste m_cert;

    // Starts the stand-in, points the installation and `estado` at it and has it sign the
    // fixture; empty when any of it fails.
    QString assinarNoServico(Ambiente &amb, ServicoLocalProcesso &servico, DocumentoState &estado, bool nfe)
    {
        // If the process does not start, nothing is pointed at a port and the empty result makes
        // the caller's QVERIFY fail at once.
        if (!servico.iniciar())
            return QString();
        // The installation, which the signing calls read through amb.rede, and the document state,
        // which the screens read, must name the same port. The state takes host and port as
        // separate strings.
        amb.instalacao.servicoPorta = servico.porta();
        estado.ipServer = QStringLiteral("http://127.0.0.1");
        estado.portaServer = QString::number(servico.porta());
        // The NFC-e as if issued now: the stand-in receives an NFC-e within 5 minutes of its dhEmi.
        const QString gerado =
            nfe ? QString::fromUtf8(teste::ler(teste::dados(QStringLiteral("nfe_homologacao.xml"))))
                : teste::emitidoAgora(
                      QString::fromUtf8(teste::ler(teste::dados(QStringLiteral("nfce_homologacao.xml")))));
        // The NFC-e request carries a CSC and a token id, while the NF-e request leaves both
        // empty. Environment 2 matches the homologacao fixtures in both cases.
        PedidoAssinatura pedido{.xml = gerado,
                                .caminhoCertificado = m_cert.pfx,
                                .senhaCertificado = m_cert.senha,
                                .csc = nfe ? QString() : QStringLiteral("CSC-TESTE"),
                                .idToken = nfe ? QString() : QStringLiteral("000001"),
                                .ambiente = 2};
        // Both branches yield the same task type, so one waitFor serves either. `pedido` is moved
        // into the chosen call and is not used afterwards.
        const auto tarefa = nfe ? XmlSignerNfe::assinarViaApi(amb.rede, amb.instalacao, std::move(pedido))
                                : XmlSigner::assinarViaApi(amb.rede, amb.instalacao, std::move(pedido));
        // QCoro::waitFor runs an event loop until the coroutine ends, so the service's network
        // replies are processed while the test blocks here.
        const ResultadoAssinatura r = QCoro::waitFor(tarefa);
        if (!r.sucesso)
            qWarning().noquote() << r.mensagem;
        // A success that carries no signed XML also yields an empty string, so callers only test
        // isEmpty. A failure's message is logged before returning.
        return r.sucesso ? r.xmlAssinado.value_or(QString()) : QString();
    }

private slots:
    void initTestCase()
    {
        // The certificate files live under m_pasta, which lasts as long as the test object, so
        // their paths stay valid for every later test.
        m_cert = teste::criarCertificado(m_pasta.path());
        QVERIFY(m_cert.ok);
    }

    void nfceAssinadaEAutorizadaImprimeOPdfDoServico()
    {
        Ambiente amb;
        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("estado-nfce")));
        // amb.nfce is both the state the screen reads and the one pointed at the service, so the
        // signed document and the screen agree on host and port.
        const QString assinado = assinarNoServico(amb, servico, amb.nfce, false);
        QVERIFY(!assinado.isEmpty());
        // The qrCode element is taken from the signed XML, and later the QR widget must show
        // exactly this text.
        const QString qrCode = elemento(assinado, "qrCode");
        QVERIFY(!qrCode.isEmpty());

        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        QDir().mkpath(notas);
        // Emitter, numbering and environment are set by hand on the state. The next checks show
        // that the screen takes the key from xmlAssinado, not from these fields.
        amb.nfce.setEmitente(QStringLiteral("11222333000181"), QStringLiteral("110042490114"),
                             QStringLiteral("EMPRESA TESTE LTDA"));
        amb.nfce.setNumeracao(QStringLiteral("123"), QStringLiteral("1"));
        amb.nfce.tpAmb = 2;
        amb.nfce.notasFiscaisPath = notas;
        amb.nfce.xmlAssinado = assinado;
        // The screen reads its document asynchronously. QTRY_VERIFY polls until that reading ends,
        // before any label is looked at.
        auto *tela = amb.abrir<DanfeRendererPage>();
        QTRY_VERIFY(!tela->lendo());
        // The screen shows the signed document's key; the state's is not recomputed.
        QCOMPARE(tela->findChild<QLabel *>(QStringLiteral("chaveAcesso"))->text().remove(QLatin1Char(' ')),
                 *fiscal::chaveDoXml(assinado));
        // Showing the document does not write its key back into the state.
        QVERIFY(!amb.nfce.chaveAcesso);

        // The transmission writes the authorised XML into the document file of the key the signed
        // document carries.
        const QString arquivo = caminhos::arquivoDocumento(notas, *fiscal::chaveDoXml(assinado));
        // The token id and CSC are the same ones the document was signed with.
        PedidoTransmissao pedido{.xmlAssinado = assinado,
                                 .certificadoPath = m_cert.pfx,
                                 .senha = m_cert.senha,
                                 .tpAmb = 2,
                                 .idToken = QStringLiteral("000001"),
                                 .csc = QStringLiteral("CSC-TESTE"),
                                 .caminhoXml = arquivo,
                                 .portaServer = QString::number(servico.porta())};
        // The transmission returns a map of strings. Status "100" is the authorisation code;
        // anything else fails here, before the screen is touched again.
        const RetornoTransmissao envio =
            QCoro::waitFor(SefazTransmitter::transmitir(amb.rede, std::move(pedido)));
        QCOMPARE(envio.value("status"), QStringLiteral("100"));
        // Handing the authorised XML to the state starts a new reading on the screen. The second
        // wait lets it finish before the protocol label is read.
        amb.nfce.setRetornoXml(envio.value("xmlAutorizado"));
        QTRY_VERIFY(!tela->lendo());
        const QString protocolo = envio.value("protocolo");
        // The protocol must be exactly fifteen digits, because the label and PDF checks below look
        // for it verbatim.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{15}$")).match(protocolo).hasMatch());

        const QString linhaProtocolo = tela->findChild<QLabel *>(QStringLiteral("protocolo"))->text();
        // The label pads "Protocolo" with spaces to a fixed width, then gives the number and the
        // authorisation time as dd/MM/yyyy hh:mm:ss. The anchors make any extra text fail.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^Protocolo          : %1 - \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                         .arg(protocolo))
                     .match(linhaProtocolo)
                     .hasMatch(),
                 qPrintable(linhaProtocolo));
        // The widget must show the very qrCode text the service wrote while signing, not one
        // computed again.
        QCOMPARE(tela->findChild<CodigoQr *>(QStringLiteral("qrCode"))->texto(), qrCode);

        // Printing goes through the fake platform, which records each job. Up to 20 seconds are
        // allowed for exactly one job to appear.
        QTest::mouseClick(tela->findChild<QPushButton *>(QStringLiteral("imprimirNfce")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(amb.plataforma.impressoes.size(), 1, 20000);
        // An empty snack-bar list means no error was reported anywhere on the way to the print
        // dialog.
        QVERIFY(amb.snackBars().isEmpty());
        const QByteArray pdf = amb.plataforma.impressoes.constFirst().pdf;
        QVERIFY(pdf.startsWith("%PDF-"));
        int paginas = 0;
        const QString texto = textoDoPdf(pdf, &paginas);
        QVERIFY(paginas >= 1);
        // The signed XML on screen has no protocol: the PDF has it because the file went.
        QVERIFY2(texto.contains(protocolo), qPrintable(texto.left(400)));
        // The key is the 44 digits after "NFe" in the infNFe Id attribute. This is the same key
        // the screen label was compared with above.
        const QString chave =
            QRegularExpression(QStringLiteral("Id=\"NFe([0-9]{44})\"")).match(assinado).captured(1);
        verificarPdfDoServico(pdf, chave, protocolo);
    }

    void nfeAutorizadaImprimeOPdfDoServico()
    {
        Ambiente amb;
        ServicoLocalProcesso servico(m_pasta.filePath(QStringLiteral("estado-nfe")));
        // The same helper with amb.nfe and nfe=true: there is no CSC or token, and the NF-e
        // fixture is signed as read, without refreshing its emission time.
        const QString assinado = assinarNoServico(amb, servico, amb.nfe, true);
        QVERIFY(!assinado.isEmpty());

        // The key is put on the state before the screen opens. If the Id does not match, the
        // capture is an empty string and the size check fails.
        amb.nfe.chaveAcesso =
            QRegularExpression(QStringLiteral("Id=\"NFe([0-9]{44})\"")).match(assinado).captured(1);
        QCOMPARE(amb.nfe.chaveAcesso->size(), 44);
        // The authorised file is written into the folder the state names as its notes folder,
        // under the file name for this key.
        amb.nfe.notasFiscaisPath = amb.pastaTemporaria.path();
        amb.nfe.tpAmb = 2;
        const QString arquivo = caminhos::arquivoDocumento(amb.pastaTemporaria.path(), *amb.nfe.chaveAcesso);
        // The NF-e transmission request carries no token id or CSC.
        PedidoTransmissao pedido{.xmlAssinado = assinado,
                                 .certificadoPath = m_cert.pfx,
                                 .senha = m_cert.senha,
                                 .tpAmb = 2,
                                 .caminhoXml = arquivo,
                                 .portaServer = QString::number(servico.porta())};
        const RetornoTransmissao envio =
            QCoro::waitFor(SefazTransmitterNfe::transmitir(amb.rede, std::move(pedido)));
        QCOMPARE(envio.value("status"), QStringLiteral("100"));

        // The state holds only the signed XML, which has no protocol. So the protocol the PDF must
        // show below can only come from the authorised file written by the transmission.
        amb.nfe.xmlAssinado = assinado;
        auto *tela = abrirDanfeNfe(amb);
        QTest::mouseClick(tela->findChild<QPushButton *>(QStringLiteral("imprimirNfe")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(amb.plataforma.impressoes.size(), 1, 20000);
        QVERIFY(amb.snackBars().isEmpty());
        int paginas = 0;
        const QByteArray pdf = amb.plataforma.impressoes.constFirst().pdf;
        const QString texto = textoDoPdf(pdf, &paginas);
        QVERIFY(paginas >= 1);
        QVERIFY2(texto.contains(envio.value("protocolo")), qPrintable(texto.left(400)));
        verificarPdfDoServico(pdf, *amb.nfe.chaveAcesso, envio.value("protocolo"));
    }
};

// QTEST_MAIN builds the application and runs the private slots in declaration order, so
// initTestCase creates the certificate before either test signs.
QTEST_MAIN(TstDanfeServico)
#include "tst_danfe_servico.moc"
