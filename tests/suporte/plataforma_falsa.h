#pragma once

#include "plataforma/impressao_pdf.h"
#include "plataforma/plataforma.h"

#include <QList>
#include <QPrinter>
#include <QStringList>
#include <memory>

// Answers the dialogs with what the test set beforehand and records what the screens asked for.
class PlataformaFalsa final : public Plataforma
{
public:
    // What the next file or folder dialog answers (nothing: cancelled).
    std::optional<QString> proximoArquivo;
    std::optional<QString> proximaPasta;
    QString documentos;
    // What the print dialog answers.
    Impressao proximaImpressao = Impressao::Impresso;
    // When set, the dialog confirms the job on this printer (a test makes it write a PDF file)
    // and the real print routine puts the PDF onto it.
    std::shared_ptr<QPrinter> impressoraConfirmada;

    QStringList extensoesPedidas;
    // The folder each file dialog was asked to open in, in order.
    QStringList pastasDosArquivos;
    int pastasPedidas = 0;
    QString areaDeTransferencia;
    struct Trabalho
    {
        QByteArray pdf;
        QString nome;
    };
    QList<Trabalho> impressoes;
    int dialogosDeImpressao = 0;
    int vibracoes = 0;

    QCoro::Task<std::optional<QString>> escolherArquivo(QWidget *, const QString &extensao,
                                                        const QString &pasta) override
    {
        extensoesPedidas.append(extensao);
        pastasDosArquivos.append(pasta);
        // A copy: QCoro 0.8 moves from an lvalue handed to co_return, which would empty the answer.
        co_return std::optional<QString>(proximoArquivo);
    }
    QCoro::Task<std::optional<QString>> escolherPasta(QWidget *) override
    {
        ++pastasPedidas;
        co_return std::optional<QString>(proximaPasta);
    }
    QString pastaDocumentos() override { return documentos; }
    void copiarTexto(const QString &texto) override { areaDeTransferencia = texto; }
    QCoro::Task<ResultadoImpressao> imprimirPdf(QWidget *, const QByteArray &pdf, const QString &nome,
                                                AvisoEspera espera) override
    {
        ++dialogosDeImpressao;
        if (proximaImpressao != Impressao::Impresso)
            co_return ResultadoImpressao{proximaImpressao, {}};
        impressoes.append({pdf, nome});
        if (!impressoraConfirmada)
            co_return ResultadoImpressao{Impressao::Impresso, {}};
        impressao::prepararImpressora(*impressoraConfirmada, nome);
        co_return co_await impressao::imprimirNaImpressora(std::move(espera), impressoraConfirmada, pdf);
    }
    void vibrar() override { ++vibracoes; }
};
