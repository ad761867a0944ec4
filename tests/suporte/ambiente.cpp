/*
 * Builds a test environment around the main window. The constructor starts from the test
 * installation, moves its base configuration and the platform's documents folder into a temporary
 * folder, and sizes the window. The lookup helpers read the snack-bar history and the topmost open
 * dialog of any main window.
 */
#include "suporte/ambiente.h"

#include "ui/dialogos.h"
#include "ui/snack_bar.h"

#include <QtTest>

Ambiente::Ambiente()
    : instalacao(instalacaoDeTeste()), m_ctx{nfce, nfe,      plataforma, instalacao, janela.navegacao(),
                                             rede, processos}
{
    nfce.urlBaseQrCode = instalacao.urlQrCodeNfce;
    instalacao.pastaBaseConfiguracao = pastaTemporaria.filePath(QStringLiteral("base"));
    plataforma.documentos = pastaTemporaria.filePath(QStringLiteral("Documentos"));
    QDir().mkpath(plataforma.documentos);
    janela.resize(900, 700);
}

Ambiente::~Ambiente() = default;

void Ambiente::mostrarJanela()
{
    if (!janela.isVisible()) {
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
    }
}

QStringList Ambiente::snackBars() const
{
    return teste::snackBarsDe(janela);
}

DialogoMaterial *Ambiente::dialogoAberto() const
{
    return teste::dialogoAbertoEm(janela);
}

namespace teste {

QStringList snackBarsDe(const JanelaPrincipal &janela)
{
    auto *host = janela.findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly);
    return host ? host->historico() : QStringList();
}

DialogoMaterial *dialogoAbertoEm(const JanelaPrincipal &janela)
{
    DialogoMaterial *topo = nullptr;
    const auto dialogos = janela.findChildren<DialogoMaterial *>(QString(), Qt::FindDirectChildrenOnly);
    for (DialogoMaterial *d : dialogos) {
        // A dialog counts only while it is visible and not yet finished. When several qualify, the
        // last one in the window's list of direct children is returned; when none does, the result
        // is null.
        if (d->isVisible() && !d->concluido())
            topo = d;
    }
    return topo;
}

} // namespace teste
