/*
 * Tests the XML generator screen for NF-e and NFC-e, opened from the main menu, including the
 * access key and its agreement with the XML's Id, cNF, serie and cDV. It covers refusals that show
 * an error in place of the document, saving into a folder asked for once, refusing to write over
 * an authorised file, and copying. The anonymous-namespace helpers pick the state and the menu
 * entry for each Modelo, so data-driven tests run the same steps for both models. A test fills the
 * state, sets notasFiscaisPath or the platform's next folder, opens the screen, and then compares
 * the text shown, the state and the files in a temporary folder.
 */
#include "menu/menu_principal.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "modules/xml_gerador_nfe_page.h"
#include "modules/xml_gerador_page.h"
#include "modules/xml_validator.h"
#include "modules/xml_validator_nfe.h"
#include "suporte/ambiente.h"
#include "suporte/arquivos.h"
#include "suporte/documentos_exemplo.h"
#include "suporte/interacao_formulario.h"
#include "suporte/xml_consulta.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace teste;

namespace {

enum class Modelo { Nfe, Nfce };

// The static_cast to the base gives both branches of the conditional the same type, so either
// state is returned as a DocumentoState.
DocumentoState &estado(Ambiente &amb, Modelo m)
{
    return m == Modelo::Nfe ? static_cast<DocumentoState &>(amb.nfe) : amb.nfce;
}

void preencher(Ambiente &amb, Modelo m)
{
    // The 2 goes with the two det elements that geradorNfeGuardaOXml counts.
    if (m == Modelo::Nfe)
        preencherNfe(amb.nfe, 2);
    else
        preencherNfce(amb.nfce);
}

// The generator of the model, opened from its menu entry over the menu.
TelaGeradorXml *abrir(Ambiente &amb, Modelo m)
{
    // Each model's screen is reached through its own menu entry, named menuItem11 or menuItem4.
    return abrirPeloMenu<TelaGeradorXml>(amb, m == Modelo::Nfe ? QStringLiteral("menuItem11")
                                                               : QStringLiteral("menuItem4"));
}

QString mostrado(QWidget *tela)
{
    return textoDoVisor(tela, "textoXml");
}

// Only file names ending in .xml, and no directories, so unrelated files in the folder do not
// count.
QStringList arquivosXml(const QString &pasta)
{
    return QDir(pasta).entryList({QStringLiteral("*.xml")}, QDir::Files);
}

// The key the state computes for what it holds now.
QString chaveDe(DocumentoState &s)
{
    // The key is computed again from the state's current fields. When none results, the empty
    // string is returned.
    s.gerarChaveAcesso();
    return s.chaveAcesso.value_or(QString());
}

} // namespace

// Registered so that Modelo can be used as a QTest data column.
Q_DECLARE_METATYPE(Modelo)

class TstXmlGeradorPages : public QObject
{
    Q_OBJECT
private slots:
    void geradorNfeGuardaOXml()
    {
        Ambiente amb;
        preencher(amb, Modelo::Nfe);
        TelaGeradorXml *tela = abrir(amb, Modelo::Nfe);
        QCOMPARE(tela->appBar()->titulo(), QStringLiteral("Gerador de XML NFe"));
        QVERIFY(amb.nfe.xmlGerado);
        QCOMPARE(mostrado(tela), *amb.nfe.xmlGerado);
        // The NF-e screen stores both the XML and its key in the state, and the key shown is that
        // same 44-character key.
        QCOMPARE(tela->chave(), *amb.nfe.chaveAcesso);
        QCOMPARE(tela->chave().size(), 44);
        QCOMPARE(XmlValidatorNfe::validarComErros(tela->xml()), QStringList());
        XmlConsulta doc(tela->xml());
        QCOMPARE(doc.texto("//infNFe/@Id"), QStringLiteral("NFe") + tela->chave());
        QCOMPARE(doc.texto("//ide/mod"), QStringLiteral("55"));
        QCOMPARE(doc.contar("//det"), 2);
        // Nothing asked, nothing shown on opening without a notes folder.
        QCOMPARE(amb.dialogoAberto(), nullptr);
    }

