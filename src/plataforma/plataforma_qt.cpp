/*
 * Qt versions of the platform facilities. Each dialog is opened with `open()` rather than `exec()`
 * and awaited through its `finished` signal, so the caller's coroutine suspends while the event
 * loop keeps running. Every dialog is held in a `QPointer`, so a dialog destroyed while awaited
 * reads as null and its selection is never touched.
 */
#include "plataforma/plataforma.h"

#include "plataforma/espera.h"
#include "plataforma/impressao_pdf.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

QCoro::Task<std::optional<QString>> PlataformaQt::escolherArquivo(QWidget *pai, const QString &extensao,
                                                                  const QString &pasta)
{
    QPointer<QFileDialog> dialogo = new QFileDialog(pai);
    // Only an existing folder is applied; otherwise the dialog starts wherever the toolkit
    // chooses.
    if (QFileInfo(pasta).isDir())
        dialogo->setDirectory(pasta);
    dialogo->setFileMode(QFileDialog::ExistingFile);
    dialogo->setAcceptMode(QFileDialog::AcceptOpen);
    // For `extensao` "xml", the filter is "*.xml".
    dialogo->setNameFilter(QStringLiteral("*.%1").arg(extensao));
    dialogo->open();
    const int resultado = co_await esperarSinalInt(dialogo.data(), &QFileDialog::finished, QDialog::Rejected);
    std::optional<QString> escolhido;
    // `dialogo` is checked again because the dialog may have been destroyed during the wait; only
    // the first selected file is returned.
    if (resultado == QDialog::Accepted && dialogo && !dialogo->selectedFiles().isEmpty())
        escolhido = QDir::toNativeSeparators(dialogo->selectedFiles().constFirst());
    // The dialog is parented to `pai`, so without this it would live until `pai` is destroyed; the
    // deletion goes through the event loop.
    if (dialogo)
        dialogo->deleteLater();
    co_return escolhido;
}

QCoro::Task<std::optional<QString>> PlataformaQt::escolherPasta(QWidget *pai)
{
    QPointer<QFileDialog> dialogo = new QFileDialog(pai);
    dialogo->setFileMode(QFileDialog::Directory);
    dialogo->setOption(QFileDialog::ShowDirsOnly);
    dialogo->open();
    const int resultado = co_await esperarSinalInt(dialogo.data(), &QFileDialog::finished, QDialog::Rejected);
    std::optional<QString> escolhido;
    if (resultado == QDialog::Accepted && dialogo && !dialogo->selectedFiles().isEmpty())
        escolhido = QDir::toNativeSeparators(dialogo->selectedFiles().constFirst());
    if (dialogo)
        dialogo->deleteLater();
    co_return escolhido;
}

QString PlataformaQt::pastaDocumentos()
{
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

void PlataformaQt::copiarTexto(const QString &texto)
{
    QGuiApplication::clipboard()->setText(texto);
}

QCoro::Task<Plataforma::ResultadoImpressao> PlataformaQt::imprimirPdf(QWidget *pai, const QByteArray &pdf,
                                                                      const QString &nomeTrabalho,
                                                                      AvisoEspera espera)
{
    // The dialog edits this same printer object, and it is then handed on to
    // `imprimirNaImpressora` for the actual printing.
    const std::shared_ptr<QPrinter> impressora = impressao::novaImpressora(nomeTrabalho);
    QPointer<QPrintDialog> dialogo = new QPrintDialog(impressora.get(), pai);
    dialogo->open();
    const int resultado =
        co_await esperarSinalInt(dialogo.data(), &QPrintDialog::finished, QDialog::Rejected);
    if (dialogo)
        dialogo->deleteLater();
    // Anything but `Accepted` counts as cancelled, with no error text, and nothing is printed.
    if (resultado != QDialog::Accepted)
        co_return ResultadoImpressao{Impressao::Cancelado, {}};
    co_return co_await impressao::imprimirNaImpressora(std::move(espera), impressora, pdf);
}
