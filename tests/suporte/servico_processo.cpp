/*
 * Runs the service executable as a QProcess child prepared by teste::prepararFilho, so the child
 * ends with the test and can carry file and descriptor limits. iniciar starts it, by default on
 * port 0, and reads its standard output until the listening line gives the port. parar, matar and
 * the destructor end it. Standard error builds up in m_erros across calls.
 */
#include "suporte/servico_processo.h"

#include "suporte/processo_limitado.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QtDebug>

ServicoLocalProcesso::ServicoLocalProcesso(QString pastaEstado) : m_pastaEstado(std::move(pastaEstado))
{
    // A test that crashes takes its service with it.
    teste::prepararFilho(m_processo);
}

bool ServicoLocalProcesso::limitarArquivos(std::optional<qint64> bytes)
{
    m_limiteArquivo = bytes;
    // prepararFilho installs a single child-process modifier, replacing the previous one, so each
    // call passes both stored limits; otherwise setting one limit would drop the other.
    return teste::prepararFilho(m_processo, m_limiteArquivo, m_limiteDescritores);
}

void ServicoLocalProcesso::limitarDescritores(std::optional<int> quantos)
{
    m_limiteDescritores = quantos;
    // The result is not returned; on a platform that cannot limit files the descriptor limit may
    // not be applied.
    teste::prepararFilho(m_processo, m_limiteArquivo, m_limiteDescritores);
}

bool ServicoLocalProcesso::terminou(int milissegundos)
{
    // waitForFinished returns false for a process that is not running, so a service that has
    // already ended is checked first and counts as ended.
    return m_processo.state() == QProcess::NotRunning || m_processo.waitForFinished(milissegundos);
}

ServicoLocalProcesso::~ServicoLocalProcesso()
{
    parar();
}

QString ServicoLocalProcesso::executavel()
{
    return QStringLiteral(SERVICO_LOCAL_BIN);
}

QString ServicoLocalProcesso::pastaSchemas()
{
    return QStringLiteral(EMISSOR_SCHEMAS_TESTE);
}

QString ServicoLocalProcesso::pastaDoLancador()
{
    return QStringLiteral(SERVICO_LOCAL_PASTA);
}

QString ServicoLocalProcesso::pastaBuild()
{
    return QStringLiteral(EMISSOR_BUILD_TESTE);
}

bool ServicoLocalProcesso::iniciar(const QStringList &argumentos)
{
    // Port 0 makes the service take a free port, which is then read back from its output.
    const QStringList args = argumentos.isEmpty()
                                 ? QStringList{QStringLiteral("--porta"),   QStringLiteral("0"),
                                               QStringLiteral("--estado"),  m_pastaEstado,
                                               QStringLiteral("--schemas"), pastaSchemas()}
                                 : argumentos;
    m_processo.start(executavel(), args);
    if (!m_processo.waitForStarted(10000))
        return false;
    static const QRegularExpression linha(QStringLiteral("ouvindo em http://127\\.0\\.0\\.1:(\\d+)"));
    QByteArray saida;
    const QDeadlineTimer prazo(15000);
    while (!prazo.hasExpired() && m_processo.state() == QProcess::Running) {
        m_processo.waitForReadyRead(200);
        saida += m_processo.readAllStandardOutput();
        const auto m = linha.match(QString::fromUtf8(saida));
        if (m.hasMatch()) {
            m_porta = quint16(m.captured(1).toUInt());
            return true;
        }
    }
    m_erros += QString::fromUtf8(m_processo.readAllStandardError());
    qWarning().noquote() << "o serviço local não abriu a porta:" << m_erros;
    return false;
}

void ServicoLocalProcesso::parar()
{
    if (m_processo.state() == QProcess::NotRunning)
        return;
    // SIGTERM first, to let it shut down; SIGKILL only if it is still running after 5 s.
    m_processo.terminate();
    if (!m_processo.waitForFinished(5000)) {
        m_processo.kill();
        m_processo.waitForFinished(5000);
    }
}

void ServicoLocalProcesso::matar()
{
    if (m_processo.state() == QProcess::NotRunning)
        return;
    m_processo.kill();
    m_processo.waitForFinished(5000);
}

QString ServicoLocalProcesso::saidaDeErro()
{
    m_erros += QString::fromUtf8(m_processo.readAllStandardError());
    return m_erros;
}
