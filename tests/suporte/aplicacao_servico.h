#pragma once

#include "aplicacao.h"
#include "plataforma/processos.h"
#include "suporte/certificado_teste.h"
#include "suporte/plataforma_falsa.h"
#include "suporte/widgets_teste.h"

#include <QByteArray>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class DialogoMaterial;

// Runs one step made of checks and leaves the test function at once when one of them failed.
#define PASSO(...)                                                                                           \
    do {                                                                                                     \
        __VA_ARGS__;                                                                                         \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

namespace teste {

// How long a test waits for the service: it answers in milliseconds, but a loaded machine is slower.
constexpr int esperaServicoMs = 15000;

// The application as its executable runs it: the real start-up with the real process starter and
// the fake desktop, an installation whose settings file (in a temporary folder) names a test A1
// certificate, homologation, the CSCs and token ids, a notes folder and the local service on a
// free port. Start-up finds nothing on that port and runs the launcher script of the repository,
// which starts the stand-in local service with an installation INI and a state folder of this
// temporary folder. The service is stopped when the object goes, whatever the test did.
class AplicacaoComServico
{
public:
    AplicacaoComServico();
    ~AplicacaoComServico();
    AplicacaoComServico(const AplicacaoComServico &) = delete;
    AplicacaoComServico &operator=(const AplicacaoComServico &) = delete;

    // Runs start-up, waits for the main menu and then for the service to answer on its port.
    // False (with the reason in `falha()`) when either does not come.
    bool iniciar();
    const QString &falha() const { return m_falha; }
    // Ends the service whose process id the launcher wrote into the pid file; idempotent.
    void pararServico();
    // Closes the application and starts it again on the same installation, as the operator does the
    // next day: its states hold only what start-up reads (the settings); the service, still running,
    // answers. False (with the reason in `falha()`) when the main menu does not come back.
    bool reiniciar();

    Aplicacao &app() { return *m_app; }
    NfceState &nfce() { return m_app->nfce; }
    NfeState &nfe() { return m_app->nfe; }
    PlataformaFalsa plataforma;

    const CertificadoTeste &certificado() const { return m_certificado; }
    quint16 porta() const { return m_porta; }
    QString pastaNotas() const { return m_pasta.filePath(QStringLiteral("notas")); }
    QString pastaEstadoServico() const { return m_pasta.filePath(QStringLiteral("estado-servico")); }
    QString arquivoPid() const { return m_pasta.filePath(QStringLiteral("servico.pid")); }
    // The process id in the pid file (0 while there is none).
    qint64 pidServico() const;
    // The program that the process of the pid file runs (empty where the system does not tell).
    QString executavelDoServico() const;
    // Whether something answers on the service's port of the loopback address.
    bool portaResponde() const;
    // A copy of a committed fixture in the temporary folder (imports write beside their file when
    // no notes folder is set, never into tests/data).
    QString copiarFixture(const QString &nome);
    // The files of the notes folder, by name.
    QStringList arquivosNotas() const;

    QWidget *paginaAtual() const;
    QStringList snackBars() const;
    DialogoMaterial *dialogoAberto() const;

    // Presses the entry "menuItemN" of the main menu, which must be on top, and returns the screen
    // it opened once its first frame has been shown.
    template <class Tela> Tela *abrirPeloMenu(int entrada)
    {
        clicarMenu(entrada);
        return qobject_cast<Tela *>(paginaAtual());
    }
    // Presses the back arrow of the page on top.
    void voltar();
    // Back to the main menu through the back arrows.
    void voltarAoMenu();

private:
    void clicarMenu(int entrada);
    // Start-up until the main menu is shown; `quando` completes the reason of a failure.
    bool iniciarAteOMenu(const QString &quando);
    void vigiarServico();

    QTemporaryDir m_pasta;
    CertificadoTeste m_certificado;
    quint16 m_porta = 0;
    QString m_falha;
    IniciadorProcessoQt m_processos;
    std::unique_ptr<Aplicacao> m_app;
    // A child of this process that ends the service when this process dies without cleaning up
    // (a crash, an abort, a time-out's kill): the service itself is no child of ours.
    QProcess m_vigia;
};

// A PDF read back as a viewer opens it: its page count (0 when it does not load) and its text.
struct PdfLido
{
    int paginas = 0;
    QString texto;
};
PdfLido lerPdf(const QByteArray &bytes);

// Steps of the road that every document takes; each fails the test when the screen does not end as
// the operator expects (call them through PASSO).
// The signing screen on top finishes with its success header.
void esperarAssinatura(AplicacaoComServico &a, QWidget *assinatura);
// The transmission screen on top finishes authorised ("100", "SUCESSO") for the file `documento`,
// the only one in the notes folder, which now holds the `nfeProc` of `chave` with the protocol shown
// and status 100; gives the protocol and the authorised file's bytes.
void esperarAutorizacao(AplicacaoComServico &a, QWidget *transmissao, const QString &documento,
                        const QString &chave, QString *protocolo, QByteArray *autorizado);
// Presses the print button `botao` of the DANFE screen on top: one PDF reaches the print dialog as
// the job "Document", the progress dialog is gone, and the PDF, read back, carries `protocolo` (the
// service rendered the authorised document).
void imprimirDanfe(AplicacaoComServico &a, QWidget *danfe, const QString &botao, const QString &protocolo);
// The "Arquivo já Transmitido" dialog is on top with the document's protocol and the button `botao`;
// pressing it closes the dialog (and, for "Retornar! Para Menu...", the screen below it).
void confirmarBloqueio(AplicacaoComServico &a, const QString &protocolo, const QString &botao);
// The same for the screens whose dialog reads "Retornar! Para Menu...": afterwards the menu is on top.
void confirmarBloqueioVoltandoAoMenu(AplicacaoComServico &a, const QString &protocolo);

// The "Arquivo já Transmitido" dialog on top, its texts joined by line breaks; empty when the dialog
// on top (if any) is another one.
QString textoDialogoBloqueio(DialogoMaterial *dialogo);

} // namespace teste
