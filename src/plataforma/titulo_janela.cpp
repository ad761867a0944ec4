/*
 * Gives a window's native title an empty value directly: on X11 when built with `EMISSOR_XCB` and
 * running on the xcb platform, and on Windows through the window text.
 */
#include "plataforma/titulo_janela.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(EMISSOR_XCB)
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

#if defined(EMISSOR_XCB)
// Looks an atom up by name with a blocking round trip; a failed reply gives `XCB_ATOM_NONE`, and
// the reply is released with `free` as xcb requires.
xcb_atom_t atomo(xcb_connection_t *conexao, const char *nome)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(conexao, xcb_intern_atom(conexao, 0, strlen(nome), nome), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}
#endif

} // namespace

void limparTituloNativo(QWidget *janela)
{
    if (!janela->testAttribute(Qt::WA_WState_Created))
        return;
#if defined(EMISSOR_XCB)
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // A build with xcb that is running on another Qt platform gets no connection and does nothing.
    xcb_connection_t *conexao =
        x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
    if (!conexao)
        return;
    const auto id = static_cast<xcb_window_t>(janela->winId());
    // The UTF-8 `_NET_WM_NAME` and the older `WM_NAME` are both replaced with zero-length values;
    // the flush sends the requests at once.
    xcb_change_property(conexao, XCB_PROP_MODE_REPLACE, id, atomo(conexao, "_NET_WM_NAME"),
                        atomo(conexao, "UTF8_STRING"), 8, 0, "");
    xcb_change_property(conexao, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(conexao);
#elif defined(Q_OS_WIN)
    SetWindowTextW(reinterpret_cast<HWND>(janela->winId()), L"");
#endif
}