    // The generator writes "00000001" and "1" for a missing cNF and series; its key is built from the
    // same values, so that Id, cNF, serie and cDV agree and the structural check passes.
    void chaveComOsPadroesDoGerador_data()
    {
        // An invalid QVariant means the field is unset (nullopt), while an empty QString means it
        // is set but empty. Both must fall back to the generator's defaults.
        QTest::addColumn<QVariant>("cNF"); // an invalid QVariant: unset
        QTest::addColumn<QVariant>("serie");
        QTest::addColumn<QString>("cNFEscrito");
        QTest::addColumn<QString>("serieEscrita");
        QTest::newRow("vazios") << QVariant(QString()) << QVariant(QString()) << "00000001"
                                << "1";
        QTest::newRow("cNF ausente, serie vazia") << QVariant() << QVariant(QString()) << "00000001"
                                                  << "1";
        QTest::newRow("serie ausente") << QVariant(QStringLiteral("00000042")) << QVariant() << "00000042"
                                       << "1";
        QTest::newRow("preenchidos") << QVariant(QStringLiteral("00000042"))
                                     << QVariant(QStringLiteral("003")) << "00000042"
                                     << "3";
    }
    void chaveComOsPadroesDoGerador()
    {
        QFETCH(QVariant, cNF);
        QFETCH(QVariant, serie);
        QFETCH(QString, cNFEscrito);
        QFETCH(QString, serieEscrita);
        Ambiente amb;
        preencher(amb, Modelo::Nfe);
        amb.nfe.cNF = cNF.isValid() ? std::optional<QString>(cNF.toString()) : std::nullopt;
        amb.nfe.serie = serie.isValid() ? std::optional<QString>(serie.toString()) : std::nullopt;
        TelaGeradorXml *tela = abrir(amb, Modelo::Nfe);
        const XmlConsulta doc(tela->xml());
        QCOMPARE(doc.texto("//ide/cNF"), cNFEscrito);
        QCOMPARE(doc.texto("//ide/serie"), serieEscrita);
        const QString chave = tela->chave();
        QCOMPARE(chave.size(), 44);
        QCOMPARE(*amb.nfe.chaveAcesso, chave);
        QCOMPARE(doc.texto("//infNFe/@Id"), QStringLiteral("NFe") + chave);
        // The series fills offsets 22 to 24 of the key, padded with zeros, so a written "1"
        // appears as "001" and "003", written as "3", as "003".
        QCOMPARE(chave.mid(22, 3), serieEscrita.rightJustified(3, QLatin1Char('0')));
        // cNF fills offsets 35 to 42, the eight characters before the check digit.
        QCOMPARE(chave.mid(35, 8), cNFEscrito);
        // The key's last character is the check digit written as cDV.
        QCOMPARE(doc.texto("//ide/cDV"), chave.right(1));
        QCOMPARE(XmlValidatorNfe::validarComErros(tela->xml()), QStringList());
    }

    // A CSOSN without digits names no ICMS group: the screen shows why, keeps the state's XML as it
    // was and saves nothing.
    void geradorComCsosnSemDigitos()
    {
        Ambiente amb;
        preencher(amb, Modelo::Nfe);
        // The product list is copied, edited and assigned back whole, since produtos is held as an
        // optional.
        QList<ProdutoItem> itens = *amb.nfe.produtos;
        itens[1].insert(QStringLiteral("csosn"), QStringLiteral("<ICMS>"));
        amb.nfe.produtos = itens;
        // A marker XML, so the test can see the failed generation left the state's XML untouched.
        amb.nfe.xmlGerado = QStringLiteral("<anterior/>");
        const QString pasta = amb.pastaTemporaria.path();
        amb.nfe.notasFiscaisPath = pasta;
        TelaGeradorXml *tela = abrir(amb, Modelo::Nfe);
        QVERIFY(tela->xml().isEmpty());
        QVERIFY2(mostrado(tela).startsWith(QStringLiteral("❌ Erro ao gerar XML: Exception: CSOSN")),
                 qPrintable(mostrado(tela)));
        // The message names the failing item by its position counted from 1, here the second one.
        QVERIFY2(mostrado(tela).contains(QStringLiteral("item 2")), qPrintable(mostrado(tela)));
        QVERIFY2(mostrado(tela).contains(QStringLiteral("<ICMS>")), qPrintable(mostrado(tela)));
        QCOMPARE(amb.nfe.xmlGerado, std::optional<QString>(QStringLiteral("<anterior/>")));
        QVERIFY(!filho<QPushButton>(tela, "salvarXml")->isEnabled());
        QVERIFY(!filho<QPushButton>(tela, "copiarXml")->isEnabled());
        QVERIFY(arquivosXml(pasta).isEmpty());
    }

