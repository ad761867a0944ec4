#pragma once

#include "plataforma/resultado.h"

#include <qcoro/qcorotask.h>

struct Instalacao;
class IniciadorProcesso;

// Makes sure that the local service runs: probes its port on the loopback address and, when
// nothing answers, starts its launcher without waiting for the service. Keeps no state; every
// call probes afresh. Nothing here throws; a failure to start goes to the debug console and back to
// the caller, whose screen shows it.
class ServicoManager
{
public:
    // Probes; when the probe fails, starts the launcher. Completes once the launcher has been
    // started (or has failed to start): a failure, with why, when nothing answers and the launcher
    // could not be started.
    static QCoro::Task<Resultado<void>> garantirServicoAtivo(const Instalacao &instalacao,
                                                             IniciadorProcesso &processos);

    // True when a TCP connection to the installation's service port on the loopback address is
    // established within 2 seconds; the connection is closed at once without sending anything.
    static QCoro::Task<bool> _verificarPorta(const Instalacao &instalacao);

    // Runs the installation's script host with the launcher script as its only argument, in the
    // service's folder, without a shell and without waiting. A failure goes to the debug console and
    // is answered with why.
    static QCoro::Task<Resultado<void>> _iniciarFilaBatch(const Instalacao &instalacao,
                                                          IniciadorProcesso &processos);
};
