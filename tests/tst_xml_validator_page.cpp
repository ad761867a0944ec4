#include "fiscal/chave_acesso.h"
#include "fiscal/xml_nfce.h"
#include "menu/menu_principal.h"
#include "modules/entrada_dados_page.h"
#include "modules/nfce_state.h"
#include "modules/xml_signer_page.h"
#include "modules/xml_validator.h"
#include "modules/xml_validator_page.h"
#include "plataforma/caminhos.h"
#include "suporte/documentos_exemplo.h"
#include "validacao_comum.h"

#include <QCoroTask>
#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QToolButton>
#include <atomic>

using namespace teste;

namespace {

// A complete NFC-e as the entry form's builder writes it, from a state of its own.
QString documentoNfce(const QString &emitente = QStringLiteral("MERCADO BOA VISTA LTDA"))
{
    NfceState origem;
    preencherNfce(origem);
    origem.emitXNome = emitente;
    return fiscal::_montarXmlNfce(origem, QStringLiteral("2026-01-05T10:00:00-03:00"),
                                  instalacaoDosDocumentos());
}

// Copies a fixture into the folder (the import then finds the folder of the imported file).
QString copia(const QTemporaryDir &pasta, const QString &nome)
{
    const QString destino = pasta.filePath(nome);
    escrever(destino, ler(fixture(nome)));
    return destino;
}

// Where a worker stops the first time it comes, until the test lets it on.
struct Retencao
{
    QSemaphore chegou;
    QSemaphore liberada;
    std::atomic<int> passagens = 0;
    void passar()
    {
        if (passagens++ == 0) {
            chegou.release();
            liberada.acquire();
        }
    }
    // Stops the next worker again.
    void rearmar()
    {
        chegou.tryAcquire(chegou.available());
        liberada.tryAcquire(liberada.available());
        passagens = 0;
    }
};

// The hold of the structural check of the test model below (a plain function, with nothing to capture).
Retencao &retencaoDaValidacao()
{
    static Retencao r;
    return r;
}

// A validation model whose structural check holds on `retencaoDaValidacao` and finds nothing, and
// that stores a validated text as the generated XML of its state; the imports' own steps are the
// test's work, so it has none.
class ModeloRetido final : public ValidacaoDoModelo
{
public:
    explicit ModeloRetido(DocumentoState &estado) : m_estado(estado) {}
    QStringList validar(const QString &) const override
    {
        retencaoDaValidacao().passar();
        return {};
    }
    void guardarXmlGerado(const QString &xml, const LeituraDoXml &) const override
    {
        m_estado.setXmlGerado(xml);
    }
    fiscal::ResultadoTxt lerTxt(DocumentoState &, const QString &, const QString &, fiscal::FimImportacao,
                                const Instalacao &) const override
    {
        return {};
    }
    QString montarXml(DocumentoState &, const QString &, const Instalacao &) const override { return {}; }
    QWidget *telaEntradaDados(Contexto &) const override { return nullptr; }
    QWidget *telaAssinatura(Contexto &) const override { return nullptr; }

private:
    DocumentoState &m_estado;
};

} // namespace

class TstXmlValidatorPage : public QObject
{
    Q_OBJECT
private slots:
    void abreDoMenu()
    {
        Ambiente amb;
        auto *menu = amb.abrir<MenuPrincipal>();
        QTest::mouseClick(botao(menu, "menuItem5"), Qt::LeftButton);
        QVERIFY(qobject_cast<XmlValidatorPage *>(amb.paginaAtual()));
    }

    void telaInicial()
    {
        Ambiente amb;
        auto *tela = amb.abrir<XmlValidatorPage>();
        QCOMPARE(tela->appBar()->titulo(), QStringLiteral("Validação XML NFC-e"));
        QCOMPARE(botoesVisiveis(tela), QStringList({"Importar TXT / Validar XML",
                                                    "Importar CFeSat / Validar XML", "Importar TXT / Editar",
                                                    "Importar CFeSAT / Editar", "Selecionar Arquivo XML"}));
        QCOMPARE(resultado(tela), QStringLiteral("Selecione ou gere um XML para validar"));
        // "Validar XML do Estado" follows the state, an empty generated XML included.
        amb.nfce.setXmlGerado(QString());
        QCOMPARE(botoesVisiveis(tela).last(), QStringLiteral("Validar XML do Estado"));
        amb.nfce.resetParaNovaImportacao();
        QVERIFY(!botoesVisiveis(tela).contains(QStringLiteral("Validar XML do Estado")));
    }

    void dialogoCancelado()
    {
        Ambiente amb;
        amb.nfce.xmlGerado = QStringLiteral("<anterior/>");
        auto *tela = amb.abrir<XmlValidatorPage>();
        QSignalSpy avisos(&amb.nfce, &DocumentoState::changed);
        for (const char *nome : {"selecionarXml", "importarTxtValidarXml", "importarTxtEditar",
                                 "importarCFeSatValidarXml", "importarCFeSatEditar"})
            clicar(tela, nome);
        QTRY_COMPARE(amb.plataforma.extensoesPedidas, QStringList({"xml", "txt", "txt", "xml", "xml"}));
        QCOMPARE(avisos.count(), 0);
        QCOMPARE(*amb.nfce.xmlGerado, QStringLiteral("<anterior/>"));
        QCOMPARE(resultado(tela), QStringLiteral("Selecione ou gere um XML para validar"));
        QVERIFY(amb.snackBars().isEmpty());
        QVERIFY(!amb.dialogoAberto());
    }

