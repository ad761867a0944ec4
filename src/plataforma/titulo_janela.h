#pragma once

class QWidget;

// Qt hands the platform the application's name as the title of a window whose title is empty;
// this gives the native window of `janela` the empty title itself (X11: its _NET_WM_NAME and
// WM_NAME; Windows: its window text). Elsewhere, and for a window without a native window yet,
// nothing. Qt writes the title again when the native window is created, so a window calls this
// after each creation.
void limparTituloNativo(QWidget *janela);
