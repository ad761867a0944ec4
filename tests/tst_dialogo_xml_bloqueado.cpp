/*
 * Checks the dialog shown when an import meets an XML that was already authorised: its title and
 * icon, the content lines built from the document's data, the single return button, and where that
 * button leaves the operator. The helper linhas flattens the dialog's content layout into a list
 * of texts, so a whole dialog compares as a string list. Each test opens screens through Ambiente,
 * calls _exibirPopupXmlBloqueado on the top one, then reads the open dialog and the current page
 * back from the same Ambiente. The last test closes the owning screen first, so the button is seen
 * acting only on the dialog.
 */
#include "modules/dialogo_xml_bloqueado.h"
#include "modules/tela.h"
#include "suporte/ambiente.h"
#include "ui/dialogos.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace dialogos_documento;

// Registers the enum with the meta-type system, so botoes_data can put it in a column and botoes
// can read it back with QFETCH.
Q_DECLARE_METATYPE(RetornoXmlBloqueado)

namespace {

// A bare screen that gives the tests pages to stack, show the dialog over and close; it adds
// nothing to Tela.
class TelaTeste : public Tela
{
public:
    explicit TelaTeste(Contexto &ctx) : Tela(ctx, QStringLiteral("Tela")) {}
};

// The lines of the dialog's content, in order; a divider reads "—".
QStringList linhas(DialogoMaterial *d)
{
    QStringList r;
    // Widgets other than labels and frames are skipped. QLabel derives from QFrame, so the label
    // test must come first, or every label would read as a divider.
    for (int i = 0; i < d->conteudo()->count(); ++i) {
        QWidget *w = d->conteudo()->itemAt(i)->widget();
        if (auto *rotulo = qobject_cast<QLabel *>(w))
            r.append(rotulo->text());
        else if (qobject_cast<QFrame *>(w))
            r.append(QStringLiteral("—"));
    }
    return r;
}

// Keys missing from this map come out as empty values after their labels, as
// itensAusentesFicamVazios shows. The total keeps the dot it is given here.
const DadosXmlBloqueado dados{{"nome", "COMERCIAL ANDRADE & FILHOS LTDA"},
                              {"documento", "22333444000105"},
                              {"protocolo", "135260000123456"},
                              {"data", "2026-01-05T09:07:03-03:00"},
                              {"total", "679.80"}};

} // namespace

class TstDialogoXmlBloqueado : public QObject
{
    Q_OBJECT
private slots:
    void textos()
    {
        Ambiente amb;
        // Two screens are opened, so the dialog's owner is not the bottom page of the navigation.
        amb.abrir<TelaTeste>();
        auto *tela = amb.abrir<TelaTeste>();
        DialogoMaterial *d = _exibirPopupXmlBloqueado(tela, dados, RetornoXmlBloqueado::ParaMenu);
        QCOMPARE(amb.dialogoAberto(), d);
        QCOMPARE(d->rotuloTitulo()->text(), QStringLiteral("Arquivo já Transmitido"));
        auto *icone = d->findChild<QLabel *>(QStringLiteral("iconeTituloDialogo"));
        QVERIFY(icone && !icone->pixmap().isNull());
        // First the notice, then the divider, then one labelled line per datum. The ISO emission
        // time is shown day-first with hours and minutes, its seconds and offset dropped.
        QCOMPARE(
            linhas(d),
            QStringList(
                {"A importação foi cancelada para evitar a alteração de um XML já autorizado pela SEFAZ.",
                 "—", "Destinatário: COMERCIAL ANDRADE & FILHOS LTDA", "CNPJ/CPF: 22333444000105",
                 "Protocolo: 135260000123456", "Emissão: 05/01/2026 09:07", "Valor Total: R$ 679.80"}));
        auto *primeira = qobject_cast<QLabel *>(d->conteudo()->itemAt(0)->widget());
        // Only the notice line is checked for a bold style.
        QVERIFY(primeira->styleSheet().contains(QLatin1String("bold")));
        // The document's texts are shown as they stand, never as markup.
        for (int i = 2; i < d->conteudo()->count(); ++i)
            QCOMPARE(qobject_cast<QLabel *>(d->conteudo()->itemAt(i)->widget())->textFormat(), Qt::PlainText);
        const auto botoes = d->findChildren<QPushButton *>();
        // There is exactly one button, whichever return the dialog leads to.
        QCOMPARE(botoes.size(), 1);
    }

