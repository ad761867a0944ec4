/*
 * Builds the cancellation form and runs the cancellation request behind its button. The
 * constructor lays out a two-page stack, with the scrolling form at index 0 and a busy indicator
 * at index 1. Whenever the shared DocumentoState emits changed, redesenhar picks the page from
 * m_ocupado and repaints the environment banner and the event id. The key, protocol and
 * justification fields write into that state as they are edited, and the static flow builds its
 * request from the state, so the state, not the widgets, is what gets sent. primeiroQuadro
 * prepares the cancellation data and only then loads the justification into its editor.
 */
#include "modules/tela_cancelamento.h"

#include "modules/documento_state.h"
#include "modules/formulario.h"
#include "plataforma/instalacao.h"
#include "plataforma/plataforma.h"
#include "ui/blocos_tela.h"
#include "ui/campos.h"
#include "ui/dialogos.h"
#include "ui/icones.h"
#include "ui/progresso.h"
#include "ui/tema.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The results the out-of-time dialog returns for its two buttons; only Prosseguir makes
// _confirmarCancelamentoExtemporaneo answer true.
enum Resposta { Cancelar = 0, Prosseguir = 1 };

} // namespace

TelaCancelamento::TelaCancelamento(Contexto &ctx, DocumentoState &estado, Variante variante, QWidget *parent)
    : Tela(ctx, variante.titulo, parent), m_estado(estado), m_variante(std::move(variante))
{
    // App bar in dark red with white text.
    appBar()->setStyleSheet(
        QStringLiteral("QWidget#appBar { background: %1; } QLabel#tituloPagina { color: white; }")
            .arg(tema::css(tema::cor::vermelhoEscuro)));
    // The back button is recoloured only when the app bar has one.
    if (QToolButton *voltar = appBar()->botaoVoltar())
        voltar->setIcon(icone(Icone::Voltar, Qt::white));

    // Page order matters: index 0 is the form and index 1 the busy view, the two indexes
    // redesenhar chooses between.
    auto *externo = new QVBoxLayout(corpo());
    externo->setContentsMargins(0, 0, 0, 0);
    m_vistas = new QStackedWidget(corpo());
    externo->addWidget(m_vistas);

    auto *paginaFormulario = new QWidget;
    paginaFormulario->setObjectName(QStringLiteral("formularioCancelamento"));
    auto *coluna = new QVBoxLayout(paginaFormulario);
    coluna->setContentsMargins(16, 16, 16, 16);
    coluna->setSpacing(12);

    // Environment banner
    m_banner = new QFrame;
    m_banner->setObjectName(QStringLiteral("bannerAmbiente"));
    auto *linhaBanner = new QHBoxLayout(m_banner);
    linhaBanner->setContentsMargins(14, 12, 14, 12);
    m_iconeAmbiente = new QLabel;
    linhaBanner->addWidget(m_iconeAmbiente);
    m_textoAmbiente = rotuloTexto(QStringLiteral("textoAmbiente"));
    linhaBanner->addWidget(m_textoAmbiente, 1);
    coluna->addWidget(m_banner);

    // The event's fixed parameters
    coluna->addWidget(_sectionTitle(QStringLiteral("PARÂMETROS PADRÃO (SISTEMA)")));
    coluna->addWidget(formulario::linhaDupla(
        _buildReadOnlyInput(QStringLiteral("Tipo Evento"), QStringLiteral("110111 - Cancelamento"),
                            QStringLiteral("tipoEvento")),
        _buildReadOnlyInput(QStringLiteral("Órgão"), QStringLiteral("35 - São Paulo"),
                            QStringLiteral("orgao"))));
    coluna->addWidget(formulario::linhaDupla(
        _buildReadOnlyInput(QStringLiteral("Versão Detalhe"), QStringLiteral("1.00"),
                            QStringLiteral("versaoDetalhe")),
        _buildReadOnlyInput(QStringLiteral("Lote"), QStringLiteral("1"), QStringLiteral("lote"))));
    // Kept in a member because the event id comes from the state, and redesenhar rewrites this
    // field each time the state changes, for example after primeiroQuadro prepares the
    // cancellation data.
    m_idEvento =
        _buildReadOnlyInput(QStringLiteral("ID Evento"), m_estado.idEvento, QStringLiteral("idEvento"));
    coluna->addWidget(formulario::linhaDupla(
        m_idEvento, _buildReadOnlyInput(QStringLiteral("Sequência Evento"), QStringLiteral("1"),
                                        QStringLiteral("sequenciaEvento"))));

    // The document to cancel
    coluna->addWidget(_sectionTitle(m_variante.tituloDadosNota));
    // The editing callbacks capture the state's address rather than the screen. They are connected
    // with the screen as context, so they stop firing once the screen is destroyed.
    DocumentoState *estadoPtr = &m_estado;
    coluna->addWidget(_buildInput(QStringLiteral("Chave de Acesso (44 dígitos)"), m_estado.excChave,
                                  QStringLiteral("excChave"), this,
                                  [estadoPtr](const QString &t) { estadoPtr->setExcChave(t); }));
    coluna->addWidget(_buildInput(QStringLiteral("Protocolo de Autorização"), m_estado.excProtocolo,
                                  QStringLiteral("excProtocolo"), this,
                                  [estadoPtr](const QString &t) { estadoPtr->setExcProtocolo(t); }));

    // The justification
    coluna->addWidget(_sectionTitle(QStringLiteral("MOTIVAÇÃO DO CANCELAMENTO")));
    auto *rotuloJust = new QLabel(QStringLiteral("Justificativa (Mínimo 15 caracteres)"));
    rotuloJust->setProperty("papel", QStringLiteral("rotuloCampo"));
    coluna->addWidget(rotuloJust);
    m_justificativa = new QPlainTextEdit;
    m_justificativa->setObjectName(QStringLiteral("excJustificativa"));
    m_justificativa->setAccessibleName(rotuloJust->text());
    m_justificativa->setTabChangesFocus(true);
    // Three text lines tall plus 24 px.
    m_justificativa->setFixedHeight(m_justificativa->fontMetrics().lineSpacing() * 3 + 24);
    coluna->addWidget(m_justificativa);
    m_erroJustificativa = rotuloTexto(QStringLiteral("erroJustificativa"));
    m_erroJustificativa->setProperty("papel", QStringLiteral("erroCampo"));
    m_erroJustificativa->setStyleSheet(estiloTexto(tema::esquema().erro));
    m_erroJustificativa->hide();
    coluna->addWidget(m_erroJustificativa);
    // Every edit copies the text into the state. Validation reruns only while the error is
    // showing, so the message first appears on submit and then clears or updates live as the user
    // types.
    connect(m_justificativa, &QPlainTextEdit::textChanged, this, [this] {
        m_estado.setExcJustificativa(m_justificativa->toPlainText());
        if (!m_erroJustificativa->isHidden())
            validarFormulario();
    });

    auto *botao =
        criarBotao(QStringLiteral("GERAR E TRANSMITIR CANCELAMENTO"), QStringLiteral("gerarCancelamento"),
                   EstiloBotao::Preenchido, Icone::Martelo, tema::cor::vermelhoEscuro);
    botao->setMinimumHeight(48);
    // The flow is a static coroutine given a guarded pointer. It is started and not awaited, and
    // it checks the pointer after each suspension, so a screen closed mid-request is never
    // touched.
    connect(botao, &QPushButton::clicked, this, [this] {
        QPointer<TelaCancelamento> self(this);
        _executarFluxoCancelamento(self, m_ctx, m_estado, m_variante);
    });
    coluna->addWidget(botao);
    coluna->addStretch(1);

    auto *rolagem = new QScrollArea;
    rolagem->setObjectName(QStringLiteral("rolagemFormulario"));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidget(paginaFormulario);
    m_vistas->addWidget(rolagem);

    auto *espera = new QWidget;
    espera->setObjectName(QStringLiteral("vistaOcupada"));
    auto *colunaEspera = new QVBoxLayout(espera);
    colunaEspera->addStretch(1);
    colunaEspera->addWidget(new IndicadorCircular, 0, Qt::AlignHCenter);
    colunaEspera->addStretch(1);
    m_vistas->addWidget(espera);

    connect(&m_estado, &DocumentoState::changed, this, &TelaCancelamento::redesenhar);
    // Paints once so the banner, event id and page match the state before any change signal
    // arrives.
    redesenhar();
}

