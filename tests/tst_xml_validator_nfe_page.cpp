#include "fiscal/chave_acesso.h"
#include "fiscal/xml_nfce.h"
#include "fiscal/xml_nfe.h"
#include "menu/menu_principal.h"
#include "modules/entrada_dados_nfe_page.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "modules/xml_signer_nfe_page.h"
#include "modules/xml_validator_nfe.h"
#include "modules/xml_validator_nfe_page.h"
#include "plataforma/caminhos.h"
#include "suporte/documentos_exemplo.h"
#include "validacao_comum.h"

#include <QClipboard>
#include <QDir>
#include <QSignalSpy>
#include <QThreadPool>

using namespace teste;

namespace {

QString documentoNfe()
{
    NfeState origem;
    preencherNfe(origem, 2);
    return fiscal::_montarXmlNfe(origem, QStringLiteral("2026-01-05T10:00:00-03:00"),
                                 instalacaoDosDocumentos());
}

// A document whose ICMSTot is replaced by the given one.
QString comTotais(const QString &icmsTot)
{
    QString xml = documentoNfe();
    const qsizetype inicio = xml.indexOf(QStringLiteral("<ICMSTot>"));
    const qsizetype fim = xml.indexOf(QStringLiteral("</ICMSTot>")) + 10;
    return xml.replace(inicio, fim - inicio, icmsTot);
}

} // namespace

class TstXmlValidatorNfePage : public QObject
{
    Q_OBJECT
private slots:
    void abreDoMenu()
    {
        Ambiente amb;
        auto *menu = amb.abrir<MenuPrincipal>();
        QTest::mouseClick(botao(menu, "menuItem12"), Qt::LeftButton);
        QVERIFY(qobject_cast<XmlValidatorNfePage *>(amb.paginaAtual()));
    }

    void telaInicial()
    {
        Ambiente amb;
        auto *tela = amb.abrir<XmlValidatorNfePage>();
        QCOMPARE(tela->appBar()->titulo(), QStringLiteral("Validação XML NFe"));
        QCOMPARE(botoesVisiveis(tela), QStringList({"Importar TXT / Validar XML", "Selecionar Arquivo XML",
                                                    "Importar TXT / Editar"}));
        amb.nfe.setXmlGerado(QStringLiteral("<x/>"));
        QCOMPARE(botoesVisiveis(tela), QStringList({"Importar TXT / Validar XML", "Selecionar Arquivo XML",
                                                    "Validar XML do Estado", "Importar TXT / Editar"}));
        QCOMPARE(resultado(tela), QStringLiteral("Selecione ou gere um XML para validar"));
    }

