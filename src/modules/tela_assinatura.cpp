/*
 * Signs the generated document through the model's signing service and shows the outcome. On the
 * first frame, _processarAssinatura parses the generated XML off the GUI thread, takes its key and
 * refuses a document whose file already holds an authorisation. It then checks the certificate and
 * the model's own rules, signs, stores the signed XML in the state and writes it to the key's
 * file. A stacked widget switches between a waiting view and a result view. redesenhar derives
 * everything on screen from m_bloqueado, m_xmlAssinado, m_erro and m_documento, and runs again
 * whenever the state changes. AssinaturaDoModelo supplies the signing call, the extra checks, the
 * QR-code choice and the transmission screen.
 */
#include "modules/tela_assinatura.h"

#include "fiscal/erros.h"
#include "fiscal/guarda_transmitido.h"
#include "fiscal/regras.h"
#include "modules/conferencia_envio.h"
#include "modules/dialogo_xml_bloqueado.h"
#include "modules/documento_state.h"
#include "modules/gravacao_documento.h"
#include "plataforma/caminhos.h"
#include "plataforma/gravacao.h"
#include "plataforma/plataforma.h"
#include "ui/blocos_tela.h"
#include "ui/campos.h"
#include "ui/icones.h"
#include "ui/navegacao.h"
#include "ui/progresso.h"
#include "ui/snack_bar.h"
#include "ui/tema.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

using namespace dialogos_documento;

namespace {

// A scroll area without a frame around `conteudo`.
QScrollArea *rolagem(QWidget *conteudo, const QString &objectName)
{
    auto *area = new QScrollArea;
    area->setObjectName(objectName);
    // A resizable widget is stretched to the area's size, so the content follows the viewport
    // instead of keeping its own size hint.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(conteudo);
    return area;
}

} // namespace

// These defaults serve a model that has nothing extra to check: conferirAntes always succeeds,
// aposAssinar does nothing, and no QR code line is shown.
Resultado<void> AssinaturaDoModelo::conferirAntes(const QString &, const QString &) const
{
    return {};
}

void AssinaturaDoModelo::aposAssinar(const fiscal::DocumentoLido &) const {}

bool AssinaturaDoModelo::mostraQrCode() const
{
    return false;
}

TelaAssinatura::TelaAssinatura(Contexto &ctx, DocumentoState &estado, Textos textos,
                               std::shared_ptr<const AssinaturaDoModelo> modelo, QWidget *parent)
    : Tela(ctx, textos.titulo, parent), m_estado(estado), m_textos(std::move(textos)),
      m_modelo(std::move(modelo))
{
    auto *externo = new QVBoxLayout(corpo());
    externo->setContentsMargins(0, 0, 0, 0);
    // Index 0 of the stack becomes the working view and index 1 the result view; redesenhar
    // chooses between them by these indexes.
    m_vistas = new QStackedWidget(corpo());
    externo->addWidget(m_vistas);

    // Working view
    auto *trabalhando = new QWidget;
    trabalhando->setObjectName(QStringLiteral("vistaTrabalhando"));
    auto *colunaEspera = new QVBoxLayout(trabalhando);
    colunaEspera->addStretch(1);
    colunaEspera->addWidget(rotuloCentrado(QStringLiteral("tituloTrabalhando"), m_textos.titulo,
                                           estiloTexto(tema::esquema().sobreSuperficie, true, 18)));
    colunaEspera->addSpacing(12);
    colunaEspera->addWidget(new IndicadorCircular, 0, Qt::AlignHCenter);
    colunaEspera->addSpacing(12);
    colunaEspera->addWidget(rotuloCentrado(QStringLiteral("textoTrabalhando"),
                                           QStringLiteral("Comunicando com o Servidor de Assinatura...")));
    colunaEspera->addStretch(1);
    m_vistas->addWidget(trabalhando);

    // Result view
    auto *resultado = new QWidget;
    resultado->setObjectName(QStringLiteral("vistaResultado"));
    auto *coluna = new QVBoxLayout(resultado);
    coluna->setContentsMargins(16, 16, 16, 16);
    coluna->setSpacing(12);
    coluna->addWidget(_buildSuccessHeader());
    coluna->addWidget(_buildErrorCard());
    coluna->addWidget(_buildInfoCard(), 1);
    coluna->addWidget(_buildActionButtons());
    m_vistas->addWidget(resultado);

    // Until a result or an error exists, the first redraw shows the working view with empty
    // document fields.
    connect(&m_estado, &DocumentoState::changed, this, &TelaAssinatura::redesenhar);
    redesenhar();
}

