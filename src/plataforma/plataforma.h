#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// The desktop facilities that screens use and tests replace: file and folder pickers, the
// user's documents folder, the clipboard, the system print dialog for a PDF and haptic feedback.
class Plataforma
{
public:
    virtual ~Plataforma() = default;

    // File-open dialog for one file with the given extension (without the dot), opening in `pasta`
    // (a hidden folder too; empty or not a folder: where the toolkit opens it); nothing when the
    // operator cancels.
    virtual QCoro::Task<std::optional<QString>> escolherArquivo(QWidget *pai, const QString &extensao,
                                                                const QString &pasta) = 0;
    // Folder picker; nothing when the operator cancels.
    virtual QCoro::Task<std::optional<QString>> escolherPasta(QWidget *pai) = 0;
    // The user's documents folder.
    virtual QString pastaDocumentos() = 0;
    virtual void copiarTexto(const QString &texto) = 0;

    enum class Impressao { Impresso, Cancelado, Falhou };
    struct ResultadoImpressao
    {
        Impressao resultado = Impressao::Cancelado;
        QString erro;
    };
    // What the caller shows while a confirmed job prints: `abrir` once the operator confirms,
    // `fechar` when the job has been handed to the system or has failed. Either may be empty.
    struct AvisoEspera
    {
        std::function<void()> abrir;
        std::function<void()> fechar;
    };
    // The system print dialog for a PDF document, offering A4 with margins of 2 cm; on
    // confirmation its pages are printed as the job `nomeTrabalho` by a worker, under `espera`,
    // while the window's event loop goes on. Cancelling prints nothing.
    virtual QCoro::Task<ResultadoImpressao> imprimirPdf(QWidget *pai, const QByteArray &pdf,
                                                        const QString &nomeTrabalho, AvisoEspera espera) = 0;
    // Haptic feedback; a desktop has none.
    virtual void vibrar() {}
};

// The real dialogs, clipboard and printer of Qt.
class PlataformaQt final : public Plataforma
{
public:
    QCoro::Task<std::optional<QString>> escolherArquivo(QWidget *pai, const QString &extensao,
                                                        const QString &pasta) override;
    QCoro::Task<std::optional<QString>> escolherPasta(QWidget *pai) override;
    QString pastaDocumentos() override;
    void copiarTexto(const QString &texto) override;
    QCoro::Task<ResultadoImpressao> imprimirPdf(QWidget *pai, const QByteArray &pdf,
                                                const QString &nomeTrabalho, AvisoEspera espera) override;
};
