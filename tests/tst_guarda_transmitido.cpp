/*
 * Tests fiscal::_verificarSeXmlJaTransmitido, which reads a document file and returns its name,
 * document number, protocol, date and total only when the file parses and holds an element named
 * exactly nProt. It also tests fiscal::formatarDataBr, which turns a document date into
 * day/month/year hours:minutes. Each test either writes bytes into its own QTemporaryDir through
 * the local gravar helper or reads a fixture through teste::dados. It then checks the returned
 * map. The cases cover several encodings, malformed input, text after the root, the case of the
 * file name and entity declarations, and the tests share no state.
 */
#include "fiscal/guarda_transmitido.h"
#include "fiscal/xml_nfe.h"
#include "modules/nfe_state.h"
#include "suporte/arquivos.h"
#include "suporte/documentos_exemplo.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using fiscal::_verificarSeXmlJaTransmitido;

namespace {

// Replaces the fixture's recipient name in the encoding rows: its "&" must be escaped before going
// into the XML, and every letter has a Latin-1 byte, so toLatin1 keeps it whole.
const QString nomeAcentuado = QStringLiteral("PADARIA SÃO JOSÉ & FILHOS");

// What the authorised fixture reports, in UTF-8 as in Latin-1.
DadosXmlBloqueado dadosDoAutorizado()
{
    // Compared whole with QCOMPARE, so both the UTF-8 and the Latin-1 fixture must give exactly
    // these five keys and values.
    return {{"nome", "COMERCIAL ANDRADE & FILHOS LTDA"},
            {"documento", "22333444000105"},
            {"protocolo", "135260000123456"},
            {"data", "2026-01-05T09:07:03-03:00"},
            {"total", "679.80"}};
}

// Returns the path so it can go straight to the checker; the file is removed with the
// QTemporaryDir when the test ends.
QString gravar(const QTemporaryDir &pasta, const QString &nome, const QByteArray &conteudo)
{
    const QString caminho = pasta.filePath(nome);
    teste::escrever(caminho, conteudo);
    return caminho;
}

} // namespace

class TstGuardaTransmitido : public QObject
{
    Q_OBJECT
private slots:
    void autorizadaBloqueiaComOsCincoValores()
    {
        const auto dados =
            _verificarSeXmlJaTransmitido(teste::dados(QStringLiteral("guarda/nfeProc_autorizado.xml")));
        QVERIFY(dados);
        QCOMPARE(*dados, dadosDoAutorizado());
    }

    // With no recipient, nome and documento come back empty while protocol and total are still
    // read.
    void autorizadaSemDestinatario()
    {
        const auto dados =
            _verificarSeXmlJaTransmitido(teste::dados(QStringLiteral("guarda/nfce_autorizada_sem_dest.xml")));
        QVERIFY(dados);
        QCOMPARE(dados->value("nome"), QString());
        QCOMPARE(dados->value("documento"), QString());
        QCOMPARE(dados->value("protocolo"), QStringLiteral("135260000654321"));
        QCOMPARE(dados->value("total"), QStringLiteral("65.30"));
    }

    void cpfQuandoNaoHaCnpjETextoSemAparar()
    {
        QTemporaryDir pasta;
        // dest has a CPF child and a CNPJ only inside a nested group, so documento takes the CPF.
        // The name keeps its spaces, with &#227; read as ã. There is no total element, so total
        // comes back empty, and dhEmi is passed on as written.
        const QString caminho = gravar(pasta, QStringLiteral("a.xml"),
                                       "<nfeProc><NFe><infNFe><ide><dhEmi>ontem</dhEmi></ide>"
                                       "<dest><CPF>12345678909</CPF><grupo><CNPJ>1</CNPJ></grupo>"
                                       "<xNome> Jo&#227;o </xNome></dest></infNFe></NFe>"
                                       "<protNFe><infProt><nProt>1</nProt></infProt></protNFe></nfeProc>");
        const auto dados = _verificarSeXmlJaTransmitido(caminho);
        QVERIFY(dados);
        QCOMPARE(dados->value("documento"),
                 QStringLiteral("12345678909")); // a CNPJ below a child is not dest's
        QCOMPARE(dados->value("nome"), QStringLiteral(" João "));
        QCOMPARE(dados->value("data"), QStringLiteral("ontem"));
        QCOMPARE(dados->value("total"), QString());
    }

