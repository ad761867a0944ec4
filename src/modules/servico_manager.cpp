/*
 * Makes sure the local service is reachable, starting it when needed. garantirServicoAtivo first
 * probes the service port on the loopback address with _verificarPorta. Only when the probe fails
 * does it call _iniciarFilaBatch, which checks the launcher file and then starts the script host
 * without waiting. Every start failure passes through relatarFalha, which logs it under one fixed
 * prefix and turns it into the Falha that is returned. No state is kept between calls.
 */
#include "modules/servico_manager.h"

#include "plataforma/instalacao.h"
#include "plataforma/processos.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <chrono>
#include <qcoro/qcorosignal.h>

namespace {

// Logging and wrapping happen in one step, so each failure path reaches the console and the caller
// with the same text.
Falha relatarFalha(const QString &erro)
{
    qWarning().noquote() << QStringLiteral("QUELTA: Erro ao Iniciar o Vazev Arevodo: ") + erro;
    return Falha{erro};
}

} // namespace

QCoro::Task<bool> ServicoManager::_verificarPorta(const Instalacao &instalacao)
{
    const int porta = instalacao.servicoPorta;
    // Ports outside 1..65535 count as closed without any network traffic; without this check the
    // quint16 cast would turn 70000 into 4464 and probe the wrong port.
    if (porta <= 0 || porta > 65535)
        co_return false;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(porta));
    // Waits for the connection or its failure (a refusal ends the wait at once), 2 seconds at most.
    const QDeadlineTimer prazo(2000);
    while (socket.state() != QAbstractSocket::ConnectedState &&
           socket.state() != QAbstractSocket::UnconnectedState) {
        // Read again on each turn. After 1500 ms spent in earlier state changes, the next wait
        // gets only the 500 ms that remain.
        const auto restante = std::chrono::milliseconds(prazo.remainingTime());
        if (restante.count() <= 0)
            break;
        const auto mudou = co_await qCoro(&socket, &QAbstractSocket::stateChanged, restante);
        // A wait that times out yields an empty optional. The socket is then left in a state such
        // as Connecting or HostLookup, and that state counts as closed below.
        if (!mudou)
            break;
    }
    const bool aberto = socket.state() == QAbstractSocket::ConnectedState;
    // The probe only needs to know that a connection was accepted, so the socket is closed without
    // writing anything.
    socket.close();
    co_return aberto;
}

QCoro::Task<Resultado<void>> ServicoManager::_iniciarFilaBatch(const Instalacao &instalacao,
                                                               IniciadorProcesso &processos)
{
    // A shell starts even when the script it is given is missing, so the launcher is looked for
    // first.
    if (instalacao.servicoLauncher.isEmpty())
        co_return relatarFalha(
            QStringLiteral("a instalação não define o script de inicialização do serviço"));
    // A path that exists but is a folder fails here too, just like a missing file.
    if (!QFileInfo(instalacao.servicoLauncher).isFile())
        co_return relatarFalha(QStringLiteral("script de inicialização não encontrado: ") +
                               instalacao.servicoLauncher);
    // A start error from IniciadorProcesso keeps its own text and gains the prefix when it is
    // logged.
    if (const Resultado<void> inicio = processos.iniciar(
            instalacao.servicoHostScript, {instalacao.servicoLauncher}, instalacao.servicoPasta);
        !inicio)
        co_return relatarFalha(inicio.erro());
    co_return Resultado<void>();
}

QCoro::Task<Resultado<void>> ServicoManager::garantirServicoAtivo(const Instalacao &instalacao,
                                                                  IniciadorProcesso &processos)
{
    const bool ativo = co_await _verificarPorta(instalacao);
    if (ativo)
        co_return Resultado<void>();
    // A success here means only that the launcher was started; the service may not be listening
    // yet.
    co_return co_await _iniciarFilaBatch(instalacao, processos);
}
