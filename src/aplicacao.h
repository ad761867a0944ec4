#pragma once

#include "modules/contexto.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "plataforma/instalacao.h"
#include "ui/janela_principal.h"

#include <QNetworkAccessManager>
#include <qcoro/qcorotask.h>

class Plataforma;
class QApplication;
class IniciadorProcesso;

// The running application: the installation's values, both document states (the NF-e one created
// first), the network access manager and the main window, with the desktop facilities and the
// process starter it is given. It owns the states for the whole run.
struct Aplicacao
{
    Aplicacao(Instalacao inst, Plataforma &plataforma, IniciadorProcesso &processos);

    Instalacao instalacao;
    NfeState nfe;
    NfceState nfce;
    QNetworkAccessManager rede;
    JanelaPrincipal janela;
    Contexto ctx;
};

// The toolkit's fixed settings, before anything is shown: the application's name, the locale of
// the toolkit's own texts (English of the United States) and the look of the operating system.
void prepararToolkit(QApplication &qapp);

// Start-up once the toolkit is up: the settings file read into both states, the local service
// probed (its launcher started when it does not answer), then the window with the main menu as its
// home page. Neither the settings nor the service can stop it.
QCoro::Task<> iniciarAplicacao(Aplicacao &app);
