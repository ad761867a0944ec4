#pragma once

#include "fiscal/tipos.h"
#include "modules/sefaz_transmitter.h"
#include "modules/tela.h"

#include <QCoroTask>
#include <memory>
#include <optional>

class DocumentoState;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QStackedWidget;
class QToolButton;

// What a model's transmission does beyond what both transmission screens share: one per model,
// made by the twin screen for its own state.
class TransmissaoDoModelo
{
public:
    virtual ~TransmissaoDoModelo() = default;
    // The call to the local service.
    virtual QCoro::Task<RetornoTransmissao> transmitir(QNetworkAccessManager &rede,
                                                       PedidoTransmissao pedido) const = 0;
    // An authorisation has been stored while the screen is open: what the state keeps of it; the
    // state notifies.
    virtual void aoAutorizar(const RetornoTransmissao &resultado) const = 0;
    // The DANFE screen of the model, opened by "IMPRIMIR / VER PDF" after an authorisation.
    virtual QWidget *telaDanfe(Contexto &ctx) const = 0;
};

// What the NFC-e and NF-e transmission screens share: the transmission after the first frame and
// from "Reenviar" (one at a time, the already-transmitted guard first), the waiting view, the status
// header, the result card, the technical section and the buttons. The twins differ only in their
// texts and in their model (TransmissaoDoModelo).
class TelaTransmissao : public Tela
{
    Q_OBJECT
public:
    struct Textos
    {
        QString titulo;
        QString segundaLinhaSucesso; // "NFC-e Autorizada!" / "NFe Autorizada!"
        QString prefixoErro;         // before the screen's own error texts
    };

    // The transmission; does nothing while one runs.
    QCoro::Task<> _transmitir();
    void _copyToClipboard(const QString &texto);

    bool transmitindo() const { return m_transmitindo; }
    const std::optional<RetornoTransmissao> &resultado() const { return m_resultado; }
    // Where the document files are: the notes folder, or the user's documents folder without one.
    QString pastaDasNotas() const;

protected:
    TelaTransmissao(Contexto &ctx, DocumentoState &estado, Textos textos,
                    std::shared_ptr<const TransmissaoDoModelo> modelo, QWidget *parent);
    void primeiroQuadro() override;

private:
    QWidget *_buildLoading();
    QWidget *_buildStatusHeader();
    QWidget *_buildInfoCard();
    QWidget *_buildDiagnosticCard();
    QWidget *_buildActionButtons();
    QLabel *_rowInfo(QLayout *coluna, const QString &rotulo, const QString &objectName,
                     QWidget **linha = nullptr);
    QLabel *_buildDebugLine(const QString &objectName);
    void redesenhar();
    // The value of a result key; `padrao` when there is no result or no such key.
    QString valor(const QString &chave, const QString &padrao) const;

    DocumentoState &m_estado;
    const Textos m_textos;
    const std::shared_ptr<const TransmissaoDoModelo> m_modelo;
    bool m_transmitindo = false;
    bool m_naGuarda = false; // the guard is reading the document file: a start now is ignored
    std::optional<RetornoTransmissao> m_resultado;
    // The key of the signed document, from its Id: the key shown while the result names none.
    std::optional<QString> m_chaveDocumento;

    QToolButton *m_reenviar = nullptr;
    QStackedWidget *m_vistas = nullptr;
    QLabel *m_aguardando = nullptr;
    QWidget *m_cabecalho = nullptr;
    QLabel *m_iconeStatus = nullptr;
    QLabel *m_linha1 = nullptr;
    QLabel *m_linha2 = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_motivo = nullptr;
    QLabel *m_chave = nullptr;
    QLabel *m_protocolo = nullptr;
    QLabel *m_dataRecebimento = nullptr;
    QWidget *m_linhaArquivo = nullptr;
    QLabel *m_arquivo = nullptr;
    QLabel *m_csc = nullptr;
    QLabel *m_idToken = nullptr;
    QLabel *m_debugHash = nullptr;
    QLabel *m_httpStatus = nullptr;
    QLabel *m_endpoint = nullptr;
    class VisorTexto *m_xmlAutorizado = nullptr;
    QPushButton *m_imprimir = nullptr;
};
