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
class QVBoxLayout;

// What the NFC-e and NF-e signing screens share: the signing flow started after the first frame
// (guard, the environment's CSC and token, the document total, the certificate checks, the call to
// the local service, the signed XML into the state and into the document file), the working view,
// the success header or the error card, the information card and the two buttons. The twins
// differ in what `Variante` says and in the checks made before transmission.
class TelaAssinatura : public Tela
{
    Q_OBJECT
public:
    using Assinar = QCoro::Task<ResultadoAssinatura> (*)(QNetworkAccessManager &, const Instalacao &, QString,
                                                         QString, QString, int, QString, QString, QString,
                                                         int, QString);
    struct Variante
    {
        QString titulo;
        QString rotuloNumero; // "NFC-e: " or "NFe: " in the information card
        // NFC-e: the token id and the CSC of the environment must be filled.
        bool exigeTokenECsc = false;
        Assinar assinar = nullptr;
        // In a worker: what the model takes from the signed XML (the NFC-e's QR-code text).
        std::optional<QString> (*lerDoAssinado)(const QString &xmlAssinado) = nullptr;
        // Runs on the state right after the signed XML is stored, also when the screen has closed,
        // with what `lerDoAssinado` took.
        void (*aposAssinar)(DocumentoState &estado, const std::optional<QString> &lido) = nullptr;
    };

    // The flow; runs once, after the first frame. The guard, the reading of the signed XML and the
    // writing run in a worker.
    QCoro::Task<> _processarAssinatura();
    // Writes the signed XML as the document file of `chave` (notes folder, else the documents
    // folder) in a worker; an automatic write announces only a failure. An already authorised file
    // is kept.
    QCoro::Task<> _saveXmlAssinado(const QString &xml, const std::optional<QString> &chave,
                                   bool automatic = false);
    // The payment checks of the model, then the transmission screen.
    virtual void _transmitirParaSefaz() = 0;

    // One byte-order mark at the very start removed, then the white space at the start.
    static QString _sanitizeXml(const QString &texto);
    // The lenient number rule for a present text; absent counts as "0".
    static double _normalizeDecimal(const std::optional<QString> &texto);
    // Sum over the items of "valor" times "quantidade".
    static double _calcularTotais(const QList<ProdutoItem> &itens);

    // What the screen holds (for its twins and tests).
    bool bloqueado() const { return m_bloqueado; }

protected:
    TelaAssinatura(Contexto &ctx, DocumentoState &estado, Variante variante, QWidget *parent);
    void primeiroQuadro() override;
    // Lays the screen out around the model's information card; the twin's constructor calls it.
    void montar(QWidget *cartaoInfo);
    // The information card's common part; `coluna` receives the model's own rows.
    QWidget *_buildInfoCard(QVBoxLayout **coluna);
    QWidget *_buildSuccessHeader();
    QWidget *_buildErrorCard();
    QWidget *_buildActionButtons();
    virtual void redesenhar();
    // The state's payment list has just been kept (step that ends a successful signing).
    virtual void aoGuardarPagamentos() {}
    // The folder of the document file: the notes folder, else the documents folder.
    QString pastaDocumento() const;

    DocumentoState &m_estado;
    Variante m_variante;

    bool m_bloqueado = false;
    std::optional<QString> m_xmlAssinado;
    // The key of the document being signed, from its Id: the file it is written into.
    QString m_chaveDocumento;
    double m_total = 0;
    QList<PagamentoItem> m_pagamentos;
    std::optional<QString> m_erro;

private:
    QStackedWidget *m_vistas = nullptr;
    QWidget *m_cabecalhoSucesso = nullptr;
    QWidget *m_cartaoErro = nullptr;
    QLabel *m_textoErro = nullptr;
    QLabel *m_emitente = nullptr;
    QLabel *m_cnpj = nullptr;
    QLabel *m_numero = nullptr;
    QLabel *m_valorTotal = nullptr;
    QLabel *m_chave = nullptr;
    QPushButton *m_salvar = nullptr;
    QPushButton *m_transmitir = nullptr;
};
