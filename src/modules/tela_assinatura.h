#pragma once

#include "fiscal/documento_lido.h"
#include "fiscal/tipos.h"
#include "modules/tela.h"
#include "modules/xml_signer.h"
#include "plataforma/resultado.h"

#include <QCoroTask>
#include <memory>
#include <optional>

class DocumentoState;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QStackedWidget;

// What a model's signing does beyond what both signing screens share: one per model, made by the
// twin screen for its own state. The flow keeps it until it ends, so that it may still act on the
// state after the screen has closed.
class AssinaturaDoModelo
{
public:
    virtual ~AssinaturaDoModelo() = default;
    // The call to the local service.
    virtual QCoro::Task<ResultadoAssinatura>
    assinar(QNetworkAccessManager &rede, const Instalacao &instalacao, PedidoAssinatura pedido) const = 0;
    // The model's own settings, checked after the certificate and before the call (the NFC-e's
    // token id and CSC of the environment). Nothing to check by default.
    virtual Resultado<void> conferirAntes(const QString &idToken, const QString &csc) const;
    // Right after the signed XML is stored, also when the screen has closed: what the model keeps of
    // the signed document (the NFC-e's QR-code text). Nothing by default.
    virtual void aposAssinar(const fiscal::DocumentoLido &assinado) const;
    // Whether the information card shows the document's QR-code text (the NFC-e's). No by default.
    virtual bool mostraQrCode() const;
    // The model's transmission screen, opened over the signing screen.
    virtual QWidget *telaTransmissao(Contexto &ctx) const = 0;
};

// What the NFC-e and NF-e signing screens share: the signing flow started after the first frame
// (the reading of the generated document, guard, the environment's CSC and token, the certificate
// checks, the call to the local service, the signed XML into the state and into the document file),
// the working view, the success header or the error card, the information card of the document
// being signed (its own values) and the two buttons. The twins differ only in their texts and in
// their model (AssinaturaDoModelo).
class TelaAssinatura : public Tela
{
    Q_OBJECT
public:
    struct Textos
    {
        QString titulo;
        QString rotuloNumero; // "NFC-e: " or "NFe: " in the information card
    };

    // The flow; runs once, after the first frame. The guard, the reading of the signed XML and the
    // writing run in a worker.
    QCoro::Task<> _processarAssinatura();
    // Writes the signed XML as the document file of `chave` (notes folder, else the documents
    // folder) in a worker; an automatic write announces only a failure. An already authorised file
    // is kept.
    QCoro::Task<> _saveXmlAssinado(const QString &xml, const std::optional<QString> &chave,
                                   bool automatic = false);
    // The payment check on the signed document, then the transmission screen.
    void _transmitirParaSefaz();

    // One byte-order mark at the very start removed, then the white space at the start.
    static QString _sanitizeXml(const QString &texto);

    // What the screen holds (for its twins and tests).
    bool bloqueado() const { return m_bloqueado; }

protected:
    TelaAssinatura(Contexto &ctx, DocumentoState &estado, Textos textos,
                   std::shared_ptr<const AssinaturaDoModelo> modelo, QWidget *parent);
    void primeiroQuadro() override;

private:
    QWidget *_buildInfoCard();
    QWidget *_buildSuccessHeader();
    QWidget *_buildErrorCard();
    QWidget *_buildActionButtons();
    void redesenhar();
    // The folder of the document file: the notes folder, else the documents folder.
    QString pastaDocumento() const;

    DocumentoState &m_estado;
    const Textos m_textos;
    const std::shared_ptr<const AssinaturaDoModelo> m_modelo;

    bool m_bloqueado = false;
    std::optional<QString> m_xmlAssinado;
    // The key of the document being signed, from its Id: the file it is written into.
    QString m_chaveDocumento;
    // What the document says of itself: the generated one being signed, then the signed one. The
    // information card shows it and the payment check reads it.
    fiscal::DocumentoLido m_documento;
    std::optional<QString> m_erro;

    QStackedWidget *m_vistas = nullptr;
    QWidget *m_cabecalhoSucesso = nullptr;
    QWidget *m_cartaoErro = nullptr;
    QLabel *m_textoErro = nullptr;
    QLabel *m_emitente = nullptr;
    QLabel *m_cnpj = nullptr;
    QLabel *m_numero = nullptr;
    QLabel *m_valorTotal = nullptr;
    QLabel *m_chave = nullptr;
    QLabel *m_rotuloQrCode = nullptr;
    QLabel *m_qrCode = nullptr;
    QPushButton *m_salvar = nullptr;
    QPushButton *m_transmitir = nullptr;
};
