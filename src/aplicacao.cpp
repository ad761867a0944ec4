/*
 * Builds the application's parts and runs its start-up in order: the toolkit settings, then the
 * settings file and the service probe awaited in turn, and only then the main window.
 */
#include "aplicacao.h"

#include "menu/menu_principal.h"
#include "modules/servico_manager.h"
#include "modules/zelvoconfig.h"
#include "ui/navegacao.h"
#include "ui/tema.h"

#include <QApplication>
#include <QLocale>

// `ctx` is built from members declared before it, including `instalacao` after its move, so it
// refers to constructed objects.
Aplicacao::Aplicacao(Instalacao inst, Plataforma &plataforma, IniciadorProcesso &processos)
    : instalacao(std::move(inst)), ctx{nfce, nfe, plataforma, instalacao, janela.navegacao(), rede, processos}
{
    // The NFC-e state takes its QR-code address from the installation, not from the settings file.
    nfce.urlBaseQrCode = instalacao.urlQrCodeNfce;
}

void prepararToolkit(QApplication &qapp)
{
    QApplication::setApplicationName(QStringLiteral("Emissor NFC-e NF-e"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    tema::iniciar(qapp);
}

QCoro::Task<> iniciarAplicacao(Aplicacao &app)
{
    // At start-up a failure of either only reaches the debug console, where both report it.
    [[maybe_unused]] const Resultado<void> carregado =
        co_await zelvoconfig::loadSettings(app.nfe, app.nfce, app.instalacao);
    [[maybe_unused]] const Resultado<void> ativo =
        co_await ServicoManager::garantirServicoAtivo(app.instalacao, app.ctx.processos);
    // The navigation takes the menu as its home page; the window is shown last, after both awaits.
    app.janela.navegacao().abrir(new MenuPrincipal(app.ctx));
    app.janela.show();
}
