#pragma once

// Helpers of the tests of both validation screens.

#include "fiscal/chave_acesso.h"
#include "fiscal/documento_lido.h"
#include "modules/documento_state.h"
#include "modules/validacao_xml_page.h"
#include "suporte/ambiente.h"
#include "suporte/arquivo_lento.h"
#include "suporte/arquivos.h"
#include "suporte/tela_configuracao.h"
#include "suporte/widgets_teste.h"
#include "ui/dialogos.h"
#include "ui/visor_texto.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace teste {

// The state as the settings leave it before an import: emitter, environment, both CSC pairs and,
// when given, the notes folder.
inline void configurar(DocumentoState &s, const QString &notas, int ambiente = 1)
{
    s.emitCNPJ = QStringLiteral("11222333000181");
    s.emitXNome = QStringLiteral("LOJA DA CONFIGURACAO");
    s.tpAmb = ambiente;
    s.csc = QStringLiteral("CSC-PRODUCAO-123");
    s.idToken = QStringLiteral("000001");
    s.cscHomo = QStringLiteral("CSC-HOMOLOGACAO-456");
    s.idTokenHomo = QStringLiteral("000002");
    if (!notas.isEmpty())
        s.notasFiscaisPath = notas;
}

// The key of this month in São Paulo for the emitter CNPJ of `configurar`.
inline QString chaveDoMes(const QString &modelo, const QString &serie, const QString &nNF, const QString &cNF)
{
    return fiscal::montarChaveAcesso({QStringLiteral("11222333000181"), modelo, serie, nNF, cNF},
                                     QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).date());
}

// A fixture of the imports.
inline QString fixture(const QString &nome)
{
    return dados(QStringLiteral("importacao/") + nome);
}

// What the result area shows: the hint, or the banner.
inline QString resultado(QWidget *tela)
{
    auto *area = tela->findChild<QStackedWidget *>(QStringLiteral("areaResultado"));
    return area->currentIndex() == 0 ? rotulo(tela, "dicaValidacao") : rotulo(tela, "bannerResultado");
}

inline QString xmlMostrado(QWidget *tela)
{
    return textoDoVisor(tela, QStringLiteral("xmlNormalizado"));
}

// The texts of the buttons of the row on top, in their order, the hidden ones left out.
inline QStringList botoesVisiveis(QWidget *tela)
{
    QStringList textos;
    QWidget *linha = tela->findChild<QWidget *>(QStringLiteral("botoesValidacao"));
    for (int i = 0; i < linha->layout()->count(); ++i) {
        auto *b = qobject_cast<QPushButton *>(linha->layout()->itemAt(i)->widget());
        if (b && !b->isHidden())
            textos << b->text();
    }
    return textos;
}

// An authorised document (it holds nProt) at the path.
inline void escreverAutorizado(const QString &caminho)
{
    escrever(caminho, ler(dados(QStringLiteral("guarda/nfeProc_autorizado.xml"))));
}

inline QString tituloDoDialogo(DialogoMaterial *d)
{
    return d ? d->rotuloTitulo()->text() : QString();
}

inline QStringList linhasDaListaNcm(DialogoMaterial *d)
{
    QStringList r;
    auto *lista = d->findChild<QListWidget *>(QStringLiteral("listaNcm"));
    for (int i = 0; lista && i < lista->count(); ++i)
        r << lista->item(i)->text();
    return r;
}

inline void fecharDialogo(Ambiente &amb, const char *botaoDoDialogo)
{
    DialogoMaterial *d = amb.dialogoAberto();
    QVERIFY(d);
    QTest::mouseClick(botao(d, botaoDoDialogo), Qt::LeftButton);
    QTRY_VERIFY(amb.dialogoAberto() == nullptr);
}