QWidget *TelaAssinatura::_buildSuccessHeader()
{
    QFrame *caixa = caixaTingida(QStringLiteral("cabecalhoSucesso"), tema::cor::verde);
    auto *linha = new QHBoxLayout(caixa);
    linha->setContentsMargins(16, 14, 16, 14);
    auto *icone = new QLabel;
    icone->setPixmap(pixmapIcone(Icone::Sucesso, tema::cor::verdeEscuro, 28));
    linha->addWidget(icone);
    linha->addWidget(rotuloTexto(QStringLiteral("textoSucesso"),
                                 QStringLiteral("XML assinado com sucesso e pronto para envio!"),
                                 estiloTexto(tema::cor::verdeEscuro, true)),
                     1);
    // Kept so that redesenhar can hide the success header whenever an error is shown.
    m_cabecalhoSucesso = caixa;
    return caixa;
}

QWidget *TelaAssinatura::_buildErrorCard()
{
    QFrame *cartao = caixaTingida(QStringLiteral("conteudoErro"), tema::cor::vermelho, 25);
    auto *coluna = new QVBoxLayout(cartao);
    coluna->setContentsMargins(12, 10, 12, 12);
    auto *cabecalho = new QHBoxLayout;
    cabecalho->addWidget(rotuloTexto(QStringLiteral("tituloErro"), QStringLiteral("❌ Erro no Processo:"),
                                     estiloTexto(tema::cor::vermelhoEscuro, true)),
                         1);
    auto *copiar = new QToolButton;
    copiar->setObjectName(QStringLiteral("copiarErro"));
    copiar->setIcon(icone(Icone::Copiar, tema::cor::vermelhoEscuro));
    copiar->setAutoRaise(true);
    copiar->setCursor(Qt::PointingHandCursor);
    connect(copiar, &QToolButton::clicked, this, [this] {
        // Copies the current error text, or an empty string when there is none.
        m_ctx.plataforma.copiarTexto(m_erro.value_or(QString()));
        mostrarSnackBar(this, QStringLiteral("Erro copiado para a área de transferência!"));
    });
    cabecalho->addWidget(copiar);
    coluna->addLayout(cabecalho);
    m_textoErro = rotuloSelecionavel(QStringLiteral("textoErro"));
    // A fixed-width font keeps columns of error text aligned.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_textoErro->setFont(mono);
    coluna->addWidget(m_textoErro);
    coluna->addStretch(1);

    // The card sits in a scroll area capped at 250 px, so a long error scrolls instead of pushing
    // the info card and the buttons away. redesenhar shows or hides this area, not the card inside
    // it.
    QScrollArea *area = rolagem(cartao, QStringLiteral("cartaoErro"));
    area->setMaximumHeight(250);
    m_cartaoErro = area;
    return area;
}

QWidget *TelaAssinatura::_buildInfoCard()
{
    auto *cartao = new QFrame;
    cartao->setObjectName(QStringLiteral("conteudoInfo"));
    cartao->setStyleSheet(QStringLiteral("QFrame#conteudoInfo { border: 1px solid %1; border-radius: 12px; }")
                              .arg(tema::css(tema::esquema().contorno)));
    auto *coluna = new QVBoxLayout(cartao);
    coluna->setContentsMargins(16, 16, 16, 16);
    coluna->setSpacing(8);
    m_emitente = rotuloTexto(QStringLiteral("emitente"), QString(), QStringLiteral("font-weight: bold;"));
    m_cnpj = rotuloTexto(QStringLiteral("cnpjEmitente"));
    coluna->addWidget(m_emitente);
    coluna->addWidget(m_cnpj);
    coluna->addWidget(divisor());
    m_numero = rotuloTexto(QStringLiteral("numeroSerie"));
    m_valorTotal = rotuloTexto(QStringLiteral("valorTotal"), QString(), estiloTexto(tema::cor::azul, true));
    coluna->addWidget(m_numero);
    coluna->addWidget(m_valorTotal);
    coluna->addWidget(divisor());
    coluna->addWidget(rotuloTexto(QStringLiteral("rotuloChave"), QStringLiteral("Chave de Acesso:"),
                                  QStringLiteral("font-weight: bold;")));
    m_chave = rotuloSelecionavel(QStringLiteral("chaveAcesso"));
    coluna->addWidget(m_chave);
    // The QR label and its value start out built; redesenhar hides both unless the model shows QR
    // codes and the document has one.
    m_rotuloQrCode = rotuloTexto(QStringLiteral("rotuloQrCode"), QStringLiteral("URL QRCode (NFC-e):"),
                                 QStringLiteral("font-weight: bold;"));
    m_qrCode = rotuloSelecionavel(QStringLiteral("qrCode"));
    coluna->addWidget(m_rotuloQrCode);
    coluna->addWidget(m_qrCode);
    coluna->addStretch(1);
    return rolagem(cartao, QStringLiteral("cartaoInfo"));
}

