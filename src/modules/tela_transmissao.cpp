/*
 * Sends the signed document to SEFAZ through the model and shows the answer. primeiroQuadro and
 * the refresh button both start _transmitir. It first runs a worker that finds the key in the
 * signed XML's Id, resolves the document file for that key and checks whether the file was already
 * transmitted; a blocked file opens a popup and nothing is sent. Otherwise the request is built
 * from DocumentoState, the model's transmitir is awaited, and its key-value answer becomes
 * m_resultado. redesenhar renders everything from m_resultado, m_transmitindo and the state, and
 * runs again on every state change.
 */
#include "modules/tela_transmissao.h"

#include "fiscal/erros.h"
#include "fiscal/guarda_transmitido.h"
#include "fiscal/identificacao.h"
#include "modules/dialogo_xml_bloqueado.h"
#include "modules/documento_state.h"
#include "plataforma/caminhos.h"
#include "plataforma/plataforma.h"
#include "ui/blocos_tela.h"
#include "ui/campos.h"
#include "ui/icones.h"
#include "ui/navegacao.h"
#include "ui/progresso.h"
#include "ui/snack_bar.h"
#include "ui/tema.h"
#include "ui/visor_texto.h"

#include <QCoroFuture>
#include <QDir>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

using namespace dialogos_documento;