    // The ICMSTot totals of the selected file reach the state, whatever the structural check says.
    void totaisDoXmlSelecionado_data()
    {
        QTest::addColumn<QString>("icmsTot");
        QTest::addColumn<double>("vNF");
        QTest::addColumn<double>("vFrete");
        QTest::addColumn<QString>("mostrado"); // the summary: the document's vNF
        QTest::newRow("ponto") << "<ICMSTot><vNF>150.00</vNF><vFrete>5</vFrete></ICMSTot>" << 150.0 << 5.0
                               << "150.00";
        QTest::newRow("milhar e virgula")
            << "<ICMSTot><vNF>1.234,56</vNF></ICMSTot>" << 1234.56 << 0.0 << "1.234,56";
        QTest::newRow("filho ausente conta 0")
            << "<ICMSTot><vFrete>2</vFrete></ICMSTot>" << 0.0 << 2.0 << "0.00";
    }
    void totaisDoXmlSelecionado()
    {
        QFETCH(QString, icmsTot);
        QFETCH(double, vNF);
        QFETCH(double, vFrete);
        QFETCH(QString, mostrado);
        Ambiente amb;
        amb.nfe.vNF = 99;
        amb.nfe.vFrete = 99;
        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("nfe.xml"));
        escrever(arquivo, comTotais(icmsTot).toUtf8());
        amb.plataforma.proximoArquivo = arquivo;
        auto *tela = amb.abrir<XmlValidatorNfePage>();
        clicar(tela, "selecionarXml");
        QTRY_VERIFY(amb.nfe.xmlGerado);
        QCOMPARE(*amb.nfe.vNF, vNF);
        QCOMPARE(*amb.nfe.vFrete, vFrete);
        QCOMPARE(*amb.nfe.vBC, 0.0);
        QCOMPARE(rotulo(tela, "resumoTotal"), QStringLiteral("VALOR TOTAL: R$ ") + mostrado);
        if (vNF == 0)
            QCOMPARE(resultado(tela), QStringLiteral("❌ XML COM ERROS DE LAYOUT"));
    }

    // Totals that cannot be read by their exact names, or no ICMSTot at all: the state keeps its own.
    // The structural check compares local names, so it finds a prefixed ICMSTot. The summary shows
    // the document's total, never the state's: none read is 0.00.
    void totaisNaoLidos_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("valido");
        QTest::newRow("prefixado") << comTotais(
                                          QStringLiteral("<nfe:ICMSTot xmlns:nfe=\"urn:x\"><nfe:vNF>150.00"
                                                         "</nfe:vNF></nfe:ICMSTot>"))
                                   << true;
        QTest::newRow("sem ICMSTot") << comTotais(QString()) << false;
        QTest::newRow("nao analisa") << QStringLiteral("<NFe><ICMSTot><vNF>1</vNF></NFe>") << false;
    }
    void totaisNaoLidos()
    {
        QFETCH(QString, xml);
        QFETCH(bool, valido);
        Ambiente amb;
        amb.nfe.vNF = 42;
        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("nfe.xml"));
        escrever(arquivo, xml.toUtf8());
        amb.plataforma.proximoArquivo = arquivo;
        auto *tela = amb.abrir<XmlValidatorNfePage>();
        clicar(tela, "selecionarXml");
        QTRY_COMPARE(*amb.nfe.xmlGerado, xml);
        QCOMPARE(*amb.nfe.vNF, 42.0);
        QCOMPARE(resultado(tela), valido ? QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO")
                                         : QStringLiteral("❌ XML COM ERROS DE LAYOUT"));
        QCOMPARE(rotulo(tela, "resumoTotal"), QStringLiteral("VALOR TOTAL: R$ 0.00"));
    }

    void nfceSelecionadaAqui()
    {
        Ambiente amb;
        NfceState origem;
        preencherNfce(origem);
        const QString nfce = fiscal::_montarXmlNfce(origem, QStringLiteral("2026-01-05T10:00:00-03:00"),
                                                    instalacaoDosDocumentos());
        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("nfce.xml"));
        escrever(arquivo, nfce.toUtf8());
        amb.plataforma.proximoArquivo = arquivo;
        auto *tela = amb.abrir<XmlValidatorNfePage>();
        clicar(tela, "selecionarXml");
        QTRY_COMPARE(resultado(tela), QStringLiteral("❌ XML COM ERROS DE LAYOUT"));
        QCOMPARE(tela->_erros, QStringList{QStringLiteral("Campo <mod> valor incorreto: 65 (esperado 55)")});
        QCOMPARE(*amb.nfe.xmlGerado, nfce);
        QVERIFY(!amb.nfce.xmlGerado);
    }

    void falhaDaSelecao()
    {
        Ambiente amb;
        amb.plataforma.proximoArquivo = amb.pastaTemporaria.filePath(QStringLiteral("sumiu.xml"));
        auto *tela = amb.abrir<XmlValidatorNfePage>();
        clicar(tela, "selecionarXml");
        QTRY_COMPARE(amb.snackBars().size(), 1);
        QVERIFY2(amb.snackBars().first().startsWith(
                     QStringLiteral("Erro ao processar XML: Não foi possível ler ")),
                 qPrintable(amb.snackBars().first()));
    }

    void selecionarAutorizado()
    {
        Ambiente amb;
        amb.nfe.xmlGerado = QStringLiteral("<anterior/>");
        const QString autorizado = amb.pastaTemporaria.filePath(QStringLiteral("autorizado.xml"));
        escreverAutorizado(autorizado);
        amb.plataforma.proximoArquivo = autorizado;
        auto *tela = amb.abrir<XmlValidatorNfePage>();
        clicar(tela, "selecionarXml");
        QTRY_COMPARE(tituloDoDialogo(amb.dialogoAberto()), QStringLiteral("Arquivo já Transmitido"));
        QCOMPARE(*amb.nfe.xmlGerado, QStringLiteral("<anterior/>"));
        QVERIFY(!amb.nfe.vNF);
        fecharDialogo(amb, "retornarXmlBloqueado");
        QCOMPARE(amb.paginaAtual(), tela);
    }

    // The fixture sale through "Importar TXT / Validar XML": a document file named by the key that
    // passes the structural check, the item's ICMS values in the state, the totals of the XML.
    void txtValidarXml()
    {
        Ambiente amb;
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas/nfe"));
        configurar(amb.nfe, notas, 2);
        amb.plataforma.proximoArquivo = fixture(QStringLiteral("nfe_venda.txt"));
        auto *tela = amb.abrir<XmlValidatorNfePage>();
        clicar(tela, "importarTxtValidarXml");
        QTRY_COMPARE(resultado(tela), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
        const QString chave = chaveDoMes(QStringLiteral("55"), QStringLiteral("1"), QStringLiteral("456"),
                                         QStringLiteral("45600001"));
        const QString nome = QStringLiteral("NFe") + chave + QStringLiteral(".xml");
        QCOMPARE(amb.snackBars(),
                 QStringList{QStringLiteral("✅ NFe TXT Importado e XML Sincronizado: ") + nome});
        const QString gravado = QString::fromUtf8(ler(QDir(notas).filePath(nome)));
        QCOMPARE(XmlValidatorNfe::validarComErros(gravado), QStringList());
        QCOMPARE(*amb.nfe.xmlGerado, gravado);
        QCOMPARE(amb.nfe.produtos->at(0).value("vICMS"), QStringLiteral("6.30"));
        QCOMPARE(amb.nfe.produtos->at(0).value("csosn"), QStringLiteral("900"));
        QVERIFY(gravado.contains(QStringLiteral(
            "<DFeReferenciado><chaveAcesso>35251211222333000181550010000004561102030405</chaveAcesso>"
            "<nItem>1</nItem></DFeReferenciado>")));
        QVERIFY(gravado.contains(QStringLiteral("<xNome>TRANSPORTES RAPIDO LTDA</xNome>")));
        QVERIFY(gravado.contains(QStringLiteral("<natOp>VENDA DE MERCADORIA</natOp>")));
        // The valid document leads on to the NF-e signing screen.
        clicar(tela, "prosseguirAssinatura");
        QVERIFY(qobject_cast<XmlSignerNfePage *>(amb.paginaAtual()));
        QVERIFY(gravado.contains(QStringLiteral("PROJETO NFe AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL.")));
        // The totals the screen copies back from the XML's ICMSTot.
        QCOMPARE(rotulo(tela, "resumoTotal"),
                 QStringLiteral("VALOR TOTAL: R$ ") + QString::number(*amb.nfe.vNF, 'f', 2));
        QCOMPARE(*amb.nfe.chaveAcesso, chave);
    }

    // Without a B line there is no number to write: the import stops naming the field, writes
    // nothing and leaves the state as it was.
    void txtSemNumeracao()
    {
        Ambiente amb;
        configurar(amb.nfe, {});
        amb.nfe.setXmlGerado(QStringLiteral("<anterior/>"));
        QString texto = QString::fromLatin1(ler(fixture(QStringLiteral("nfe_venda.txt"))));
        texto.remove(
            QRegularExpression(QStringLiteral("^B\\|[^\\n]*\\n"), QRegularExpression::MultilineOption));
        const QString txt = amb.pastaTemporaria.filePath(QStringLiteral("venda.txt"));
        escrever(txt, texto.toLatin1());
        amb.plataforma.proximoArquivo = txt;
        auto *tela = amb.abrir<XmlValidatorNfePage>();
        clicar(tela, "importarTxtValidarXml");
        QTRY_COMPARE(amb.snackBars().size(), 1);
        QVERIFY2(amb.snackBars().constFirst().startsWith(
                     QStringLiteral("Erro: Exception: Série (serie) não informada")),
                 qPrintable(amb.snackBars().constFirst()));
        QVERIFY(QDir(amb.pastaTemporaria.path()).entryList({QStringLiteral("*.xml")}).isEmpty());
        QCOMPARE(amb.nfe.xmlGerado, std::optional<QString>(QStringLiteral("<anterior/>")));
        Q_UNUSED(tela);
    }

    // "Editar" stopped by an authorised file of the B line's key leaves an empty document, the
    // indicators at their defaults and the B line's cNF.
    void txtEditarGuarda()
    {
        Ambiente amb;
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        configurar(amb.nfe, notas);
        escreverAutorizado(
            caminhos::arquivoDocumento(notas, chaveDoMes(QStringLiteral("55"), QStringLiteral("1"),
                                                         QStringLiteral("456"), QStringLiteral("45600001"))));
        amb.plataforma.proximoArquivo = fixture(QStringLiteral("nfe_venda.txt"));
        auto *tela = amb.abrir<XmlValidatorNfePage>();
        clicar(tela, "importarTxtEditar");
        QTRY_COMPARE(tituloDoDialogo(amb.dialogoAberto()), QStringLiteral("Arquivo já Transmitido"));
        QVERIFY(!amb.nfe.nNF && !amb.nfe.chaveAcesso && !amb.nfe.produtos && !amb.nfe.naturezaOperacao);
        QCOMPARE(amb.nfe.indFinal, 1);
        QCOMPARE(*amb.nfe.cNF, QStringLiteral("45600001"));
        QVERIFY(amb.snackBars().isEmpty());
        fecharDialogo(amb, "retornarXmlBloqueado");
        QCOMPARE(amb.paginaAtual(), tela);
    }

    void txtValidarGuarda()
    {
        Ambiente amb;
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        configurar(amb.nfe, notas);
        const QString documento =
            caminhos::arquivoDocumento(notas, chaveDoMes(QStringLiteral("55"), QStringLiteral("1"),
                                                         QStringLiteral("456"), QStringLiteral("45600001")));
        escreverAutorizado(documento);
        const QByteArray antes = ler(documento);
        amb.plataforma.proximoArquivo = fixture(QStringLiteral("nfe_venda.txt"));
        auto *tela = amb.abrir<XmlValidatorNfePage>();
        clicar(tela, "importarTxtValidarXml");
        QTRY_COMPARE(tituloDoDialogo(amb.dialogoAberto()), QStringLiteral("Arquivo já Transmitido"));
        QCOMPARE(ler(documento), antes);
        QVERIFY(!amb.nfe.xmlGerado);
        QCOMPARE(amb.nfe.produtos->size(), 2);
        QCOMPARE(amb.nfe.indPres, 9);
        Q_UNUSED(tela);
    }

    void txtEditar()
    {
        Ambiente amb;
        configurar(amb.nfe, {});
        amb.plataforma.proximoArquivo = fixture(QStringLiteral("nfe_venda.txt"));
        auto *tela = amb.abrir<XmlValidatorNfePage>();
        clicar(tela, "importarTxtEditar");
        QTRY_COMPARE(amb.snackBars(), QStringList{QStringLiteral("✅ NFe TXT Importado com sucesso.")});
        QVERIFY(!amb.nfe.xmlGerado);
        QCOMPARE(amb.nfe.notasReferenciadas.size(), 1);
        QCOMPARE(*amb.nfe.destXLgr, QStringLiteral("AV BRASIL"));
        QCOMPARE(*amb.nfe.infCplMensagem, QStringLiteral(" Pedido 7788"));
        auto *formulario = qobject_cast<EntradaDadosNfePage *>(amb.paginaAtual());
        QVERIFY(formulario);
        QTRY_COMPARE(texto(formulario, "destXNome"), QStringLiteral("COMERCIAL ANDRADE & FILHOS LTDA"));
        QCOMPARE(texto(formulario, "nNF"), QStringLiteral("456"));
        QCOMPARE(formulario->produtos(), *amb.nfe.produtos);
        formulario->fechar();
        QTRY_COMPARE(amb.paginaAtual(), tela);
    }

    // A result shown belongs to the state's current XML: back from the entry form that "Importar TXT /
    // Editar" opened and whose "SALVAR XML" writes only the file, the old result is not offered for
    // signing.
    void resultadoSegueOXmlDoEstado()
    {
        Ambiente amb;
        teste::resultadoSegueOXmlDoEstado<XmlValidatorNfePage, EntradaDadosNfePage>(
            amb, amb.nfe, documentoNfe(), QStringLiteral("importarTxtEditar"),
            QStringLiteral("nfe_venda.txt"));
    }

    // A file that holds no document, selected after a valid one, leaves no summary of the one it
    // replaced.
    void cargaSemDocumentoLimpaOResumo_data() { arquivosSemDocumento(); }
    void cargaSemDocumentoLimpaOResumo()
    {
        QFETCH(QByteArray, conteudo);
        Ambiente amb;
        teste::cargaSemDocumentoLimpaOResumo<XmlValidatorNfePage>(amb, amb.nfe, documentoNfe(), conteudo);
    }

    void txtNcmInvalido()
    {
        Ambiente amb;
        configurar(amb.nfe, {});
        QString texto = QString::fromLatin1(ler(fixture(QStringLiteral("nfe_venda.txt"))));
        texto.replace(QStringLiteral("|73182200|"), QStringLiteral("|731822|"));
        const QString txt = amb.pastaTemporaria.filePath(QStringLiteral("ncm.txt"));
        escrever(txt, texto.toLatin1());
        amb.plataforma.proximoArquivo = txt;
        auto *tela = amb.abrir<XmlValidatorNfePage>();
        QSignalSpy avisos(&amb.nfe, &DocumentoState::changed);
        clicar(tela, "importarTxtValidarXml");
        QTRY_COMPARE(tituloDoDialogo(amb.dialogoAberto()), QStringLiteral("NCM Inválido (8 dígitos)"));
        QCOMPARE(linhasDaListaNcm(amb.dialogoAberto()),
                 QStringList{QStringLiteral("• Cód: 0002 | NCM: \"731822\" | ARRUELA LISA 1/4 (AÇO)")});
        QCOMPARE(avisos.count(), 0);
        // A tap outside closes it too.
        QTest::mouseClick(amb.dialogoAberto(), Qt::LeftButton, {}, QPoint(2, 2));
        QTRY_VERIFY(!amb.dialogoAberto());
        QCOMPARE(amb.paginaAtual(), tela);
    }

    // A validation of the state's XML that ends after another XML was stored (an import that ended
    // first) is dropped: neither the old XML nor the totals read from it come back over the newer ones.
    void validacaoTardiaNaoVoltaPorCima()
    {
        Ambiente amb;
        const QString antigo =
            comTotais(QStringLiteral("<ICMSTot><vNF>150.00</vNF><vFrete>5</vFrete></ICMSTot>"));
        const QString novo = comTotais(QStringLiteral("<ICMSTot><vNF>99.00</vNF></ICMSTot>"));
        amb.nfe.setXmlGerado(antigo);
        auto *tela = amb.abrir<XmlValidatorNfePage>();
        clicar(tela, "validarXmlDoEstado");
        // Before the worker's result is back on the window's thread.
        amb.nfe.setXmlGerado(novo);
        amb.nfe.vNF = 99;
        amb.nfe.vFrete = 0;
        QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QTest::qWait(200); // the worker's result reaches the window's thread, if it is taken at all
        QCOMPARE(*amb.nfe.xmlGerado, novo);
        QCOMPARE(*amb.nfe.vNF, 99.0);
        QCOMPARE(*amb.nfe.vFrete, 0.0);
        QCOMPARE(resultado(tela), QStringLiteral("Selecione ou gere um XML para validar"));
        QVERIFY(xmlMostrado(tela).isEmpty());
    }

#ifdef Q_OS_UNIX
    // Settings saved on "1. Parâmetros Módulo" while the TXT import waits for its file win in both
    // states; the document is built for the environment in force and written to the folder in force.
    void importacaoLentaUsaConfiguracaoVigente_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<bool>("gravaDocumento");
        QTest::newRow("TXT / Validar XML") << "importarTxtValidarXml" << true;
        QTest::newRow("TXT / Editar") << "importarTxtEditar" << false;
    }
    void importacaoLentaUsaConfiguracaoVigente()
    {
        QFETCH(QString, acao);
        QFETCH(bool, gravaDocumento);
        Ambiente amb;
        importarComConfiguracaoSalvaNoMeio<XmlValidatorNfePage>(
            amb, amb.nfe, acao, QStringLiteral("nfe_venda.txt"), gravaDocumento);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(amb.nfe.naturezaOperacao, std::optional<QString>(QStringLiteral("VENDA DE MERCADORIA")));
        if (gravaDocumento)
            QVERIFY(amb.nfe.xmlGerado && amb.nfe.xmlGerado->contains(QStringLiteral(
                                             "PROJETO NFe AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL.")));
    }
