// The stand-in for the local service: signs with the request's A1 certificate, simulates the
// SEFAZ homologation environment and renders the DANFE, on the loopback address only.
#include "configuracao.h"
#include "porteiro.h"
#include "rotas.h"
#include "servico.h"

#include <QGuiApplication>
#include <QHostAddress>
#include <QHttpServer>
#include <cstdio>

int main(int argc, char **argv)
{
    // The DANFE is painted with Qt's PDF writer, which needs a GUI application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss} %{type} %{message}"));
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("servico_local"));

    const servico::Resultado<servico::Configuracao> lida = servico::lerConfiguracao(app.arguments());
    if (!lida) {
        std::fprintf(stderr, "%s\n", qPrintable(lida.erro()));
        return 2;
    }
    const servico::Configuracao &configuracao = lida.valor();

    servico::Servico servico(configuracao);
    if (const servico::Resultado<void> &inicio = servico.inicio(); !inicio) {
        std::fprintf(stderr, "servico_local: %s\n", qPrintable(inicio.erro()));
        return 3;
    }
    QHttpServer http;
    servico::registrarRotas(http, servico);
    // The listening socket checks each request's head before QHttpServer reads its body.
    auto *servidor = new servico::ServidorLocal(&http);
    if (!servidor->listen(QHostAddress::LocalHost, configuracao.porta)) {
        std::fprintf(stderr, "servico_local: não foi possível ouvir em 127.0.0.1:%u (porta em uso?)\n",
                     unsigned(configuracao.porta));
        return 1;
    }
    http.bind(servidor);
    const quint16 porta = servidor->serverPort();
    // The first line of the standard output names the address (tests start it on port 0).
    std::printf("servico_local ouvindo em http://127.0.0.1:%u\n", unsigned(porta));
    std::fflush(stdout);
    qInfo().noquote() << "servico_local: schemas em" << configuracao.pastaSchemas << "- estado em"
                      << configuracao.pastaEstado;
    return app.exec();
}
