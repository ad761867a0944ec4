#pragma once

#include "modules/contexto.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "plataforma/instalacao.h"
#include "suporte/instalacao_teste.h"
#include "suporte/plataforma_falsa.h"
#include "suporte/processos_falsos.h"
#include "ui/janela_principal.h"
#include "ui/navegacao.h"

#include <QNetworkAccessManager>
#include <QStringList>
#include <QTemporaryDir>

class DialogoMaterial;

namespace teste {
// Snack-bar texts shown so far in the window, in order.
QStringList snackBarsDe(const JanelaPrincipal &janela);
// The dialog on top of the window, if one is open.
DialogoMaterial *dialogoAbertoEm(const JanelaPrincipal &janela);
} // namespace teste

// Everything a screen needs in a test: both states, the fake platform, an installation of test
// values, the main window with its navigation stack and a fake process starter.
class Ambiente
{
public:
    Ambiente();
    ~Ambiente();

    NfceState nfce;
    NfeState nfe;
    PlataformaFalsa plataforma;
    IniciadorProcessoFalso processos;
    Instalacao instalacao;
    QNetworkAccessManager rede;
    QTemporaryDir pastaTemporaria;
    JanelaPrincipal janela;
    Contexto &contexto() { return m_ctx; }

    // Creates the page with the context, opens it over the current one and shows the window.
    template <class T, class... Args> T *abrir(Args &&...args)
    {
        auto *pagina = new T(m_ctx, std::forward<Args>(args)...);
        janela.navegacao().abrir(pagina);
        mostrarJanela();
        return pagina;
    }
    void mostrarJanela();

    QWidget *paginaAtual() const { return janela.navegacao().atual(); }
    // Snack-bar texts shown so far in the window, in order.
    QStringList snackBars() const;
    // The dialog on top of the window, if one is open.
    DialogoMaterial *dialogoAberto() const;

private:
    Contexto m_ctx;
};
