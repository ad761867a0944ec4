#pragma once

class NfceState;
class NfeState;
class Plataforma;
class IniciadorProcesso;
class Navegacao;
class QNetworkAccessManager;
struct Instalacao;

// What every screen is handed when it is created: the two document states (owned by `main` for
// the whole run), the desktop facilities, the installation's values, the navigation stack, the
// one network access manager and the process starter.
struct Contexto
{
    NfceState &nfce;
    NfeState &nfe;
    Plataforma &plataforma;
    const Instalacao &instalacao;
    Navegacao &navegacao;
    QNetworkAccessManager &rede;
    IniciadorProcesso &processos;
};