QWidget *TelaAssinatura::_buildActionButtons()
{
    auto *linha = new QWidget;
    auto *h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    m_salvar = criarBotao(QStringLiteral("Salvar XML"), QStringLiteral("salvarXml"), EstiloBotao::Contorno,
                          Icone::Salvar);
    m_transmitir = criarBotao(QStringLiteral("Transmitir SEFAZ"), QStringLiteral("transmitirSefaz"),
                              EstiloBotao::Preenchido, Icone::Enviar, tema::cor::verde);
    h->addWidget(m_salvar, 1);
    h->addWidget(m_transmitir, 1);
    // The save button runs only with a signed XML. It saves with automatic left false, so a
    // successful write is confirmed by a snack bar.
    connect(m_salvar, &QPushButton::clicked, this, [this] {
        if (m_xmlAssinado)
            _saveXmlAssinado(*m_xmlAssinado, m_chaveDocumento);
    });
    connect(m_transmitir, &QPushButton::clicked, this, [this] { _transmitirParaSefaz(); });
    return linha;
}

void TelaAssinatura::redesenhar()
{
    // The method does nothing until the stacked widget has been created.
    if (!m_vistas)
        return;
    // The working view shows only while nothing has ended: not blocked, no signed XML and no
    // error. A blocked document also sets an error, so the result view then shows the error card
    // and no success header.
    const bool trabalhando = !m_bloqueado && !m_xmlAssinado && !m_erro;
    m_vistas->setCurrentIndex(trabalhando ? 0 : 1);
    m_cabecalhoSucesso->setVisible(!m_erro);
    m_cartaoErro->setVisible(m_erro.has_value());
    m_textoErro->setText(m_erro.value_or(QString()));

    const fiscal::DocumentoLido &d = m_documento;
    m_emitente->setText(QStringLiteral("Emitente: ") + d.emitenteNome.value_or(QStringLiteral("N/A")));
    m_cnpj->setText(QStringLiteral("CNPJ: ") + d.emitenteCnpj.value_or(QStringLiteral("N/A")));
    m_numero->setText(m_textos.rotuloNumero + d.numero.value_or(QString()) + QStringLiteral(" | Série: ") +
                      d.serie.value_or(QString()));
    // When vNF converts to cents, the total is formatted again from those cents; 12345 cents shows
    // as "123.45". Otherwise vNF's own text is shown, or "0.00" when vNF is absent.
    const std::optional<qint64> total = fiscal::centavosDoDocumento(d.vNF);
    m_valorTotal->setText(
        QStringLiteral("Valor Total: R$ ") +
        (total ? fiscal::_fixo(double(*total) / 100, 2) : d.vNF.value_or(QStringLiteral("0.00"))));
    m_chave->setText(d.chave().value_or(QString()));
    const bool comQrCode = m_modelo->mostraQrCode() && d.qrCode.has_value();
    m_rotuloQrCode->setVisible(comQrCode);
    m_qrCode->setVisible(comQrCode);
    m_qrCode->setText(comQrCode ? *d.qrCode : QString());

    // Both buttons depend only on a signed XML being held, so a blocked or failed signing leaves
    // both disabled.
    m_salvar->setEnabled(m_xmlAssinado.has_value());
    m_transmitir->setEnabled(m_xmlAssinado.has_value());
}

void TelaAssinatura::primeiroQuadro()
{
    // The task is started and not awaited; the signing runs on between frames while the waiting
    // view is shown.
    _processarAssinatura();
}

// Removes one leading byte order mark, then any leading whitespace. A mark followed by "\n  <?xml"
// becomes "<?xml"; text after the first non-space character is untouched.
QString TelaAssinatura::_sanitizeXml(const QString &texto)
{
    QString t = texto;
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    qsizetype inicio = 0;
    while (inicio < t.size() && t.at(inicio).isSpace())
        ++inicio;
    return t.mid(inicio);
}

QString TelaAssinatura::pastaDocumento() const
{
    // A notes folder that is set but empty counts as unset, so the platform's documents folder is
    // used instead.
    const std::optional<QString> &pasta = m_estado.notasFiscaisPath;
    return pasta && !pasta->isEmpty() ? *pasta : m_ctx.plataforma.pastaDocumentos();
}