    // A state that has not been given a regime holds CRT 3, whose items need the groups of the normal
    // regime: the screen says so, names the CRT, keeps no XML and saves nothing.
    void geradorRecusaORegimeNormal()
    {
        Ambiente amb;
        preencher(amb, Modelo::Nfe);
        // A default-built NfeState holds CRT 3, so this undoes the regime that preencher set.
        amb.nfe.crt = NfeState().crt;
        QCOMPARE(amb.nfe.crt, 3);
        amb.nfe.xmlGerado = QStringLiteral("<anterior/>");
        const QString pasta = amb.pastaTemporaria.path();
        amb.nfe.notasFiscaisPath = pasta;
        TelaGeradorXml *tela = abrir(amb, Modelo::Nfe);
        QVERIFY(tela->xml().isEmpty());
        QVERIFY2(
            mostrado(tela).startsWith(QStringLiteral(
                "❌ Erro ao gerar XML: Exception: Regime tributário do emitente (CRT) 3 - Regime Normal")),
            qPrintable(mostrado(tela)));
        QVERIFY2(mostrado(tela).contains(QStringLiteral("CST")), qPrintable(mostrado(tela)));
        QCOMPARE(amb.nfe.xmlGerado, std::optional<QString>(QStringLiteral("<anterior/>")));
        QVERIFY(!filho<QPushButton>(tela, "salvarXml")->isEnabled());
        QVERIFY(arquivosXml(pasta).isEmpty());
    }

    void geradorNfceNaoGuardaOXml()
    {
        Ambiente amb;
        preencher(amb, Modelo::Nfce);
        TelaGeradorXml *tela = abrir(amb, Modelo::Nfce);
        QCOMPARE(tela->appBar()->titulo(), QStringLiteral("Gerador de XML NFC-e"));
        // Unlike NF-e, the NFC-e screen leaves xmlGerado empty in the state.
        QVERIFY(!amb.nfce.xmlGerado);
        QCOMPARE(mostrado(tela), tela->xml());
        QCOMPARE(XmlValidator::validarComErros(tela->xml()), QStringList());
        XmlConsulta doc(tela->xml());
        QCOMPARE(doc.texto("//infNFe/@Id"), QStringLiteral("NFe") + *amb.nfce.chaveAcesso);
        QCOMPARE(doc.texto("//ide/mod"), QStringLiteral("65"));
        QCOMPARE(doc.texto("//dest/xNome"), QStringLiteral("JOÃO DA SILVA"));
        // The state's QR-code text goes with the document's key.
        QVERIFY(!amb.nfce.qrCode || amb.nfce.qrCode->contains(tela->chave()));
    }

