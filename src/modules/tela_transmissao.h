#pragma once

#include "fiscal/tipos.h"
#include "modules/tela.h"

#include <QCoroTask>
#include <optional>

class DocumentoState;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QStackedWidget;
class QToolButton;

// What the transmission screens send: the signed document with the settings the request needs,
// every unset value already replaced by its default.
struct DadosTransmissao
{
    QString xmlAssinado;
    int certificadoTipo = 1;
    QString certificadoA3ID;
    QString certificadoPath;
    QString senha;
    int tpAmb = 1;
    QString idToken;
    QString csc;
    QString caminhoXml;
    QString ipServer;
    QString portaServer;
};

// What the NFC-e and NF-e transmission screens share: the transmission after the first frame and
// from "Reenviar" (one at a time, the already-transmitted guard first), the waiting view, the status
// header, the result card, the technical section and the buttons. The twins differ in what
// `Variante` says and in what an authorisation keeps in the state.
class TelaTransmissao : public Tela
{
    Q_OBJECT
public:
    using Transmitir = QCoro::Task<RetornoTransmissao> (*)(QNetworkAccessManager &, DadosTransmissao);
    struct Variante
    {
        QString titulo;
        QString segundaLinhaSucesso; // "NFC-e Autorizada!" / "NFe Autorizada!"
        QString prefixoErro;         // before the screen's own error texts
        Transmitir transmitir = nullptr;
        // The DANFE screen of the model, opened by "IMPRIMIR / VER PDF" after an authorisation.
        QWidget *(*criarDanfe)(Contexto &) = nullptr;
    };

    // The transmission; does nothing while one runs.
    QCoro::Task<> _transmitir();
    void _copyToClipboard(const QString &texto);

    bool transmitindo() const { return m_transmitindo; }
    const std::optional<RetornoTransmissao> &resultado() const { return m_resultado; }
    // Where the document files are: the notes folder, or the user's documents folder without one.
    QString pastaDasNotas() const;

protected:
    TelaTransmissao(Contexto &ctx, DocumentoState &estado, Variante variante, QWidget *parent);
    void primeiroQuadro() override;
    // An authorisation has been stored; the twin keeps what its state keeps of it (and notifies).
    virtual void aoAutorizar(const RetornoTransmissao &resultado) = 0;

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
    Variante m_variante;
    bool m_transmitindo = false;
    bool m_naGuarda = false; // the guard is reading the document file: a start now is ignored
    std::optional<RetornoTransmissao> m_resultado;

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
