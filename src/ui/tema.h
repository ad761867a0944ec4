#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>

class QApplication;

// The Material-style look: a light and a dark scheme, chosen by the operating system's setting.
namespace tema {

struct Esquema
{
    bool escuro = false;
    QColor primaria, sobrePrimaria, containerPrimario, sobreContainerPrimario;
    QColor superficie, sobreSuperficie, superficieVariante, sobreSuperficieVariante, contorno;
    QColor fundo, cartao, snackBar, sobreSnackBar, erro, sobreErro, veu;
};

// Colours the screens name in their messages and cards.
namespace cor {
inline const QColor azul(0x21, 0x96, 0xF3);
inline const QColor azulEscuro(0x0D, 0x47, 0xA1);
inline const QColor azulAcinzentado(0x60, 0x7D, 0x8B);
inline const QColor azulAcinzentadoEscuro(0x37, 0x47, 0x4F);
inline const QColor verde(0x4C, 0xAF, 0x50);
inline const QColor verdeEscuro(0x1B, 0x5E, 0x20);
inline const QColor vermelho(0xF4, 0x43, 0x36);
inline const QColor vermelhoEscuro(0xB7, 0x1C, 0x1C);
inline const QColor laranja(0xFF, 0x98, 0x00);
inline const QColor laranjaProfundo(0xFF, 0x57, 0x22);
inline const QColor cinza(0x9E, 0x9E, 0x9E);
} // namespace cor

// Whether the operating system asks applications for a dark look.
bool escuroDoSistema();

const Esquema &esquema();

// Applies the scheme (palette, Fusion style and the style sheet) to the application.
void aplicar(QApplication &app, bool escuro);

// The look at start-up: the scheme of the operating system's setting, read by `escuroDoSistema`,
// and the wheel rule of the controls (ui/regra_roda.h). While the program runs the look follows
// that setting: it is read again when the platform reports a theme change (QEvent::ThemeChange)
// and, because Qt 6.4 does not report every change of the Windows setting, every two seconds; a
// new value applies the other scheme. Called again, it reads the setting with the new function.
void iniciar(QApplication &app, std::function<bool()> escuroDoSistema = tema::escuroDoSistema);

// Tells when `aplicar` has changed the scheme.
class Notificador : public QObject
{
    Q_OBJECT
signals:
    void esquemaMudou();
};
Notificador &notificador();
// Runs `refazer` after every change of the scheme while `contexto` lives: what a widget drew in
// the scheme's colours once (a style sheet with a colour of the scheme, a pixmap) it draws again.
void aoMudarEsquema(QObject *contexto, std::function<void()> refazer);

// "#rrggbb" or "rgba(r,g,b,a)" for style sheets.
QString css(const QColor &c);

} // namespace tema
