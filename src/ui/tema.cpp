/*
 * Holds the program's single current colour scheme and spreads it over a QApplication. `aplicar`
 * replaces the scheme, sets the Fusion style, a palette, a font and a style sheet built from it,
 * then emits `esquemaMudou` so widgets holding drawn colours can redraw. `iniciar` applies the
 * operating system's choice once. It also leaves a follower object on the application that rereads
 * the choice on theme-change events and on a two-second timer, calling `aplicar` only when the
 * answer differs. Callers read colours through `esquema()`, whose reference stays valid while its
 * content changes.
 */
#include "ui/tema.h"

#include "ui/regra_roda.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>
#include <QStyleFactory>
#include <QTimer>

namespace tema {

namespace {

Esquema claro()
{
    Esquema e;
    e.escuro = false;
    e.primaria = QColor(0x67, 0x50, 0xA4);
    e.sobrePrimaria = Qt::white;
    e.containerPrimario = QColor(0xEA, 0xDD, 0xFF);
    e.sobreContainerPrimario = QColor(0x21, 0x00, 0x5D);
    e.superficie = QColor(0xFE, 0xF7, 0xFF);
    e.sobreSuperficie = QColor(0x1D, 0x1B, 0x20);
    e.superficieVariante = QColor(0xE7, 0xE0, 0xEC);
    e.sobreSuperficieVariante = QColor(0x49, 0x45, 0x4F);
    e.contorno = QColor(0x79, 0x74, 0x7E);
    e.fundo = e.superficie;
    e.cartao = QColor(0xF7, 0xF2, 0xFA);
    e.snackBar = QColor(0x32, 0x2F, 0x35);
    e.sobreSnackBar = QColor(0xF5, 0xEF, 0xF7);
    e.erro = QColor(0xB3, 0x26, 0x1E);
    e.sobreErro = Qt::white;
    e.veu = QColor(0, 0, 0, 0x8A);
    return e;
}

Esquema escuro()
{
    Esquema e;
    e.escuro = true;
    e.primaria = QColor(0xD0, 0xBC, 0xFF);
    e.sobrePrimaria = QColor(0x38, 0x1E, 0x72);
    e.containerPrimario = QColor(0x4F, 0x37, 0x8B);
    e.sobreContainerPrimario = QColor(0xEA, 0xDD, 0xFF);
    e.superficie = QColor(0x14, 0x12, 0x18);
    e.sobreSuperficie = QColor(0xE6, 0xE0, 0xE9);
    e.superficieVariante = QColor(0x49, 0x45, 0x4F);
    e.sobreSuperficieVariante = QColor(0xCA, 0xC4, 0xD0);
    e.contorno = QColor(0x93, 0x8F, 0x99);
    e.fundo = e.superficie;
    e.cartao = QColor(0x1D, 0x1B, 0x20);
    e.snackBar = QColor(0xE6, 0xE0, 0xE9);
    e.sobreSnackBar = QColor(0x32, 0x2F, 0x35);
    e.erro = QColor(0xF2, 0xB8, 0xB5);
    e.sobreErro = QColor(0x60, 0x14, 0x10);
    e.veu = QColor(0, 0, 0, 0x8A);
    return e;
}

// The one scheme every caller sees, built on first use; until `aplicar` runs it is the light one.
// `aplicar` assigns into it, so a reference from `esquema()` stays valid and shows the new
// colours.
Esquema &atual()
{
    static Esquema e = claro();
    return e;
}

QString folhaDeEstilo(const Esquema &e)
{
    QString s = QStringLiteral(R"(
QWidget#pagina, QWidget#corpoPagina, QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }
QLabel { color: %2; }
QWidget#appBar { background: %1; }
QLabel#tituloPagina { font-size: 20px; color: %2; }
QToolButton#voltar { border: none; border-radius: 20px; padding: 8px; }
QToolButton#voltar:hover { background: %3; }
QPushButton {
    background: %4; color: %5; border: none; border-radius: 20px;
    padding: 10px 24px; font-weight: 600; min-height: 20px;
}
QPushButton:hover { background: %6; }
QPushButton:disabled { background: %7; color: %8; }
QPushButton[variante="contorno"] { background: transparent; color: %4; border: 1px solid %9; }
QPushButton[variante="contorno"]:hover { background: %3; }
QPushButton[variante="texto"] { background: transparent; color: %4; padding: 10px 12px; }
QPushButton[variante="texto"]:hover { background: %3; }
QPushButton[variante="contorno"]:disabled { background: transparent; color: %8; border-color: %7; }
QPushButton[variante="texto"]:disabled { background: transparent; color: %8; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, VisorTexto {
    background: %1; color: %2; border: 1px solid %9; border-radius: 4px; padding: 8px 10px;
    selection-background-color: %4; selection-color: %5;
}
QComboBox { combobox-popup: 0; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, VisorTexto:focus { border: 2px solid %4; padding: 7px 9px; }
QLineEdit:read-only { background: %7; color: %8; }
QLabel[papel="rotuloCampo"] { color: %10; font-size: 12px; }
QLabel[papel="erroCampo"] { color: %11; font-size: 12px; }
QLabel[papel="tituloSecao"] { font-weight: bold; }
QFrame[papel="divisor"] { background: %7; max-height: 1px; min-height: 1px; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: %9; border-radius: 3px; min-height: 32px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: %9; border-radius: 3px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)");
    // Hover ground of the back button and the outline and text buttons: the primary colour at
    // alpha 0x1F, which `css` writes as rgba, e.g. rgba(103,80,164,31) in the light scheme.
    const QColor realce(e.primaria.red(), e.primaria.green(), e.primaria.blue(), 0x1F);
    const QColor desabilitado = e.escuro ? QColor(0x2B, 0x29, 0x30) : QColor(0xE6, 0xE1, 0xE5);
    const QColor textoDesabilitado = e.escuro ? QColor(0x78, 0x75, 0x7C) : QColor(0x9E, 0x9A, 0xA0);
    // A filled button's hover moves the primary away from the ground: lighter on the dark scheme,
    // darker on the light one.
    const QColor primariaHover = e.escuro ? e.primaria.lighter(110) : e.primaria.darker(115);
    // The first `arg` fills the lowest placeholders, %1 to %9, leaving %10 and %11 for the second
    // call, so each argument's place must match its number in the sheet.
    return s
        .arg(css(e.fundo), css(e.sobreSuperficie), css(realce), css(e.primaria), css(e.sobrePrimaria),
             css(primariaHover), css(desabilitado), css(textoDesabilitado), css(e.contorno))
        .arg(css(e.sobreSuperficieVariante), css(e.erro));
}

} // namespace

QString css(const QColor &c)
{
    // Opaque colours give "#rrggbb"; any other alpha is kept as a 0–255 integer, so `veu`
    // (0,0,0,0x8A) becomes "rgba(0,0,0,138)".
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

bool escuroDoSistema()
{
#ifdef Q_OS_WIN
    // Reads the per-user Windows setting; a missing value defaults to 1, so only an explicit 0
    // means dark.
    QSettings registro(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    return registro.value(QStringLiteral("AppsUseLightTheme"), 1).toInt() == 0;
#else
    // Elsewhere the platform theme's palette tells: a dark window background means a dark desktop.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
#endif
}

const Esquema &esquema()
{
    return atual();
}

void aplicar(QApplication &app, bool modoEscuro)
{
    // The scheme is replaced before the palette and sheet are built and before the signal, so
    // slots of `esquemaMudou` that call `esquema()` already get the new colours.
    atual() = modoEscuro ? escuro() : claro();
    const Esquema &e = atual();
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QPalette p;
    p.setColor(QPalette::Window, e.fundo);
    p.setColor(QPalette::WindowText, e.sobreSuperficie);
    p.setColor(QPalette::Base, e.fundo);
    p.setColor(QPalette::AlternateBase, e.cartao);
    p.setColor(QPalette::Text, e.sobreSuperficie);
    p.setColor(QPalette::Button, e.cartao);
    p.setColor(QPalette::ButtonText, e.sobreSuperficie);
    p.setColor(QPalette::Highlight, e.primaria);
    p.setColor(QPalette::HighlightedText, e.sobrePrimaria);
    p.setColor(QPalette::ToolTipBase, e.snackBar);
    p.setColor(QPalette::ToolTipText, e.sobreSnackBar);
    p.setColor(QPalette::PlaceholderText, e.sobreSuperficieVariante);
    p.setColor(QPalette::Disabled, QPalette::Text, e.contorno);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, e.contorno);
    p.setColor(QPalette::Disabled, QPalette::WindowText, e.contorno);
    app.setPalette(p);

    QFont fonte = app.font();
    fonte.setPointSize(10);
    app.setFont(fonte);
    // The sheet is set after the palette and font; where its rules name a colour they take
    // precedence over the palette.
    app.setStyleSheet(folhaDeEstilo(e));
    // Emitted last so listeners redraw against the finished palette, font and sheet.
    emit notificador().esquemaMudou();
}

namespace {

// Reads the operating system's setting again when the platform reports a theme change, and every
// two seconds, and applies the other scheme when the setting changed.
class SeguidorDoSistema : public QObject
{
public:
    // Parented to the application, so it lives as long as the application does; the object name is
    // how `iniciar` finds an existing follower instead of adding a second one.
    SeguidorDoSistema(QApplication &app, std::function<bool()> ler)
        : QObject(&app), m_app(app), m_ler(std::move(ler))
    {
        setObjectName(QStringLiteral("seguidorDoTema"));
        // Polling every 2000 ms catches setting changes that arrive without a ThemeChange event.
        m_relogio.setInterval(2000);
        connect(&m_relogio, &QTimer::timeout, this, &SeguidorDoSistema::conferir);
        m_relogio.start();
        // An application-level filter sees the events of every object, so one follower hears
        // ThemeChange without watching each window.
        app.installEventFilter(this);
    }
    void definirLeitura(std::function<bool()> ler) { m_ler = std::move(ler); }

protected:
    bool eventFilter(QObject *, QEvent *evento) override
    {
        // Every window and widget gets the event: one check, once the delivery is over.
        if (evento->type() == QEvent::ThemeChange && !m_agendado) {
            // The flag folds the burst of ThemeChange events into one queued check. The zero-delay
            // single shot runs after the current delivery, and clearing the flag first lets a
            // later change schedule again.
            m_agendado = true;
            QTimer::singleShot(0, this, [this] {
                m_agendado = false;
                conferir();
            });
        }
        return false;
    }

private:
    void conferir()
    {
        const bool escuro = m_ler();
        // Only a change of answer reaches `aplicar`, so the timer does not rebuild the palette and
        // emit `esquemaMudou` every two seconds.
        if (escuro != esquema().escuro)
            aplicar(m_app, escuro);
    }

    QApplication &m_app;
    std::function<bool()> m_ler;
    QTimer m_relogio;
    bool m_agendado = false;
};

} // namespace

Notificador &notificador()
{
    static Notificador n;
    return n;
}

void aoMudarEsquema(QObject *contexto, std::function<void()> refazer)
{
    // The connection is tied to `contexto`: it ends when that object is destroyed, and `refazer`
    // runs in that object's thread.
    QObject::connect(&notificador(), &Notificador::esquemaMudou, contexto, std::move(refazer));
}

void iniciar(QApplication &app, std::function<bool()> lerSistema)
{
    aplicar(app, lerSistema());
    instalarRegraDaRoda(app);
    // Only direct children of the application are searched, which is where the follower places
    // itself. A second call swaps the existing follower's reader instead of adding another timer
    // and filter.
    if (auto *seguidor =
            app.findChild<QObject *>(QStringLiteral("seguidorDoTema"), Qt::FindDirectChildrenOnly))
        static_cast<SeguidorDoSistema *>(seguidor)->definirLeitura(std::move(lerSistema));
    else
        new SeguidorDoSistema(app, std::move(lerSistema));
}

} // namespace tema