    void verificacaoAoAbrir_data()
    {
        QTest::addColumn<Modelo>("modelo");
        QTest::addColumn<QString>("prefixo");
        QTest::newRow("NF-e") << Modelo::Nfe << "NFe";
        // The entry form's spelling is the same file.
        QTest::newRow("NFC-e") << Modelo::Nfce << "Nfe";
    }
    void verificacaoAoAbrir()
    {
        QFETCH(Modelo, modelo);
        QFETCH(QString, prefixo);
        Ambiente amb;
        preencher(amb, modelo);
        const QString pasta = amb.pastaTemporaria.path();
        estado(amb, modelo).notasFiscaisPath = pasta;
        // The file is named from the key the state yields before opening, which is the key the
        // screen will compute, so the check on opening finds it.
        const QString arquivo = QDir(pasta).filePath(prefixo + chaveDe(estado(amb, modelo)) + ".xml");
        // An authorised document is put in the notes folder under the name this document would
        // take.
        const QByteArray autorizado = ler(dados(QStringLiteral("guarda/nfeProc_autorizado.xml")));
        escrever(arquivo, autorizado);

        QPointer<TelaGeradorXml> tela = abrir(amb, modelo);
        QTRY_VERIFY(amb.dialogoAberto());
        QCOMPARE(amb.dialogoAberto()->rotuloTitulo()->text(), QStringLiteral("Arquivo já Transmitido"));
        // The XML was generated (and, for the NF-e, stored) before the check.
        QCOMPARE(mostrado(tela), tela->xml());
        // The XML is shown in both models, but only the NF-e keeps it in the state.
        QCOMPARE(estado(amb, modelo).xmlGerado.has_value(), modelo == Modelo::Nfe);
        // Leaving through the blocked-file dialog closes the screen and goes back to the main
        // menu.
        clicar(amb.dialogoAberto(), "retornarXmlBloqueado");
        QTRY_VERIFY(tela.isNull());
        QCOMPARE(amb.paginaAtual()->objectName(), QStringLiteral("menuPrincipal"));
        // The authorised file is left byte for byte as it was.
        QCOMPARE(ler(arquivo), autorizado);
    }

    void salvarPedePastaUmaVez_data()
    {
        QTest::addColumn<Modelo>("modelo");
        QTest::newRow("NF-e") << Modelo::Nfe;
        QTest::newRow("NFC-e") << Modelo::Nfce;
    }
    void salvarPedePastaUmaVez()
    {
        QFETCH(Modelo, modelo);
        Ambiente amb;
        preencher(amb, modelo);
        const QString pasta = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        QDir().mkpath(pasta);
        // The fake platform answers the next folder request with this folder.
        amb.plataforma.proximaPasta = pasta;
        TelaGeradorXml *tela = abrir(amb, modelo);
        clicar(tela, "salvarXml");
        const QString nome = QStringLiteral("NFe") + tela->chave() + QStringLiteral(".xml");
        QTRY_COMPARE(arquivosXml(pasta), QStringList({nome}));
        QCOMPARE(amb.plataforma.pastasPedidas, 1);
        QCOMPARE(estado(amb, modelo).notasFiscaisPath, std::optional<QString>(pasta));
        const QString caminho = QDir(pasta).filePath(nome);
        QCOMPARE(QString::fromUtf8(ler(caminho)), mostrado(tela));
        QCOMPARE(amb.snackBars().last(), QStringLiteral("✅ XML gravado em: ") + caminho);

        // The second save goes into the folder kept, over the first file.
        escrever(caminho, "anterior");
        clicar(tela, "salvarXml");
        QTRY_COMPARE(QString::fromUtf8(ler(caminho)), mostrado(tela));
        // The kept folder is reused: no new folder request, and still one file.
        QCOMPARE(amb.plataforma.pastasPedidas, 1);
        QCOMPARE(arquivosXml(pasta).size(), 1);
        QCOMPARE(estado(amb, modelo).notasFiscaisPath, std::optional<QString>(pasta));
    }

    void pastaCancelada()
    {
        Ambiente amb;
        preencher(amb, Modelo::Nfe);
        TelaGeradorXml *tela = abrir(amb, Modelo::Nfe);
        // With no next folder set, the folder request yields none: no path is kept and no snack
        // bar appears.
        clicar(tela, "salvarXml");
        QTRY_COMPARE(amb.plataforma.pastasPedidas, 1);
        // Lets any step after the cancelled request run before the state is checked.
        QTest::qWait(10);
        QVERIFY(!amb.nfe.notasFiscaisPath);
        QVERIFY(amb.snackBars().isEmpty());
    }

