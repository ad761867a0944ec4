// The stand-in local service through its library: signing, the homologation simulator, the
// cancellation event and their failures, with a certificate made at test time.
#include "porteiro.h"
#include "servico.h"
#include "suporte/arquivos.h"
#include "suporte/certificado_teste.h"
#include "suporte/evento_teste.h"
#include "suporte/ferramentas_xml.h"
#include "suporte/pedidos_servico.h"
#include "suporte/servico_processo.h"
#include "xml.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>
#include <pugixml.hpp>

using teste::eventoCancelamento;

namespace {

// Access key of the NFC-e fixture, used in file names, in the QR-code parameters and in the
// expected chNFe. Its last digit is the check digit: the "dígito verificador" row swaps it
// together with cDV.
const QString chaveNfce = QStringLiteral("35250611222333000181650010000001231123456783");
// Access key of the NF-e fixture. It agrees with the fixture's nNF, so the row that changes nNF
// from 456 to 457 before signing gets 502.
const QString chaveNfe = QStringLiteral("35250611222333000181550010000004561876543211");
// The three homologation values below come from the test support. The QR-code and urlChave
// expected in assinaNfceComQrCodeEUrlChave are built from the first two.
const QString &urlQrCode = teste::urlQrCodeHomologacao;
const QString &urlConsulta = teste::urlConsultaHomologacao;
// Default CSC of every transmission request. The "QR-Code com outro CSC" row passes "OUTRO-CSC"
// instead and expects 464.
const QString &csc = teste::cscHomologacao;

// Reads a test data file by name as UTF-8. The result is the unsigned source document that the
// tests sign, edit or send.
QString fixture(const QString &nome)
{
    return QString::fromUtf8(teste::ler(teste::dados(nome)));
}

// Applies the replacement pairs in order: pares[0] by pares[1], then pares[2] by pares[3]. Each
// pair works on the text the earlier pairs left, and QString::replace changes every occurrence,
// not only the first.
QString substituir(QString texto, const QStringList &pares)
{
    // The bound i + 1 < size ignores a trailing odd entry. With three entries only i = 0 runs;
    // with an empty list the text comes back unchanged.
    for (qsizetype i = 0; i + 1 < pares.size(); i += 2)
        texto.replace(pares.at(i), pares.at(i + 1));
    return texto;
}

// Every entry below `pasta` with what it holds (a link: where it points), to show that a refused
// request changed nothing.
QMap<QString, QByteArray> fotografia(const QString &pasta)
{
    // A QMap keeps its entries sorted by path, so two snapshots compare equal whatever order the
    // iterator visited them in.
    QMap<QString, QByteArray> entradas;
    // Hidden and system entries are included so that no file the service might touch escapes the
    // snapshot. The iterator recurses into subfolders; "." and ".." are skipped.
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        const QFileInfo info = it.fileInfo();
        // The link test comes first because isFile follows links. Without it, a link would be
        // recorded with its target's bytes, and a broken link would look like a folder. Recording
        // the target text shows when a link is repointed.
        entradas.insert(caminho, info.isSymLink() ? "-> " + info.symLinkTarget().toUtf8()
                                 : info.isFile()  ? teste::ler(caminho)
                                                  : QByteArray("<pasta>"));
    }
    return entradas;
}

// Stores the document of `arquivo` (UTF-8 as the service wrote it) the way `codificacao` names:
// "utf-16le" or "utf-16be" with a byte-order mark, "latin-1", "bytes depois da raiz" (text after
// its root element), "grande demais" (followed by zeros up to 40 MB, beyond what is read).
void recodificar(const QString &arquivo, const QString &codificacao)
{
    // The file is read as UTF-8 into a QString, so each re-encoding below starts from the same
    // characters the service wrote.
    const QString texto = QString::fromUtf8(teste::ler(arquivo));
    // Encodes the whole text in the given UTF-16 byte order, with a byte-order mark written first
    // through the WriteBom flag.
    const auto utf16 = [&texto](QStringConverter::Encoding e) {
        QStringEncoder codificador(e, QStringConverter::Flag::WriteBom);
        return QByteArray(codificador(texto));
    };
    // Only the names listed here change the file. "utf-8" and any other name leave it as the
    // service wrote it, which the plain rows of naoSubstituiDocumentoAutorizado rely on.
    if (codificacao == QLatin1String("utf-16le"))
        teste::escrever(arquivo, utf16(QStringConverter::Utf16LE));
    else if (codificacao == QLatin1String("utf-16be"))
        teste::escrever(arquivo, utf16(QStringConverter::Utf16BE));
    else if (codificacao == QLatin1String("latin-1"))
        teste::escrever(arquivo, texto.toLatin1());
    else if (codificacao == QLatin1String("bytes depois da raiz"))
        teste::escrever(arquivo, texto.toUtf8() + "\n<!-- copiado do e-mail -->\nAtenciosamente, suporte");
    else if (codificacao == QLatin1String("grande demais")) {
        // Resizing keeps the document's bytes at the start and pads with zero bytes up to 40 ×
        // 1024 × 1024 = 41,943,040 bytes.
        QFile f(arquivo);
        // QVERIFY returns from this helper only. On failure the calling test goes on with the file
        // unchanged, and QtTest records the failure.
        QVERIFY(f.open(QIODevice::ReadWrite) && f.resize(40 * 1024 * 1024));
    }
}

// Names of the direct children in document order. A comparison such as {"infNFe", "Signature"}
// therefore checks both which elements are there and in what order.
QStringList filhos(const pugi::xml_node &no)
{
    QStringList nomes;
    for (const pugi::xml_node &c : no.children())
        nomes.append(QString::fromUtf8(c.name()));
    return nomes;
}

} // namespace

// The certificates and m_pasta are made once, in initTestCase. init gives each test function a
// fresh state folder and a fresh service, so no authorisation carries from one test function to
// the next.
class TstServicoLocal : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // The certificate every request signs with. m_outroCert exists only so a signature made with
    // m_cert can be shown to fail against another public key.
    teste::CertificadoTeste m_cert;
    teste::CertificadoTeste m_outroCert;
    // Held by pointer so a test can swap in an empty state folder (estadoNovo) and init can start
    // a new one. Dropping the old one removes its temporary directory.
    std::unique_ptr<QTemporaryDir> m_estado;
    std::unique_ptr<servico::Servico> m_servico;

    // The service's clock: the fixtures are received when they were issued.
    QDateTime m_agora;

    // Rebuilds the service on the same state folder, as a restart would. The old instance is
    // destroyed before the new one is built; a direct assignment of make_unique would construct
    // the new one first, while the old one still existed.
    void reiniciar()
    {
        m_servico.reset();
        // The fields follow Configuracao's order: port, schema folder, state folder. Port 0 is
        // passed because these tests call the service's methods directly.
        m_servico = std::make_unique<servico::Servico>(
            servico::Configuracao{0, ServicoLocalProcesso::pastaSchemas(), m_estado->path()});
        // The lambda reads m_agora on every call. Tests that move m_agora forward with addSecs
        // change the service's time without restarting it.
        m_servico->definirRelogio([this] { return m_agora; });
    }

    // A signing request for xml with m_cert and a target file x.xml inside m_pasta.
    QJsonObject pedidoAssinatura(const QString &xml) const
    {
        return teste::pedidoAssinatura(xml, m_cert, m_pasta.filePath(QStringLiteral("x.xml")));
    }

    // The signed text, or empty when signing did not answer 200.
    static servico::Modelo modeloDe(const QString &xml)
    {
        // Decided by text search alone: a document without "<mod>65</mod>", including one with no
        // mod element at all, counts as an NF-e.
        return xml.contains(QLatin1String("<mod>65</mod>")) ? servico::Modelo::Nfce : servico::Modelo::Nfe;
    }

    // Signs on the route that matches the document's model, so a wrong model never causes the
    // failure. Callers treat an empty result as "not signed".
    QString assinar(const QString &xml)
    {
        const servico::Resposta r = m_servico->assinar(pedidoAssinatura(xml), modeloDe(xml));
        // Logs the service's answer body on failure, so a test that fails later shows why signing
        // refused.
        if (r.status != 200)
            qWarning() << "assinatura falhou:" << r.corpo;
        return r.status == 200 ? r.corpo.value(QStringLiteral("xmlAssinado")).toString() : QString();
    }

    // The file the service writes for a key: "NFe<key>.xml" in the state folder, spelled with that
    // case. gravaNoArquivoDeMesmoNomeEmOutraCaixa builds a differently cased twin on its own.
    QString caminhoDocumento(const QString &chave) const
    {
        return QDir(m_estado->path()).filePath(QStringLiteral("NFe") + chave + QStringLiteral(".xml"));
    }

    // tpAmb defaults to 2 and the CSC to the homologation one. Rows of rejeicoes override either
    // to provoke 109 or 464.
    QJsonObject pedidoTransmissao(const QString &xmlAssinado, const QString &caminho, int tpAmb = 2,
                                  const QString &cscTransmissao = csc) const
    {
        return teste::pedidoTransmissao(xmlAssinado, caminho, m_cert, tpAmb, cscTransmissao);
    }

    // campoXml is "XmlOriginal" for signing an event and "XmlAssinado" for sending it. The
    // certificate goes in under both spellings of its fields, and the result file is
    // "NFe<key>-procEventoNFe.xml" in the state folder.
    QJsonObject pedidoEvento(const QString &chaveDoXml, const QString &xml, const char *campoXml,
                             int tpAmb = 2) const
    {
        QJsonObject o{{QLatin1String(campoXml), xml},
                      {QStringLiteral("certificadoTipo"), 1},
                      {QStringLiteral("CaminhoCertificado"), m_cert.pfx},
                      {QStringLiteral("SenhaCertificado"), m_cert.senha},
                      {QStringLiteral("certificadoA3ID"), QJsonValue::Null},
                      {QStringLiteral("CertificadoPath"), m_cert.pfx},
                      {QStringLiteral("Senha"), m_cert.senha},
                      {QStringLiteral("TpAmb"), tpAmb},
                      {QStringLiteral("CaminhoXml"), QDir(m_estado->path())
                                                         .filePath(QStringLiteral("NFe") + chaveDoXml +
                                                                   QStringLiteral("-procEventoNFe.xml"))}};
        return o;
    }

    // The request that sends the cancellation of `chave`, its event signed by the service.
    QJsonObject envioDeCancelamento(const QString &chave, const QString &protocolo)
    {
        // The event is signed first and its signed text put into the sending request. If signing
        // fails, value() of the missing xmlAssinado yields an empty string, and the send then
        // carries an empty XML.
        const servico::Resposta assinatura = m_servico->assinarEvento(
            pedidoEvento(chave, eventoCancelamento(chave, protocolo), "XmlOriginal"));
        return pedidoEvento(chave, assinatura.corpo.value(QStringLiteral("xmlAssinado")).toString(),
                            "XmlAssinado");
    }

    // Signs and authorises the NF-e fixture (or the NFC-e's); returns its protocol.
    QString autorizarNfe(bool nfce = false)
    {
        // The fixture, the target file and the route are all chosen from the same flag, so an
        // NFC-e is never sent on the NF-e route here.
        const servico::Resposta r = m_servico->transmitir(
            pedidoTransmissao(assinar(fixture(nfce ? QStringLiteral("nfce_homologacao.xml")
                                                   : QStringLiteral("nfe_homologacao.xml"))),
                              caminhoDocumento(nfce ? chaveNfce : chaveNfe)),
            nfce ? servico::Modelo::Nfce : servico::Modelo::Nfe);
        // Anything but status "100" gives an empty string, which every caller checks with QVERIFY
        // before relying on the protocol.
        return r.corpo.value(QStringLiteral("status")).toString() == QLatin1String("100")
                   ? r.corpo.value(QStringLiteral("protocolo")).toString()
                   : QString();
    }

