#include "aplicacao.h"
#include "plataforma/plataforma.h"
#include "plataforma/processos.h"
#include "ui/tema.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Emissor NFC-e NF-e"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    tema::iniciar(qapp);

    PlataformaQt plataforma;
    IniciadorProcessoQt processos;
    Aplicacao app(Instalacao::doAmbiente(), plataforma, processos);
    QTimer::singleShot(0, &qapp, [&app] { iniciarAplicacao(app); });
    return qapp.exec();
}
