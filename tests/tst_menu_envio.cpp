// The main menu's entries of signing, transmission and cancellation open their screens.
#include "menu/menu_principal.h"
#include "suporte/ambiente.h"

#include <QPushButton>
#include <QtTest>

class TstMenuEnvio : public QObject
{
    Q_OBJECT
private slots:
    // Each row ties a menu entry number to the object name and app bar title of the screen its
    // button must open.
    void entradaAbreATela_data()
    {
        QTest::addColumn<int>("entrada");
        QTest::addColumn<QString>("tela");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("3") << 3 << "solCancNfcePage"
                           << "Solicitação de Cancelamento NFC-e";
        QTest::newRow("6") << 6 << "xmlSignerPage"
                           << "Assinatura NFC-e";
        QTest::newRow("7") << 7 << "sefazTransmitterPage"
                           << "Transmissão NFC-e para SEFAZ-SP";
        QTest::newRow("10") << 10 << "solCancNfePage"
                            << "Solicitação de Cancelamento NF-e";
        QTest::newRow("13") << 13 << "xmlSignerNfePage"
                            << "Assinatura NFe";
        QTest::newRow("14") << 14 << "sefazTransmitterNfePage"
                            << "Transmissão NFe para SEFAZ-SP";
    }

    void entradaAbreATela()
    {
        QFETCH(int, entrada);
        QFETCH(QString, tela);
        QFETCH(QString, titulo);
        Ambiente amb;
        auto *menu = amb.abrir<MenuPrincipal>();
        // Buttons are looked up by an object name built from the entry number, so entry 7 is found
        // as "menuItem7".
        auto *item = menu->findChild<QPushButton *>(QStringLiteral("menuItem%1").arg(entrada));
        QVERIFY(item && item->isEnabled());
        QTest::mouseClick(item, Qt::LeftButton);
        auto *pagina = qobject_cast<Pagina *>(amb.paginaAtual());
        // The current page differing from the menu shows that the click pushed a new screen
        // instead of leaving the menu on top.
        QVERIFY(pagina && pagina != menu);
        QCOMPARE(pagina->objectName(), tela);
        QCOMPARE(pagina->appBar()->titulo(), titulo);
        pagina->fechar();
        // Closing the screen must bring back the menu; the retrying compare allows the return to
        // finish in a later pass of the event loop.
        QTRY_COMPARE(amb.paginaAtual(), menu);
    }
};

QTEST_MAIN(TstMenuEnvio)
#include "tst_menu_envio.moc"
