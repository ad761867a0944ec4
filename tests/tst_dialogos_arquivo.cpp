// Where the file dialogs open: the XML ones in the notes folder of the settings, a hidden folder
// such as the development installation's ".dev/notas" too.
#include "danfe_telas.h"
#include "modules/danfe_renderer_nfe_page.h"
#include "modules/danfe_renderer_page.h"
#include "modules/xml_validator_nfe_page.h"
#include "modules/xml_validator_page.h"
#include "plataforma/plataforma.h"
#include "suporte/ambiente.h"
#include "suporte/widgets_teste.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The file dialog open over the window, if there is one.
QFileDialog *dialogoAberto()
{
    // Only a visible top-level QFileDialog counts; hidden ones are passed over, and with none open
    // the result is null.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

} // namespace

class TstDialogosArquivo : public QObject
{
    Q_OBJECT
private slots:
    // The toolkit's dialog opens in the folder it is given, hidden or not, and lists its XML
    // files; without a folder it still opens. Cancelling chooses nothing.
    void dialogoAbreNaPastaPedida_data()
    {
        // Four rows cover a hidden folder, an ordinary one, a path that does not exist, and no
        // folder at all.
        QTest::addColumn<QString>("subpasta"); // empty: no folder
        QTest::addColumn<bool>("abreNela");
        QTest::newRow("pasta oculta") << QStringLiteral(".dev/notas") << true;
        QTest::newRow("pasta comum") << QStringLiteral("notas") << true;
        QTest::newRow("pasta que não existe") << QStringLiteral("nao/existe") << false;
        QTest::newRow("sem pasta") << QString() << false;
    }
    void dialogoAbreNaPastaPedida()
    {
        QFETCH(QString, subpasta);
        QFETCH(bool, abreNela);
        QTemporaryDir raiz;
        // An empty subpasta gives a null folder, which is passed through as it is.
        const QString pasta = subpasta.isEmpty() ? QString() : QDir(raiz.path()).filePath(subpasta);
        // Only rows expected to open in their folder create it, along with one empty XML file for
        // the dialog to list. The nonexistent path is never created.
        if (abreNela) {
            QVERIFY(QDir().mkpath(pasta));
            QFile nota(QDir(pasta).filePath(QStringLiteral("NFe1.xml")));
            QVERIFY(nota.open(QIODevice::WriteOnly));
        }
        // The dialog is given an exposed parent window before it is asked to open.
        QWidget janela;
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        // The real Qt platform is used here rather than the fake one, so a toolkit QFileDialog
        // actually appears.
        PlataformaQt plataforma;
        bool terminou = false;
        // It is seeded with a non-empty value, so the final check proves that the coroutine wrote
        // an empty result, rather than that it never ran.
        std::optional<QString> escolhido = QStringLiteral("<nada>");
        // The coroutine lambda takes everything as parameters instead of captures. The lambda
        // object is a temporary that dies after the first suspension, while the parameters are
        // kept in the coroutine frame.
        [](PlataformaQt &p, QWidget *pai, QString pasta, bool &fim,
           std::optional<QString> &r) -> QCoro::Task<> {
            r = co_await p.escolherArquivo(pai, QStringLiteral("xml"), pasta);
            fim = true;
        }(plataforma, &janela, QDir::toNativeSeparators(pasta), terminou, escolhido);

        QTRY_VERIFY(dialogoAberto());
        QFileDialog *dialogo = dialogoAberto();
        // The extension "xml" must become the single name filter "*.xml".
        QCOMPARE(dialogo->nameFilters(), QStringList{QStringLiteral("*.xml")});
        // The folder is compared only for rows where it exists; otherwise where the dialog opens
        // is left to the toolkit.
        if (abreNela)
            QCOMPARE(dialogo->directory().absolutePath(), QDir(pasta).absolutePath());
        // Rejecting ends the await, which sets `terminou` and leaves `escolhido` empty.
        dialogo->reject();
        QTRY_VERIFY(terminou);
        QVERIFY(!escolhido);
    }

    // Every XML dialog of the screens opens in the notes folder of its document's settings.
    void telasPedemAPastaDasNotas_data()
    {
        QTest::addColumn<QString>("tela");
        QTest::addColumn<QString>("botao");
        QTest::addColumn<bool>("nfe");
        // Each row names a screen, the button that opens its XML dialog, and whether the expected
        // folder is the NF-e one.
        QTest::newRow("validação NFC-e, Selecionar Arquivo XML") << "validacaoNfce"
                                                                 << "selecionarXml" << false;
        QTest::newRow("validação NFC-e, Importar CFeSat / Validar XML")
            << "validacaoNfce"
            << "importarCFeSatValidarXml" << false;
        QTest::newRow("validação NFC-e, Importar CFeSAT / Editar") << "validacaoNfce"
                                                                   << "importarCFeSatEditar" << false;
        QTest::newRow("validação NF-e, Selecionar Arquivo XML") << "validacaoNfe"
                                                                << "selecionarXml" << true;
        QTest::newRow("DANFE NFC-e, CARREGAR XML") << "danfeNfce"
                                                   << "carregarXml" << false;
        QTest::newRow("DANFE NF-e, CARREGAR XML") << "danfeNfe"
                                                  << "carregarXml" << true;
    }
    void telasPedemAPastaDasNotas()
    {
        QFETCH(QString, tela);
        QFETCH(QString, botao);
        QFETCH(bool, nfe);
        Ambiente amb;
        // The two models get different hidden folders, so a screen that asks with the other
        // document's folder fails the comparison.
        const QString notasNfce =
            QDir::toNativeSeparators(amb.pastaTemporaria.filePath(QStringLiteral(".dev/notas")));
        const QString notasNfe =
            QDir::toNativeSeparators(amb.pastaTemporaria.filePath(QStringLiteral(".dev/notas-nfe")));
        amb.nfce.notasFiscaisPath = notasNfce;
        amb.nfe.notasFiscaisPath = notasNfe;
        QWidget *pagina = nullptr;
        if (tela == QLatin1String("validacaoNfce"))
            pagina = amb.abrir<XmlValidatorPage>();
        else if (tela == QLatin1String("validacaoNfe"))
            pagina = amb.abrir<XmlValidatorNfePage>();
        else if (tela == QLatin1String("danfeNfce"))
            pagina = amb.abrir<DanfeRendererPage>();
        else
            pagina = abrirDanfeNfe(amb);
        // A short wait lets the page finish opening before its button is clicked.
        QTest::qWait(20);
        teste::clicar(pagina, botao);
        // The fake platform records each extension and folder it is asked for. The lists must hold
        // exactly one request, made with the notes folder of the screen's own model.
        QTRY_COMPARE(amb.plataforma.extensoesPedidas, QStringList{QStringLiteral("xml")});
        QCOMPARE(amb.plataforma.pastasDosArquivos, QStringList{nfe ? notasNfe : notasNfce});
    }

    // Without a notes folder the dialog opens where the toolkit chooses.
    void semPastaDasNotas()
    {
        // No notes folder is set on either state, so the request must carry a null folder, listed
        // once.
        Ambiente amb;
        auto *pagina = amb.abrir<XmlValidatorPage>();
        teste::clicar(pagina, QStringLiteral("selecionarXml"));
        QTRY_COMPARE(amb.plataforma.pastasDosArquivos, QStringList{QString()});
    }
};

QTEST_MAIN(TstDialogosArquivo)
#include "tst_dialogos_arquivo.moc"