QLabel *TelaCancelamento::_sectionTitle(const QString &texto)
{
    return tituloSecao(texto, tema::cor::vermelhoEscuro, 11);
}

CampoTexto *TelaCancelamento::_buildReadOnlyInput(const QString &rotulo, const QString &valor,
                                                  const QString &objectName)
{
    auto *campo = new CampoTexto(rotulo, objectName);
    campo->definirTexto(valor);
    campo->definirSomenteLeitura(true);
    // The line edit is also disabled, so the fixed values can be neither edited nor focused.
    campo->linha()->setEnabled(false);
    return campo;
}

CampoTexto *TelaCancelamento::_buildInput(const QString &rotulo, const QString &valor,
                                          const QString &objectName, QObject *contexto,
                                          const std::function<void(const QString &)> &aoMudar)
{
    auto *campo = new CampoTexto(rotulo, objectName);
    campo->definirTexto(valor);
    // The callback runs with `contexto` as receiver, so the connection is dropped when that object
    // is destroyed.
    QObject::connect(campo, &CampoTexto::textoAlterado, contexto, aoMudar);
    return campo;
}

void TelaCancelamento::primeiroQuadro()
{
    // The state is prepared first so that the justification loaded next is the one it holds
    // afterwards. setPlainText then fires textChanged, which writes the same text back into the
    // state.
    m_estado.prepararDadosCancelamento();
    m_justificativa->setPlainText(m_estado.excJustificativa);
    // The cursor goes to the end so that typing continues the existing text.
    m_justificativa->moveCursor(QTextCursor::End);
}

