#include "menu/menu_principal.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "modules/servico_manager.h"
#include "modules/zelvoconfig.h"
#include "plataforma/instalacao.h"
#include "plataforma/plataforma.h"
#include "plataforma/processos.h"
#include "ui/janela_principal.h"
#include "ui/navegacao.h"
#include "ui/tema.h"

#include <QApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QTimer>
#include <qcoro/qcorotask.h>

namespace {

struct Aplicacao {
    Instalacao instalacao = Instalacao::doAmbiente();
    NfeState nfe;
    NfceState nfce;
    PlataformaQt plataforma;
    IniciadorProcessoQt processos;
    QNetworkAccessManager rede;
    JanelaPrincipal janela;
    Contexto ctx{nfce, nfe, plataforma, instalacao, janela.navegacao(), rede, processos};
};

// Start-up after the toolkit is up: the states with their defaults, the settings file read into
// both, the local service probed (and its launcher started when it does not answer), then the
// window with the main menu as its home page. Neither the settings nor the service can stop it.
QCoro::Task<> iniciar(Aplicacao &app)
{
    app.nfce.urlBaseQrCode = app.instalacao.urlQrCodeNfce;
    co_await zelvoconfig::loadSettings(app.nfe, app.nfce, app.instalacao);
    co_await ServicoManager::garantirServicoAtivo(app.instalacao, app.processos);
    app.janela.navegacao().abrir(new MenuPrincipal(app.ctx));
    app.janela.show();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Emissor NFC-e NF-e"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    tema::aplicar(qapp, tema::escuroDoSistema());

    Aplicacao app;
    QTimer::singleShot(0, &qapp, [&app] { iniciar(app); });
    return qapp.exec();
}