private slots:
    // Runs once, before all test functions. Both certificates are created in m_pasta, the second
    // under the name "outro". The schema check stops the run early with a hint when the schema
    // files were never installed.
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        m_cert = teste::criarCertificado(m_pasta.path());
        m_outroCert = teste::criarCertificado(m_pasta.path(), QStringLiteral("outro"));
        QVERIFY(m_cert.ok && m_outroCert.ok);
        QVERIFY2(QFileInfo::exists(ServicoLocalProcesso::pastaSchemas() + QStringLiteral("/nfe_v4.00.xsd")),
                 "schemas PL_010b ausentes (scripts/setup.sh)");
    }

    // Runs before each test function, data row by data row. Every run starts with an empty state
    // folder, the clock at the time the fixtures were received, and a new service on that folder.
    void init()
    {
        m_estado = std::make_unique<QTemporaryDir>();
        // Reset on each run because cancellation tests move the clock forward.
        m_agora = teste::recebimentoDasFixtures;
        reiniciar();
    }

    void assinaNfceComQrCodeEUrlChave()
    {
        const QString assinado = assinar(fixture(QStringLiteral("nfce_homologacao.xml")));
        QVERIFY(!assinado.isEmpty());

        pugi::xml_document doc;
        QVERIFY(doc.load_string(assinado.toUtf8().constData()));
        const pugi::xml_node nfe = doc.child("NFe");
        // The NFC-e supplement sits between infNFe and the signature, and no other child is added.
        QCOMPARE(filhos(nfe), (QStringList{"infNFe", "infNFeSupl", "Signature"}));
        // Version 2 of the public QR-code standard, online emission: the CSC id without its
        // leading zeros, the hash over "key|2|tpAmb|id" followed by the CSC.
        const QString parametros = chaveNfce + QStringLiteral("|2|2|2");
        // The CSC is appended to the parameters with no separator, and the digest is upper-case
        // hex. The CSC itself never appears in the URL, only through this hash.
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash((parametros + csc).toUtf8(), QCryptographicHash::Sha1)
                .toHex()
                .toUpper());
        // The URL is the homologation base, "?p=", the four parameters, a "|" and the hash, in
        // that order.
        QCOMPARE(QString::fromUtf8(nfe.child("infNFeSupl").child_value("qrCode")),
                 urlQrCode + QStringLiteral("?p=") + parametros + QLatin1Char('|') + hash);
        // urlChave holds the consultation URL alone, with no parameters.
        QCOMPARE(QString::fromUtf8(nfe.child("infNFeSupl").child_value("urlChave")), urlConsulta);
        // The reference points at "#NFe" plus the key. The "referência a outro Id" row in
        // rejeicoes appends a digit to it and gets 298.
        QCOMPARE(QString::fromUtf8(
                     nfe.child("Signature").child("SignedInfo").child("Reference").attribute("URI").value()),
                 QStringLiteral("#NFe") + chaveNfce);

        // Verifies the signature over infNFe with m_cert's public key. The next line shows the
        // same check fails with the other certificate, so it depends on the key, not merely on the
        // signature's form.
        const teste::ResultadoFerramenta certo =
            teste::verificarAssinatura(assinado, m_cert.pem, QStringLiteral("infNFe"));
        QVERIFY2(certo.ok, qPrintable(certo.saida));
        QVERIFY(!teste::verificarAssinatura(assinado, m_outroCert.pem, QStringLiteral("infNFe")).ok);
    }

    void assinaNfeSemQrCodeESubstituiAssinaturaAnterior()
    {
        const QString assinado = assinar(fixture(QStringLiteral("nfe_homologacao.xml")));
        QVERIFY(!assinado.isEmpty());
        // Signing an already signed document again must leave exactly one Signature, which still
        // verifies.
        const QString deNovo = assinar(assinado);
        pugi::xml_document doc;
        QVERIFY(doc.load_string(deNovo.toUtf8().constData()));
        QCOMPARE(filhos(doc.child("NFe")), (QStringList{"infNFe", "Signature"}));
        const teste::ResultadoFerramenta r =
            teste::verificarAssinatura(deNovo, m_cert.pem, QStringLiteral("infNFe"));
        QVERIFY2(r.ok, qPrintable(r.saida));
        // No editing characters between tags, as the tax authority requires.
        QVERIFY(!deNovo.contains(QLatin1Char('\n')));
    }

    // Each row overrides one field of an otherwise valid NFC-e signing request. motivo is a piece
    // of text the reason must contain, not the whole reason.
    void falhasDaAssinatura_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("senha errada")
            << "senhaCertificado" << QJsonValue("errada") << "Senha do certificado A1 incorreta";
        QTest::newRow("certificado ausente")
            << "caminhoCertificado" << QJsonValue("/nao/existe.pfx") << "não encontrado";
        QTest::newRow("arquivo que não é PKCS#12")
            << "caminhoCertificado" << QJsonValue(teste::dados(QStringLiteral("nfe_homologacao.xml")))
            << "PKCS#12";
        // A file far larger than any certificate is refused without being read whole.
        const QString grande = m_pasta.filePath(QStringLiteral("grande.pfx"));
        {
            // The block closes the file before the rows use it. Resizing to 64 MiB makes it larger
            // than any certificate without writing its bytes one by one.
            QFile f(grande);
            // A failing QVERIFY here aborts the data function, so none of the rows below are
            // added.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(64 * 1024 * 1024));
        }
        QTest::newRow("arquivo grande demais para um certificado")
            << "caminhoCertificado" << QJsonValue(grande) << "mais de 1024 kB";
        // Type 2 is refused with a reason naming A3, and type 0 as invalid. The requests elsewhere
        // use type 1.
        QTest::newRow("A3") << "certificadoTipo" << QJsonValue(2) << "A3";
        QTest::newRow("tipo 0") << "certificadoTipo" << QJsonValue(0) << "Tipo de certificado inválido";
        QTest::newRow("XML malformado") << "xmlOriginal" << QJsonValue("<NFe><infNFe>") << "XML inválido";
        QTest::newRow("XML vazio") << "xmlOriginal" << QJsonValue("  ") << "vazio";
        QTest::newRow("raiz não é NFe") << "xmlOriginal" << QJsonValue("<nota/>") << "raiz deve ser NFe";
        // The root element is a valid NFe; only the DOCTYPE, with its internal entity, causes the
        // refusal.
        QTest::newRow("DOCTYPE")
            << "xmlOriginal"
            << QJsonValue(
                   "<!DOCTYPE NFe [<!ENTITY e \"x\">]><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>")
            << "DOCTYPE";
        // These two rows apply to the NFC-e alone, since falhasDaAssinatura always signs on the
        // NFC-e route.
        QTest::newRow("NFC-e sem CSC") << "csc" << QJsonValue("") << "CSC não informado";
        QTest::newRow("NFC-e idToken não numérico") << "idToken" << QJsonValue("abc") << "idToken inválido";
    }

    // An envEvento holds up to 20 events: a larger lot is refused before any of it is signed.
    void loteDeEventosAcimaDoLeiaute_data()
    {
        // 20 is the largest lot accepted and 21 the first refused; 1000 shows that a far larger
        // lot is refused the same way.
        QTest::addColumn<int>("eventos");
        QTest::addColumn<int>("status");
        QTest::newRow("20 eventos") << 20 << 200;
        QTest::newRow("21 eventos") << 21 << 400;
        QTest::newRow("1000 eventos") << 1000 << 400;
    }

    void loteDeEventosAcimaDoLeiaute()
    {
        QFETCH(int, eventos);
        QFETCH(int, status);
        const QString um = eventoCancelamento(chaveNfe, QStringLiteral("135250000000001"));
        // The slice from "<evento " up to "</envEvento>" is the single event element. The head
        // before it and the tail from "</envEvento>" on are kept to wrap the lot.
        const qsizetype inicio = um.indexOf(QLatin1String("<evento "));
        const qsizetype fim = um.indexOf(QLatin1String("</envEvento>"));
        QString evento = um.mid(inicio, fim - inicio);
        QString lote;
        // Each copy gets its own nSeqEvento (i + 1) and replaces every `01">` with the two-digit
        // number, so copy i = 4 ends in `05">`. From i = 99 on, the number has three digits, as in
        // `100">`.
        for (int i = 0; i < eventos; ++i)
            lote +=
                QString(evento)
                    .replace(QLatin1String("<nSeqEvento>1<"), QStringLiteral("<nSeqEvento>%1<").arg(i + 1))
                    .replace(QLatin1String("01\">"),
                             QStringLiteral("%1\">").arg(i + 1, 2, 10, QLatin1Char('0')));
        // The lot goes back between the original head and tail, so the envelope matches a
        // one-event request except for its event count.
        const servico::Resposta r = m_servico->assinarEvento(
            pedidoEvento(chaveNfe, um.left(inicio) + lote + um.mid(fim), "XmlOriginal"));
        QCOMPARE(r.status, status);
        // One signature per event: the count of "</Signature>" must equal the number of events.
        if (status == 200) {
            QCOMPARE(
                r.corpo.value(QStringLiteral("xmlAssinado")).toString().count(QLatin1String("</Signature>")),
                eventos);
        } else {
            // A refused lot yields no signed text at all, not a signed prefix of it.
            QVERIFY2(r.corpo.value(QStringLiteral("motivo")).toString().contains(QStringLiteral("até 20")),
                     qPrintable(r.corpo.value(QStringLiteral("motivo")).toString()));
            QVERIFY(!r.corpo.contains(QStringLiteral("xmlAssinado")));
        }
    }

    // QJsonObject::insert replaces a key that is already there, so each row changes exactly one
    // field of the fixture's request.
    void falhasDaAssinatura()
    {
        QFETCH(QString, campo);
        QFETCH(QJsonValue, valor);
        QFETCH(QString, motivo);
        QJsonObject pedido = pedidoAssinatura(fixture(QStringLiteral("nfce_homologacao.xml")));
        pedido.insert(campo, valor);
        const servico::Resposta r = m_servico->assinar(pedido, servico::Modelo::Nfce);
        QCOMPARE(r.status, 400);
        QVERIFY2(r.corpo.value(QStringLiteral("motivo")).toString().contains(motivo),
                 qPrintable(r.corpo.value(QStringLiteral("motivo")).toString()));
        QVERIFY(!r.corpo.contains(QStringLiteral("xmlAssinado")));
    }

    void transmissaoAutorizaEGravaNfeProc()
    {
        const QString assinado = assinar(fixture(QStringLiteral("nfce_homologacao.xml")));
        const QString caminho = caminhoDocumento(chaveNfce);
        const servico::Resposta r =
            m_servico->transmitir(pedidoTransmissao(assinado, caminho), servico::Modelo::Nfce);
        // HTTP 200 together with the authority-style status "100" is what the tests treat as an
        // authorisation.
        QCOMPARE(r.status, 200);
        QCOMPARE(r.corpo.value(QStringLiteral("status")).toString(), QStringLiteral("100"));
        const QString protocolo = r.corpo.value(QStringLiteral("protocolo")).toString();
        // The protocol number is exactly 15 digits.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{15}$")).match(protocolo).hasMatch());
        QCOMPARE(r.corpo.value(QStringLiteral("chaveNFe")).toString(), chaveNfce);
        // The service reports the path it wrote. Here that is the requested one;
        // gravaNoArquivoDeMesmoNomeEmOutraCaixa shows a case where it differs.
        QCOMPARE(r.corpo.value(QStringLiteral("caminhoGravado")).toString(), caminho);
        // The CSC goes back masked: its length and dashes only.
        QCOMPARE(r.corpo.value(QStringLiteral("cscUtilizado")).toString(),
                 QStringLiteral("***-***********-*****-****"));

        // The file on disk and xmlAutorizado in the answer must hold the same text.
        const QString arquivo = QString::fromUtf8(teste::ler(caminho));
        QCOMPARE(arquivo, r.corpo.value(QStringLiteral("xmlAutorizado")).toString());
        pugi::xml_document doc;
        QVERIFY(doc.load_string(arquivo.toUtf8().constData()));
        // The protocol lives in nfeProc/protNFe/infProt, alongside the signed NFe.
        const pugi::xml_node infProt = doc.child("nfeProc").child("protNFe").child("infProt");
        QCOMPARE(QString::fromUtf8(infProt.child_value("nProt")), protocolo);
        QCOMPARE(QString::fromUtf8(infProt.child_value("cStat")), QStringLiteral("100"));
        QCOMPARE(QString::fromUtf8(infProt.child_value("chNFe")), chaveNfce);
        pugi::xml_document original;
        QVERIFY(original.load_string(assinado.toUtf8().constData()));
        // digVal must repeat the DigestValue of the signed document, which ties the protocol to
        // this signature and not just to this key.
        QCOMPARE(QString::fromUtf8(infProt.child_value("digVal")),
                 QString::fromUtf8(original.child("NFe")
                                       .child("Signature")
                                       .child("SignedInfo")
                                       .child("Reference")
                                       .child_value("DigestValue")));
        // The authorised document must validate against procNFe_v4.00.xsd from the installed
        // schema folder.
        const teste::ResultadoFerramenta schema = teste::validarSchema(
            arquivo, ServicoLocalProcesso::pastaSchemas() + QStringLiteral("/procNFe_v4.00.xsd"));
        QVERIFY2(schema.ok, qPrintable(schema.saida));
        // The authorised document keeps a signature that verifies.
        QVERIFY(teste::verificarAssinatura(arquivo, m_cert.pem, QStringLiteral("infNFe")).ok);
    }

    void mesmaChaveDuplicadaTambemAposReinicio()
    {
        const QString assinado = assinar(fixture(QStringLiteral("nfe_homologacao.xml")));
        const QString caminho = caminhoDocumento(chaveNfe);
        const servico::Resposta primeira =
            m_servico->transmitir(pedidoTransmissao(assinado, caminho), servico::Modelo::Nfe);
        QCOMPARE(primeira.corpo.value(QStringLiteral("status")).toString(), QStringLiteral("100"));
        const QByteArray gravado = teste::ler(caminho);
        const QString protocolo = primeira.corpo.value(QStringLiteral("protocolo")).toString();

        // The first pass asks the same instance again. The second asks after reiniciar, so the
        // duplicate must be found from the state file. Both times the original protocol is quoted
        // and the file stays untouched.
        for (int vez = 0; vez < 2; ++vez) {
            const servico::Resposta r =
                m_servico->transmitir(pedidoTransmissao(assinado, caminho), servico::Modelo::Nfe);
            QCOMPARE(r.status, 400);
            QCOMPARE(r.corpo.value(QStringLiteral("status")).toString(), QStringLiteral("204"));
            QVERIFY(
                r.corpo.value(QStringLiteral("motivo")).toString().contains(QStringLiteral("Duplicidade")));
            QVERIFY(r.corpo.value(QStringLiteral("motivo")).toString().contains(protocolo));
            // A duplicate must not rewrite the authorised file, not even with identical content.
            QCOMPARE(teste::ler(caminho), gravado);
            reiniciar();
        }
    }

    // The status column holds either the authority-style code or "XSD" for a schema failure.
    // motivo is a piece of text the reason must contain.
    void rejeicoes_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("antes");  // replacements before signing
        QTest::addColumn<QStringList>("depois"); // replacements after signing
        QTest::addColumn<int>("tpAmb");
        QTest::addColumn<QString>("cscTransmissao");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("motivo");
        const QString nfce = QStringLiteral("nfce_homologacao.xml");
        const QString nfe = QStringLiteral("nfe_homologacao.xml");
        // The request asks for production (tpAmb 1) while the document is a homologation one.
        QTest::newRow("produção") << nfce << QStringList() << QStringList() << 1 << csc << "109"
                                  << "produção";
        // The change is made after signing, inside the signed infNFe, so the computed digest no
        // longer matches: 297.
        QTest::newRow("conteúdo adulterado")
            << nfce << QStringList() << QStringList{"PÃO DE QUEIJO", "PÃO DE SAL"} << 2 << csc << "297"
            << "Assinatura difere do calculado";
        QTest::newRow("valor adulterado")
            << nfe << QStringList() << QStringList{"<vNF>137.50</vNF>", "<vNF>13.75</vNF>"} << 2 << csc
            << "297"
            << "Assinatura difere do calculado";
        // After signing, the reference is pointed at an Id one digit longer, which no element
        // carries: 298.
        QTest::newRow("referência a outro Id")
            << nfe << QStringList() << QStringList{"URI=\"#NFe" + chaveNfe, "URI=\"#NFe" + chaveNfe + "0"}
            << 2 << csc << "298"
            << "padrão";
        // The key and cDV are changed before signing, so the signature is valid and only the check
        // digit is wrong: 253.
        QTest::newRow("dígito verificador")
            << nfe << QStringList{chaveNfe, chaveNfe.left(43) + "2", "<cDV>1</cDV>", "<cDV>2</cDV>"}
            << QStringList() << 2 << csc << "253"
            << "Digito Verificador";
        // nNF changes before signing, so the key no longer agrees with the document even though
        // its signature verifies: 502.
        QTest::newRow("chave não confere com nNF")
            << nfe << QStringList{"<nNF>456</nNF>", "<nNF>457</nNF>"} << QStringList() << 2 << csc << "502"
            << "nNF";
        // The month of dhEmi changes before signing, so it no longer agrees with the key: 561.
        QTest::newRow("chave não confere com dhEmi")
            << nfce << QStringList{"<dhEmi>2025-06-10", "<dhEmi>2025-07-10"} << QStringList() << 2 << csc
            << "561"
            << "dhEmi";
        // The document says production while the request asks for homologation: 252.
        QTest::newRow("documento de produção") << nfe << QStringList{"<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"}
                                               << QStringList() << 2 << csc << "252"
                                               << "Ambiente";
        // The QR code was built at signing with the homologation CSC. The transmission is given
        // another CSC, so the hash it recomputes differs: 464.
        QTest::newRow("QR-Code com outro CSC") << nfce << QStringList() << QStringList() << 2 << "OUTRO-CSC"
                                               << "464"
                                               << "Hash no QR-Code";
        // Emptying natOp leaves a document that signs but fails the schema.
        QTest::newRow("schema: natOp vazio")
            << nfe << QStringList{"<natOp>Venda de mercadoria</natOp>", "<natOp></natOp>"} << QStringList()
            << 2 << csc << "XSD"
            << "natOp";
        // An empty infCpl fails the schema as well; the row name notes the fixture has no
        // infCplMensagem.
        QTest::newRow("schema: infCpl vazio (sem infCplMensagem)")
            << nfce
            << QStringList{"<infCpl>Tributos aproximados: IBS R$ 0,05 e CBS R$ 0,45 - homologação</infCpl>",
                           "<infCpl></infCpl>"}
            << QStringList() << 2 << csc << "XSD"
            << "infCpl";
    }

    // A row's document is edited before signing (antes), then after signing (depois), and then
    // transmitted to a file in m_pasta rather than in the state folder.
    void rejeicoes()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, antes);
        QFETCH(QStringList, depois);
        QFETCH(int, tpAmb);
        QFETCH(QString, cscTransmissao);
        QFETCH(QString, status);
        QFETCH(QString, motivo);
        // The local QString fixture hides the namespace function, hence the :: qualification.
        const QString documento = substituir(::fixture(fixture), antes);
        // Each edit must really change the text, so a row whose search text is missing from the
        // fixture fails here and does not pass for the wrong reason.
        QVERIFY(documento != ::fixture(fixture) || antes.isEmpty());
        const QString assinado = assinar(documento);
        QVERIFY(!assinado.isEmpty());
        const QString enviado = substituir(assinado, depois);
        QVERIFY(enviado != assinado || depois.isEmpty());
        const QString caminho = m_pasta.filePath(QStringLiteral("rejeitado.xml"));
        // The model is taken from the fixture's file name, so the request goes on the route that
        // matches the document.
        const servico::Modelo modelo =
            fixture.startsWith(QLatin1String("nfce")) ? servico::Modelo::Nfce : servico::Modelo::Nfe;

        const servico::Resposta r =
            m_servico->transmitir(pedidoTransmissao(enviado, caminho, tpAmb, cscTransmissao), modelo);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.corpo.value(QStringLiteral("status")).toString(), status);
        QVERIFY2(r.corpo.value(QStringLiteral("motivo")).toString().contains(motivo),
                 qPrintable(r.corpo.value(QStringLiteral("motivo")).toString()));
        QVERIFY(!r.corpo.contains(QStringLiteral("protocolo")));
        // A rejection writes no document at the requested path.
        QVERIFY(!QFileInfo::exists(caminho));
        // Nothing was registered: the state file is written only on an authorisation.
        QVERIFY(!QFileInfo::exists(m_servico->estado().arquivo()));
    }

    // Each row changes one field of a valid transmission. pasta.xml, vinculo.xml and quebrado.xml
    // are made in the test body: a folder, a link to a file and a link to nothing.
    void requisicaoDeTransmissaoInvalida_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("caminho relativo") << "caminhoXml" << QJsonValue("NFe.xml") << "absoluto";
        QTest::newRow("caminho sem .xml")
            << "caminhoXml" << QJsonValue(m_pasta.filePath("NFe.txt")) << "só grava arquivos .xml";
        QTest::newRow("pasta inexistente")
            << "caminhoXml" << QJsonValue("/nao/existe/NFe.xml") << "não existe";
        QTest::newRow("caminho é pasta")
            << "caminhoXml" << QJsonValue(m_pasta.filePath("pasta.xml")) << "não é um arquivo";
        // Had the path been cut at the NUL, sem_extensao.sh would have been written. The test body
        // checks that it does not exist.
        QTest::newRow("caminho com NUL")
            << "caminhoXml" << QJsonValue(m_pasta.filePath("sem_extensao.sh") + QChar(0) + ".xml")
            << "caractere de controle";
        QTest::newRow("caminho com quebra de linha")
            << "caminhoXml" << QJsonValue(m_pasta.filePath("NFe\n1.xml")) << "caractere de controle";
        QTest::newRow("caminho com DEL")
            << "caminhoXml" << QJsonValue(m_pasta.filePath("NFe\x7f.xml")) << "caractere de controle";
        // A link to an existing file and a link to nothing are both refused for being links.
        QTest::newRow("vínculo simbólico")
            << "caminhoXml" << QJsonValue(m_pasta.filePath("vinculo.xml")) << "vínculo simbólico";
        QTest::newRow("vínculo simbólico quebrado")
            << "caminhoXml" << QJsonValue(m_pasta.filePath("quebrado.xml")) << "vínculo simbólico";
        // The service matches a name regardless of case, as gravaNoArquivoDeMesmoNomeEmOutraCaixa
        // also shows, so VINCULO.xml leads to the link and is refused on any file system.
        QTest::newRow("vínculo em outra caixa")
            << "caminhoXml" << QJsonValue(m_pasta.filePath("VINCULO.xml")) << "vínculo simbólico";
        // This route's certificate password field is "senha"; falhasDaAssinatura uses
        // "senhaCertificado".
        QTest::newRow("senha errada")
            << "senha" << QJsonValue("errada") << "Senha do certificado A1 incorreta";
        // Only 1 and 2 are accepted as tpAmb.
        QTest::newRow("ambiente inválido") << "tpAmb" << QJsonValue(3) << "tpAmb inválido";
        QTest::newRow("XML malformado") << "xmlAssinado" << QJsonValue("<NFe") << "XML inválido";
    }

    // The same request is otherwise valid, so each refusal comes from the one field its row
    // changes.
    void requisicaoDeTransmissaoInvalida()
    {
        QFETCH(QString, campo);
        QFETCH(QJsonValue, valor);
        QFETCH(QString, motivo);
        // mkpath makes a folder whose name ends in ".xml", for the "caminho é pasta" row.
        QDir().mkpath(m_pasta.filePath(QStringLiteral("pasta.xml")));
        teste::escrever(m_pasta.filePath(QStringLiteral("alvo.xml")), "<NFe/>");
        // m_pasta lives for the whole test case, so on later rows these calls find the entries
        // already there. Their results are not checked.
        QFile::link(m_pasta.filePath(QStringLiteral("alvo.xml")),
                    m_pasta.filePath(QStringLiteral("vinculo.xml")));
        QFile::link(m_pasta.filePath(QStringLiteral("nao_existe.xml")),
                    m_pasta.filePath(QStringLiteral("quebrado.xml")));
        // The document is signed afresh for every row, so no row depends on another.
        QJsonObject pedido = pedidoTransmissao(assinar(fixture(QStringLiteral("nfe_homologacao.xml"))),
                                               caminhoDocumento(chaveNfe));
        pedido.insert(campo, valor);
        // The snapshot covers m_pasta only, which holds every path the rows name except the
        // default state file.
        const QMap<QString, QByteArray> antes = fotografia(m_pasta.path());
        const servico::Resposta r = m_servico->transmitir(pedido, servico::Modelo::Nfe);
        QCOMPARE(fotografia(m_pasta.path()), antes);
        // Checked apart from the snapshot, which would also catch a new file, to name the file a
        // path cut at the NUL would have produced.
        QVERIFY(!QFileInfo::exists(m_pasta.filePath(QStringLiteral("sem_extensao.sh"))));
        QCOMPARE(r.status, 400);
        // A request error carries no "status" field. That sets it apart from a simulated
        // rejection, which does.
        QVERIFY(!r.corpo.contains(QStringLiteral("status")));
        QVERIFY2(r.corpo.value(QStringLiteral("motivo")).toString().contains(motivo),
                 qPrintable(r.corpo.value(QStringLiteral("motivo")).toString()));
        // Nothing is registered for the key, so a valid retry later would still be authorised.
        QVERIFY(!m_servico->estado().autorizacao(chaveNfe));
    }

    // A crash between saving a record and finishing its document leaves the step in the state
    // file; the next start keeps the record whose document reached its file and takes back the one
    // whose document never did (nobody got its answer). Its protocol number is not given again.
    void inicioResolvePassosPendentes()
    {
        // Both documents are first authorised in full. The state is then rewritten to look as a
        // crash would have left it.
        const QString nfce = assinar(fixture(QStringLiteral("nfce_homologacao.xml")));
        const QString nfe = assinar(fixture(QStringLiteral("nfe_homologacao.xml")));
        const servico::Resposta gravada =
            m_servico->transmitir(pedidoTransmissao(nfe, caminhoDocumento(chaveNfe)), servico::Modelo::Nfe);
        const servico::Resposta perdida = m_servico->transmitir(
            pedidoTransmissao(nfce, caminhoDocumento(chaveNfce)), servico::Modelo::Nfce);
        const QString protocoloGravado = gravada.corpo.value(QStringLiteral("protocolo")).toString();
        const QString protocoloPerdido = perdida.corpo.value(QStringLiteral("protocolo")).toString();
        QVERIFY(!protocoloGravado.isEmpty() && !protocoloPerdido.isEmpty());

        // As the crash left them: both steps still due, the NFC-e's document never written.
        const QString arquivoEstado = m_servico->estado().arquivo();
        // After a normal authorisation no step is left pending.
        QJsonObject estado = QJsonDocument::fromJson(teste::ler(arquivoEstado)).object();
        QVERIFY(estado.value(QStringLiteral("pendentes")).toObject().isEmpty());
        // Pending steps are keyed by protocol, each naming its list, key and file. Both
        // authorisations are marked pending.
        estado.insert(
            QStringLiteral("pendentes"),
            QJsonObject{
                {protocoloGravado, QJsonObject{{QStringLiteral("lista"), QStringLiteral("autorizacoes")},
                                               {QStringLiteral("chave"), chaveNfe},
                                               {QStringLiteral("caminho"), caminhoDocumento(chaveNfe)}}},
                {protocoloPerdido, QJsonObject{{QStringLiteral("lista"), QStringLiteral("autorizacoes")},
                                               {QStringLiteral("chave"), chaveNfce},
                                               {QStringLiteral("caminho"), caminhoDocumento(chaveNfce)}}}});
        // The service is destroyed before the state file is edited, so the next instance reads the
        // edited state when it starts.
        m_servico.reset();
        teste::escrever(arquivoEstado, QJsonDocument(estado).toJson());
        // The NFC-e's file gets the signed document without a protocol, as if the authorised
        // document never reached it.
        teste::escrever(caminhoDocumento(chaveNfce), nfce.toUtf8());
        reiniciar();

        // The NF-e's file holds its nProt, so the record stands with its protocol.
        QCOMPARE(m_servico->estado().autorizacao(chaveNfe)->nProt, protocoloGravado);
        QVERIFY(!m_servico->estado().autorizacao(chaveNfce));
        QVERIFY(m_servico->estado().passosPendentes().isEmpty());
        // The kept record still counts: sending the NF-e again is a duplicate (204).
        const servico::Resposta deNovo =
            m_servico->transmitir(pedidoTransmissao(nfe, caminhoDocumento(chaveNfe)), servico::Modelo::Nfe);
        QCOMPARE(deNovo.corpo.value(QStringLiteral("status")).toString(), QStringLiteral("204"));
        const servico::Resposta outraVez = m_servico->transmitir(
            pedidoTransmissao(nfce, caminhoDocumento(chaveNfce)), servico::Modelo::Nfce);
        // The NFC-e, whose record was taken back, is authorised anew with a protocol different
        // from both earlier ones, and its file now holds that protocol.
        QCOMPARE(outraVez.corpo.value(QStringLiteral("status")).toString(), QStringLiteral("100"));
        const QString novo = outraVez.corpo.value(QStringLiteral("protocolo")).toString();
        QVERIFY(novo != protocoloPerdido && novo != protocoloGravado);
        QVERIFY(teste::ler(caminhoDocumento(chaveNfce)).contains("<nProt>" + novo.toUtf8() + "</nProt>"));
    }

    // A step still due whose document file cannot be read (here: larger than the service reads) tells
    // neither that its document came nor that it never did. The record is neither kept as settled nor
    // taken back: the key is answered with the reason (500) and no event is registered against it,
    // until the file can be read and the record settled by what it holds.
    void passoPendenteComArquivoIlegivelNaoSeDesfaz()
    {
        // Runs on one authorised NF-e, whose file is then made unreadable for the service.
        const QString protocolo = autorizarNfe();
        QVERIFY(!protocolo.isEmpty());
        const QString caminho = caminhoDocumento(chaveNfe);
        const QByteArray autorizado = teste::ler(caminho);
        QVERIFY(autorizado.contains("<nProt>" + protocolo.toUtf8() + "</nProt>"));

        // As a crash right after the document's rename leaves it: the step still due.
        const QString arquivoEstado = m_servico->estado().arquivo();
        // Destroyed before the state is edited, so the restart reads the edited state.
        m_servico.reset();
        QJsonObject estado = QJsonDocument::fromJson(teste::ler(arquivoEstado)).object();
        estado.insert(
            QStringLiteral("pendentes"),
            QJsonObject{{protocolo, QJsonObject{{QStringLiteral("lista"), QStringLiteral("autorizacoes")},
                                                {QStringLiteral("chave"), chaveNfe},
                                                {QStringLiteral("caminho"), caminho}}}});
        teste::escrever(arquivoEstado, QJsonDocument(estado).toJson());
        {
            // Grown to 40 MiB with zeros after the document. The authorised bytes stay at the
            // start, beyond what the service reads. The block closes the file before the restart.
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.resize(40 * 1024 * 1024));
        }
        reiniciar();

        QVERIFY(m_servico->estado().autorizacao(chaveNfe));
        QCOMPARE(m_servico->estado().autorizacao(chaveNfe)->nProt, protocolo);
        // The record and its one pending step both survive the restart unresolved.
        QCOMPARE(m_servico->estado().passosPendentes(chaveNfe).size(), 1);
        const QString xml = assinar(fixture(QStringLiteral("nfe_homologacao.xml")));
        const servico::Resposta transmissao =
            m_servico->transmitir(pedidoTransmissao(xml, caminho), servico::Modelo::Nfe);
        // 500 with no "status" field: the service cannot answer for the key. The reason names the
        // key, so the caller knows which document to look at.
        QCOMPARE(transmissao.status, 500);
        QVERIFY(!transmissao.corpo.contains(QStringLiteral("status")));
        QVERIFY2(transmissao.corpo.value(QStringLiteral("motivo")).toString().contains(chaveNfe),
                 qPrintable(transmissao.corpo.value(QStringLiteral("motivo")).toString()));
        // The cancellation gets 500 too, is not registered, and the file is neither read into nor
        // replaced.
        const servico::Resposta evento = m_servico->enviarEvento(envioDeCancelamento(chaveNfe, protocolo));
        QCOMPARE(evento.status, 500);
        QVERIFY(!m_servico->estado().cancelamento(chaveNfe));
        QCOMPARE(QFileInfo(caminho).size(), qint64(40 * 1024 * 1024));

        // Readable again: the record is settled by what the file holds, and stands.
        {
            // Truncating to the old size drops the zeros and restores the authorised bytes
            // exactly.
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.resize(autorizado.size()));
        }
        const servico::Resposta deNovo =
            m_servico->transmitir(pedidoTransmissao(xml, caminho), servico::Modelo::Nfe);
        // Now the file can be read: the pending step is settled by the nProt it finds, and the key
        // answers as a duplicate quoting that protocol.
        QCOMPARE(deNovo.corpo.value(QStringLiteral("status")).toString(), QStringLiteral("204"));
        QVERIFY(deNovo.corpo.value(QStringLiteral("motivo")).toString().contains(protocolo));
        QVERIFY(m_servico->estado().passosPendentes().isEmpty());
        QCOMPARE(teste::ler(caminho), autorizado);
        // With the record settled, the cancellation that got 500 before is registered (135).
        QCOMPARE(m_servico->enviarEvento(envioDeCancelamento(chaveNfe, protocolo))
                     .corpo.value(QStringLiteral("status"))
                     .toString(),
                 QStringLiteral("135"));
    }

    void gravaNoArquivoDeMesmoNomeEmOutraCaixa()
    {
        // The entry forms write "Nfe<key>.xml"; on Windows "NFe<key>.xml" names the same file.
        const QString escrito =
            QDir(m_estado->path()).filePath(QStringLiteral("Nfe") + chaveNfe + QStringLiteral(".xml"));
        // The existing file holds an unauthorised "<NFe/>", so the service may replace it.
        teste::escrever(escrito, "<NFe/>");
        const servico::Resposta r =
            m_servico->transmitir(pedidoTransmissao(assinar(fixture(QStringLiteral("nfe_homologacao.xml"))),
                                                    caminhoDocumento(chaveNfe)),
                                  servico::Modelo::Nfe);
        QCOMPARE(r.corpo.value(QStringLiteral("status")).toString(), QStringLiteral("100"));
        // The service writes into the existing file under its own case, and reports that path.
        QCOMPARE(r.corpo.value(QStringLiteral("caminhoGravado")).toString(), escrito);
        QVERIFY(teste::ler(escrito).contains("<nProt>"));
        // No second file with the requested case appears; on a case-sensitive file system it
        // otherwise could.
        QVERIFY(!QFileInfo::exists(caminhoDocumento(chaveNfe)));
    }

    void cancelamentoRegistraEDepoisDuplica()
    {
        const QString protocolo = autorizarNfe();
        QVERIFY(!protocolo.isEmpty());

        // The event is signed with m_cert over infEvento, and the signature ends up inside evento,
        // after infEvento.
        const servico::Resposta assinatura = m_servico->assinarEvento(
            pedidoEvento(chaveNfe, eventoCancelamento(chaveNfe, protocolo), "XmlOriginal"));
        QCOMPARE(assinatura.status, 200);
        const QString eventoAssinado = assinatura.corpo.value(QStringLiteral("xmlAssinado")).toString();
        const teste::ResultadoFerramenta verificacao =
            teste::verificarAssinatura(eventoAssinado, m_cert.pem, QStringLiteral("infEvento"));
        QVERIFY2(verificacao.ok, qPrintable(verificacao.saida));
        pugi::xml_document doc;
        QVERIFY(doc.load_string(eventoAssinado.toUtf8().constData()));
        QCOMPARE(filhos(doc.child("envEvento").child("evento")), (QStringList{"infEvento", "Signature"}));

        // The send uses the signed text under "XmlAssinado" and writes to CaminhoXml.
        const QJsonObject envio = pedidoEvento(chaveNfe, eventoAssinado, "XmlAssinado");
        const servico::Resposta r = m_servico->enviarEvento(envio);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.corpo.value(QStringLiteral("status")).toString(), QStringLiteral("135"));
        const QString protocoloEvento = r.corpo.value(QStringLiteral("protocolo")).toString();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{15}$")).match(protocoloEvento).hasMatch());
        // The event gets its own 15-digit protocol, distinct from the authorisation's.
        QVERIFY(protocoloEvento != protocolo);
        const QString autorizado = r.corpo.value(QStringLiteral("xmlAutorizado")).toString();
        // The file written at CaminhoXml holds exactly the xmlAutorizado of the answer.
        QCOMPARE(QString::fromUtf8(teste::ler(envio.value(QStringLiteral("CaminhoXml")).toString())),
                 autorizado);
        const teste::ResultadoFerramenta schema =
            teste::validarSchema(autorizado, ServicoLocalProcesso::pastaSchemas() +
                                                 QStringLiteral("/procEventoCancNFe_v1.00.xsd"));
        QVERIFY2(schema.ok, qPrintable(schema.saida));

        // Sending again, on the same instance and then after a restart, gives 573 quoting the
        // event's protocol: the registration survives in the state file.
        for (int vez = 0; vez < 2; ++vez) {
            const servico::Resposta de_novo = m_servico->enviarEvento(envio);
            QCOMPARE(de_novo.corpo.value(QStringLiteral("status")).toString(), QStringLiteral("573"));
            QVERIFY(de_novo.corpo.value(QStringLiteral("motivo")).toString().contains(protocoloEvento));
            reiniciar();
        }
    }

    void cancelamentoRejeitado_data()
    {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<bool>("protocoloCerto");
        QTest::addColumn<QString>("justificativa");
        QTest::addColumn<int>("tpAmb");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("cnpj");      // the author of the event
        QTest::addColumn<int>("minutosDepois"); // from the authorisation to the event
        QTest::addColumn<QString>("motivo");    // a text the reason holds
        const QString justificativa = QStringLiteral("Venda cancelada a pedido do cliente");
        const QString matriz = QStringLiteral("11222333000181");
        // With 0 minutes, autorizarNfe authorises the NF-e only, so the NFC-e key has no
        // authorisation: 217.
        QTest::newRow("chave não autorizada")
            << chaveNfce << true << justificativa << 2 << "217" << matriz << 0 << "NF-e não consta";
        // The event quotes a protocol the authorisation never got: 222.
        QTest::newRow("protocolo diferente")
            << chaveNfe << false << justificativa << 2 << "222" << matriz << 0 << "Protocolo";
        // A justification this short fails the event schema.
        QTest::newRow("justificativa curta")
            << chaveNfe << true << "curta demais" << 2 << "XSD" << matriz << 0 << "schema";
        QTest::newRow("produção") << chaveNfe << true << justificativa << 1 << "109" << matriz << 0
                                  << "produção";
        // The author's CNPJ differs from the emitter in the key; the reason quotes both numbers.
        QTest::newRow("574: autor de outro CNPJ (a filial)")
            << chaveNfe << true << justificativa << 2 << "574" << QStringLiteral("11222333000262") << 0
            << "Rejeição: O autor do evento diverge do emissor da NF-e (autor 11222333000262, emitente da "
               "chave 11222333000181)";
        // One minute past the 24-hour window: 501. The reason quotes the authorisation time and
        // the window.
        QTest::newRow("501: NF-e 24 horas e um minuto depois")
            << chaveNfe << true << justificativa << 2 << "501" << matriz << 24 * 60 + 1
            << "Rejeição: Prazo de cancelamento superior ao previsto na Legislação (NF-e autorizada em "
               "2025-06-10T14:30:00-03:00, prazo de 24 horas)";
        // One minute past the NFC-e's 30-minute window: 501.
        QTest::newRow("501: NFC-e 31 minutos depois")
            << chaveNfce << true << justificativa << 2 << "501" << matriz << 31
            << "Rejeição: Prazo de cancelamento superior ao previsto na Legislação (NFC-e autorizada em "
               "2025-06-10T14:30:00-03:00, prazo de 30 minutos)";
    }

    void cancelamentoRejeitado()
    {
        QFETCH(QString, chave);
        QFETCH(bool, protocoloCerto);
        QFETCH(QString, justificativa);
        QFETCH(int, tpAmb);
        QFETCH(QString, status);
        QFETCH(QString, cnpj);
        QFETCH(int, minutosDepois);
        QFETCH(QString, motivo);
        // The NFC-e is authorised only when a row both moves the clock and uses its key. The
        // "chave não autorizada" row uses the NFC-e key with 0 minutes, so the NF-e is authorised
        // instead and the NFC-e key is left without an authorisation.
        const QString protocolo = autorizarNfe(minutosDepois && chave == chaveNfce);
        QVERIFY(!protocolo.isEmpty());
        // The clock moves after the authorisation, so the window is measured from it.
        m_agora = m_agora.addSecs(minutosDepois * 60);
        const QString evento = eventoCancelamento(
            chave, protocoloCerto ? protocolo : QStringLiteral("135259999999999"), justificativa, cnpj);
        const servico::Resposta assinatura =
            m_servico->assinarEvento(pedidoEvento(chave, evento, "XmlOriginal"));
        // Signing must succeed, so each rejection below comes from sending the event, not from
        // signing it.
        QCOMPARE(assinatura.status, 200);
        const QJsonObject envio = pedidoEvento(
            chave, assinatura.corpo.value(QStringLiteral("xmlAssinado")).toString(), "XmlAssinado", tpAmb);
        const servico::Resposta r = m_servico->enviarEvento(envio);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.corpo.value(QStringLiteral("status")).toString(), status);
        QVERIFY2(r.corpo.value(QStringLiteral("motivo")).toString().contains(motivo),
                 qPrintable(r.corpo.value(QStringLiteral("motivo")).toString()));
        // A rejected event writes no file and registers no cancellation.
        QVERIFY(!QFileInfo::exists(envio.value(QStringLiteral("CaminhoXml")).toString()));
        QVERIFY(!m_servico->estado().cancelamento(chave));
    }

    // Within its window, a cancellation is registered: 30 minutes for the NFC-e, 24 hours for the
    // NF-e, counted from the authorisation.
    void cancelamentoNoPrazo_data()
    {
        // Exactly 30 minutes and exactly 24 hours are accepted. With the 31-minute and
        // 24-hours-and-one-minute rows of cancelamentoRejeitado, each window is pinned on both
        // sides.
        QTest::addColumn<bool>("nfce");
        QTest::addColumn<int>("minutosDepois");
        QTest::newRow("NFC-e 30 minutos depois") << true << 30;
        QTest::newRow("NF-e 24 horas depois") << false << 24 * 60;
    }
    void cancelamentoNoPrazo()
    {
        QFETCH(bool, nfce);
        QFETCH(int, minutosDepois);
        const QString chave = nfce ? chaveNfce : chaveNfe;
        const QString protocolo = autorizarNfe(nfce);
        QVERIFY(!protocolo.isEmpty());
        // The clock moves by the row's minutes after authorising and before the event is signed
        // and sent.
        m_agora = m_agora.addSecs(minutosDepois * 60);
        const servico::Resposta r = m_servico->enviarEvento(envioDeCancelamento(chave, protocolo));
        QCOMPARE(r.corpo.value(QStringLiteral("status")).toString(), QStringLiteral("135"));
        QVERIFY(m_servico->estado().cancelamento(chave));
    }

    // A file that holds an authorised document or a registered event is never replaced by another
    // document: neither by the authorisation of another key nor by an event. Nor is a file that may
    // hold one: the document in another encoding, with bytes after its root, or one that cannot be
    // read.
    void naoSubstituiDocumentoAutorizado_data()
    {
        QTest::addColumn<QString>("alvo");        // what the file holds: "nfeProc" or "procEvento"
        QTest::addColumn<QString>("operacao");    // "transmitir" another key, or send an "evento"
        QTest::addColumn<bool>("estadoNovo");     // the simulator lost its state (another installation)
        QTest::addColumn<QString>("codificacao"); // how the file stores it (see recodificar)
        QTest::addColumn<QString>("motivo");
        // The reason every row but the unreadable file must contain.
        const QString autorizado = QStringLiteral("já autorizado");
        QTest::newRow("outra chave sobre nfeProc") << "nfeProc"
                                                   << "transmitir" << false << "utf-8" << autorizado;
        QTest::newRow("evento sobre nfeProc") << "nfeProc"
                                              << "evento" << false << "utf-8" << autorizado;
        QTest::newRow("outra chave sobre procEvento") << "procEvento"
                                                      << "transmitir" << false << "utf-8" << autorizado;
        QTest::newRow("mesma chave sobre nfeProc de outro estado")
            << "nfeProc"
            << "transmitir" << true << "utf-8" << autorizado;
        // Each of these encodings is tried both against another key and against the same key once
        // the state has been lost.
        for (const char *codificacao : {"utf-16le", "utf-16be", "latin-1", "bytes depois da raiz"}) {
            QTest::addRow("outra chave sobre nfeProc em %s", codificacao)
                << "nfeProc"
                << "transmitir" << false << codificacao << autorizado;
            QTest::addRow("mesma chave sobre nfeProc de outro estado em %s", codificacao)
                << "nfeProc"
                << "transmitir" << true << codificacao << autorizado;
        }
        QTest::newRow("evento sobre nfeProc em utf-16le") << "nfeProc"
                                                          << "evento" << false << "utf-16le" << autorizado;
        QTest::newRow("outra chave sobre procEvento em utf-16be")
            << "procEvento"
            << "transmitir" << false << "utf-16be" << autorizado;
        // The file is too large to read, so the service cannot tell what it holds, and its reason
        // says it could not be read.
        QTest::newRow("outra chave sobre arquivo grande demais para ler")
            << "nfeProc"
            << "transmitir" << false << "grande demais"
            << "não pôde ser lido";
    }

    void naoSubstituiDocumentoAutorizado()
    {
        QFETCH(QString, alvo);
        QFETCH(QString, operacao);
        QFETCH(bool, estadoNovo);
        QFETCH(QString, codificacao);
        QFETCH(QString, motivo);
        // Every row starts from the NF-e authorised into its file in the state folder.
        const QString protocolo = autorizarNfe();
        QVERIFY(!protocolo.isEmpty());
        QString arquivo = caminhoDocumento(chaveNfe);
        // For the procEvento rows, the cancellation is registered and its event file becomes the
        // target.
        if (alvo == QLatin1String("procEvento")) {
            const QJsonObject envio = envioDeCancelamento(chaveNfe, protocolo);
            QCOMPARE(m_servico->enviarEvento(envio).corpo.value(QStringLiteral("status")).toString(),
                     QStringLiteral("135"));
            arquivo = envio.value(QStringLiteral("CaminhoXml")).toString();
        }
        // The file is copied out and the service restarted on an empty state folder. The new state
        // knows nothing of the key, so only what the file holds can stop it being replaced.
        if (estadoNovo) {
            const QString copia = m_pasta.filePath(QStringLiteral("NFe") + chaveNfe + QStringLiteral(".xml"));
            // Removed first because QFile::copy does not overwrite an existing file.
            QFile::remove(copia);
            QVERIFY(QFile::copy(arquivo, copia));
            arquivo = copia;
            m_estado = std::make_unique<QTemporaryDir>();
            reiniciar();
        }
        recodificar(arquivo, codificacao);
        // These bytes are what the file must still hold after the refusal.
        const QByteArray gravado = teste::ler(arquivo);

        servico::Resposta r;
        if (operacao == QLatin1String("evento")) {
            // The cancellation is aimed at the authorised document's file instead of its own.
            QJsonObject envio = envioDeCancelamento(chaveNfe, protocolo);
            envio.insert(QStringLiteral("CaminhoXml"), arquivo);
            r = m_servico->enviarEvento(envio);
            QVERIFY(!m_servico->estado().cancelamento(chaveNfe));
        } else {
            // With the state kept, the NFC-e is sent onto the NF-e's file (another key). With a
            // new state, the same NF-e is sent again onto its copy.
            const bool outraChave = !estadoNovo;
            const QString xml = assinar(fixture(outraChave ? QStringLiteral("nfce_homologacao.xml")
                                                           : QStringLiteral("nfe_homologacao.xml")));
            r = m_servico->transmitir(pedidoTransmissao(xml, arquivo), modeloDe(xml));
            QVERIFY(!m_servico->estado().autorizacao(outraChave ? chaveNfce : chaveNfe));
        }
        // 409 for every row, and the file is untouched byte for byte.
        QCOMPARE(r.status, 409);
        QVERIFY2(r.corpo.value(QStringLiteral("motivo")).toString().contains(motivo),
                 qPrintable(r.corpo.value(QStringLiteral("motivo")).toString()));
        QCOMPARE(teste::ler(arquivo), gravado);
    }

    void caminhoDoEventoRecusado_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("motivo");
        // The name before the NUL ends in ".sh"; a path cut at the NUL would name that file.
        QTest::newRow("NUL") << m_pasta.filePath("evento.sh") + QChar(0) + ".xml"
                             << "caractere de controle";
        QTest::newRow("relativo") << "NFe-procEventoNFe.xml"
                                  << "absoluto";
        QTest::newRow("sem .xml") << m_pasta.filePath("evento.sh") << "só grava arquivos .xml";
        QTest::newRow("vínculo simbólico") << m_pasta.filePath("evento-vinculo.xml") << "vínculo simbólico";
    }

    // Each path is refused before anything is written, and no cancellation is registered for the
    // key.
    void caminhoDoEventoRecusado()
    {
        QFETCH(QString, caminho);
        QFETCH(QString, motivo);
        const QString protocolo = autorizarNfe();
        QVERIFY(!protocolo.isEmpty());
        // The link points at the authorised NF-e in the state folder. m_pasta persists across
        // rows, so later calls find the link already there.
        QFile::link(caminhoDocumento(chaveNfe), m_pasta.filePath(QStringLiteral("evento-vinculo.xml")));
        QJsonObject envio = envioDeCancelamento(chaveNfe, protocolo);
        envio.insert(QStringLiteral("CaminhoXml"), caminho);
        const QMap<QString, QByteArray> antes = fotografia(m_pasta.path());
        const servico::Resposta r = m_servico->enviarEvento(envio);
        QCOMPARE(r.status, 400);
        QVERIFY2(r.corpo.value(QStringLiteral("motivo")).toString().contains(motivo),
                 qPrintable(r.corpo.value(QStringLiteral("motivo")).toString()));
        QCOMPARE(fotografia(m_pasta.path()), antes);
        QVERIFY(!m_servico->estado().cancelamento(chaveNfe));
    }

    // Each route takes its own model: an NF-e on the NFC-e route, or the reverse, is refused.
    void modeloDiferenteDaRota_data()
    {
        // The transmit rows sign on the matching route first, then send on the other one.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("transmitir");
        QTest::newRow("NF-e na transmissão da NFC-e") << "nfe_homologacao.xml" << true;
        QTest::newRow("NFC-e na transmissão da NF-e") << "nfce_homologacao.xml" << true;
        QTest::newRow("NF-e na assinatura da NFC-e") << "nfe_homologacao.xml" << false;
        QTest::newRow("NFC-e na assinatura da NF-e") << "nfce_homologacao.xml" << false;
    }

    void modeloDiferenteDaRota()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, transmitir);
        const QString xml = ::fixture(fixture);
        // The route opposite to the document's model.
        const servico::Modelo outra =
            modeloDe(xml) == servico::Modelo::Nfce ? servico::Modelo::Nfe : servico::Modelo::Nfce;
        servico::Resposta r;
        const QString caminho = m_pasta.filePath(QStringLiteral("rota.xml"));
        // assinar picks the right route by itself, so only the transmission is on the wrong one.
        if (transmitir)
            r = m_servico->transmitir(pedidoTransmissao(assinar(xml), caminho), outra);
        else
            r = m_servico->assinar(pedidoAssinatura(xml), outra);
        QCOMPARE(r.status, 400);
        QVERIFY2(r.corpo.value(QStringLiteral("motivo")).toString().contains(QStringLiteral("modelo")),
                 qPrintable(r.corpo.value(QStringLiteral("motivo")).toString()));
        QVERIFY(!r.corpo.contains(QStringLiteral("xmlAssinado")));
        QVERIFY(!QFileInfo::exists(caminho));
        // Neither key gets an authorisation from a wrong-route request.
        QVERIFY(!m_servico->estado().autorizacao(chaveNfe) && !m_servico->estado().autorizacao(chaveNfce));
    }

    // Model 57, no model at all, a CF-e root and an event are all refused as unsupported models.
    void danfeRecusaModeloNaoSuportado_data()
    {
        QTest::addColumn<QString>("xml");
        const QString nfe = fixture(QStringLiteral("nfe_homologacao.xml"));
        QTest::newRow("modelo 57") << QString(nfe).replace(QLatin1String("<mod>55</mod>"),
                                                           QLatin1String("<mod>57</mod>"));
        // Removing the element leaves the NF-e without any model.
        QTest::newRow("sem modelo") << QString(nfe).replace(QLatin1String("<mod>55</mod>"), QString());
        QTest::newRow("CF-e") << QStringLiteral(
            "<CFe><infCFe versao=\"0.08\"><ide><mod>59</mod></ide></infCFe></CFe>");
        QTest::newRow("evento") << eventoCancelamento(chaveNfe, QStringLiteral("135250000000001"));
    }

    void danfeRecusaModeloNaoSuportado()
    {
        QFETCH(QString, xml);
        const servico::Resposta r = m_servico->danfe(
            {{QStringLiteral("xml"), xml}, {QStringLiteral("tpImp"), 1}, {QStringLiteral("tpAmb"), 2}});
        QCOMPARE(r.status, 400);
        QVERIFY2(r.corpo.value(QStringLiteral("motivo")).toString().contains(QStringLiteral("modelo")),
                 qPrintable(r.corpo.value(QStringLiteral("motivo")).toString()));
        QVERIFY(!r.corpo.contains(QStringLiteral("pdfBase64")));
    }

    // "path" is read only when the request carries no XML, and only by the rules of the paths the
    // service writes: absolute, ending in ".xml", no control character, a regular file that is no
    // symbolic link, within the size of a request. Whatever keeps it from being read, the answer
    // is the same, so that it tells nothing of what the disk holds, and it never quotes the file.
    void danfeLeSomenteCaminhosPermitidos()
    {
        const QString pasta = m_pasta.filePath(QStringLiteral("danfe-caminhos"));
        // mkpath creates both danfe-caminhos and, inside it, a folder named pasta.xml.
        QVERIFY(QDir().mkpath(pasta + QStringLiteral("/pasta.xml")));
        const QDir d(pasta);
        const QString nfe = assinar(fixture(QStringLiteral("nfe_homologacao.xml")));
        QVERIFY(!nfe.isEmpty());
        teste::escrever(d.filePath(QStringLiteral("nfe.xml")), nfe.toUtf8());
        // Well-formed XML that is not a fiscal document, stored with and without ".xml". Its text
        // must never show up in an answer.
        const QByteArray segredo = "<chaveSecreta><valorSecreto>abc</valorSecreto></chaveSecreta>";
        teste::escrever(d.filePath(QStringLiteral("segredo")), segredo);
        teste::escrever(d.filePath(QStringLiteral("segredo.xml")), segredo);
        teste::escrever(d.filePath(QStringLiteral("malformado.xml")), "<chaveSecreta><valorSecreto>");
        // A link to a valid document, refused although its target can be read.
        QVERIFY(
            QFile::link(d.filePath(QStringLiteral("nfe.xml")), d.filePath(QStringLiteral("vinculo.xml"))));
        // Starts as a valid document, then grows to 64 MiB, beyond the size of a request.
        teste::escrever(d.filePath(QStringLiteral("grande.xml")), nfe.toUtf8());
        {
            QFile f(d.filePath(QStringLiteral("grande.xml")));
            QVERIFY(f.open(QIODevice::ReadWrite) && f.resize(64 * 1024 * 1024));
        }
        // The xml field is empty, so the service reads "path".
        const auto danfe = [this](const QString &caminho) {
            return m_servico->danfe({{QStringLiteral("xml"), QString()},
                                     {QStringLiteral("tpImp"), 1},
                                     {QStringLiteral("tpAmb"), 2},
                                     {QStringLiteral("path"), caminho}});
        };

        // Baseline: a valid path gives a PDF, whose decoded bytes start with "%PDF".
        const servico::Resposta valido = danfe(d.filePath(QStringLiteral("nfe.xml")));
        QCOMPARE(valido.status, 200);
        QVERIFY(QByteArray::fromBase64(valido.corpo.value(QStringLiteral("pdfBase64")).toString().toLatin1())
                    .startsWith("%PDF"));

        // Refused by the form of the path alone, before the disk is looked at.
        const QString anterior = QDir::currentPath();
        // With the working folder set to pasta, the relative name would reach the valid nfe.xml if
        // it were resolved. The folder is restored before any check, so a failure does not leave
        // it changed.
        QVERIFY(QDir::setCurrent(pasta));
        const servico::Resposta relativo = danfe(QStringLiteral("nfe.xml"));
        QDir::setCurrent(anterior);
        QCOMPARE(relativo.status, 400);
        QVERIFY(!relativo.corpo.contains(QStringLiteral("pdfBase64")));
        // The reason names the control character, since it depends on the path alone.
        const servico::Resposta nul =
            danfe(d.filePath(QStringLiteral("segredo")) + QChar(0) + QStringLiteral(".xml"));
        QCOMPARE(nul.status, 400);
        QVERIFY2(nul.corpo.value(QStringLiteral("motivo")).toString().contains(QStringLiteral("controle")),
                 qPrintable(nul.corpo.value(QStringLiteral("motivo")).toString()));
        // A name without ".xml" gets the same body as a missing one, so the extension is checked
        // before the disk is looked at.
        QCOMPARE(danfe(d.filePath(QStringLiteral("segredo"))).corpo,
                 danfe(d.filePath(QStringLiteral("nao-existe"))).corpo);

        // Paths of the right form that cannot be read as a document all get one answer.
        const QByteArray comum =
            QJsonDocument(danfe(d.filePath(QStringLiteral("nao-existe.xml"))).corpo).toJson();
        // The cases are well-formed non-documents, malformed XML, a folder, a link, an oversized
        // file and a missing parent folder. Each serialised body must equal the missing file's
        // answer.
        for (const char *nome : {"segredo.xml", "malformado.xml", "pasta.xml", "vinculo.xml", "grande.xml",
                                 "sem-pasta/nfe.xml"}) {
            const servico::Resposta r = danfe(d.filePath(QLatin1String(nome)));
            QCOMPARE(r.status, 400);
            QVERIFY(!r.corpo.contains(QStringLiteral("pdfBase64")));
            QCOMPARE(QJsonDocument(r.corpo).toJson(), comum);
        }
        // "Secret" would come from the files' contents and "nao-existe" from the requested path;
        // the answer holds neither.
        QVERIFY2(!comum.contains("Secret") && !comum.contains("nao-existe"), comum.constData());
    }

    // A document of more than 10 MB, within what a request may carry, is read by every route:
    // signed, transmitted and printed. (White space between its elements is all that makes it
    // large: the layout bounds what its elements hold.)
    void documentoAcimaDe10MB()
    {
        // 20 × 1024 × 1024 = 20,971,520 spaces, after a line break before <total>.
        const QString grande = fixture(QStringLiteral("nfe_homologacao.xml"))
                                   .replace(QLatin1String("<total>"),
                                            QLatin1Char('\n') + QString(20 * 1024 * 1024, QLatin1Char(' ')) +
                                                QLatin1String("<total>"));
        const QString assinado = assinar(grande);
        // The signed text is still over 20 MiB, so the padding reaches the routes tested below.
        QVERIFY(assinado.size() > 20 * 1024 * 1024);
        const QString caminho = caminhoDocumento(chaveNfe);
        // The file first holds the signed document without a protocol. The transmission replaces
        // it with the nfeProc that the path request then prints.
        teste::escrever(caminho, assinado.toUtf8());
        const servico::Resposta r =
            m_servico->transmitir(pedidoTransmissao(assinado, caminho), servico::Modelo::Nfe);
        QVERIFY2(r.corpo.value(QStringLiteral("status")).toString() == QLatin1String("100"),
                 qPrintable(r.corpo.value(QStringLiteral("motivo")).toString()));
        QVERIFY(teste::ler(caminho).contains("<nProt>"));
        // One DANFE from inline XML and one from the path, with the xml field empty.
        for (const QJsonObject &pedido :
             {QJsonObject{{QStringLiteral("xml"), assinado}, {QStringLiteral("tpImp"), 1}},
              QJsonObject{{QStringLiteral("xml"), QString()}, {QStringLiteral("path"), caminho}}}) {
            const servico::Resposta danfe = m_servico->danfe(pedido);
            QVERIFY2(danfe.status == 200, qPrintable(danfe.corpo.value(QStringLiteral("motivo")).toString()));
        }
    }

    // Elements nested far deeper than any layout goes are refused with a 400 on every route that
    // reads XML, before anything walks the tree; the service goes on serving.
    void documentoAninhadoFundoDemais_data()
    {
        QTest::addColumn<QString>("rota");
        QTest::addColumn<int>("niveis");
        // The limit plus one is the first depth refused; 150,000 and 300,000 are far beyond it.
        // Each depth runs on all seven routes, 21 rows in all.
        for (const int niveis : {servico::xml::profundidadeMaxima + 1, 150000, 300000}) {
            for (const char *rota : {"assinar NFC-e", "assinar NF-e", "transmitir", "assinar evento",
                                     "enviar evento", "DANFE", "DANFE por path"})
                QTest::addRow("%s, %d níveis", rota, niveis) << QString::fromLatin1(rota) << niveis;
        }
    }

    void documentoAninhadoFundoDemais()
    {
        QFETCH(QString, rota);
        QFETCH(int, niveis);
        // The elements of the document itself take 4 levels (or 3 in an event).
        const int extras = qMax(1, niveis - 3);
        const QString fundo =
            QStringLiteral("<a>").repeated(extras) + QStringLiteral("</a>").repeated(extras);
        // The nesting goes right after the <infAdic> tag, and in the event before <detEvento.
        const QString nfe = substituir(fixture(QStringLiteral("nfe_homologacao.xml")),
                                       {QStringLiteral("<infAdic>"), QStringLiteral("<infAdic>") + fundo});
        const QString nfce = substituir(fixture(QStringLiteral("nfce_homologacao.xml")),
                                        {QStringLiteral("<infAdic>"), QStringLiteral("<infAdic>") + fundo});
        const QString evento =
            substituir(eventoCancelamento(chaveNfe, QStringLiteral("135250000000001")),
                       {QStringLiteral("<detEvento"), fundo + QStringLiteral("<detEvento")});
        // Guards against an insertion point missing from a fixture, which would leave that route's
        // document flat.
        QVERIFY(nfe.contains(fundo) && nfce.contains(fundo) && evento.contains(fundo));
        servico::Resposta r;
        if (rota == QLatin1String("assinar NFC-e"))
            r = m_servico->assinar(pedidoAssinatura(nfce), servico::Modelo::Nfce);
        else if (rota == QLatin1String("assinar NF-e"))
            r = m_servico->assinar(pedidoAssinatura(nfe), servico::Modelo::Nfe);
        else if (rota == QLatin1String("transmitir"))
            r = m_servico->transmitir(pedidoTransmissao(nfe, caminhoDocumento(chaveNfe)),
                                      servico::Modelo::Nfe);
        else if (rota == QLatin1String("assinar evento"))
            r = m_servico->assinarEvento(pedidoEvento(chaveNfe, evento, "XmlOriginal"));
        else if (rota == QLatin1String("enviar evento"))
            r = m_servico->enviarEvento(pedidoEvento(chaveNfe, evento, "XmlAssinado"));
        else if (rota == QLatin1String("DANFE"))
            r = m_servico->danfe({{QStringLiteral("xml"), nfe}, {QStringLiteral("tpImp"), 1}});
        else {
            // The same deep NF-e, written to a file and read through "path".
            const QString caminho = m_pasta.filePath(QStringLiteral("fundo.xml"));
            teste::escrever(caminho, nfe.toUtf8());
            r = m_servico->danfe({{QStringLiteral("xml"), QString()}, {QStringLiteral("path"), caminho}});
        }
        QCOMPARE(r.status, 400);
        const QString motivo = r.corpo.value(QStringLiteral("motivo")).toString();
        if (rota != QLatin1String("DANFE por path")) // that route tells nothing of what the file holds
            QVERIFY2(
                motivo.contains(
                    QStringLiteral("aninhados em mais de %1 níveis").arg(servico::xml::profundidadeMaxima)),
                qPrintable(motivo));
        // The transmit route must not have written the document.
        QVERIFY(!QFileInfo::exists(caminhoDocumento(chaveNfe)));

        // The same document without the nesting is served.
        QVERIFY(!assinar(fixture(QStringLiteral("nfe_homologacao.xml"))).isEmpty());
    }

    // The deadline of a connection never cuts an answer: not after a route that worked longer
    // than it, nor while a long answer is still going out.
    void prazoNaoCortaRespostaEmCurso()
    {
        // 8 MiB takes long enough to go out that the 300 ms deadline could fall in the middle of
        // it.
        const qsizetype tamanho = 8 * 1024 * 1024;
        QHttpServer http;
        http.route(QStringLiteral("/lento"), QHttpServerRequest::Method::Post,
                   [tamanho](const QHttpServerRequest &requisicao, QHttpServerResponder &&resposta) {
                       // The route answers only when ServidorLocal::atender accepts the socket and
                       // request; otherwise it returns without writing anything.
                       if (!servico::ServidorLocal::atender(resposta.socket(), requisicao))
                           return;
                       // 600 ms is twice the deadline given at construction.
                       QThread::msleep(600); // work that outlasts the deadline
                       // Connection: close makes the server drop the connection after the body,
                       // which the wait below uses as its end.
                       resposta.write(QByteArray(tamanho, 'x'),
                                      {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain")},
                                       {QByteArrayLiteral("Connection"), QByteArrayLiteral("close")}},
                                      QHttpServerResponder::StatusCode::Ok);
                   });
        // A 300 ms deadline per connection.
        auto *servidor = new servico::ServidorLocal(&http, std::chrono::milliseconds(300));
        // Port 0 lets the system choose a free port, which serverPort() then reports.
        QVERIFY(servidor->listen(QHostAddress::LocalHost, 0));
        http.bind(servidor);

        QTcpSocket cliente;
        QByteArray recebido;
        // Collects bytes as they arrive. QTRY runs the event loop, so this slot fires during the
        // wait.
        connect(&cliente, &QTcpSocket::readyRead, this, [&] { recebido += cliente.readAll(); });
        cliente.connectToHost(QHostAddress::LocalHost, servidor->serverPort());
        QVERIFY(cliente.waitForConnected(5000));
        // A raw HTTP/1.1 POST with an empty body, sent to the chosen port.
        cliente.write("POST /lento HTTP/1.1\r\nHost: 127.0.0.1:" +
                      QByteArray::number(servidor->serverPort()) + "\r\nContent-Length: 0\r\n\r\n");
        // Waits up to 30 s for the server to close the connection.
        QTRY_VERIFY_WITH_TIMEOUT(cliente.state() == QAbstractSocket::UnconnectedState, 30000);
        // Takes any bytes still buffered after the close.
        recebido += cliente.readAll();
        QVERIFY2(recebido.startsWith("HTTP/1.1 200"), recebido.left(200).constData());
        // The body starts after the blank line ending the headers. It must be exactly 8 MiB, so
        // nothing was cut.
        const qsizetype corpo = recebido.indexOf("\r\n\r\n") + 4;
        QCOMPARE(recebido.size() - corpo, tamanho);
    }

    // A document with more items than the layout allows is the request's fault: 400, no PDF.
    void danfeAcimaDoLeiaute()
    {
        QString nfe = fixture(QStringLiteral("nfe_homologacao.xml"));
        // fim includes the 6 characters of "</det>", so the slice is one whole det element.
        const qsizetype inicio = nfe.indexOf(QLatin1String("<det "));
        const qsizetype fim = nfe.indexOf(QLatin1String("</det>")) + 6;
        // 1000 copies after the first item give 1001 items. The reason must mention 990.
        nfe.insert(fim, nfe.mid(inicio, fim - inicio).repeated(1000));
        const servico::Resposta r =
            m_servico->danfe({{QStringLiteral("xml"), nfe}, {QStringLiteral("tpImp"), 1}});
        QCOMPARE(r.status, 400);
        QVERIFY2(r.corpo.value(QStringLiteral("motivo")).toString().contains(QStringLiteral("990")),
                 qPrintable(r.corpo.value(QStringLiteral("motivo")).toString()));
        QVERIFY(!r.corpo.contains(QStringLiteral("pdfBase64")));
    }

    void danfeRecusaXmlIlegivel()
    {
        // Empty xml with a path to a missing file; tpImp 4 here instead of 1.
        const servico::Resposta vazio =
            m_servico->danfe({{QStringLiteral("xml"), QString()},
                              {QStringLiteral("tpImp"), 4},
                              {QStringLiteral("tpAmb"), 2},
                              {QStringLiteral("path"), m_pasta.filePath(QStringLiteral("nao-existe.xml"))}});
        QCOMPARE(vazio.status, 400);
        const servico::Resposta malformado = m_servico->danfe(
            {{QStringLiteral("xml"), QStringLiteral("<nfeProc>")}, {QStringLiteral("tpImp"), 1}});
        QCOMPARE(malformado.status, 400);
        // For inline XML, the reason may say the XML is invalid, unlike the path route, which
        // gives one common answer.
        QVERIFY(malformado.corpo.value(QStringLiteral("motivo"))
                    .toString()
                    .contains(QStringLiteral("XML inválido")));
    }
};

// Creates the application object whose event loop the sockets and the QTRY wait run on, then runs
// every slot above.
QTEST_MAIN(TstServicoLocal)
#include "tst_servico_local.moc"