void TelaCancelamento::redesenhar()
{
    // Only tpAmb 1 counts as production; any other value is shown as homologation.
    const bool producao = m_estado.tpAmb == 1;
    const QColor cor = producao ? tema::cor::laranja : tema::cor::verde;
    QColor fundo = cor;
    // The background is the banner colour at about 14% opacity (35 of 255).
    fundo.setAlpha(35);
    m_banner->setStyleSheet(QStringLiteral("QFrame#bannerAmbiente { background: %1; border: 1px solid %2; "
                                           "border-radius: 8px; }")
                                .arg(tema::css(fundo), tema::css(cor)));
    m_iconeAmbiente->setPixmap(pixmapIcone(Icone::Escudo, cor, 26));
    m_textoAmbiente->setText(QStringLiteral("Ambiente SEFAZ: ") +
                             (producao ? QStringLiteral("PRODUÇÃO") : QStringLiteral("HOMOLOGAÇÃO")));
    m_textoAmbiente->setStyleSheet(estiloTexto(cor.darker(125), true, 15));
    m_idEvento->definirTexto(m_estado.idEvento);
    m_vistas->setCurrentIndex(m_ocupado ? 1 : 0);
}

bool TelaCancelamento::validarFormulario()
{
    // Counted on the text as the event carries it: trimmed, line breaks as spaces.
    const Resultado<QString> justificativa = fiscal::justificativaDoEvento(m_justificativa->toPlainText());
    // On success the message is emptied and the label hidden, so a corrected justification clears
    // the earlier error.
    m_erroJustificativa->setText(justificativa ? QString() : justificativa.erro());
    m_erroJustificativa->setVisible(!justificativa);
    return justificativa.ok();
}

void TelaCancelamento::definirOcupado(bool ocupado)
{
    m_ocupado = ocupado;
    redesenhar();
}

void TelaCancelamento::mostrarResultado(const QString &objectName, const QString &titulo,
                                        const QIcon &iconeTitulo, const QString &mensagem)
{
    auto *dialogo = new DialogoMaterial(this);
    dialogo->setObjectName(objectName);
    dialogo->definirTitulo(titulo, iconeTitulo);
    dialogo->conteudo()->addWidget(rotuloSelecionavel(QStringLiteral("mensagemDialogo"), mensagem));
    dialogo->adicionarBotao(QStringLiteral("OK"), 0)->setObjectName(QStringLiteral("okDialogo"));
    // The dialog's result is not awaited; its single OK button returns 0.
    abrirDialogo(dialogo);
}

void TelaCancelamento::_mostrarErro(const QString &mensagem)
{
    mostrarResultado(QStringLiteral("dialogoErro"), QStringLiteral("Erro"),
                     icone(Icone::Erro, tema::cor::vermelho), mensagem);
}

void TelaCancelamento::_mostrarSucesso(const QString &mensagem)
{
    mostrarResultado(QStringLiteral("dialogoSucesso"), QStringLiteral("Sucesso"),
                     icone(Icone::Sucesso, tema::cor::verde), mensagem);
}