    void itensAusentesFicamVazios()
    {
        Ambiente amb;
        auto *tela = amb.abrir<TelaTeste>();
        DialogoMaterial *d =
            _exibirPopupXmlBloqueado(tela, {{"protocolo", "1"}}, RetornoXmlBloqueado::ParaNovaImportacao);
        QCOMPARE(linhas(d).mid(2), QStringList({"Destinatário: ", "CNPJ/CPF: ", "Protocolo: 1",
                                                "Emissão: ", "Valor Total: R$ "}));
    }

    void botoes_data()
    {
        QTest::addColumn<RetornoXmlBloqueado>("retorno");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("fechaTela");
        // Each row pairs a return with its button text and with whether pressing the button closes
        // the owning screen.
        QTest::newRow("menu") << RetornoXmlBloqueado::ParaMenu << "Retornar! Para Menu..." << true;
        QTest::newRow("nova importacao")
            << RetornoXmlBloqueado::ParaNovaImportacao << "Retornar! Para Nova Importação..." << false;
    }
    void botoes()
    {
        QFETCH(RetornoXmlBloqueado, retorno);
        QFETCH(QString, texto);
        QFETCH(bool, fechaTela);
        Ambiente amb;
        auto *menu = amb.abrir<TelaTeste>();
        // QPointers turn null when their objects are deleted, which is how the test sees the
        // dialog and the screen go away.
        QPointer<TelaTeste> tela = amb.abrir<TelaTeste>();
        QPointer<DialogoMaterial> d = _exibirPopupXmlBloqueado(tela, dados, retorno);
        auto *botao = d->findChild<QPushButton *>(QStringLiteral("retornarXmlBloqueado"));
        QVERIFY(botao);
        QCOMPARE(botao->text(), texto);

        // A tap outside the card does not close it.
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(amb.dialogoAberto(), d.data());
        QCOMPARE(amb.paginaAtual(), tela.data());

        QTest::mouseClick(botao, Qt::LeftButton);
        // The dialog leaves Ambiente's record at once but is deleted later, hence the polling wait
        // on the pointer.
        QCOMPARE(amb.dialogoAberto(), nullptr);
        QTRY_VERIFY(d.isNull());
        if (fechaTela) {
            // Returning to the menu makes the bottom screen current and then deletes the owning
            // screen.
            QCOMPARE(amb.paginaAtual(), menu);
            QTRY_VERIFY(tela.isNull());
        } else {
            // The wait gives any deferred close time to happen before the test checks that the
            // screen is still there and still current.
            QTest::qWait(20);
            QVERIFY(!tela.isNull());
            QCOMPARE(amb.paginaAtual(), tela.data());
        }
    }

    void telaJaFechada()
    {
        // The screen went away while the dialog was open: the button only closes the dialog.
        Ambiente amb;
        auto *menu = amb.abrir<TelaTeste>();
        auto *tela = amb.abrir<TelaTeste>();
        DialogoMaterial *d = _exibirPopupXmlBloqueado(tela, dados, RetornoXmlBloqueado::ParaMenu);
        // The owner closes while the dialog stays open, and the 20 ms wait lets that close take
        // effect before a different screen is opened on top.
        tela->fechar();
        QTest::qWait(20);
        auto *outra = amb.abrir<TelaTeste>();
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("retornarXmlBloqueado")),
                          Qt::LeftButton);
        QTest::qWait(20);
        // After the button, the screen opened last is still current, and the first screen is still
        // at the bottom of the navigation: nothing was popped to reach the menu.
        QCOMPARE(amb.paginaAtual(), outra);
        QCOMPARE(amb.janela.navegacao().indexOf(menu), 0);
    }
};

QTEST_MAIN(TstDialogoXmlBloqueado)
#include "tst_dialogo_xml_bloqueado.moc"