    // A valid file: green banner, no error list, the file's own summary and text, whatever the state
    // holds of another sale (emitter, number, series, total, key, QR-code text).
    void selecionarXmlValido()
    {
        Ambiente amb;
        configurar(amb.nfce, {});
        amb.nfce.nNF = QStringLiteral("77");
        amb.nfce.serie = QStringLiteral("3");
        amb.nfce.cNF = QStringLiteral("00000099");
        amb.nfce.vNF = 12.5;
        amb.nfce.chaveAcesso = QStringLiteral("35250111222333000181650030000000771000000999");
        amb.nfce.qrCode = QStringLiteral("https://qr?chNFe=35250111222333000181650030000000771000000999");
        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("nota.xml"));
        escrever(arquivo, documentoNfce().toUtf8());
        amb.plataforma.proximoArquivo = arquivo;
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "selecionarXml");
        QTRY_COMPARE(resultado(tela), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
        QVERIFY(!tela->findChild<QLabel *>(QStringLiteral("listaErros"))->isVisible());
        QCOMPARE(*amb.nfce.xmlGerado, documentoNfce());
        QCOMPARE(xmlMostrado(tela), documentoNfce());
        // The key is the file's Id; the state keeps it, and no QR-code text the document does not carry.
        const QString chave = *fiscal::chaveDoXml(documentoNfce());
        QCOMPARE(amb.nfce.chaveAcesso, std::optional<QString>(chave));
        QCOMPARE(amb.nfce.qrCode, std::nullopt);
        QCOMPARE(rotulo(tela, "resumoEmitente"), QStringLiteral("Emitente: MERCADO BOA VISTA LTDA"));
        QCOMPARE(rotulo(tela, "resumoNumero"), QStringLiteral("Número: 1234 | Série: 1"));
        QCOMPARE(rotulo(tela, "resumoChave"), QStringLiteral("Chave: ") + chave);
        QCOMPARE(rotulo(tela, "resumoTotal"), QStringLiteral("VALOR TOTAL: R$ 65.30"));
        // A valid document leads on to signing, which opens over the validation screen.
        QVERIFY(botao(tela, "prosseguirAssinatura")->isEnabled());
        clicar(tela, "prosseguirAssinatura");
        QVERIFY(qobject_cast<XmlSignerPage *>(amb.paginaAtual()));
        QCOMPARE(amb.janela.navegacao().profundidade(), 2);
    }

    // Structural errors: red banner, the messages apart by an empty line, copied one per line; the XML
    // is stored all the same.
    void selecionarXmlComErros()
    {
        Ambiente amb;
        QString xml = documentoNfce();
        xml.replace(QStringLiteral("<mod>65</mod>"), QStringLiteral("<mod>55</mod>"));
        xml.remove(QRegularExpression(QStringLiteral("<pag>.*</pag>")));
        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("erros.xml"));
        escrever(arquivo, xml.toUtf8());
        amb.plataforma.proximoArquivo = arquivo;
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "selecionarXml");
        QTRY_COMPARE(resultado(tela), QStringLiteral("❌ XML COM ERROS DE LAYOUT"));
        const QStringList erros{QStringLiteral("Campo <mod> valor incorreto: 55 (esperado 65)"),
                                QStringLiteral("Bloco de pagamento <pag> não encontrado")};
        QCOMPARE(tela->_erros, erros);
        QCOMPARE(rotulo(tela, "listaErros"), erros.join(QStringLiteral("\n\n")));
        QCOMPARE(rotulo(tela, "rotuloErros"), QStringLiteral("Erros encontrados:"));
        QVERIFY(tela->findChild<QLabel *>(QStringLiteral("listaErros"))->isVisible());
        QCOMPARE(*amb.nfce.xmlGerado, xml);
        QVERIFY(!botao(tela, "prosseguirAssinatura")->isEnabled());
        QTest::mouseClick(tela->findChild<QToolButton *>(QStringLiteral("copiarErros")), Qt::LeftButton);
        QCOMPARE(amb.plataforma.areaDeTransferencia, erros.join(QLatin1Char('\n')));
        QCOMPARE(amb.snackBars(), QStringList{QStringLiteral("Erros copiados!")});
    }

    // Latin-1 bytes with an ISO-8859-1 declaration: read as Latin-1, declared UTF-8, validated.
    void latin1ComDeclaracaoIso()
    {
        Ambiente amb;
        const QString xml = documentoNfce(QStringLiteral("PADARIA SÃO JOÃO"));
        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("latin1.xml"));
        escrever(arquivo,
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n")
                         .toLatin1() +
                     xml.toLatin1());
        amb.plataforma.proximoArquivo = arquivo;
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "selecionarXml");
        QTRY_COMPARE(resultado(tela), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
        const QString esperado = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + xml;
        QCOMPARE(*amb.nfce.xmlGerado, esperado);
        QCOMPARE(*tela->_xmlNormalizado, esperado);
        QVERIFY(amb.nfce.xmlGerado->contains(QStringLiteral("PADARIA SÃO JOÃO")));
    }

    void utf8ComBom()
    {
        Ambiente amb;
        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("bom.xml"));
        escrever(arquivo, QByteArray("\xEF\xBB\xBF") + documentoNfce().toUtf8());
        amb.plataforma.proximoArquivo = arquivo;
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "selecionarXml");
        QTRY_COMPARE(resultado(tela), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
        QCOMPARE(*amb.nfce.xmlGerado, documentoNfce());
        QVERIFY(!xmlMostrado(tela).startsWith(QChar(0xFEFF)));
    }

    // An authorised file: the dialog, and neither the result nor the state changes.
    void selecionarAutorizado()
    {
        Ambiente amb;
        const QString valido = amb.pastaTemporaria.filePath(QStringLiteral("nota.xml"));
        escrever(valido, documentoNfce().toUtf8());
        amb.plataforma.proximoArquivo = valido;
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "selecionarXml");
        QTRY_COMPARE(resultado(tela), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));

        const QString autorizado = amb.pastaTemporaria.filePath(QStringLiteral("autorizado.xml"));
        escreverAutorizado(autorizado);
        amb.plataforma.proximoArquivo = autorizado;
        clicar(tela, "selecionarXml");
        QTRY_COMPARE(tituloDoDialogo(amb.dialogoAberto()), QStringLiteral("Arquivo já Transmitido"));
        QCOMPARE(botao(amb.dialogoAberto(), "retornarXmlBloqueado")->text(),
                 QStringLiteral("Retornar! Para Nova Importação..."));
        QCOMPARE(*amb.nfce.xmlGerado, documentoNfce());
        QCOMPARE(xmlMostrado(tela), documentoNfce());
        fecharDialogo(amb, "retornarXmlBloqueado");
        QCOMPARE(amb.paginaAtual(), tela);
    }

    void arquivoIlegivel()
    {
        Ambiente amb;
        amb.plataforma.proximoArquivo = amb.pastaTemporaria.filePath(QStringLiteral("sumiu.xml"));
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "selecionarXml");
        QTRY_COMPARE(amb.snackBars().size(), 1);
        QVERIFY2(amb.snackBars().first().startsWith(QStringLiteral("Erro: Não foi possível ler ")),
                 qPrintable(amb.snackBars().first()));
        QVERIFY(!amb.nfce.xmlGerado);
    }

    // An empty generated XML is validated (one message) but the hint stays.
    void validarEstadoVazio()
    {
        Ambiente amb;
        amb.nfce.setXmlGerado(QString());
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "validarXmlDoEstado");
        QTRY_COMPARE(tela->_erros.size(), 1);
        QVERIFY(tela->_erros.first().startsWith(QStringLiteral("Erro crítico no parser XML: ")));
        QCOMPARE(resultado(tela), QStringLiteral("Selecione ou gere um XML para validar"));
    }

    // The fixture through "Importar TXT / Validar XML": the notes folder is created with its parents,
    // the document file passes the structural check, the screen shows it valid.
    void txtValidarXml()
    {
        Ambiente amb;
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas/2026/01"));
        configurar(amb.nfce, notas);
        amb.plataforma.proximoArquivo = fixture(QStringLiteral("nfce_venda.txt"));
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "importarTxtValidarXml");
        QTRY_COMPARE(resultado(tela), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
        const QString chave = chaveDoMes(QStringLiteral("65"), QStringLiteral("1"), QStringLiteral("123"),
                                         QStringLiteral("12300001"));
        const QString nome = QStringLiteral("NFe") + chave + QStringLiteral(".xml");
        QCOMPARE(amb.snackBars(),
                 QStringList{QStringLiteral("✅ NFC-e TXT Importado e XML Sincronizado: ") + nome});
        const QString gravado = QString::fromUtf8(ler(QDir(notas).filePath(nome)));
        QVERIFY(!gravado.isEmpty());
        QCOMPARE(XmlValidator::validarComErros(gravado), QStringList());
        QCOMPARE(*amb.nfce.xmlGerado, gravado);
        QVERIFY(gravado.contains(QStringLiteral("Id=\"NFe") + chave));
        QVERIFY(gravado.contains(QStringLiteral("<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN></ICMSSN500>")));
        QVERIFY(gravado.contains(QStringLiteral("<xNome>MARIA DA CONCEIÇÃO</xNome>")));
        QVERIFY(!gravado.contains(QStringLiteral("<enderDest>")));
        QCOMPARE(rotulo(tela, "resumoTotal"), QStringLiteral("VALOR TOTAL: R$ 64.55"));
        QCOMPARE(*amb.nfce.chaveAcesso, chave);
        // The generated document carries no QR-code text yet (the service adds it when it signs).
        QCOMPARE(amb.nfce.qrCode, std::nullopt);
    }

    // Without a notes folder the document goes beside the TXT; without a B line there is no number
    // to write, and the import stops naming the field, with nothing written and the state as it was.
    void txtSemPastaSemNumeracao()
    {
        Ambiente amb;
        configurar(amb.nfce, {});
        const QString original = QString::fromLatin1(ler(fixture(QStringLiteral("nfce_venda.txt"))));
        const QString txt = amb.pastaTemporaria.filePath(QStringLiteral("entrada/venda.txt"));
        escrever(txt, original.toLatin1());
        amb.plataforma.proximoArquivo = txt;
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "importarTxtValidarXml");
        QTRY_COMPARE(amb.snackBars().size(), 1);
        QVERIFY(amb.nfce.chaveAcesso);
        const QString nome = QStringLiteral("NFe") + *amb.nfce.chaveAcesso + QStringLiteral(".xml");
        QCOMPARE(amb.snackBars().constFirst(),
                 QStringLiteral("✅ NFC-e TXT Importado e XML Sincronizado: ") + nome);
        QVERIFY(QFileInfo::exists(amb.pastaTemporaria.filePath(QStringLiteral("entrada/") + nome)));

        QString texto = original;
        texto.remove(
            QRegularExpression(QStringLiteral("^B\\|[^\\n]*\\n"), QRegularExpression::MultilineOption));
        escrever(txt, texto.toLatin1());
        amb.nfce.setXmlGerado(QStringLiteral("<anterior/>"));
        clicar(tela, "importarTxtValidarXml");
        QTRY_COMPARE(amb.snackBars().size(), 2);
        QVERIFY2(
            amb.snackBars().last().startsWith(QStringLiteral("Erro: Exception: Série (serie) não informada")),
            qPrintable(amb.snackBars().last()));
        QCOMPARE(QDir(amb.pastaTemporaria.filePath(QStringLiteral("entrada")))
                     .entryList({QStringLiteral("*.xml")}),
                 QStringList{nome});
        QCOMPARE(amb.nfce.xmlGerado, std::optional<QString>(QStringLiteral("<anterior/>")));
    }

    // The document file of the key is authorised: "Validar XML" keeps the imported sale without a
    // generated XML and leaves the file as it was.
    void txtValidarGuarda()
    {
        Ambiente amb;
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        configurar(amb.nfce, notas);
        const QString chave = chaveDoMes(QStringLiteral("65"), QStringLiteral("1"), QStringLiteral("123"),
                                         QStringLiteral("12300001"));
        // The entry forms spell the prefix "Nfe": the same file.
        const QString documento = caminhos::arquivoDocumento(notas, chave, QStringLiteral("Nfe"));
        escreverAutorizado(documento);
        const QByteArray antes = ler(documento);
        amb.plataforma.proximoArquivo = fixture(QStringLiteral("nfce_venda.txt"));
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "importarTxtValidarXml");
        QTRY_COMPARE(tituloDoDialogo(amb.dialogoAberto()), QStringLiteral("Arquivo já Transmitido"));
        QCOMPARE(ler(documento), antes);
        QCOMPARE(QDir(notas).entryList(QDir::Files).size(), 1);
        QVERIFY(!amb.nfce.xmlGerado);
        QCOMPARE(amb.nfce.produtos->size(), 2);
        QCOMPARE(*amb.nfce.chaveAcesso, chave);
        QVERIFY(amb.snackBars().isEmpty());
        fecharDialogo(amb, "retornarXmlBloqueado");
        QCOMPARE(amb.paginaAtual(), tela);
    }

    // "Editar": the file the entry form will write the sale into is authorised; the state is cleared
    // once more. That file is named by the emitter's CNPJ of the export's C02, not the settings' one.
    void txtEditarGuarda()
    {
        Ambiente amb;
        QTemporaryDir pasta;
        configurar(amb.nfce, {});
        amb.nfce.emitCNPJ = QStringLiteral("99888777000166");
        const QString txt = copia(pasta, QStringLiteral("nfce_venda.txt"));
        escreverAutorizado(caminhos::arquivoDocumento(
            pasta.path(), chaveDoMes(QStringLiteral("65"), QStringLiteral("1"), QStringLiteral("123"),
                                     QStringLiteral("12300001"))));
        amb.plataforma.proximoArquivo = txt;
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "importarTxtEditar");
        QTRY_COMPARE(tituloDoDialogo(amb.dialogoAberto()), QStringLiteral("Arquivo já Transmitido"));
        QVERIFY(!amb.nfce.nNF && !amb.nfce.serie && !amb.nfce.chaveAcesso && !amb.nfce.produtos);
        QCOMPARE(*amb.nfce.cNF, QStringLiteral("12300001"));
        QVERIFY(amb.snackBars().isEmpty());
        QCOMPARE(amb.paginaAtual(), tela);
    }

    void txtEditar()
    {
        Ambiente amb;
        configurar(amb.nfce, amb.pastaTemporaria.filePath(QStringLiteral("notas")));
        amb.nfce.xmlGerado = QStringLiteral("<anterior/>");
        amb.plataforma.proximoArquivo = fixture(QStringLiteral("nfce_venda.txt"));
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "importarTxtEditar");
        QTRY_COMPARE(amb.snackBars(), QStringList{QStringLiteral("✅ NFC-e TXT Importado com sucesso.")});
        QVERIFY(!amb.nfce.xmlGerado);
        QCOMPARE(amb.nfce.produtos->size(), 2);
        QCOMPARE(amb.nfce.pagamentos.size(), 2);
        QCOMPARE(*amb.nfce.chaveAcesso, chaveDoMes(QStringLiteral("65"), QStringLiteral("1"),
                                                   QStringLiteral("123"), QStringLiteral("12300001")));
        QCOMPARE(*amb.nfce.infCplMensagem, QStringLiteral(" Venda balcão 42"));
        QVERIFY(!QFileInfo::exists(amb.pastaTemporaria.filePath(QStringLiteral("notas"))));
        // The entry form opens over the screen, filled with the import.
        auto *formulario = qobject_cast<EntradaDadosPage *>(amb.paginaAtual());
        QVERIFY(formulario);
        QTRY_COMPARE(texto(formulario, "destXNome"), QStringLiteral("MARIA DA CONCEIÇÃO"));
        QCOMPARE(texto(formulario, "emitXNome"), QStringLiteral("LOJA EXEMPLO LTDA"));
        QCOMPARE(texto(formulario, "nNF"), QStringLiteral("123"));
        QCOMPARE(formulario->produtos(), *amb.nfce.produtos);
        QCOMPARE(formulario->pagamentos(), amb.nfce.pagamentos);
        formulario->fechar();
        QTRY_COMPARE(amb.paginaAtual(), tela);
    }

    // The NCM dialog lists the offending items in file order; nothing of the file is stored.
    void txtNcmInvalido()
    {
        Ambiente amb;
        configurar(amb.nfce, {});
        QString texto = QString::fromLatin1(ler(fixture(QStringLiteral("nfce_venda.txt"))));
        texto.replace(QStringLiteral("|10063021|"), QStringLiteral("|1006302|"))
            .replace(QStringLiteral("|07133319|"), QStringLiteral("|0713.33.19|"));
        const QString txt = amb.pastaTemporaria.filePath(QStringLiteral("ncm.txt"));
        escrever(txt, texto.toLatin1());
        amb.plataforma.proximoArquivo = txt;
        auto *tela = amb.abrir<XmlValidatorPage>();
        QSignalSpy avisos(&amb.nfce, &DocumentoState::changed);
        for (const char *acao : {"importarTxtValidarXml", "importarTxtEditar"}) {
            clicar(tela, acao);
            QTRY_COMPARE(tituloDoDialogo(amb.dialogoAberto()), QStringLiteral("NCM Inválido (8 dígitos)"));
            QCOMPARE(linhasDaListaNcm(amb.dialogoAberto()),
                     QStringList({QStringLiteral("• Cód: 001 | NCM: \"1006302\" | ARROZ TIPO 1 5KG"),
                                  QStringLiteral("• Cód: 002 | NCM: \"0713.33.19\" | FEIJÃO CARIOCA 1KG")}));
            fecharDialogo(amb, "corrigirNcm");
        }
        QCOMPARE(avisos.count(), 0);
        QCOMPARE(*amb.nfce.emitXNome, QStringLiteral("LOJA DA CONFIGURACAO"));
        QVERIFY(!amb.nfce.produtos);
        QVERIFY(amb.snackBars().isEmpty());
        QCOMPARE(amb.paginaAtual(), tela);
    }

    // A short line stops with "Erro: " naming the record and the line; no document file is written.
    void txtLinhaCurta()
    {
        Ambiente amb;
        configurar(amb.nfce, {});
        QString texto = QString::fromLatin1(ler(fixture(QStringLiteral("nfce_venda.txt"))));
        texto.replace(QStringLiteral("YA01|0|17|PIX|14.55|"), QStringLiteral("YA01|0|17|PIX"));
        const QString txt = amb.pastaTemporaria.filePath(QStringLiteral("curta/venda.txt"));
        escrever(txt, texto.toLatin1());
        amb.plataforma.proximoArquivo = txt;
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "importarTxtValidarXml");
        QTRY_COMPARE(amb.snackBars().size(), 1);
        QCOMPARE(
            amb.snackBars().first(),
            QStringLiteral("Erro: Exception: Registro YA01 na linha 17 tem 4 campo(s); são necessários pelo "
                           "menos 5."));
        QCOMPARE(QDir(amb.pastaTemporaria.filePath(QStringLiteral("curta"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("venda.txt")});
        QVERIFY(!amb.nfce.produtos && amb.nfce.pagamentos.isEmpty());
        QCOMPARE(resultado(tela), QStringLiteral("Selecione ou gere um XML para validar"));
    }

    void cfeValidarXml()
    {
        Ambiente amb;
        const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        QDir().mkpath(notas);
        configurar(amb.nfce, notas);
        amb.plataforma.proximoArquivo = fixture(QStringLiteral("cfe_venda.xml"));
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "importarCFeSatValidarXml");
        QTRY_COMPARE(resultado(tela), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
        const QString chave = chaveDoMes(QStringLiteral("65"), QStringLiteral("7"), QStringLiteral("000042"),
                                         QStringLiteral("00004201"));
        const QString nome = QStringLiteral("NFe") + chave + QStringLiteral(".xml");
        QCOMPARE(amb.snackBars(), QStringList{QStringLiteral("✅ CF-e SAT convertido e XML Gerado: ") + nome});
        const QString gravado = QString::fromUtf8(ler(QDir(notas).filePath(nome)));
        QCOMPARE(XmlValidator::validarComErros(gravado), QStringList());
        QCOMPARE(*amb.nfce.xmlGerado, gravado);
        QVERIFY(gravado.contains(QStringLiteral("<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN></ICMSSN500>")));
        QVERIFY(gravado.contains(QStringLiteral("Obrigado pela preferência")));
        QCOMPARE(*amb.nfce.vNF, 10.45);
        QCOMPARE(amb.nfce.crt, 1);
        // The document's numbering, as it writes it.
        QCOMPARE(rotulo(tela, "resumoNumero"), QStringLiteral("Número: 42 | Série: 7"));
    }

    // The conversion writes into an existing folder only.
    void cfeValidarPastaInexistente()
    {
        Ambiente amb;
        configurar(amb.nfce, amb.pastaTemporaria.filePath(QStringLiteral("nao/existe")));
        amb.plataforma.proximoArquivo = fixture(QStringLiteral("cfe_venda.xml"));
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "importarCFeSatValidarXml");
        QTRY_COMPARE(amb.snackBars().size(), 1);
        QVERIFY2(amb.snackBars().first().startsWith(
                     QStringLiteral("Erro Conversão CFeSAT para NFC-e: Não foi possível gravar")),
                 qPrintable(amb.snackBars().first()));
        QVERIFY(amb.nfce.xmlGerado); // already stored
        QVERIFY(!QFileInfo::exists(amb.pastaTemporaria.filePath(QStringLiteral("nao"))));
        QCOMPARE(resultado(tela), QStringLiteral("Selecione ou gere um XML para validar"));
    }

    void cfeErrosPorAcao_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("Validar sem CSOSN")
            << "importarCFeSatValidarXml"
            << "Erro Conversão CFeSAT para NFC-e: Exception: Elemento obrigatório "
               "<CSOSN> ausente em <ICMS00> do item 1 do CF-e SAT.";
        QTest::newRow("Editar aceita") << "importarCFeSatEditar"
                                       << "✅ Dados do SAT carregados para edição.";
    }
    void cfeErrosPorAcao()
    {
        QFETCH(QString, acao);
        QFETCH(QString, esperado);
        Ambiente amb;
        QTemporaryDir pasta;
        configurar(amb.nfce, {});
        amb.plataforma.proximoArquivo = copia(pasta, QStringLiteral("cfe_minimo.xml"));
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, acao.toLatin1().constData());
        QTRY_COMPARE(amb.snackBars(), QStringList{esperado});
        // Editar: the note total from the items; nothing on disk; the entry form filled with the sale.
        if (acao == QLatin1String("importarCFeSatEditar")) {
            auto *formulario = qobject_cast<EntradaDadosPage *>(amb.paginaAtual());
            QVERIFY(formulario);
            QTRY_COMPARE(texto(formulario, "emitXNome"), QStringLiteral("EMITENTE SAT"));
            QCOMPARE(formulario->produtos(), *amb.nfce.produtos);
            QCOMPARE(*amb.nfce.vNF, 3 * 12.9);
            QCOMPARE(QDir(pasta.path()).entryList(QDir::Files),
                     QStringList{QStringLiteral("cfe_minimo.xml")});
            QVERIFY(!amb.nfce.xmlGerado);
        }
    }

    // Editar checks every NCM first: the dialog, and the state has been cleared.
    void cfeEditarNcm()
    {
        Ambiente amb;
        configurar(amb.nfce, {});
        amb.nfce.xmlGerado = QStringLiteral("<anterior/>");
        amb.nfce.nNF = QStringLiteral("5");
        QString xml = QString::fromUtf8(ler(fixture(QStringLiteral("cfe_venda.xml"))));
        xml.replace(QStringLiteral("<NCM>10063021</NCM>"), QStringLiteral("<NCM>1006302</NCM>"));
        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("cfe.xml"));
        escrever(arquivo, xml.toUtf8());
        amb.plataforma.proximoArquivo = arquivo;
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "importarCFeSatEditar");
        QTRY_COMPARE(tituloDoDialogo(amb.dialogoAberto()), QStringLiteral("NCM Inválido (8 dígitos)"));
        QCOMPARE(linhasDaListaNcm(amb.dialogoAberto()),
                 QStringList{QStringLiteral("• Cód: 001 | NCM: \"1006302\" | ARROZ TIPO 1 5KG")});
        QVERIFY(!amb.nfce.xmlGerado && !amb.nfce.nNF && !amb.nfce.produtos);
        QCOMPARE(amb.nfce.crt, 1);
        // "Validar XML" does not check the NCM.
        fecharDialogo(amb, "corrigirNcm");
        QDir().mkpath(amb.pastaTemporaria.filePath(QStringLiteral("n")));
        amb.nfce.notasFiscaisPath = amb.pastaTemporaria.filePath(QStringLiteral("n"));
        clicar(tela, "importarCFeSatValidarXml");
        QTRY_COMPARE(resultado(tela), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
    }

    // An ordinary NFC-e given to the CF-e import: cleared, CRT 1, validated; the summary and the key
    // are the document's own.
    void cfeComNfceComum()
    {
        Ambiente amb;
        configurar(amb.nfce, {});
        amb.nfce.nNF = QStringLiteral("5");
        amb.nfce.serie = QStringLiteral("1");
        amb.nfce.chaveAcesso = QStringLiteral("35000000000000000000000000000000000000000000");
        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("nfce.xml"));
        escrever(arquivo, documentoNfce().toUtf8());
        amb.plataforma.proximoArquivo = arquivo;
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "importarCFeSatEditar");
        QTRY_COMPARE(amb.snackBars(), QStringList{QStringLiteral("✅ XML (NFC-e) carregado para validação.")});
        QCOMPARE(resultado(tela), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
        QCOMPARE(*amb.nfce.xmlGerado, documentoNfce());
        QCOMPARE(amb.nfce.crt, 1);
        const QString chave = *fiscal::chaveDoXml(documentoNfce());
        QCOMPARE(amb.nfce.chaveAcesso, std::optional<QString>(chave));
        QVERIFY(!amb.nfce.nNF);
        QCOMPARE(rotulo(tela, "resumoNumero"), QStringLiteral("Número: 1234 | Série: 1"));
        QCOMPARE(rotulo(tela, "resumoChave"), QStringLiteral("Chave: ") + chave);
    }

    void cfeQueNaoAnalisa()
    {
        Ambiente amb;
        configurar(amb.nfce, {});
        amb.nfce.nNF = QStringLiteral("5");
        const QString arquivo = amb.pastaTemporaria.filePath(QStringLiteral("ruim.xml"));
        escrever(arquivo, "<CFe><infCFe></CFe>");
        amb.plataforma.proximoArquivo = arquivo;
        auto *tela = amb.abrir<XmlValidatorPage>();
        QSignalSpy avisos(&amb.nfce, &DocumentoState::changed);
        clicar(tela, "importarCFeSatEditar");
        QTRY_COMPARE(amb.snackBars().size(), 1);
        QVERIFY(amb.snackBars().first().startsWith(QStringLiteral("Erro: Exception: XML inválido: ")));
        QCOMPARE(avisos.count(), 0);
        QCOMPARE(*amb.nfce.nNF, QStringLiteral("5"));
    }