QCoro::Task<bool> TelaCancelamento::_confirmarCancelamentoExtemporaneo(QWidget *sobre)
{
    auto *dialogo = new DialogoMaterial(sobre, false);
    dialogo->setObjectName(QStringLiteral("dialogoForaDoPrazo"));
    dialogo->definirTitulo(QStringLiteral("Fora do Prazo"), icone(Icone::Aviso, tema::cor::laranja));
    dialogo->conteudo()->addWidget(rotuloTexto(
        QStringLiteral("mensagemDialogo"),
        QStringLiteral(
            "A SEFAZ rejeitou o cancelamento (Erro 501) pois o prazo de 30 minutos expirou.\n\n"
            "O cancelamento fora do prazo em SP pode estar sujeito a penalidades fiscais (multa).\n\n"
            "Deseja tentar a liberação da rotina de cancelamento extemporâneo ou prefere emitir uma "
            "Nota de Estorno?")));
    dialogo->adicionarBotao(QStringLiteral("CANCELAR"), Cancelar)
        ->setObjectName(QStringLiteral("cancelarForaDoPrazo"));
    QPushButton *prosseguir = dialogo->adicionarBotao(QStringLiteral("PROSSEGUIR MESMO ASSIM"), Prosseguir,
                                                      DialogoMaterial::Estilo::Preenchido);
    prosseguir->setObjectName(QStringLiteral("prosseguirForaDoPrazo"));
    prosseguir->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; }").arg(tema::css(tema::cor::laranja)));
    // Any result other than Prosseguir (1), such as Cancelar (0), gives false.
    const int resposta = co_await abrirDialogo(dialogo);
    co_return resposta == Prosseguir;
}

QCoro::Task<> TelaCancelamento::_executarFluxoCancelamento(QPointer<TelaCancelamento> tela, Contexto &ctx,
                                                           DocumentoState &estado, Variante variante)
{
    // The loop runs once, unless SEFAZ answers out of time and the user chooses to proceed. In
    // that case the request is rebuilt from the state and sent again.
    bool novamente = true;
    while (novamente) {
        novamente = false;
        // Each pass revalidates the form. An invalid justification or a closed screen ends the
        // flow before anything is sent.
        if (!tela || !tela->validarFormulario())
            co_return;
        // The key goes into the event and names its file as its 44 digits, whatever groups them.
        if (fiscal::chaveNomeiaArquivo(estado.excChave)) {
            // chaveDoCancelamento yields the normalised key or nothing. A normalised key that
            // differs from the typed one is written back into the state, so the request uses the
            // normalised value.
            const std::optional<QString> chave = fiscal::chaveDoCancelamento(estado.excChave);
            if (!chave) {
                tela->_mostrarErro(
                    QStringLiteral("Chave de Acesso inválida: \"%1\". Informe os 44 dígitos da "
                                   "chave de acesso do documento a cancelar.")
                        .arg(estado.excChave));
                co_return;
            }
            if (*chave != estado.excChave)
                estado.setExcChave(*chave);
        }
        // The busy page replaces the form, so the button cannot be pressed again while the request
        // is in flight.
        tela->definirOcupado(true);

        fiscal::PedidoCancelamento pedido;
        pedido.urlServico = ctx.instalacao.urlServicoLocal();
        pedido.rotas = variante.rotas;
        const std::optional<QString> &pasta = estado.notasFiscaisPath;
        // The notes folder when it is set and not empty, else the platform's documents folder.
        pedido.pasta = pasta && !pasta->isEmpty() ? *pasta : ctx.plataforma.pastaDocumentos();
        pedido.chave = estado.excChave;
        pedido.xmlEvento = fiscal::_montarXmlEvento(estado, ctx.instalacao);
        pedido.certificadoTipo = estado.certificadoTipo;
        pedido.certificadoA3ID = estado.certificadoA3ID;
        pedido.certificadoPath = estado.certificadoPath;
        pedido.certificadoSenha = estado.certificadoSenha;
        pedido.tpAmb = estado.tpAmb;
        pedido.foraDoPrazoProprio = variante.perguntaForaDoPrazo;

        // The screen may be gone after this await. Without it the flow stops quietly, with no
        // dialog and no busy flag to reset.
        const fiscal::DesfechoCancelamento desfecho = co_await fiscal::executarCancelamento(ctx.rede, pedido);
        if (!tela)
            co_return;
        switch (desfecho.tipo) {
        case fiscal::DesfechoCancelamento::Tipo::Sucesso:
            tela->_mostrarSucesso(desfecho.mensagem);
            break;
        case fiscal::DesfechoCancelamento::Tipo::ForaDoPrazo: {
            // The form is shown again before the question, so the dialog opens over it; on
            // Prosseguir the next pass sets the busy page again.
            tela->definirOcupado(false);
            const bool prosseguir = co_await _confirmarCancelamentoExtemporaneo(tela);
            // The screen may close while the dialog is open, so proceeding also needs it to still
            // exist.
            novamente = prosseguir && tela;
            break;
        }
        case fiscal::DesfechoCancelamento::Tipo::JaCancelada:
        case fiscal::DesfechoCancelamento::Tipo::Falha:
            tela->_mostrarErro(desfecho.mensagem);
            break;
        }
        // The success, already-cancelled and failure cases end here with the form shown again; a
        // repeat leaves that to the next pass.
        if (tela && !novamente)
            tela->definirOcupado(false);
    }
}
