#include "plataforma/plataforma.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include "plataforma/espera.h"

QCoro::Task<std::optional<QString>> PlataformaQt::escolherArquivo(QWidget *pai, const QString &extensao)
{
    QPointer<QFileDialog> dialogo = new QFileDialog(pai);
    dialogo->setFileMode(QFileDialog::ExistingFile);
    dialogo->setAcceptMode(QFileDialog::AcceptOpen);
    dialogo->setNameFilter(QStringLiteral("*.%1").arg(extensao));
    dialogo->open();
    const int resultado = co_await esperarSinalInt(dialogo.data(), &QFileDialog::finished, QDialog::Rejected);
    std::optional<QString> escolhido;
    if (resultado == QDialog::Accepted && dialogo && !dialogo->selectedFiles().isEmpty())
        escolhido = QDir::toNativeSeparators(dialogo->selectedFiles().constFirst());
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
                                                                      const QString &nomeTrabalho)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setDocName(nomeTrabalho);
    QPointer<QPrintDialog> dialogo = new QPrintDialog(printer.get(), pai);
    dialogo->open();
    const int resultado = co_await esperarSinalInt(dialogo.data(), &QPrintDialog::finished, QDialog::Rejected);
    if (dialogo)
        dialogo->deleteLater();
    if (resultado != QDialog::Accepted)
        co_return ResultadoImpressao{Impressao::Cancelado, {}};

    QByteArray dados = pdf;
    QBuffer buffer(&dados);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument documento;
    documento.load(&buffer);
    if (documento.status() != QPdfDocument::Status::Ready || documento.pageCount() == 0)
        co_return ResultadoImpressao{Impressao::Falhou, QStringLiteral("PDF inválido")};

    QPainter pintor;
    if (!pintor.begin(printer.get()))
        co_return ResultadoImpressao{Impressao::Falhou, QStringLiteral("impressora indisponível")};
    for (int i = 0; i < documento.pageCount(); ++i) {
        if (i > 0)
            printer->newPage();
        const QRect area = printer->pageLayout().paintRectPixels(printer->resolution());
        const QSizeF tamanho = documento.pagePointSize(i);
        QSize alvo = tamanho.scaled(area.size(), Qt::KeepAspectRatio).toSize();
        const QImage pagina = documento.render(i, alvo);
        pintor.drawImage(QRect(QPoint(0, 0), alvo), pagina);
    }
    pintor.end();
    co_return ResultadoImpressao{Impressao::Impresso, {}};
}