#ifdef Q_OS_UNIX
    // Settings saved on "1. Parâmetros Módulo" while an import waits for its file win: both states keep
    // them, the environment noted is the one in force once the file is in, and the document file goes
    // to the notes folder in force.
    void importacaoLentaUsaConfiguracaoVigente_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<bool>("gravaDocumento");
        QTest::newRow("TXT / Validar XML") << "importarTxtValidarXml"
                                           << "nfce_venda.txt" << true;
        QTest::newRow("TXT / Editar") << "importarTxtEditar"
                                      << "nfce_venda.txt" << false;
        QTest::newRow("CF-e / Validar XML") << "importarCFeSatValidarXml"
                                            << "cfe_venda.xml" << true;
        QTest::newRow("CF-e / Editar") << "importarCFeSatEditar"
                                       << "cfe_venda.xml" << false;
    }
    void importacaoLentaUsaConfiguracaoVigente()
    {
        QFETCH(QString, acao);
        QFETCH(QString, arquivo);
        QFETCH(bool, gravaDocumento);
        Ambiente amb;
        importarComConfiguracaoSalvaNoMeio<XmlValidatorPage>(amb, amb.nfce, acao, arquivo, gravaDocumento);
        QVERIFY(amb.nfce.produtos && !amb.nfce.produtos->isEmpty());
    }