QCoro::Task<> TelaAssinatura::_processarAssinatura()
{
    // Every co_await below may outlive the screen; each time the flow resumes, self is checked
    // before any member is touched.
    QPointer<TelaAssinatura> self(this);
    // Everything the flow needs after the call is taken now: the screen may be gone by then.
    DocumentoState &estado = m_estado;
    Contexto &ctx = m_ctx;
    const std::shared_ptr<const AssinaturaDoModelo> modelo = m_modelo;
    try {
        // tpAmb 1 selects the production CSC and token; any other value selects the homologation
        // ones. The token falls back to "000001" when it is unset.
        const bool producao = estado.tpAmb == 1;
        const QString csc = (producao ? estado.csc : estado.cscHomo).value_or(QString());
        const QString idToken =
            (producao ? estado.idToken : estado.idTokenHomo).value_or(QStringLiteral("000001"));

        // An absent or empty generated XML is the first failure, and it ends in the error card.
        if (!estado.xmlGerado || estado.xmlGerado->isEmpty())
            throw ErroAplicacao(QStringLiteral("XML não gerado antes da assinatura."));
        // The document signed is the one generated now; it goes into the file of its own key, the one
        // its Id carries, whatever the state's fields would make of it now (a later month, a changed
        // number).
        const QString gerado = *estado.xmlGerado;
        // The XML is copied into the lambda, so parsing on the thread pool does not depend on the
        // state while it runs.
        auto leituraDoGerado = QtConcurrent::run([gerado] { return fiscal::lerDocumento(gerado); });
        const fiscal::DocumentoLido doGerado = co_await leituraDoGerado;
        if (!self)
            co_return;
        // The card shows the document being signed at once, so that a later failure still shows it.
        m_documento = doGerado;
        redesenhar();
        // A key is required: it names the file that is checked, signed into and saved.
        const std::optional<QString> chaveDoDocumento = doGerado.chave();
        if (!chaveDoDocumento)
            throw ErroAplicacao(
                QStringLiteral("O XML gerado não traz a chave de acesso (atributo Id de infNFe com "
                               "\"NFe\" e os 44 dígitos)."));
        const QString chave = *chaveDoDocumento;
        estado.setChaveAcesso(chave);
        // The key is kept on the screen, so a manual save later writes to the same file even if
        // the state's key changes.
        m_chaveDocumento = chave;
        // The check for an existing authorisation runs only when a notes folder is configured.
        // When the key's file there is already authorised, the screen is blocked with an error,
        // the dialog offers to return to the menu, and nothing is signed.
        if (estado.notasFiscaisPath && !estado.notasFiscaisPath->isEmpty()) {
            const std::optional<DadosXmlBloqueado> dados = co_await verificarTransmitidoNoTrabalho(
                caminhos::arquivoDocumento(*estado.notasFiscaisPath, chave));
            if (!self)
                co_return;
            if (dados) {
                m_bloqueado = true;
                m_erro = QStringLiteral("Este documento já foi autorizado pela SEFAZ.");
                redesenhar();
                _exibirPopupXmlBloqueado(this, *dados, RetornoXmlBloqueado::ParaMenu);
                co_return;
            }
        }

        // The certificate is checked first, then the model's own check with the chosen token and
        // CSC; either failure becomes the error card's text.
        if (const Resultado<void> r = conferencia_envio::certificado(estado); !r)
            throw ErroAplicacao(r.erro());
        if (const Resultado<void> r = modelo->conferirAntes(idToken, csc); !r)
            throw ErroAplicacao(r.erro());

        PedidoAssinatura pedido{
            .xml = _sanitizeXml(gerado),
            .caminhoArquivoXml =
                caminhos::resolverSemCaixa(caminhos::arquivoDocumento(pastaDocumento(), chave)),
            .certificadoTipo = estado.certificadoTipo,
            .certificadoA3ID = estado.certificadoA3ID.value_or(QString()),
            .caminhoCertificado = estado.certificadoPath.value_or(QString()),
            .senhaCertificado = estado.certificadoSenha.value_or(QString()),
            .csc = csc,
            .idToken = idToken,
            .ambiente = estado.tpAmb,
        };
        // The network manager and the installation come from the context reference taken before
        // the first suspension.
        const ResultadoAssinatura r = co_await modelo->assinar(ctx.rede, ctx.instalacao, std::move(pedido));
        // A failed signing with no message still shows an error text instead of an empty card.
        if (!r.sucesso)
            throw ErroAplicacao(r.mensagem.isEmpty()
                                    ? QStringLiteral("Erro desconhecido na API de assinatura.")
                                    : r.mensagem);
        if (!r.xmlAssinado)
            throw ErroAplicacao(QStringLiteral("A API de assinatura não devolveu o XML assinado."));
        // The state holds another document by now (an import, another screen stored it while this one
        // was being signed): the signature of the old one is not kept, nor written over its file.
        if (estado.xmlGerado != gerado)
            throw ErroAplicacao(
                QStringLiteral("O XML gerado mudou durante a assinatura; o XML assinado foi "
                               "descartado. Abra a assinatura de novo para assinar o documento "
                               "atual."));

        // The signed XML is parsed off the GUI thread as well, so the card can show what was
        // actually signed.
        auto leitura = QtConcurrent::run([xml = *r.xmlAssinado] { return fiscal::lerDocumento(xml); });
        const fiscal::DocumentoLido assinado = co_await leitura;
        // The state and the model are updated even if the screen has closed by now; only the
        // screen's own fields wait for the self check.
        estado.setXmlAssinado(*r.xmlAssinado);
        modelo->aposAssinar(assinado);
        if (!self)
            co_return;
        m_documento = assinado;

        // The file is written before the result shows, so that "Transmitir SEFAZ" never runs ahead of it.
        co_await _saveXmlAssinado(*r.xmlAssinado, chave, true);
        if (!self)
            co_return;
        m_xmlAssinado = *r.xmlAssinado;
        // Clears any earlier error, so the success header shows and the error card hides.
        m_erro.reset();
        redesenhar();
    } catch (const std::exception &e) {
        // Every failure above ends here, whether it is an ErroAplicacao or any other
        // std::exception. It is always logged, but shown only while the screen exists, and it
        // drops any signed XML so both buttons are disabled.
        const QString texto = textoDoErro(e);
        qDebug().noquote() << QStringLiteral("Falha na assinatura: ") + texto;
        if (self) {
            m_erro = texto;
            m_xmlAssinado.reset();
            redesenhar();
        }
    }
}

