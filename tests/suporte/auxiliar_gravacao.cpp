// The application's writers run alone in a child process, so that a test can give that process a
// full disk (teste::prepararFilho) without touching its own files.
//   auxiliar_gravacao gravar DESTINO ORIGEM   writes the UTF-8 text of ORIGEM to DESTINO
//   auxiliar_gravacao criptografar PASTA      encrypts the settings file below the base folder PASTA
//   auxiliar_gravacao descriptografar PASTA   decrypts it
// "gravar" prints the failure's text and exits with 1 on a failure, 0 on success; the settings
// actions exit with the number of their zelvoconfig::Situacao.
#include "modules/zelvoconfig.h"
#include "plataforma/gravacao.h"
#include "suporte/instalacao_teste.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString acao = args.value(1);
    if (acao == QLatin1String("gravar") && args.size() == 4) {
        QFile origem(args.at(3));
        if (!origem.open(QIODevice::ReadOnly))
            return 2;
        const Resultado<void> gravado = arquivos::gravarUtf8(args.at(2), QString::fromUtf8(origem.readAll()));
        if (!gravado)
            std::printf("%s", gravado.erro().toUtf8().constData());
        return gravado ? 0 : 1;
    }
    if ((acao == QLatin1String("criptografar") || acao == QLatin1String("descriptografar")) &&
        args.size() == 3) {
        Instalacao instalacao = instalacaoDeTeste();
        instalacao.pastaBaseConfiguracao = args.at(2);
        const zelvoconfig::ResultadoAcao r = acao == QLatin1String("criptografar")
                                                 ? zelvoconfig::criptografarArquivo(instalacao)
                                                 : zelvoconfig::descriptografarArquivo(instalacao);
        return int(r.situacao);
    }
    std::fprintf(stderr, "uso: auxiliar_gravacao gravar DESTINO ORIGEM | criptografar PASTA | "
                         "descriptografar PASTA\n");
    return 64;
}