// Opens the screen `Tela` and selects `documento`, a complete document of its model, which it shows
// valid.
template <class Tela> Tela *abrirComDocumentoValidado(Ambiente &amb, const QString &documento)
{
    const QString valido = amb.pastaTemporaria.filePath(QStringLiteral("nota.xml"));
    escrever(valido, documento.toUtf8());
    amb.plataforma.proximoArquivo = valido;
    auto *tela = amb.abrir<Tela>();
    clicar(tela, "selecionarXml");
    [&] { QTRY_COMPARE(resultado(tela), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO")); }();
    return tela;
}

// With `documento` shown valid on a screen `Tela` of `estado`, the import `acao` that ends in editing
// takes the fixture `arquivo` into the entry form `Formulario`, whose "SALVAR XML" writes only the
// file. Back on the screen, the old result is gone: the state holds no generated XML, and nothing is
// offered for signing.
template <class Tela, class Formulario>
void resultadoSegueOXmlDoEstado(Ambiente &amb, DocumentoState &estado, const QString &documento,
                                const QString &acao, const QString &arquivo)
{
    const QString notas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
    QDir().mkpath(notas);
    configurar(estado, notas);
    auto *tela = abrirComDocumentoValidado<Tela>(amb, documento);
    if (QTest::currentTestFailed())
        return;
    amb.plataforma.proximoArquivo = fixture(arquivo);
    clicar(tela, acao.toLatin1().constData());
    QTRY_VERIFY(qobject_cast<Formulario *>(amb.paginaAtual()));
    auto *formulario = qobject_cast<Formulario *>(amb.paginaAtual());
    QTRY_VERIFY(!texto(formulario, "nNF").isEmpty());
    clicar(formulario, "salvarXml");
    QTRY_VERIFY(!amb.snackBars().filter(QStringLiteral("✅ XML sincronizado salvo em: ")).isEmpty());
    formulario->fechar();
    QTRY_COMPARE(amb.paginaAtual(), tela);

    QVERIFY(!estado.xmlGerado);
    QCOMPARE(resultado(tela), QStringLiteral("Selecione ou gere um XML para validar"));
    QVERIFY(!tela->_xmlNormalizado && !tela->_xmlValido && tela->_erros.isEmpty());
    QVERIFY(!visivel(tela, "prosseguirAssinatura"));
}

// Files that hold no document, loaded as XML: the column "conteudo".
inline void arquivosSemDocumento()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::newRow("PNG") << QByteArray::fromHex(
        "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489"
        "0000000d4944415478da63f8ffff3f0005fe02fea7d6a4c80000000049454e44ae426082");
    QTest::newRow("SVG") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\">"
                                       "<rect width=\"1\" height=\"1\"/></svg>");
}

// With `documento` shown valid on a screen `Tela` of `estado` (which holds another sale, number 77,
// series 3), a file that holds no document (`conteudo`) is selected: it is shown with its error,
// and the summary no longer shows the document it replaced nor the state's sale, also once the
// state notifies again.
template <class Tela>
void cargaSemDocumentoLimpaOResumo(Ambiente &amb, DocumentoState &estado, const QString &documento,
                                   const QByteArray &conteudo)
{
    configurar(estado, {});
    estado.nNF = QStringLiteral("77");
    estado.serie = QStringLiteral("3");
    estado.vNF = 12.5;
    auto *tela = abrirComDocumentoValidado<Tela>(amb, documento);
    if (QTest::currentTestFailed())
        return;
    const fiscal::DocumentoLido lido = fiscal::lerDocumento(documento);
    QCOMPARE(rotulo(tela, "resumoEmitente"),
             QStringLiteral("Emitente: ") + lido.emitenteNome.value_or(QString()));
    QCOMPARE(rotulo(tela, "resumoNumero"),
             QStringLiteral("Número: %1 | Série: %2")
                 .arg(lido.numero.value_or(QString()), lido.serie.value_or(QString())));
    QVERIFY(!rotulo(tela, "resumoNumero").contains(QLatin1String("77")));

    const QString imagem = amb.pastaTemporaria.filePath(QStringLiteral("imagem.xml"));
    escrever(imagem, conteudo);
    amb.plataforma.proximoArquivo = imagem;
    clicar(tela, "selecionarXml");
    QTRY_COMPARE(resultado(tela), QStringLiteral("❌ XML COM ERROS DE LAYOUT"));
    QCOMPARE(tela->_erros.size(), 1);
    QVERIFY(!botao(tela, "prosseguirAssinatura")->isEnabled());
    QCOMPARE(rotulo(tela, "resumoEmitente"), QStringLiteral("Emitente: "));
    QCOMPARE(rotulo(tela, "resumoNumero"), QStringLiteral("Número:  | Série: "));
    QCOMPARE(rotulo(tela, "resumoChave"), QStringLiteral("Chave: "));
    QCOMPARE(rotulo(tela, "resumoTotal"), QStringLiteral("VALOR TOTAL: R$ 0.00"));
    QCOMPARE(estado.xmlGerado, tela->_xmlNormalizado);
    // The state notifying again (the settings saved) does not bring the old document back.
    estado.setportaServer(QStringLiteral("5099"));
    QCOMPARE(rotulo(tela, "resumoEmitente"), QStringLiteral("Emitente: "));
    QCOMPARE(rotulo(tela, "resumoNumero"), QStringLiteral("Número:  | Série: "));
}

#ifdef Q_OS_UNIX
// What "SALVAR CONFIGURAÇÕES" stored the last time: the port and the notes folder (the environment
// is always the homologation one).
struct ConfiguracaoSalva
{
    QString porta;
    QString pasta;
};

// Both states as the settings leave them: emitter, production environment, both CSC pairs, the local
// service and the notes folder.
inline void configurarServicoEPasta(Ambiente &amb, const QString &pasta)
{
    for (DocumentoState *s :
         {static_cast<DocumentoState *>(&amb.nfce), static_cast<DocumentoState *>(&amb.nfe)}) {
        configurar(*s, pasta, 1);
        s->ipServer = QStringLiteral("http://127.0.0.1");
        s->portaServer = QStringLiteral("5000");
    }
}

