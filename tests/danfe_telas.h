#pragma once

#include "suporte/arquivos.h"
#include "suporte/widgets_teste.h"

#include <QString>

// Small readers of what the DANFE screens show, for their tests.

// A committed fixture as UTF-8 text.
inline QString textoFixture(const QString &nome)
{
    return QString::fromUtf8(teste::ler(teste::dados(nome)));
}

using teste::existe;
using teste::rotulo;
