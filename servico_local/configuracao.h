#pragma once

#include "resultado.h"

#include <QHash>
#include <QString>
#include <QStringList>

// How the service runs: its port on the loopback address, the folder of the official schemas and
// the folder of its state file. The command line wins; then the installation INI named by
// EMISSOR_INSTALACAO ([servicoLocal] porta, schemas, estado); then the defaults.
namespace servico {

struct Configuracao
{
    quint16 porta = 5000; // 0: any free port (the chosen one is printed)
    QString pastaSchemas; // nfe_v4.00.xsd and the other schemas of the layout
    QString pastaEstado;  // where the simulator keeps its state file (default: beside the executable,
                          // or the user's data folder when that folder is not writable)
};

// `argumentos` as QCoreApplication::arguments() gives them. A failure for a bad option or value,
// and for "--help" (with the help text).
Resultado<Configuracao> lerConfiguracao(const QStringList &argumentos);

// The values of one INI file: "secao/chave" -> value ("[secao]" lines, "chave = valor" lines;
// comments are lines that begin with "#" and whatever follows a ";" that begins the line or follows
// a blank).
QHash<QString, QString> lerIni(const QString &arquivo);

} // namespace servico
