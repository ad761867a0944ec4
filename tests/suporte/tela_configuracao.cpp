/*
 * Opens the settings screen over the current page and waits until it has filled itself. It then
 * enters the port, folder and environment, saves, closes, and waits for the earlier page to be
 * current again.
 */
#include "suporte/tela_configuracao.h"

#include "modules/certificado_page.h"
#include "suporte/ambiente.h"
#include "suporte/interacao_formulario.h"

namespace teste {

void salvarNaTelaDeConfiguracao(Ambiente &amb, const QString &porta, const QString &pasta,
                                const QString &ambiente)
{
    QWidget *anterior = amb.paginaAtual();
    // The fake platform's folder picker answers the button press with this path, so it is set
    // before the press.
    amb.plataforma.proximaPasta = pasta;
    auto *config = amb.abrir<CertificadoPage>();
    // It fills itself from the NF-e state after its first frame.
    QTRY_COMPARE(texto(config, "ipServer"), amb.nfe.ipServer.value_or(QString()));
    digitar(config, "portaServer", porta);
    clicar(config, "selecionarPastaNotas");
    escolher(config, "ambiente", ambiente);
    clicar(config, "salvarConfiguracoes");
    config->fechar();
    QTRY_COMPARE(amb.paginaAtual(), anterior);
}

} // namespace teste