#endif

    // A TXT of several megabytes with the most items an NF-e holds goes through the whole "Validar XML"
    // flow (reading, document, file, validation, display); how long it takes is a benchmark's.
    void arquivoGrande()
    {
        Ambiente amb;
        configurar(amb.nfe, {});
        QString texto = QStringLiteral("B|35|0|VENDA|55|1|10|||1|1||1|1|||1|1|1|0|\nC02|11222333000181|\n");
        const QString enchimento = QStringLiteral("M|%1|\n").arg(QString(120, u'x'));
        for (int i = 0; i < 990; ++i) {
            texto += QStringLiteral("I|%1|SEM GTIN||PRODUTO %1|10063021||5102|UN|1|10.00|10.00|SEM GTIN|\n")
                         .arg(i);
            texto += enchimento.repeated(36) + QStringLiteral("N10g|0|900|3|10|18|1.8|\n");
        }
        texto += QStringLiteral("W02|0|0|0|0|0|0|0|0|9900|0|0|0|0|0|0|0|0|0|0|9900|\nYA01|0|01|x|9900|\n");
        QVERIFY(texto.size() > 4 * 1024 * 1024);
        const QString txt = amb.pastaTemporaria.filePath(QStringLiteral("grande.txt"));
        escrever(txt, texto.toLatin1());
        amb.plataforma.proximoArquivo = txt;
        auto *tela = amb.abrir<XmlValidatorNfePage>();
        clicar(tela, "importarTxtValidarXml");
        QTRY_COMPARE_WITH_TIMEOUT(resultado(tela), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"), 60000);
        QCOMPARE(amb.nfe.produtos->size(), 990);
        // The XML box holds the whole document, wrapped on screen only; selecting and copying it gives
        // the exact text.
        auto *caixa = filho<VisorTexto>(tela, QStringLiteral("xmlNormalizado"));
        QCOMPARE(caixa->texto(), *amb.nfe.xmlGerado);
        QVERIFY(!amb.nfe.xmlGerado->contains(QLatin1Char('\n')) || caixa->iniciosDasLinhas().size() > 1);
        QVERIFY(caixa->iniciosDasLinhas().size() > amb.nfe.xmlGerado->size() / 300);
        caixa->setFocus();
        QTest::keySequence(caixa, QKeySequence::SelectAll);
        QTest::keySequence(caixa, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), *amb.nfe.xmlGerado);
    }
};

QTEST_MAIN(TstXmlValidatorNfePage)
#include "tst_xml_validator_nfe_page.moc"