    void nomesExatos()
    {
        // Elements are found by their exact name: a prefixed nProt is no protocol.
        QTemporaryDir pasta;
        // The nProt here carries a namespace prefix, so it does not count as a protocol and the
        // file does not block.
        const QString prefixado =
            gravar(pasta, QStringLiteral("p.xml"),
                   "<n:nfeProc xmlns:n=\"http://www.portalfiscal.inf.br/nfe\"><n:protNFe>"
                   "<n:nProt>135</n:nProt></n:protNFe></n:nfeProc>");
        QVERIFY(!_verificarSeXmlJaTransmitido(prefixado));
        // Any nProt counts, also one quoted in an event's result.
        const QString evento = gravar(pasta, QStringLiteral("e.xml"),
                                      "<procEventoNFe><evento><infEvento><detEvento><nProt>135</nProt>"
                                      "</detEvento></infEvento></evento></procEventoNFe>");
        const auto dados = _verificarSeXmlJaTransmitido(evento);
        QVERIFY(dados);
        QCOMPARE(dados->value("protocolo"), QStringLiteral("135"));
        QCOMPARE(dados->value("nome"), QString());
    }

    void semProtocoloNaoBloqueia()
    {
        QTemporaryDir pasta;
        NfeState e;
        teste::preencherNfe(e);
        // A document built by the application's own builder from filled state has no protocol yet.
        const QString xml = fiscal::_montarXmlNfe(e, QStringLiteral("2026-01-05T09:07:03-03:00"),
                                                  teste::instalacaoDosDocumentos());
        QVERIFY(
            !_verificarSeXmlJaTransmitido(gravar(pasta, QStringLiteral("nao_assinado.xml"), xml.toUtf8())));
        // Signed but not yet transmitted.
        QString assinado = xml;
        // Inserts a Signature just after infNFe, as signing does, to show that a signature alone
        // does not block.
        assinado.replace(
            QLatin1String("</infNFe></NFe>"),
            QLatin1String("</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>"
                          "AAAA</SignatureValue></Signature></NFe>"));
        QVERIFY(
            !_verificarSeXmlJaTransmitido(gravar(pasta, QStringLiteral("assinado.xml"), assinado.toUtf8())));
    }