// Presses the import `acao` of the screen on a file whose content arrives slowly and, each time the
// import starts reading the file, saves on "1. Parâmetros Módulo" another port, another notes folder
// (created) and the homologation environment before the read goes on. Returns, once the import has
// shown its outcome, what was saved last.
inline ConfiguracaoSalva importarSalvandoConfiguracaoNoMeio(Ambiente &amb, QWidget *tela, const char *acao,
                                                            const QString &nome, const QByteArray &conteudo)
{
    const QString caminho = amb.pastaTemporaria.filePath(nome);
    ArquivoLento lento(caminho, conteudo);
    amb.plataforma.proximoArquivo = caminho;
    const QString salvas = QStringLiteral("✅ Configurações Fiscais Salvas (NFe e NFC-e)");
    // The import has shown its outcome: a message of its own, a dialog or the entry form.
    const auto terminou = [&] {
        return amb.snackBars().size() > amb.snackBars().count(salvas) || amb.dialogoAberto() ||
               amb.paginaAtual() != tela;
    };
    clicar(tela, acao);
    ConfiguracaoSalva salva;
    for (int vez = 1;; ++vez) {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(lento.leitores() >= vez || terminou(), 10000); }();
        if (QTest::currentTestFailed() || lento.leitores() < vez)
            break;
        salva = {QString::number(5098 + vez),
                 amb.pastaTemporaria.filePath(QStringLiteral("notas%1").arg(vez))};
        QDir().mkpath(salva.pasta);
        salvarNaTelaDeConfiguracao(amb, salva.porta, salva.pasta, QStringLiteral("Homologação"));
        if (QTest::currentTestFailed())
            break;
        lento.liberarLeitura(vez);
    }
    return salva;
}

// Both states hold what was saved last, and the document file (when the import writes one) is in that
// folder, built for the homologation environment; no other notes folder holds a file.
inline void verificarConfiguracaoVigente(Ambiente &amb, const DocumentoState &documento,
                                         const ConfiguracaoSalva &salva, bool gravaDocumento)
{
    QVERIFY(!salva.porta.isEmpty());
    for (const DocumentoState *s :
         {static_cast<const DocumentoState *>(&amb.nfce), static_cast<const DocumentoState *>(&amb.nfe)}) {
        QCOMPARE(s->portaServer, std::optional<QString>(salva.porta));
        QCOMPARE(s->notasFiscaisPath, std::optional<QString>(salva.pasta));
        QCOMPARE(s->tpAmb, 2);
    }
    QVERIFY(documento.chaveAcesso);
    const QStringList pastas =
        QDir(amb.pastaTemporaria.path()).entryList({QStringLiteral("notas*")}, QDir::Dirs);
    for (const QString &pasta : pastas) {
        const QString caminho = amb.pastaTemporaria.filePath(pasta);
        const QStringList arquivos = QDir(caminho).entryList(QDir::Files);
        if (gravaDocumento && caminho == salva.pasta) {
            QCOMPARE(arquivos,
                     QStringList{QStringLiteral("NFe") + *documento.chaveAcesso + QStringLiteral(".xml")});
            const QString gravado = QString::fromUtf8(ler(QDir(caminho).filePath(arquivos.first())));
            QVERIFY(gravado.contains(QStringLiteral("<tpAmb>2</tpAmb>")));
            QCOMPARE(documento.xmlGerado, std::optional<QString>(gravado));
        } else {
            QVERIFY2(arquivos.isEmpty(), qPrintable(pasta + QStringLiteral(": ") + arquivos.join(u' ')));
        }
    }
}

// The import `acao` of a new screen `Tela` on a slow copy of the fixture `arquivo`, with the settings
// saved on their screen while the import reads it: both states keep what was saved last, and the
// document (`documento`, the state the import fills) is built and written as those settings say.
template <class Tela>
void importarComConfiguracaoSalvaNoMeio(Ambiente &amb, const DocumentoState &documento, const QString &acao,
                                        const QString &arquivo, bool gravaDocumento)
{
    const QString inicial = amb.pastaTemporaria.filePath(QStringLiteral("notas0"));
    QDir().mkpath(inicial);
    configurarServicoEPasta(amb, inicial);
    auto *tela = amb.abrir<Tela>();
    const ConfiguracaoSalva salva = importarSalvandoConfiguracaoNoMeio(
        amb, tela, acao.toLatin1().constData(), QStringLiteral("lento-") + arquivo, ler(fixture(arquivo)));
    if (QTest::currentTestFailed())
        return;
    verificarConfiguracaoVigente(amb, documento, salva, gravaDocumento);
}
#endif

} // namespace teste
