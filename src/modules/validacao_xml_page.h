#pragma once

#include "fiscal/documento_lido.h"
#include "fiscal/importacao_comum.h"
#include "fiscal/importacao_txt.h"
#include "fiscal/tipos.h"
#include "modules/nfe_state.h"
#include "modules/tela.h"
#include "ui/icones.h"

#include <QPointer>

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class DocumentoState;
class FluxoLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class VisorTexto;
struct Instalacao;

// What a model's validation screen reads from a validated text besides the text: what the document
// says of itself (the summary, the key) and the NF-e's totals of its ICMSTot.
struct LeituraDoXml
{
    std::optional<TotaisFiscaisNfe> totais;
    fiscal::DocumentoLido documento;
};

// What a model's validation screen does beyond what both share: one per model, made by the twin
// screen for its own state. Its steps marked "worker" touch only their arguments, so that a worker
// may run them while the screen is closed; the flows keep the model (shared) until they end.
class ValidacaoDoModelo
{
public:
    virtual ~ValidacaoDoModelo() = default;
    // Worker: the structural check.
    virtual QStringList validar(const QString &xml) const = 0;
    // Worker: what storing a validated text takes from it besides the text. Nothing by default.
    virtual LeituraDoXml lerDoXml(const QString &xml) const;
    // Window's thread: stores a validated text (and what `lerDoXml` took from it) as the generated
    // XML of the model's state and refreshes what the state derives from it.
    virtual void guardarXmlGerado(const QString &xml, const LeituraDoXml &lido) const = 0;
    // Worker, on a copy of the model's state: the TXT export read into it, and its import-side
    // document.
    virtual fiscal::ResultadoTxt lerTxt(DocumentoState &copia, const QString &texto, const QString &arquivo,
                                        fiscal::FimImportacao fim, const Instalacao &instalacao) const = 0;
    virtual QString montarXml(DocumentoState &copia, const QString &dhEmi,
                              const Instalacao &instalacao) const = 0;
    // The entry form opened by the imports that end in editing, and the signing screen opened by
    // "PROSSEGUIR PARA ASSINATURA".
    virtual QWidget *telaEntradaDados(Contexto &ctx) const = 0;
    virtual QWidget *telaAssinatura(Contexto &ctx) const = 0;
};

// What the NFC-e and NF-e validation screens share: a row of import and selection buttons over the
// result of the last validation (banner, errors with their copy, summary of the state, the
// normalised XML, the way on to signing), the selection of an XML file, the validation of the
// state's generated XML and the two TXT imports. Each twin gives its state, its texts and its model
// (ValidacaoDoModelo). Reading, normalising, building, validating and writing run away from the
// window's thread, on texts and on a copy of the state (TrabalhoNoEstado); the window's thread
// only shows the outcome and hands it to the state, and only while the state still holds what the
// work started from. A result shown is that of the state's current generated XML.
class ValidacaoXmlPage : public Tela
{
    Q_OBJECT
public:
    // The result of the last validation, replaced together.
    std::optional<QString> _xmlNormalizado;
    bool _xmlValido = false;
    QStringList _erros;

    // "Selecionar Arquivo XML": the chosen file, unless authorised, is read, normalised, validated,
    // shown and stored as the generated XML.
    QCoro::Task<> _selecionarXml();
    // "Validar XML do Estado": validates the state's generated XML (nothing when it has none), shows
    // the result and stores the normalised text back.
    QCoro::Task<> _validarXmlDoEstado();
    // "Importar TXT / Editar" and "Importar TXT / Validar XML".
    QCoro::Task<> _importarTxt();
    QCoro::Task<> _importarTxtValidarXml();

public:
    struct Textos
    {
        QString titulo;
        // Snack bars of the TXT imports.
        QString txtImportado;
        QString txtSincronizado;
        // What precedes the error text when a selection fails.
        QString prefixoErroSelecao = QStringLiteral("Erro: ");
    };