    void naoBloqueia_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        // Rows: an empty file, the word nProt in plain text, an element with text before it and no
        // root, an unclosed protNFe, and a root that never ends. The last row is UTF-16 LE: FF FE
        // is the byte-order mark, and each ASCII byte is followed by a zero. It spells
        // "<a><nProt>1</a>", whose tags do not match.
        QTest::newRow("vazio") << QByteArray();
        QTest::newRow("texto") << QByteArray("nProt 135260000123456");
        QTest::newRow("texto com elemento") << QByteArray("protocolo: <nProt>135</nProt>");
        QTest::newRow("malformado") << QByteArray("<nfeProc><protNFe><nProt>135</nProt></nfeProc>");
        QTest::newRow("raiz sem fim") << QByteArray("<nfeProc><protNFe><nProt>135</nProt></protNFe>");
        QTest::newRow("utf-16 malformado")
            << QByteArrayLiteral("\xFF\xFE<\0a\0>\0<\0n\0P\0r\0o\0t\0>\0001\0<\0/\0a\0>\0");
    }
    void naoBloqueia()
    {
        QFETCH(QByteArray, conteudo);
        QTemporaryDir pasta;
        QVERIFY(!_verificarSeXmlJaTransmitido(gravar(pasta, QStringLiteral("x.xml"), conteudo)));
    }

    void latin1ComProtocoloBloqueia()
    {
        // A document stored in Latin-1 (accented bytes that are not UTF-8) is authorised all the same.
        const QString caminho = teste::dados(QStringLiteral("guarda/nfeProc_latin1.xml"));
        // These two checks prove the fixture really is Latin-1: 0xC3 followed by "O" is not valid
        // UTF-8, but in Latin-1 it reads as "SÃO".
        const QByteArray bytes = teste::ler(caminho);
        QVERIFY(bytes.contains("<nProt>135260000123456</nProt>"));
        QVERIFY(bytes.contains("S\xC3O JO\xC3O"));
        const auto dados = _verificarSeXmlJaTransmitido(caminho);
        QVERIFY(dados);
        QCOMPARE(*dados, dadosDoAutorizado());
    }

    // The authorised document in each encoding a file of it may come in: every one blocks, and the
    // dialog shows its texts as that encoding writes them.
    void outrasCodificacoesBloqueiam_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("protocolo");
        // The fixture is read as UTF-8 with the accented name swapped in, and each row below
        // re-encodes this one text.
        const QString texto =
            QString::fromUtf8(teste::ler(teste::dados(QStringLiteral("guarda/nfeProc_autorizado.xml"))))
                .replace(QLatin1String("COMERCIAL ANDRADE &amp; FILHOS LTDA"),
                         QString(nomeAcentuado).replace(QLatin1String("&"), QLatin1String("&amp;")));
        // Proves the replace matched; otherwise every row would carry the plain ASCII name and the
        // accent checks would prove nothing.
        QVERIFY(texto.contains(QStringLiteral("JOSÉ &amp; FILHOS")));
        // What follows a whole root element in some of the files below: no part of the document.
        const QString depois = QStringLiteral("\n<!-- copiado do e-mail -->\nAtenciosamente, suporte");
        // Encodes the text plus optional trailing text, writing a byte-order mark only when bom is
        // true; the UTF-16 rows without a mark must be recognised from the bytes alone.
        const auto codificar = [&texto](QStringConverter::Encoding codificacao, bool bom,
                                        const QString &resto = QString()) {
            QStringEncoder codificador(codificacao, bom ? QStringConverter::Flag::WriteBom
                                                        : QStringConverter::Flag::Default);
            return QByteArray(codificador(texto + resto));
        };
        QTest::newRow("utf-8 com BOM") << codificar(QStringConverter::Utf8, true) << "135260000123456";
        QTest::newRow("latin-1") << texto.toLatin1() << "135260000123456";
        QTest::newRow("utf-16 LE com BOM") << codificar(QStringConverter::Utf16LE, true) << "135260000123456";
        QTest::newRow("utf-16 BE com BOM") << codificar(QStringConverter::Utf16BE, true) << "135260000123456";
        QTest::newRow("utf-16 LE sem BOM")
            << codificar(QStringConverter::Utf16LE, false) << "135260000123456";
        QTest::newRow("utf-16 BE sem BOM")
            << codificar(QStringConverter::Utf16BE, false) << "135260000123456";
        // Trailing text, a cut-off tag or a second element after a complete root still block,
        // unlike the unclosed root in naoBloqueia.
        QTest::newRow("texto depois da raiz")
            << codificar(QStringConverter::Utf8, false, depois) << "135260000123456";
        QTest::newRow("marcação cortada depois da raiz")
            << codificar(QStringConverter::Utf8, false, QStringLiteral("\n<nfeProc versao="))
            << "135260000123456";
        QTest::newRow("latin-1 com outro elemento depois da raiz")
            << (texto + QStringLiteral("<nfeProc/>")).toLatin1() << "135260000123456";
        QTest::newRow("utf-16 LE com texto depois da raiz")
            << codificar(QStringConverter::Utf16LE, true, depois) << "135260000123456";
        // Bytes that are not UTF-8 are read as Latin-1, each byte one character.
        QTest::newRow("utf-8 invalido")
            << QByteArray("<a><xNome>x</xNome><nProt>1\xC3\x28</nProt></a>") << "1\u00C3(";
        // C0 AF is an overlong form, which UTF-8 forbids, so each byte becomes one Latin-1
        // character: "À" and "¯".
        QTest::newRow("sobrelongo") << QByteArray("<a><nProt>\xC0\xAF</nProt></a>") << "\u00C0\u00AF";
    }

    void outrasCodificacoesBloqueiam()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, protocolo);
        QTemporaryDir pasta;
        const auto dados = _verificarSeXmlJaTransmitido(gravar(pasta, QStringLiteral("x.xml"), conteudo));
        QVERIFY(dados);
        QCOMPARE(dados->value("protocolo"), protocolo);
        // Only the rows built from the fixture have a protocol starting with 1352; the
        // hand-written rows hold no name, document or total.
        if (protocolo.startsWith(QLatin1String("1352"))) {
            QCOMPARE(dados->value("nome"), nomeAcentuado);
            QCOMPARE(dados->value("documento"), QStringLiteral("22333444000105"));
            QCOMPARE(dados->value("total"), QStringLiteral("679.80"));
        }
    }

    // A missing file, a folder and an empty path all give no result.
    void arquivoInexistenteOuPasta()
    {
        QTemporaryDir pasta;
        QVERIFY(!_verificarSeXmlJaTransmitido(pasta.filePath(QStringLiteral("nao_existe.xml"))));
        QVERIFY(!_verificarSeXmlJaTransmitido(pasta.path()));
        QVERIFY(!_verificarSeXmlJaTransmitido(QString()));
    }

    void nomeSemDiferencaDeCaixa()
    {
        // The entry forms write "Nfe…", the other screens look for "NFe…": one file.
        QTemporaryDir pasta;
        const QString chave = QStringLiteral("35260111222333000181550010000004571102030401");
        // The file is written as "Nfe…" and looked up as "NFe…", so this passes only if the lookup
        // ignores the case of the name.
        gravar(pasta, QStringLiteral("Nfe") + chave + QStringLiteral(".xml"),
               teste::ler(teste::dados(QStringLiteral("guarda/nfeProc_autorizado.xml"))));
        const auto dados =
            _verificarSeXmlJaTransmitido(pasta.filePath(QStringLiteral("NFe") + chave + ".xml"));
        QVERIFY(dados);
        QCOMPARE(dados->value("protocolo"), QStringLiteral("135260000123456"));
    }

    void entidadesExternasNaoSaoCarregadas()
    {
        QTemporaryDir pasta;
        const QString segredo = gravar(pasta, QStringLiteral("segredo.txt"), "CONTEUDO SECRETO");
        // The DOCTYPE declares an external entity naming a file in the same folder and an internal
        // one, and both are used in xNome.
        const QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE nfeProc [<!ENTITY e SYSTEM \"file://" +
                               segredo.toUtf8() +
                               "\"><!ENTITY i \"interna\">]><nfeProc><dest><xNome>&e;&i;</xNome>"
                               "</dest><nProt>1</nProt></nfeProc>";
        const auto dados = _verificarSeXmlJaTransmitido(gravar(pasta, QStringLiteral("x.xml"), xml));
        // The protocol is still read, so the DOCTYPE does not make the parse fail; the name must
        // hold neither entity's text, so neither kind is expanded.
        QVERIFY(dados); // the document still holds a protocol
        QVERIFY(!dados->value("nome").contains(QLatin1String("SECRETO")));
        QVERIFY(!dados->value("nome").contains(QLatin1String("interna")));
    }

    void formatarDataBr_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mostrado");
        // The document's own date and time, as written before the offset.
        QTest::newRow("com deslocamento: como escrito") << "2026-01-05T09:07:03-03:00"
                                                        << "05/01/2026 09:07";
        QTest::newRow("08:45:33-03:00") << "2026-01-05T08:45:33-03:00"
                                        << "05/01/2026 08:45";
        QTest::newRow("nao vira o dia") << "2026-01-05T22:30:00-03:00"
                                        << "05/01/2026 22:30";
        QTest::newRow("deslocamento positivo") << "2026-03-01T01:15:00+02:00"
                                               << "01/03/2026 01:15";
        QTest::newRow("Z") << "2026-01-05T09:07:03Z"
                           << "05/01/2026 09:07";
        QTest::newRow("sem deslocamento como escrito") << "2026-01-05T09:07:03"
                                                       << "05/01/2026 09:07";
        QTest::newRow("com fracao") << "2026-12-31T23:59:59.999-03:00"
                                    << "31/12/2026 23:59";
        QTest::newRow("so a data") << "2026-01-05"
                                   << "05/01/2026 00:00";
        // Text that is not a whole valid date is returned unchanged. That covers a word, an empty
        // string, February 30, hour 25 and trailing text after a valid date.
        QTest::newRow("nao e data") << "ontem"
                                    << "ontem";
        QTest::newRow("vazio") << ""
                               << "";
        QTest::newRow("dia invalido") << "2026-02-30T10:00:00-03:00"
                                      << "2026-02-30T10:00:00-03:00";
        QTest::newRow("hora invalida") << "2026-01-05T25:00:00"
                                       << "2026-01-05T25:00:00";
        QTest::newRow("texto a mais") << "2026-01-05T09:07:03-03:00 x"
                                      << "2026-01-05T09:07:03-03:00 x";
    }
    void formatarDataBr()
    {
        QFETCH(QString, texto);
        QFETCH(QString, mostrado);
        QCOMPARE(fiscal::formatarDataBr(texto), mostrado);
    }
};

QTEST_GUILESS_MAIN(TstGuardaTransmitido)
#include "tst_guarda_transmitido.moc"