    void chaveDaGravacao_data()
    {
        QTest::addColumn<Modelo>("modelo");
        QTest::addColumn<QString>("anterior"); // a key left in the state
        QTest::addColumn<bool>("numerado");    // the state holds a document's number and series
        QTest::newRow("NF-e sem numero") << Modelo::Nfe << "" << false;
        QTest::newRow("NFC-e sem numero") << Modelo::Nfce << "" << false;
        // A leftover key in the state, which must not name the saved file.
        QTest::newRow("sem numero com chave anterior")
            << Modelo::Nfe << "35260111222333000181550010000004571102030401" << false;
        QTest::newRow("numerado com chave anterior")
            << Modelo::Nfe << "35260111222333000181550010000004571102030401" << true;
    }
    void chaveDaGravacao()
    {
        QFETCH(Modelo, modelo);
        QFETCH(QString, anterior);
        QFETCH(bool, numerado);
        Ambiente amb;
        DocumentoState &s = estado(amb, modelo);
        // Only the numbered rows fill the state. The others keep the state as built, with no
        // number or series.
        if (numerado)
            preencher(amb, modelo);
        s.notasFiscaisPath = amb.pastaTemporaria.path();
        if (!anterior.isEmpty())
            s.chaveAcesso = anterior;
        TelaGeradorXml *tela = abrir(amb, modelo);
        if (numerado) {
            // The file is named after the key of the document shown, never after an older key.
            QVERIFY(tela->chave() != anterior);
            QVERIFY(mostrado(tela).contains(QStringLiteral("Id=\"NFe") + tela->chave()));
            clicar(tela, "salvarXml");
            QTRY_COMPARE(arquivosXml(*s.notasFiscaisPath), QStringList({"NFe" + tela->chave() + ".xml"}));
            return;
        }
        // After start-up there is no number to write: the screen says so in place of the document,
        // offers neither saving nor copying and writes nothing.
        QVERIFY2(
            mostrado(tela).startsWith(
                QStringLiteral("❌ Erro ao gerar XML: Exception: Número da nota (nNF)")) ||
                mostrado(tela).startsWith(QStringLiteral("❌ Erro ao gerar XML: Exception: Série (serie)")),
            qPrintable(mostrado(tela)));
        // With no document, neither saving nor an XML is offered, and nothing is stored.
        QVERIFY(!tela->findChild<QPushButton *>(QStringLiteral("salvarXml"))->isEnabled());
        QVERIFY(tela->xml().isEmpty());
        QVERIFY(arquivosXml(*s.notasFiscaisPath).isEmpty());
        QVERIFY(!s.xmlGerado.has_value());
    }

    void naoGravaSobreAutorizado()
    {
        Ambiente amb;
        preencher(amb, Modelo::Nfe);
        const QString pasta = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        QDir().mkpath(pasta);
        const QString arquivo = QDir(pasta).filePath("NFe" + chaveDe(amb.nfe) + ".xml");
        const QByteArray autorizado = ler(dados(QStringLiteral("guarda/nfeProc_autorizado.xml")));
        escrever(arquivo, autorizado);
        // No notes folder at the opening, so no check then; the save picks the folder.
        amb.plataforma.proximaPasta = pasta;
        QPointer<TelaGeradorXml> tela = abrir(amb, Modelo::Nfe);
        QCOMPARE(amb.dialogoAberto(), nullptr);
        clicar(tela, "salvarXml");
        QTRY_VERIFY(amb.dialogoAberto());
        QCOMPARE(ler(arquivo), autorizado);
        QVERIFY(amb.snackBars().isEmpty());
        clicar(amb.dialogoAberto(), "retornarXmlBloqueado");
        QTRY_VERIFY(tela.isNull());
    }

    void copiarPoeOXmlNaAreaDeTransferencia()
    {
        Ambiente amb;
        preencher(amb, Modelo::Nfe);
        TelaGeradorXml *tela = abrir(amb, Modelo::Nfe);
        clicar(tela, "copiarXml");
        // The copy goes to the fake platform's clipboard and equals the text shown, starting at
        // the NFe root element.
        QCOMPARE(amb.plataforma.areaDeTransferencia, mostrado(tela));
        QVERIFY(amb.plataforma.areaDeTransferencia.startsWith(QStringLiteral("<NFe")));
        // A single confirmation message, and no other snack bar.
        QCOMPARE(amb.snackBars(),
                 QStringList({QStringLiteral("Conteúdo copiado para a área de transferência.")}));
    }
};

QTEST_MAIN(TstXmlGeradorPages)
#include "tst_xml_gerador_pages.moc"
