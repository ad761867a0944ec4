#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

// The stand-in local service, run as its built executable on a free port of the loopback address
// with the official schemas and a state folder of the test.
class ServicoLocalProcesso
{
public:
    explicit ServicoLocalProcesso(QString pastaEstado);
    ~ServicoLocalProcesso();

    // Starts it and waits until it listens; `argumentos` replace the default options when given.
    bool iniciar(const QStringList &argumentos = {});
    void definirAmbiente(const QProcessEnvironment &ambiente) { m_processo.setProcessEnvironment(ambiente); }
    // From the next start on, no file the service writes can grow beyond `bytes` (see
    // teste::prepararFilho); std::nullopt lifts the limit. False when this platform cannot do it.
    bool limitarArquivos(std::optional<qint64> bytes);
    // From the next start on, it may hold at most `quantos` files and connections open at once.
    void limitarDescritores(std::optional<int> quantos);
    void parar();
    // Ends it at once with SIGKILL, as a crash does: nothing of it runs any more.
    void matar();
    // Waits until it ends of itself; true when it did.
    bool terminou(int milissegundos = 10000);

    qint64 pid() const { return m_processo.processId(); }

    quint16 porta() const { return m_porta; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_porta); }
    // All that it wrote to its standard error so far.
    QString saidaDeErro();

    static QString executavel();
    static QString pastaSchemas();
    static QString pastaDoLancador(); // servico_local/ of the sources, with iniciar.sh
    static QString pastaBuild();

private:
    QString m_pastaEstado;
    QProcess m_processo;
    quint16 m_porta = 0;
    QString m_erros; // its standard error, as far as read
    std::optional<qint64> m_limiteArquivo;
    std::optional<int> m_limiteDescritores;
};