namespace {

// A one-line value cut with an ellipsis when it does not fit; the whole text is its tooltip.
class RotuloElidido : public QLabel
{
public:
    // The Ignored horizontal size policy keeps a long value from widening the card: the label
    // takes the width it is given and the text is cut to fit.
    explicit RotuloElidido(const QString &objectName)
    {
        setObjectName(objectName);
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void definir(const QString &texto)
    {
        // The full text is stored so that each resize cuts it again from the original rather than
        // from an already shortened one.
        m_completo = texto;
        // A tooltip reads markup in any text that looks like it: the service's text goes in escaped.
        setToolTip(
            texto.isEmpty()
                ? QString()
                : QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(texto.toHtmlEscaped()));
        cortar();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // The available width changes with the window, so the cut is redone after each resize.
        cortar();
    }

private:
    // At least 40 px is used, so a label not yet laid out (width 0) still gets a short cut instead
    // of nothing.
    void cortar() { setText(fontMetrics().elidedText(m_completo, Qt::ElideRight, qMax(width(), 40))); }
    QString m_completo;
};

void definirValor(QLabel *rotulo, const QString &texto)
{
    // Labels built by _rowInfo are RotuloElidido and keep their full text and tooltip; any other
    // label just gets the text.
    if (auto *elidido = dynamic_cast<RotuloElidido *>(rotulo))
        elidido->definir(texto);
    else
        rotulo->setText(texto);
}

bool autorizado(const QString &status)
{
    // Only these three status codes count as authorised. They turn the header green, show the file
    // row and the print button, and trigger the token, state and model steps after a transmission.
    return status == QLatin1String("100") || status == QLatin1String("150") || status == QLatin1String("104");
}

// The part of a path after its last separator (a backslash, or this system's own).
QString nomeDoArquivo(const QString &caminho)
{
    // The larger of the two indexes is the last separator of either kind. For example, "a\b/c.xml"
    // on a system whose separator is '/' gives 3, so the result is "c.xml". With no separator both
    // indexes are -1, and mid(0) returns the whole path.
    const qsizetype corte =
        qMax(caminho.lastIndexOf(QLatin1Char('\\')), caminho.lastIndexOf(QDir::separator()));
    return caminho.mid(corte + 1);
}

// The token id that the service reports having used, kept for the environment of the request when
// the state has none configured; a placeholder ("Em Branco X") is not a token id.
void registrarTokenUtilizado(DocumentoState &estado, int tpAmb, const RetornoTransmissao &r)
{
    static const QRegularExpression somenteDigitos(QStringLiteral("^[0-9]+$"));
    const QString token = r.value(QStringLiteral("idTokenUtilizado")).trimmed();
    // Empty text, or anything with a non-digit such as the "Em Branco X" placeholder, is ignored.
    if (!somenteDigitos.match(token).hasMatch())
        return;
    // tpAmb 1 selects the production token and any other value the homologation one. A token that
    // is already configured and not empty is never overwritten.
    std::optional<QString> &campo = tpAmb == 1 ? estado.idToken : estado.idTokenHomo;
    if (!campo || campo->isEmpty())
        campo = token;
}

} // namespace

TelaTransmissao::TelaTransmissao(Contexto &ctx, DocumentoState &estado, Textos textos,
                                 std::shared_ptr<const TransmissaoDoModelo> modelo, QWidget *parent)
    : Tela(ctx, textos.titulo, parent), m_estado(estado), m_textos(std::move(textos)),
      m_modelo(std::move(modelo))
{
    // The title is found by object name and centred only when it is present.
    if (auto *titulo = appBar()->findChild<QLabel *>(QStringLiteral("tituloPagina")))
        titulo->setAlignment(Qt::AlignCenter);
    m_reenviar = new QToolButton;
    m_reenviar->setObjectName(QStringLiteral("reenviar"));
    m_reenviar->setIcon(icone(Icone::Atualizar, tema::esquema().sobreSuperficie));
    m_reenviar->setIconSize(QSize(24, 24));
    m_reenviar->setToolTip(QStringLiteral("Reenviar"));
    m_reenviar->setAutoRaise(true);
    m_reenviar->setCursor(Qt::PointingHandCursor);
    // The returned task is discarded; _transmitir itself ignores the click while a guard or a
    // transmission is running.
    connect(m_reenviar, &QToolButton::clicked, this, [this] { _transmitir(); });
    appBar()->adicionarAcao(m_reenviar);

    auto *externo = new QVBoxLayout(corpo());
    externo->setContentsMargins(0, 0, 0, 0);
    m_vistas = new QStackedWidget(corpo());
    externo->addWidget(m_vistas);
    // Index 0 is the waiting view and the result view added next is index 1; redesenhar switches
    // between the two.
    m_vistas->addWidget(_buildLoading());

    auto *conteudo = new QWidget;
    conteudo->setObjectName(QStringLiteral("vistaResultado"));
    auto *coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(16, 16, 16, 16);
    coluna->setSpacing(16);
    coluna->addWidget(_buildStatusHeader());
    coluna->addWidget(_buildInfoCard());
    coluna->addWidget(_buildDiagnosticCard());
    coluna->addWidget(_buildActionButtons());
    coluna->addStretch(1);
    auto *rolagem = new QScrollArea;
    rolagem->setObjectName(QStringLiteral("rolagemResultado"));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidget(conteudo);
    m_vistas->addWidget(rolagem);

    connect(&m_estado, &DocumentoState::changed, this, &TelaTransmissao::redesenhar);
    redesenhar();
}

QWidget *TelaTransmissao::_buildLoading()
{
    auto *vista = new QWidget;
    vista->setObjectName(QStringLiteral("vistaEspera"));
    auto *coluna = new QVBoxLayout(vista);
    coluna->addStretch(1);
    coluna->addWidget(new IndicadorCircular, 0, Qt::AlignHCenter);
    coluna->addSpacing(20);
    coluna->addWidget(rotuloCentrado(QStringLiteral("textoTransmitindo"),
                                     QStringLiteral("Transmitindo para SEFAZ..."),
                                     estiloTexto(tema::esquema().sobreSuperficie, true, 22)));
    // Kept so that redesenhar can name the environment being waited on.
    m_aguardando =
        rotuloCentrado(QStringLiteral("textoAguardando"), QString(), estiloTexto(tema::cor::cinza));
    coluna->addWidget(m_aguardando);
    coluna->addStretch(1);
    return vista;
}

QWidget *TelaTransmissao::_buildStatusHeader()
{
    m_cabecalho = new QFrame;
    m_cabecalho->setObjectName(QStringLiteral("cabecalhoStatus"));
    auto *linha = new QHBoxLayout(m_cabecalho);
    linha->setContentsMargins(16, 16, 16, 16);
    linha->setSpacing(16);
    m_iconeStatus = new QLabel;
    m_iconeStatus->setObjectName(QStringLiteral("iconeStatus"));
    linha->addWidget(m_iconeStatus);
    auto *textos = new QVBoxLayout;
    m_linha1 = rotuloTexto(QStringLiteral("statusLinha1"));
    m_linha2 = rotuloTexto(QStringLiteral("statusLinha2"));
    textos->addWidget(m_linha1);
    textos->addWidget(m_linha2);
    linha->addLayout(textos, 1);
    return m_cabecalho;
}

QLabel *TelaTransmissao::_rowInfo(QLayout *coluna, const QString &rotulo, const QString &objectName,
                                  QWidget **linhaCriada)
{
    auto *linha = new QWidget;
    auto *h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(12);
    h->addWidget(rotuloTexto(QString(), rotulo, estiloTexto(tema::cor::cinza)));
    auto *valor = new RotuloElidido(objectName);
    h->addWidget(valor, 1);
    coluna->addWidget(linha);
    // The row is handed back when asked for, so a caller can hide the label and value together, as
    // redesenhar does with the file row.
    if (linhaCriada)
        *linhaCriada = linha;
    return valor;
}

QWidget *TelaTransmissao::_buildInfoCard()
{
    auto *cartao = new QFrame;
    cartao->setObjectName(QStringLiteral("cartaoResultado"));
    cartao->setStyleSheet(
        QStringLiteral("QFrame#cartaoResultado { border: 1px solid %1; border-radius: 12px; }")
            .arg(tema::css(tema::esquema().contorno)));
    auto *coluna = new QVBoxLayout(cartao);
    coluna->setContentsMargins(16, 16, 16, 16);
    coluna->setSpacing(6);
    m_status = _rowInfo(coluna, QStringLiteral("Status SEFAZ"), QStringLiteral("valorStatus"));
    coluna->addWidget(rotuloTexto(QString(), QStringLiteral("Motivo:"), estiloTexto(tema::cor::cinza)));
    m_motivo =
        rotuloSelecionavel(QStringLiteral("valorMotivo"), QString(), QStringLiteral("font-weight: bold;"));
    coluna->addWidget(m_motivo);
    coluna->addWidget(divisor());
    m_chave = _rowInfo(coluna, QStringLiteral("Chave de Acesso"), QStringLiteral("valorChave"));
    m_chave->setStyleSheet(estiloTexto(tema::cor::azul));
    m_protocolo = _rowInfo(coluna, QStringLiteral("Nº Protocolo"), QStringLiteral("valorProtocolo"));
    m_dataRecebimento =
        _rowInfo(coluna, QStringLiteral("Data Recebimento"), QStringLiteral("valorDataRecebimento"));
    m_arquivo = _rowInfo(coluna, QStringLiteral("Arquivo Atualizado"), QStringLiteral("valorArquivo"),
                         &m_linhaArquivo);
    m_arquivo->setStyleSheet(estiloTexto(tema::cor::verde));
    coluna->addWidget(divisor());
    coluna->addWidget(rotuloTexto(QString(),
                                  QStringLiteral("Conferência de Atributos (Retorno Vazev Arevodo):"),
                                  estiloTexto(tema::cor::cinza)));
    // These two rows show what the service reports having used, not what the state holds.
    m_csc = _rowInfo(coluna, QStringLiteral("CSC Recebido na API"), QStringLiteral("valorCsc"));
    m_idToken = _rowInfo(coluna, QStringLiteral("idToken Usado"), QStringLiteral("valorIdToken"));
    return cartao;
}

QLabel *TelaTransmissao::_buildDebugLine(const QString &objectName)
{
    return rotuloSelecionavel(objectName, QString(), QStringLiteral("font-size: 12px;"));
}

QWidget *TelaTransmissao::_buildDiagnosticCard()
{
    auto *bloco = new QWidget;
    auto *coluna = new QVBoxLayout(bloco);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(6);
    auto *titulo = new QToolButton;
    titulo->setObjectName(QStringLiteral("alternarDebug"));
    titulo->setText(QStringLiteral("Informações Técnicas (Debug)"));
    titulo->setCheckable(true);
    titulo->setChecked(false);
    titulo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    titulo->setArrowType(Qt::RightArrow);
    titulo->setAutoRaise(true);
    titulo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    coluna->addWidget(titulo);

    auto *conteudo = new QWidget;
    conteudo->setObjectName(QStringLiteral("conteudoDebug"));
    auto *interno = new QVBoxLayout(conteudo);
    interno->setContentsMargins(8, 0, 8, 8);
    interno->setSpacing(8);
    interno->addWidget(rotuloTexto(QString(), QStringLiteral("Tripa de Cálculo (C# debugHash):"),
                                   estiloTexto(tema::cor::vermelho, true)));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed-width font at 85% of its size, shared by the hash box and the XML view.
    mono.setPointSizeF(mono.pointSizeF() * 0.85);
    QFrame *caixaHash = caixaTingida(QStringLiteral("caixaDebugHash"), tema::cor::cinza, 20, 6);
    auto *colunaHash = new QVBoxLayout(caixaHash);
    m_debugHash = rotuloSelecionavel(QStringLiteral("debugHash"));
    m_debugHash->setFont(mono);
    colunaHash->addWidget(m_debugHash);
    interno->addWidget(caixaHash);
    m_httpStatus = _buildDebugLine(QStringLiteral("debugHttpStatus"));
    m_endpoint = _buildDebugLine(QStringLiteral("debugEndpoint"));
    interno->addWidget(m_httpStatus);
    interno->addWidget(m_endpoint);
    interno->addWidget(
        rotuloTexto(QString(), QStringLiteral("XML Autorizado:"), QStringLiteral("font-weight: bold;")));
    // The authorised XML of a large document is a megabyte on one line: a view that lays out only
    // the lines in sight.
    m_xmlAutorizado = new VisorTexto;
    m_xmlAutorizado->setObjectName(QStringLiteral("debugXmlAutorizado"));
    m_xmlAutorizado->setFont(mono);
    m_xmlAutorizado->definirCores(QColor(0x21, 0x21, 0x21), QColor(0x69, 0xF0, 0xAE));
    m_xmlAutorizado->setMaximumHeight(200);
    m_xmlAutorizado->setStyleSheet(QStringLiteral("VisorTexto { border: none; border-radius: 6px; }"));
    interno->addWidget(m_xmlAutorizado);
    // Collapsed until the title button is checked; each toggle flips the arrow and the content
    // together.
    conteudo->hide();
    coluna->addWidget(conteudo);

    connect(titulo, &QToolButton::toggled, this, [titulo, conteudo](bool aberto) {
        titulo->setArrowType(aberto ? Qt::DownArrow : Qt::RightArrow);
        conteudo->setVisible(aberto);
    });
    return bloco;
}

QWidget *TelaTransmissao::_buildActionButtons()
{
    auto *bloco = new QWidget;
    auto *coluna = new QVBoxLayout(bloco);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(12);
    m_imprimir = criarBotao(QStringLiteral("IMPRIMIR / VER PDF"), QStringLiteral("imprimirPdf"),
                            EstiloBotao::Preenchido, Icone::Impressora, tema::cor::azul);
    m_imprimir->setMinimumHeight(52);
    connect(m_imprimir, &QPushButton::clicked, this,
            [this] { m_ctx.navegacao.abrir(m_modelo->telaDanfe(m_ctx)); });
    coluna->addWidget(m_imprimir);
    auto *linha = new QHBoxLayout;
    linha->setSpacing(12);
    auto *copiar = criarBotao(QStringLiteral("Copiar XML Autorizado"), QStringLiteral("copiarXmlAutorizado"),
                              EstiloBotao::Contorno, Icone::Copiar);
    auto *fechar =
        criarBotao(QStringLiteral("Fechar"), QStringLiteral("fechar"), EstiloBotao::Contorno, Icone::Fechar);
    connect(copiar, &QPushButton::clicked, this,
            [this] { _copyToClipboard(valor(QStringLiteral("xmlAutorizado"), QString())); });
    connect(fechar, &QPushButton::clicked, this, &Pagina::fechar);
    linha->addWidget(copiar, 1);
    linha->addWidget(fechar, 1);
    coluna->addLayout(linha);
    return bloco;
}

QString TelaTransmissao::valor(const QString &chave, const QString &padrao) const
{
    // The default is returned when there is no result or the key is absent. A key present with an
    // empty value returns the empty value.
    if (!m_resultado)
        return padrao;
    const auto i = m_resultado->constFind(chave);
    return i == m_resultado->cend() ? padrao : *i;
}

void TelaTransmissao::redesenhar()
{
    // Refresh is hidden while a transmission runs.
    m_reenviar->setVisible(!m_transmitindo);
    m_vistas->setCurrentIndex(m_transmitindo ? 0 : 1);
    m_aguardando->setText(QStringLiteral("Aguardando resposta do ambiente de ") +
                          (m_estado.tpAmb == 1 ? QStringLiteral("PRODUÇÃO") : QStringLiteral("HOMOLOGAÇÃO")));

    const QString status = valor(QStringLiteral("status"), QString());
    const bool ok = autorizado(status);
    // There are three outcomes: an authorised status in green, the schema status "XSD" in orange,
    // and everything else in red as a rejection, including having no result yet.
    const bool schema = status == QLatin1String("XSD");
    const QColor cor = ok ? tema::cor::verde : schema ? tema::cor::laranja : tema::cor::vermelho;
    QColor fundo = cor;
    // The background is the header colour at about 12% opacity (30 of 255).
    fundo.setAlpha(30);
    m_cabecalho->setStyleSheet(
        QStringLiteral("QFrame#cabecalhoStatus { background: %1; border: 2px solid %2; "
                       "border-radius: 12px; }")
            .arg(tema::css(fundo), tema::css(cor)));
    m_iconeStatus->setPixmap(pixmapIcone(ok       ? Icone::Sucesso
                                         : schema ? Icone::Checklist
                                                  : Icone::EscudoRiscado,
                                         cor, 40));
    m_linha1->setText(ok       ? QStringLiteral("SUCESSO")
                      : schema ? QStringLiteral("ERRO DE SCHEMA")
                               : QStringLiteral("REJEIÇÃO"));
    m_linha2->setText(ok ? m_textos.segundaLinhaSucesso : QStringLiteral("Nota não transmitida"));
    m_linha1->setStyleSheet(estiloTexto(cor, true, 20));
    m_linha2->setStyleSheet(estiloTexto(cor, true, 15));

    definirValor(m_status, valor(QStringLiteral("status"), QStringLiteral("---")));
    m_motivo->setText(valor(QStringLiteral("motivo"), QStringLiteral("Nenhum motivo retornado.")));
    // The service's key is preferred. Until the service answers, the key the guard took from the
    // signed XML is shown, else "---".
    definirValor(m_chave,
                 valor(QStringLiteral("chaveNFe"), m_chaveDocumento.value_or(QStringLiteral("---"))));
    definirValor(m_protocolo, valor(QStringLiteral("protocolo"), QStringLiteral("Pendente")));
    definirValor(m_dataRecebimento, valor(QStringLiteral("dataRecebimento"), QStringLiteral("---")));
    m_linhaArquivo->setVisible(ok);
    const QString caminhoGravado = valor(QStringLiteral("caminhoGravado"), QString());
    // The test is for presence, not emptiness, so an empty returned path shows an empty file name
    // rather than "Não atualizado".
    definirValor(m_arquivo, m_resultado && m_resultado->contains(QStringLiteral("caminhoGravado"))
                                ? nomeDoArquivo(caminhoGravado)
                                : QStringLiteral("Não atualizado"));
    if (m_resultado && m_resultado->contains(QStringLiteral("cscUtilizado"))) {
        const QString csc = m_resultado->value(QStringLiteral("cscUtilizado"));
        // The CSC itself is never shown, only its length as bullets: a 36-character value becomes
        // 36 bullets. The row turns green when the value contains a hyphen.
        definirValor(m_csc, QString(csc.size(), QChar(0x2022)));
        m_csc->setStyleSheet(
            estiloTexto(csc.contains(QLatin1Char('-')) ? tema::cor::verde : tema::cor::cinza));
    } else {
        definirValor(m_csc, QStringLiteral("Aguardando retorno técnico..."));
        m_csc->setStyleSheet(estiloTexto(tema::cor::cinza));
    }
    definirValor(m_idToken, valor(QStringLiteral("idTokenUtilizado"), QStringLiteral("Em Branco")));

    m_debugHash->setText(valor(QStringLiteral("debugHash"), QStringLiteral("Log de tripa não disponível.")));
    m_httpStatus->setText(QStringLiteral("HTTP Status: ") +
                          valor(QStringLiteral("httpStatus"), QStringLiteral("N/A")));
    m_endpoint->setText(QStringLiteral("Endpoint: ") +
                        valor(QStringLiteral("endpoint"), QStringLiteral("N/A")));
    const QString xmlAutorizado = valor(QStringLiteral("xmlAutorizado"), QStringLiteral("Sem dados."));
    // The XML can be a megabyte and redesenhar runs on every state change, so the view is reset
    // only when the text differs.
    if (m_xmlAutorizado->texto() != xmlAutorizado)
        m_xmlAutorizado->definirTexto(xmlAutorizado);

    m_imprimir->setVisible(ok);
}

void TelaTransmissao::primeiroQuadro()
{
    // Transmission starts after the first frame, so the screen is on view before the guard and the
    // request run.
    _transmitir();
}

QString TelaTransmissao::pastaDasNotas() const
{
    const std::optional<QString> &pasta = m_estado.notasFiscaisPath;
    return pasta && !pasta->isEmpty() ? *pasta : m_ctx.plataforma.pastaDocumentos();
}

void TelaTransmissao::_copyToClipboard(const QString &texto)
{
    m_ctx.plataforma.copiarTexto(texto);
    mostrarSnackBar(this, QStringLiteral("Conteúdo copiado para a área de transferência."));
}

QCoro::Task<> TelaTransmissao::_transmitir()
{
    // A second call while the guard or the request is pending returns at once. Both flags are set
    // and cleared only by this method.
    if (m_transmitindo || m_naGuarda)
        co_return;
    QPointer<TelaTransmissao> self(this);
    DocumentoState &estado = m_estado;
    Contexto &ctx = m_ctx;
    // The state, context, model and error prefix are taken as locals before the first suspension;
    // the shared pointer keeps the model alive across the awaits.
    const std::shared_ptr<const TransmissaoDoModelo> modelo = m_modelo;
    const QString prefixoErro = m_textos.prefixoErro;

    // Set before the worker starts so that a refresh during the guard is ignored.
    m_naGuarda = true;
    // The document goes to the file of its own key, the one the signed XML carries in its Id.
    struct Guarda
    {
        std::optional<QString> chave;
        QString caminho;
        std::optional<DadosXmlBloqueado> bloqueio;
        QString erro;
    };
    // A named future: GCC 12 destroys a temporary of a co_await expression twice.
    auto guarda = QtConcurrent::run([pasta = pastaDasNotas(), xml = estado.xmlAssinado.value_or(QString())] {
        Guarda g;
        g.chave = fiscal::chaveDoXml(xml);
        // With no key in the XML, the path stays empty and nothing is checked; the check after the
        // guard turns that into an error.
        if (!g.chave)
            return g;
        g.caminho = caminhos::resolverSemCaixa(caminhos::arquivoDocumento(pasta, *g.chave));
        try {
            // A failing check leaves no block, only its text. The transmission still goes ahead
            // and the error is only logged.
            g.bloqueio = fiscal::_verificarSeXmlJaTransmitido(g.caminho);
        } catch (const std::exception &e) {
            g.erro = textoDoErro(e);
        }
        return g;
    });
    const auto [chave, caminho, bloqueio, erroGuarda] = co_await guarda;
    // A screen closed during the guard ends the flow before any member is touched.
    if (!self)
        co_return;
    m_naGuarda = false;
    m_chaveDocumento = chave;
    if (!erroGuarda.isEmpty())
        qDebug().noquote() << QStringLiteral("Erro na pré-validação: ") + erroGuarda;
    // An already transmitted file opens the blocked-XML popup and nothing is sent; m_transmitindo
    // was never set.
    if (bloqueio) {
        _exibirPopupXmlBloqueado(this, *bloqueio, RetornoXmlBloqueado::ParaMenu);
        co_return;
    }

    m_transmitindo = true;
    // The old answer is dropped so the views never mix it with the new request.
    m_resultado.reset();
    redesenhar();
    try {
        // These checks throw into the catch below, which turns them into a status 999 answer
        // carrying the model's error prefix.
        if (!estado.xmlAssinado || estado.xmlAssinado->isEmpty())
            throw ErroTexto(QStringLiteral("O XML ainda não foi assinado."));
        if (caminho.isEmpty())
            throw ErroTexto(
                QStringLiteral("O XML assinado não traz a chave de acesso (atributo Id de infNFe com "
                               "\"NFe\" e os 44 dígitos)."));
        const bool producao = estado.tpAmb == 1;
        const int tpAmb = estado.tpAmb;
        // Missing settings fall back to defaults instead of failing: the token id "000001", the
        // local address and port 5000; the token and CSC are those of the request's environment.
        PedidoTransmissao pedido{
            .xmlAssinado = *estado.xmlAssinado,
            .certificadoTipo = estado.certificadoTipo,
            .certificadoA3ID = estado.certificadoA3ID.value_or(QString()),
            .certificadoPath = estado.certificadoPath.value_or(QString()),
            .senha = estado.certificadoSenha.value_or(QString()),
            .tpAmb = tpAmb,
            .idToken = (producao ? estado.idToken : estado.idTokenHomo).value_or(QStringLiteral("000001")),
            .csc = (producao ? estado.csc : estado.cscHomo).value_or(QString()),
            .caminhoXml = caminho,
            .ipServer = estado.ipServer.value_or(QStringLiteral("http://127.0.0.1")),
            .portaServer = estado.portaServer.value_or(QStringLiteral("5000")),
        };
        const RetornoTransmissao r = co_await modelo->transmitir(ctx.rede, std::move(pedido));
        if (!self)
            co_return;
        // The result and the flag are set before the state is told of the answer, so any redraw
        // triggered by the state already sees the new result.
        m_resultado = r;
        m_transmitindo = false;
        estado.setRetornoDiagnostico(r);
        if (autorizado(r.value(QStringLiteral("status")))) {
            // These steps run only on an authorised status: the reported token fills an empty
            // setting, the state announces a change, the model runs its own step and the device
            // vibrates.
            registrarTokenUtilizado(estado, tpAmb, r);
            emit estado.changed(); // for the protocol, which the state does not keep
            modelo->aoAutorizar(r);
            ctx.plataforma.vibrar();
        }
        // Also covers a non-authorised answer, which raises no changed signal in this method.
        redesenhar();
    } catch (const std::exception &e) {
        // Errors from the checks above and from the model's transmitir land here; a closed screen
        // gets nothing.
        if (self) {
            // A synthetic answer whose status is outside the three authorised ones, so the header
            // shows a rejection and the motive carries the prefixed error text.
            m_resultado = RetornoTransmissao{{QStringLiteral("status"), QStringLiteral("999")},
                                             {QStringLiteral("motivo"), prefixoErro + textoDoErro(e)},
                                             {QStringLiteral("sucesso"), QStringLiteral("false")}};
            m_transmitindo = false;
            redesenhar();
        }
    }
}
