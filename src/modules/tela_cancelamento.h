#pragma once

#include "fiscal/evento_cancelamento.h"
#include "modules/tela.h"

#include <QCoroTask>
#include <QPointer>

class CampoTexto;
class DocumentoState;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;

// What the NFC-e and NF-e cancellation screens share: the form (environment banner, the event's
// fixed parameters, key, protocol and justification), the flow that builds the event 110111, has it
// signed and sent and writes it into the event file, and the result dialogs. The twins differ in
// what `Variante` says: their state, their texts and whether SEFAZ's "out of time" rejection 501
// leads to a question.
class TelaCancelamento : public Tela
{
    Q_OBJECT
public:
    struct Variante
    {
        QString titulo;
        QString tituloDadosNota; // "DADOS DA NOTA (NFC-e) ORIGINAL" / "DADOS DA NOTA (NFe) ORIGINAL"
        fiscal::RotasEvento rotas = fiscal::rotasEventoNfce;
        bool perguntaForaDoPrazo = false;
    };

    // The flow behind the button. It outlives the screen: a screen closed meanwhile lets the requests
    // and file writes finish and sees no dialog.
    static QCoro::Task<> _executarFluxoCancelamento(QPointer<TelaCancelamento> tela, Contexto &ctx,
                                                    DocumentoState &estado, Variante variante);
    // The out-of-time question; true only for "PROSSEGUIR MESMO ASSIM".
    static QCoro::Task<bool> _confirmarCancelamentoExtemporaneo(QWidget *sobre);
    void _mostrarErro(const QString &mensagem);
    void _mostrarSucesso(const QString &mensagem);

    static QLabel *_sectionTitle(const QString &texto);
    static CampoTexto *_buildReadOnlyInput(const QString &rotulo, const QString &valor,
                                           const QString &objectName);
    static CampoTexto *_buildInput(const QString &rotulo, const QString &valor, const QString &objectName,
                                   QObject *contexto, const std::function<void(const QString &)> &aoMudar);

    bool ocupado() const { return m_ocupado; }

protected:
    TelaCancelamento(Contexto &ctx, DocumentoState &estado, Variante variante, QWidget *parent);
    void primeiroQuadro() override;

private:
    // Checks the justification and shows its message; true when it passes.
    bool validarFormulario();
    void definirOcupado(bool ocupado);
    void redesenhar();
    void mostrarResultado(const QString &objectName, const QString &titulo, const QIcon &iconeTitulo,
                          const QString &mensagem);

    DocumentoState &m_estado;
    Variante m_variante;
    bool m_ocupado = false;

    QStackedWidget *m_vistas = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_iconeAmbiente = nullptr;
    QLabel *m_textoAmbiente = nullptr;
    CampoTexto *m_idEvento = nullptr;
    QPlainTextEdit *m_justificativa = nullptr;
    QLabel *m_erroJustificativa = nullptr;
};