QCoro::Task<> TelaAssinatura::_saveXmlAssinado(const QString &xml, const std::optional<QString> &chave,
                                               bool automatic)
{
    QPointer<TelaAssinatura> self(this);
    // Without a key, an empty key goes to arquivoDocumento.
    const QString arquivo = caminhos::arquivoDocumento(pastaDocumento(), chave.value_or(QString()));
    // Resolving, checking and writing all run on a worker thread. The resolved path comes back
    // with the result so that messages can name the file actually used.
    auto gravacao = QtConcurrent::run([xml, arquivo] {
        const QString caminho = caminhos::resolverSemCaixa(arquivo);
        // The authorised file is the fiscal record of the sale: it is never replaced by the signed XML.
        if (fiscal::_verificarSeXmlJaTransmitido(caminho))
            return std::pair(caminho,
                             Resultado<void>(Falha{QStringLiteral("o arquivo %1 já contém a autorização da "
                                                                  "SEFAZ e não foi substituído.")
                                                       .arg(QFileInfo(caminho).fileName())}));
        return std::pair(caminho, arquivos::gravarUtf8(caminho, _sanitizeXml(xml)));
    });
    const auto [caminho, gravado] = co_await gravacao;
    // Logged before the self check, so a failed write is recorded even when the screen has closed.
    if (!gravado)
        qDebug().noquote() << QStringLiteral("Erro ao salvar XML Assinado: ") + gravado.erro();
    if (!self)
        co_return;
    if (!gravado) {
        mostrarSnackBar(this, QStringLiteral("❌ Falha ao atualizar arquivo: ") + gravado.erro(),
                        {.fundo = tema::cor::vermelho});
        co_return;
    }
    // Only manual saves announce success; the automatic save after signing stays silent unless it
    // fails.
    if (!automatic)
        mostrarSnackBar(this, QStringLiteral("✅ XML Assinado e Sanitizado: ") + QFileInfo(caminho).fileName(),
                        {.fundo = tema::cor::azulEscuro, .duracaoMs = 3000});
}

void TelaAssinatura::_transmitirParaSefaz()
{
    // The signed document's payments are checked before leaving; on failure the screen stays open
    // and shows the reason in a red snack bar.
    if (const Resultado<void> r = conferencia_envio::pagamentos(m_documento); !r) {
        mostrarSnackBar(this, r.erro(), {.fundo = tema::cor::vermelho});
        return;
    }
    // The model decides which transmission screen opens next.
    m_ctx.navegacao.abrir(m_modelo->telaTransmissao(m_ctx));
}
