/*
 * Builds the Qt application, platform and process services and the Aplicacao from the
 * environment's installation, then starts it once the event loop runs.
 */
#include "aplicacao.h"
#include "plataforma/plataforma.h"
#include "plataforma/processos.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    prepararToolkit(qapp);

    PlataformaQt plataforma;
    IniciadorProcessoQt processos;
    Aplicacao app(Instalacao::doAmbiente(), plataforma, processos);
    QTimer::singleShot(0, &qapp, [&app] { iniciarAplicacao(app); });
    return qapp.exec();
}
