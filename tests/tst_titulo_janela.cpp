#include "aplicacao.h"
#include "ui/janela_principal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtTest>

#if defined(EMISSOR_XCB)
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace {

#if defined(EMISSOR_XCB)
xcb_atom_t atomo(xcb_connection_t *c, const char *nome)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(nome), nome), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// A text property of the X11 window as the window manager reads it; nothing when it is not set.
std::optional<QString> propriedade(xcb_connection_t *c, xcb_window_t janela, xcb_atom_t nome)
{
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, janela, nome, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    std::optional<QString> valor;
    if (r && r->type != XCB_ATOM_NONE)
        valor = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(r)),
                                  xcb_get_property_value_length(r));
    free(r);
    return valor;
}
#endif

} // namespace

// The main window's title is empty, as the platform shows it: Qt hands the platform the
// application's name for a window whose title is empty.
class TstTituloJanela : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        prepararToolkit(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Emissor NFC-e NF-e"));
    }

    void tituloVazio()
    {
        JanelaPrincipal janela;
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        QCOMPARE(janela.windowTitle(), QString());
        QCOMPARE(janela.windowHandle()->title(), QString());
#if defined(EMISSOR_XCB)
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            QSKIP("the native title is checked on the X11 platform (QT_QPA_PLATFORM=xcb)");
        xcb_connection_t *c = x11->connection();
        const auto janelaX = static_cast<xcb_window_t>(janela.winId());
        QTRY_COMPARE(propriedade(c, janelaX, atomo(c, "_NET_WM_NAME")).value_or(QString()), QString());
        QCOMPARE(propriedade(c, janelaX, XCB_ATOM_WM_NAME).value_or(QString()), QString());
        // Still empty once the window has been hidden and shown again.
        janela.hide();
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        QTRY_COMPARE(propriedade(c, janelaX, atomo(c, "_NET_WM_NAME")).value_or(QString()), QString());
#else
        QSKIP("the native title is checked on the X11 platform");
#endif
    }
};

QTEST_MAIN(TstTituloJanela)
#include "tst_titulo_janela.moc"
