/*
 * Tests the main menu inside the test environment: its title, the lack of a back button, the
 * fifteen entry labels in order, and how entries behave. An entry with an empty screen factory
 * gets a disabled button, and clicking it leaves the menu on top. An entry's factory runs again on
 * every click, so each opening gets a new screen with empty fields, while values stored in the
 * environment's state outlive the screen. Labels are read by walking the numbered buttons until
 * one is missing.
 */
#include "menu/menu_principal.h"
#include "suporte/ambiente.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A screen with a field, to see that every opening starts afresh.
class TelaDeTeste : public Tela
{
public:
    // The field goes into the scrollable column and is named "campo", so a typed value would show
    // up again if the screen were reused.
    explicit TelaDeTeste(Contexto &ctx) : Tela(ctx, QStringLiteral("Tela")), campo(new QLineEdit)
    {
        campo->setObjectName(QStringLiteral("campo"));
        colunaRolavel()->addWidget(campo);
    }
    QLineEdit *campo;
};

// Collects label texts from "menuItem1" upward, stopping at the first missing number or after 20.
// Each button is expected to hold a QLabel named "rotuloMenu".
QStringList rotulos(QWidget *menu)
{
    QStringList lista;
    for (int i = 1; i <= 20; ++i) {
        auto *item = menu->findChild<QPushButton *>(QStringLiteral("menuItem%1").arg(i));
        if (!item)
            break;
        lista << item->findChild<QLabel *>(QStringLiteral("rotuloMenu"))->text();
    }
    return lista;
}

} // namespace

class TstMenuPrincipal : public QObject
{
    Q_OBJECT
private slots:
    void tituloEEntradas()
    {
        Ambiente amb;
        auto *menu = amb.abrir<MenuPrincipal>();
        QCOMPARE(menu->appBar()->titulo(), QStringLiteral("Emissão - NFC-e ou NFe - SEFAZ/SP"));
        QVERIFY(menu->appBar()->botaoVoltar() == nullptr); // the home page cannot be closed
        QCOMPARE(rotulos(menu), QStringList({
                                    QStringLiteral("1. Parâmetros Módulo"),
                                    QStringLiteral("2. Entrada Dados NFC-e"),
                                    QStringLiteral("3. Cancelamento NFC-e"),
                                    QStringLiteral("4. Gerar XML NFC-e"),
                                    QStringLiteral("5. Validar XML NFC-e"),
                                    QStringLiteral("6. Assinar XML NFC-e"),
                                    QStringLiteral("7. Transmitir NFC-e - SEFAZ-SP"),
                                    QStringLiteral("8. Visualizar NFC-e - DANFE"),
                                    QStringLiteral("9. Entrada Dados NFe"),
                                    QStringLiteral("10. Cancelamento NFe"),
                                    QStringLiteral("11. Gerar XML NFe"),
                                    QStringLiteral("12. Validar XML NFe"),
                                    QStringLiteral("13. Assinar XML NFe"),
                                    QStringLiteral("14. Transmitir NFe - SEFAZ-SP"),
                                    QStringLiteral("15. Visualizar NFe - DANFE"),
                                }));
        QCOMPARE(amb.janela.windowTitle(), QString());
    }

    void entradaSemTelaDesabilitada()
    {
        Ambiente amb;
        QList<EntradaMenu> entradas = MenuPrincipal::entradasPadrao();
        // Every entry's factory is emptied, but only the first button is checked afterwards.
        for (EntradaMenu &e : entradas)
            e.tela = {};
        auto *menu = amb.abrir<MenuPrincipal>(entradas);
        auto *item = menu->findChild<QPushButton *>(QStringLiteral("menuItem1"));
        QVERIFY(!item->isEnabled());
        QTest::mouseClick(item, Qt::LeftButton);
        QCOMPARE(amb.paginaAtual(), menu);
    }

    void abreNovaPaginaEVoltaAoMenu()
    {
        Ambiente amb;
        QList<EntradaMenu> entradas = MenuPrincipal::entradasPadrao();
        int criadas = 0;
        // Index 3 is the fourth entry, so its button is "menuItem4"; the counter goes up each time
        // the factory builds a screen.
        entradas[3].tela = [&criadas](Contexto &ctx) -> QWidget * {
            ++criadas;
            return new TelaDeTeste(ctx);
        };
        auto *menu = amb.abrir<MenuPrincipal>(entradas);
        auto *item = menu->findChild<QPushButton *>(QStringLiteral("menuItem4"));
        QVERIFY(item->isEnabled());

        QTest::mouseClick(item, Qt::LeftButton);
        QPointer<TelaDeTeste> primeira = dynamic_cast<TelaDeTeste *>(amb.paginaAtual());
        QVERIFY(primeira);
        // A depth of 2 is the menu plus the one screen just opened.
        QCOMPARE(amb.janela.navegacao().profundidade(), 2);
        QTest::keyClicks(primeira->campo, QStringLiteral("digitado"));
        amb.nfce.setCRT(1); // what a screen stores in a state outlives it

        QTest::mouseClick(primeira->appBar()->botaoVoltar(), Qt::LeftButton);
        QCOMPARE(amb.paginaAtual(), menu);
        // The guarded pointer turns null once the closed screen is deleted, which can happen only
        // after the event loop runs, hence the retry.
        QTRY_VERIFY(primeira.isNull());

        QTest::mouseClick(item, Qt::LeftButton);
        auto *segunda = dynamic_cast<TelaDeTeste *>(amb.paginaAtual());
        QVERIFY(segunda);
        QCOMPARE(segunda->campo->text(), QString());
        QCOMPARE(criadas, 2);
        QCOMPARE(amb.nfce.crt, 1);
    }
};

QTEST_MAIN(TstMenuPrincipal)
#include "tst_menu_principal.moc"