    // A text normalised and validated by the worker.
    struct Validado
    {
        QString normalizado;
        QStringList erros;
        LeituraDoXml lido;
        // The text holds a document: it is XML with an infNFe (an image, say, is not).
        bool temDocumento = true;
    };
    static Validado validarNoTrabalho(const ValidacaoDoModelo &modelo, const QString &texto);
    // Stores a validation in the state and, while the screen is still open, shows it (the three
    // fields replaced together).
    static void concluirValidacao(QPointer<ValidacaoXmlPage> tela, const ValidacaoDoModelo &modelo,
                                  const Validado &validado);

    // The document file an import writes, once its work is known to rest on the current state.
    struct Gravacao
    {
        QString caminho;
        QString xml;
        bool criarPasta = false;
    };
    // What an import's work on a copy of the state ends with.
    struct ResultadoImportacao
    {
        bool devolver = false;       // the copy holds what the import did: the state takes it back
        bool somenteValidar = false; // a CF-e import given an NFC-e: loaded as it is, for validation
        QStringList ncmInvalidos;    // the NCM dialog
        std::optional<DadosXmlBloqueado> bloqueio; // the guard's dialog
        QString nome;                              // the document file's name
        std::optional<Gravacao> gravacao;          // still to write, then to validate
        std::optional<QString> erro;
        std::optional<Validado> validado;
    };
    using TrabalhoImportacao = std::function<ResultadoImportacao(DocumentoState &copia)>;
    // Runs an import's work (a worker's, on a copy of the state, its file already read) and hands its
    // outcome to the state and the screen, also when the screen has been closed meanwhile. A result
    // made from a state that changed meanwhile is not taken: the work is done again on the state as it
    // is then, so the settings in force when it ends are the ones it used. Its document file is
    // written only from a result made from the current state, into the folder in force.
    static QCoro::Task<ResultadoImportacao> importarNoEstado(QPointer<ValidacaoXmlPage> tela,
                                                             DocumentoState &estado,
                                                             std::shared_ptr<const ValidacaoDoModelo> modelo,
                                                             TrabalhoImportacao trabalho);

    // An XML file read once for both the already-transmitted guard and its text
    // (fiscal::textoXmlRobusto). Worker.
    struct LeituraXml
    {
        std::optional<DadosXmlBloqueado> bloqueio;
        std::optional<QString> erro;
        QString texto;
    };
    static LeituraXml lerXmlNaoTransmitido(const QString &arquivo);

protected:
    ValidacaoXmlPage(Contexto &ctx, DocumentoState &estado, Textos textos,
                     std::shared_ptr<const ValidacaoDoModelo> modelo, QWidget *parent);

    // Adds a button to the row on top.
    QPushButton *adicionarBotao(const QString &texto, const QString &nome, Icone qual, const QColor &cor,
                                std::function<void()> acao);
    // "Validar XML do Estado", present while the state holds a generated XML.
    void adicionarBotaoValidarEstado();

    // The model's entry form, over this screen.
    void abrirEntradaDados();

    // Brings the result area and the state-dependent parts in line.
    void redesenhar();

    DocumentoState &m_estado;
    const Textos m_textos;
    const std::shared_ptr<const ValidacaoDoModelo> m_modelo;

private:
    QCoro::Task<> importarTxt(fiscal::FimImportacao fim);
    void redesenharEstado();
    QWidget *criarResultado();

    FluxoLayout *m_botoes = nullptr;
    QPushButton *m_validarEstado = nullptr;
    QStackedWidget *m_area = nullptr;
    QLabel *m_banner = nullptr;
    QWidget *m_blocoErros = nullptr;
    QLabel *m_textoErros = nullptr;
    QToolButton *m_copiarErros = nullptr;
    QLabel *m_emitente = nullptr;
    QLabel *m_numero = nullptr;
    QLabel *m_chave = nullptr;
    QLabel *m_total = nullptr;
    VisorTexto *m_xml = nullptr;
    QPushButton *m_prosseguir = nullptr;
    // What the document of the result shown says of itself: the summary (nothing read when the text
    // holds no document).
    fiscal::DocumentoLido m_documento;
};