#endif

    // A validation whose XML is no longer the state's once it ends is dropped: the newer XML stays, and
    // the screen does not show the old one. Other changes meanwhile do not drop it.
    void validacaoTardiaNaoVoltaPorCima_data()
    {
        QTest::addColumn<bool>("outroXml");
        QTest::newRow("outro XML guardado no meio") << true;
        QTest::newRow("só a configuração salva no meio") << false;
    }
    void validacaoTardiaNaoVoltaPorCima()
    {
        QFETCH(bool, outroXml);
        Ambiente amb;
        configurar(amb.nfce, {});
        const QString antigo = documentoNfce(QStringLiteral("DOCUMENTO ANTIGO"));
        const QString novo = documentoNfce(QStringLiteral("DOCUMENTO NOVO"));
        amb.nfce.setXmlGerado(antigo);
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, "validarXmlDoEstado");
        // Before the worker's result is back on the window's thread, the state changes as another
        // screen or an import that ended first changes it.
        if (outroXml)
            amb.nfce.setXmlGerado(novo);
        else
            amb.nfce.setportaServer(QStringLiteral("5099"));
        QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        if (!outroXml) {
            QTRY_COMPARE(resultado(tela), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
            QCOMPARE(xmlMostrado(tela), antigo);
            QCOMPARE(*amb.nfce.xmlGerado, antigo);
            QCOMPARE(*amb.nfce.portaServer, QStringLiteral("5099"));
            return;
        }
        QTest::qWait(200); // the worker's result reaches the window's thread, if it is taken at all
        QCOMPARE(*amb.nfce.xmlGerado, novo);
        QCOMPARE(resultado(tela), QStringLiteral("Selecione ou gere um XML para validar"));
        QVERIFY(!tela->_xmlNormalizado);
        QVERIFY(xmlMostrado(tela).isEmpty());
    }

    // An import's work on a copy is taken only while the state still holds what the copy was made from.
    // Settings saved while the worker builds the document, or while its file is written, have the
    // work done again on the state as it is then: the document is built for the environment in force
    // and kept in the folder in force, and the state holds that document. A file that the abandoned
    // folder got before the change (its write had begun) is all that stays of the first round.
    void importacaoRefeitaSobreOEstadoVigente_data()
    {
        QTest::addColumn<bool>("naGravacao"); // the settings are saved while the file is written
        QTest::newRow("salva enquanto o documento é montado") << false;
        QTest::newRow("salva enquanto o arquivo é gravado") << true;
    }
    void importacaoRefeitaSobreOEstadoVigente()
    {
        QFETCH(bool, naGravacao);
        QTemporaryDir pasta;
        const QString antiga = pasta.filePath(QStringLiteral("notasA"));
        const QString nova = pasta.filePath(QStringLiteral("notasB"));
        QVERIFY(QDir().mkpath(antiga) && QDir().mkpath(nova));
        NfceState estado;
        configurar(estado, antiga, 1);

        Retencao &validacao = retencaoDaValidacao();
        validacao.rearmar();
        Retencao montagem;
        const auto modelo = std::make_shared<ModeloRetido>(estado);
        QStringList vistas; // the folder and environment each round built for
        const ValidacaoXmlPage::TrabalhoImportacao trabalho = [&](DocumentoState &copia) {
            if (!naGravacao)
                montagem.passar();
            const QString xml = QStringLiteral("<NFe><tpAmb>%1</tpAmb><nNF>77</nNF></NFe>").arg(copia.tpAmb);
            vistas.append(copia.notasFiscaisPath.value_or(QString()) + QLatin1Char('|') + xml);
            ValidacaoXmlPage::ResultadoImportacao r;
            r.devolver = true;
            copia.nNF = QStringLiteral("77");
            copia.xmlGerado = xml;
            r.gravacao = ValidacaoXmlPage::Gravacao{
                QDir(copia.notasFiscaisPath.value_or(QString())).filePath(QStringLiteral("NFe77.xml")), xml,
                false};
            return r;
        };
        if (!naGravacao)
            validacao.passagens = 1; // the check lets every worker on in this case

        auto importacao = ValidacaoXmlPage::importarNoEstado({}, estado, modelo, trabalho);
        Retencao &retida = naGravacao ? validacao : montagem;
        // A worker still held when the test fails is let on, so that the run can end.
        const auto liberar = qScopeGuard([&] {
            if (retida.passagens > 0 && retida.chegou.tryAcquire())
                retida.liberada.release();
        });
        QTRY_VERIFY_WITH_TIMEOUT(retida.chegou.available() > 0, 10000);
        // "SALVAR CONFIGURAÇÕES" meanwhile: another folder, the homologation environment.
        estado.setnotasFiscaisPath(nova);
        estado.setTpAmb(2);
        retida.chegou.acquire();
        retida.liberada.release();
        const ValidacaoXmlPage::ResultadoImportacao r = QCoro::waitFor(std::move(importacao));

        QVERIFY(!r.erro);
        const QString documento = QStringLiteral("<NFe><tpAmb>2</tpAmb><nNF>77</nNF></NFe>");
        QCOMPARE(vistas.size(), 2);
        QCOMPARE(vistas.last(), nova + QLatin1Char('|') + documento);
        QCOMPARE(estado.notasFiscaisPath, std::optional<QString>(nova));
        QCOMPARE(estado.tpAmb, 2);
        QCOMPARE(estado.nNF, std::optional<QString>(QStringLiteral("77")));
        QCOMPARE(estado.xmlGerado, std::optional<QString>(documento));
        QCOMPARE(QString::fromUtf8(ler(QDir(nova).filePath(QStringLiteral("NFe77.xml")))), documento);
        if (!naGravacao)
            QCOMPARE(QDir(antiga).entryList(QDir::Files), QStringList());
    }

    // A result shown belongs to the state's current XML: an import that ends in editing clears the
    // generated XML, and back from the entry form (whose "SALVAR XML" writes only the file) the screen
    // no longer offers the old result for signing.
    void resultadoSegueOXmlDoEstado_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<QString>("arquivo");
        QTest::newRow("Importar CFeSAT / Editar") << "importarCFeSatEditar"
                                                  << "cfe_venda.xml";
        QTest::newRow("Importar TXT / Editar") << "importarTxtEditar"
                                               << "nfce_venda.txt";
    }
    void resultadoSegueOXmlDoEstado()
    {
        QFETCH(QString, acao);
        QFETCH(QString, arquivo);
        Ambiente amb;
        teste::resultadoSegueOXmlDoEstado<XmlValidatorPage, EntradaDadosPage>(amb, amb.nfce, documentoNfce(),
                                                                              acao, arquivo);
    }

    // A file that holds no document (an image, whether or not it is XML) is shown with its errors, and
    // the summary no longer shows the document it replaced.
    void cargaSemDocumentoLimpaOResumo_data()
    {
        arquivosSemDocumento();
    }
    void cargaSemDocumentoLimpaOResumo()
    {
        QFETCH(QByteArray, conteudo);
        Ambiente amb;
        teste::cargaSemDocumentoLimpaOResumo<XmlValidatorPage>(amb, amb.nfce, documentoNfce(), conteudo);
    }

    // The guard on the chosen file and on the conversion's document file.
    void cfeGuarda_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<bool>("arquivoEscolhido"); // else the document file of the key
        QTest::newRow("Validar, arquivo escolhido") << "importarCFeSatValidarXml" << true;
        QTest::newRow("Editar, arquivo escolhido") << "importarCFeSatEditar" << true;
        QTest::newRow("Validar, documento") << "importarCFeSatValidarXml" << false;
        QTest::newRow("Editar, documento") << "importarCFeSatEditar" << false;
    }
    void cfeGuarda()
    {
        QFETCH(QString, acao);
        QFETCH(bool, arquivoEscolhido);
        Ambiente amb;
        QTemporaryDir pasta;
        configurar(amb.nfce, {});
        amb.nfce.nNF = QStringLiteral("5");
        const QString cfe = copia(pasta, QStringLiteral("cfe_venda.xml"));
        const QString documento = caminhos::arquivoDocumento(
            pasta.path(), chaveDoMes(QStringLiteral("65"), QStringLiteral("7"), QStringLiteral("000042"),
                                     QStringLiteral("00004201")));
        escreverAutorizado(arquivoEscolhido ? cfe : documento);
        const QByteArray antes = ler(arquivoEscolhido ? cfe : documento);
        amb.plataforma.proximoArquivo = cfe;
        auto *tela = amb.abrir<XmlValidatorPage>();
        clicar(tela, acao.toLatin1().constData());
        QTRY_COMPARE(tituloDoDialogo(amb.dialogoAberto()), QStringLiteral("Arquivo já Transmitido"));
        QCOMPARE(ler(arquivoEscolhido ? cfe : documento), antes);
        QVERIFY(amb.snackBars().isEmpty());
        if (arquivoEscolhido) {
            QCOMPARE(*amb.nfce.nNF, QStringLiteral("5"));
        } else {
            QVERIFY(!amb.nfce.nNF && !amb.nfce.produtos && !amb.nfce.xmlGerado);
            QCOMPARE(amb.nfce.crt, 3);
        }
        fecharDialogo(amb, "retornarXmlBloqueado");
        QCOMPARE(amb.paginaAtual(), tela);
    }
};

QTEST_MAIN(TstXmlValidatorPage)
#include "tst_xml_validator_page.moc"
