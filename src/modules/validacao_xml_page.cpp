/*
 * The XML validation screen: a flowing row of buttons, then a stacked area that shows a hint until
 * a non-empty normalised XML is held, and otherwise a scrolling result with a banner, the errors,
 * a summary of the document, the XML text and a button to the signing screen. Three paths feed the
 * result: choosing an XML file, validating the state's generated XML, and importing a TXT export.
 * Each path reads and validates on a QtConcurrent worker and ends in concluirValidacao, which
 * stores into the state before the screen takes the result. The result fields (_xmlNormalizado,
 * _erros, _xmlValido, m_documento) stay tied to the state's xmlGerado, and redesenharEstado drops
 * them once the state holds another XML. The coroutines keep a QPointer to the screen and copies
 * of what they need, because the screen may close while a worker runs.
 */
#include "modules/validacao_xml_page.h"

#include "fiscal/erros.h"
#include "fiscal/guarda_transmitido.h"
#include "fiscal/regras.h"
#include "fiscal/xml_leitura.h"
#include "modules/dialogo_ncm.h"
#include "modules/dialogo_xml_bloqueado.h"
#include "modules/documento_state.h"
#include "modules/gravacao_documento.h"
#include "modules/xml_validator.h"
#include "plataforma/caminhos.h"
#include "plataforma/instalacao.h"
#include "plataforma/plataforma.h"
#include "ui/campos.h"
#include "ui/fluxo_layout.h"
#include "ui/navegacao.h"
#include "ui/snack_bar.h"
#include "ui/tema.h"
#include "ui/visor_texto.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace dialogos_documento;

namespace {

// Light backgrounds for the valid banner and for the error box and invalid banner, with a stronger
// red for the error box border.
const QColor verdeClaro(0xE8, 0xF5, 0xE9);
const QColor vermelhoClaro(0xFF, 0xEB, 0xEE);
const QColor bordaVermelha(0xEF, 0x9A, 0x9A);

// Labels of the result are plain text, wrapped and selectable by mouse, so messages and the key
// can be copied; the style sheet is applied only when one is given.
QLabel *rotulo(const QString &nome, const QString &estilo = QString())
{
    auto *r = new QLabel;
    r->setObjectName(nome);
    r->setTextFormat(Qt::PlainText);
    r->setWordWrap(true);
    r->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!estilo.isEmpty())
        r->setStyleSheet(estilo);
    return r;
}

} // namespace

// The default reading is an empty LeituraDoXml, so validarNoTrabalho leaves only the document it
// reads itself in it.
LeituraDoXml ValidacaoDoModelo::lerDoXml(const QString &) const
{
    return {};
}

// The area's page 0 is the hint and page 1 the result; redesenhar picks between them by those
// indices.
ValidacaoXmlPage::ValidacaoXmlPage(Contexto &ctx, DocumentoState &estado, Textos textos,
                                   std::shared_ptr<const ValidacaoDoModelo> modelo, QWidget *parent)
    : Tela(ctx, textos.titulo, parent), m_estado(estado), m_textos(std::move(textos)),
      m_modelo(std::move(modelo))
{
    auto *coluna = new QVBoxLayout(corpo());
    coluna->setContentsMargins(16, 16, 16, 16);
    coluna->setSpacing(16);
    auto *linhaBotoes = new QWidget;
    linhaBotoes->setObjectName(QStringLiteral("botoesValidacao"));
    m_botoes = new FluxoLayout(linhaBotoes, 10);
    coluna->addWidget(linhaBotoes);

    m_area = new QStackedWidget;
    m_area->setObjectName(QStringLiteral("areaResultado"));
    auto *dica = new QLabel(QStringLiteral("Selecione ou gere um XML para validar"));
    dica->setObjectName(QStringLiteral("dicaValidacao"));
    dica->setAlignment(Qt::AlignCenter);
    m_area->addWidget(dica);
    m_area->addWidget(criarResultado());
    coluna->addWidget(m_area, 1);

    // Every change of the state reruns redesenharEstado, which may clear the shown result, so the
    // connection must exist before the first draw.
    connect(&m_estado, &DocumentoState::changed, this, &ValidacaoXmlPage::redesenharEstado);
    // With no result yet, this shows the hint and leaves the signing button disabled.
    redesenhar();
}

// Built once in the constructor: the labels and viewer are kept in members that redesenhar and
// redesenharEstado refill on each change.
QWidget *ValidacaoXmlPage::criarResultado()
{
    auto *rolagem = new QScrollArea;
    rolagem->setObjectName(QStringLiteral("rolagemResultado"));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto *conteudo = new QWidget;
    auto *c = new QVBoxLayout(conteudo);
    c->setContentsMargins(0, 0, 8, 0);
    c->setSpacing(12);
    rolagem->setWidget(conteudo);

    c->addWidget(tituloSecao(QStringLiteral("Resultado da Validação:"), tema::esquema().sobreSuperficie, 13));

    m_banner = rotulo(QStringLiteral("bannerResultado"));
    m_banner->setAlignment(Qt::AlignCenter);
    c->addWidget(m_banner);

    // Errors: the label with the copy icon at its right end, and the box of messages.
    m_blocoErros = new QWidget;
    auto *erros = new QVBoxLayout(m_blocoErros);
    erros->setContentsMargins(0, 0, 0, 0);
    erros->setSpacing(6);
    auto *linhaErros = new QHBoxLayout;
    auto *titulo =
        rotulo(QStringLiteral("rotuloErros"),
               QStringLiteral("color: %1; font-weight: bold;").arg(tema::css(tema::cor::vermelho)));
    titulo->setText(QStringLiteral("Erros encontrados:"));
    linhaErros->addWidget(titulo, 1);
    m_copiarErros = new QToolButton;
    m_copiarErros->setObjectName(QStringLiteral("copiarErros"));
    m_copiarErros->setIcon(icone(Icone::Copiar, tema::cor::vermelho));
    m_copiarErros->setIconSize(QSize(20, 20));
    m_copiarErros->setAutoRaise(true);
    m_copiarErros->setCursor(Qt::PointingHandCursor);
    // The copied text joins the errors with single newlines, while the box shows them separated by
    // a blank line.
    connect(m_copiarErros, &QToolButton::clicked, this, [this] {
        m_ctx.plataforma.copiarTexto(_erros.join(QLatin1Char('\n')));
        mostrarSnackBar(this, QStringLiteral("Erros copiados!"));
    });
    linhaErros->addWidget(m_copiarErros);
    erros->addLayout(linhaErros);
    m_textoErros = rotulo(
        QStringLiteral("listaErros"),
        QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 6px; "
                       "padding: 10px; color: %3; }")
            .arg(tema::css(vermelhoClaro), tema::css(bordaVermelha), tema::css(tema::cor::vermelhoEscuro)));
    erros->addWidget(m_textoErros);
    c->addWidget(m_blocoErros);

    // Summary of the state.
    auto *cartao = new QFrame;
    cartao->setObjectName(QStringLiteral("resumoValidacao"));
    // The card colour of the scheme is the palette's alternate base, which follows the scheme.
    cartao->setStyleSheet(QStringLiteral(
        "QFrame#resumoValidacao { background: palette(alternate-base); border-radius: 12px; }"));
    auto *resumo = new QVBoxLayout(cartao);
    resumo->setContentsMargins(16, 14, 16, 14);
    resumo->setSpacing(6);
    m_emitente = rotulo(QStringLiteral("resumoEmitente"), QStringLiteral("font-weight: bold;"));
    m_numero = rotulo(QStringLiteral("resumoNumero"));
    m_chave = rotulo(QStringLiteral("resumoChave"));
    // The key is shown in a fixed-width font so its digits line up.
    m_chave->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_total = rotulo(QStringLiteral("resumoTotal"), QStringLiteral("font-weight: bold; font-size: 18px;"));
    resumo->addWidget(m_emitente);
    resumo->addWidget(m_numero);
    resumo->addWidget(m_chave);
    resumo->addWidget(divisor());
    resumo->addWidget(m_total);
    c->addWidget(cartao);

    QLabel *rotuloXml = rotulo(QStringLiteral("rotuloXml"));
    rotuloXml->setText(QStringLiteral("Conteúdo do XML (Normalizado):"));
    c->addWidget(rotuloXml);
    // Laid out line by line as it scrolls: a document of a megabyte on one line shows at once.
    m_xml = new VisorTexto;
    m_xml->setObjectName(QStringLiteral("xmlNormalizado"));
    m_xml->setFixedHeight(250);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Two points smaller than the system's fixed font, but never below 7: a 10-point font gives 8,
    // an 8-point font gives 7 rather than 6.
    mono.setPointSizeF(qMax(7.0, mono.pointSizeF() - 2));
    m_xml->setFont(mono);
    c->addWidget(m_xml);

    m_prosseguir = new QPushButton(QStringLiteral("PROSSEGUIR PARA ASSINATURA"));
    m_prosseguir->setObjectName(QStringLiteral("prosseguirAssinatura"));
    m_prosseguir->setFixedHeight(50);
    m_prosseguir->setCursor(Qt::PointingHandCursor);
    m_prosseguir->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; "
                       "border-radius: 8px; }"
                       "QPushButton:disabled { background: %2; color: %3; }")
            .arg(tema::css(tema::cor::azul), tema::css(QColor(0xBD, 0xBD, 0xBD)),
                 tema::css(QColor(0x75, 0x75, 0x75))));
    // The signing screen is made by the model at each click, so each click opens a fresh one for
    // the current context.
    connect(m_prosseguir, &QPushButton::clicked, this,
            [this] { m_ctx.navegacao.abrir(m_modelo->telaAssinatura(m_ctx)); });
    c->addWidget(m_prosseguir);
    c->addStretch(1);
    return rolagem;
}

// A valid colour gives a filled button in that colour; an invalid QColor gives an outlined one.
// Buttons appear in the flow row in the order they are added.
QPushButton *ValidacaoXmlPage::adicionarBotao(const QString &texto, const QString &nome, Icone qual,
                                              const QColor &cor, std::function<void()> acao)
{
    QPushButton *botao = cor.isValid() ? criarBotao(texto, nome, EstiloBotao::Preenchido, qual, cor)
                                       : criarBotao(texto, nome, EstiloBotao::Contorno, qual);
    connect(botao, &QPushButton::clicked, this, std::move(acao));
    m_botoes->addWidget(botao);
    return botao;
}

void ValidacaoXmlPage::adicionarBotaoValidarEstado()
{
    m_validarEstado =
        adicionarBotao(QStringLiteral("Validar XML do Estado"), QStringLiteral("validarXmlDoEstado"),
                       Icone::Checklist, QColor(), [this] { _validarXmlDoEstado(); });
    // Shows or hides the new button at once from whether the state already holds a generated XML.
    redesenharEstado();
}

void ValidacaoXmlPage::redesenhar()
{
    // An empty normalised text counts as no result, so the hint stays in front.
    const bool comResultado = _xmlNormalizado && !_xmlNormalizado->isEmpty();
    m_area->setCurrentIndex(comResultado ? 1 : 0);
    if (_xmlValido) {
        m_banner->setText(QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
        m_banner->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; font-weight: bold; "
                                               "padding: 12px; border-radius: 8px; }")
                                    .arg(tema::css(verdeClaro), tema::css(tema::cor::verdeEscuro)));
    } else {
        m_banner->setText(QStringLiteral("❌ XML COM ERROS DE LAYOUT"));
        m_banner->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; font-weight: bold; "
                                               "padding: 12px; border-radius: 8px; }")
                                    .arg(tema::css(vermelhoClaro), tema::css(tema::cor::vermelhoEscuro)));
    }
    m_blocoErros->setVisible(!_erros.isEmpty());
    m_textoErros->setText(_erros.join(QStringLiteral("\n\n")));
    // The viewer is reset only when its text differs, so redraws caused by other changes do not
    // lay out a large document again.
    if (m_xml->texto() != _xmlNormalizado.value_or(QString()))
        m_xml->definirTexto(_xmlNormalizado.value_or(QString()));
    // Signing is only reachable when validation found no errors.
    m_prosseguir->setEnabled(_xmlValido);
    // Ends in redesenharEstado, which calls back here only after resetting _xmlNormalizado; on
    // that second pass the check fails and the recursion stops.
    redesenharEstado();
}

void ValidacaoXmlPage::redesenharEstado()
{
    // A result shown belongs to the state's generated XML: once the state holds another one (an import
    // that clears it, a document stored by another screen), the result goes.
    if (_xmlNormalizado && m_estado.xmlGerado != _xmlNormalizado) {
        _xmlNormalizado.reset();
        _xmlValido = false;
        _erros.clear();
        m_documento = {};
        redesenhar();
        return;
    }
    // m_validarEstado stays null until adicionarBotaoValidarEstado adds it, so the visibility is
    // skipped on screens without it.
    if (m_validarEstado)
        m_validarEstado->setVisible(m_estado.xmlGerado.has_value());
    // The summary is the shown document's own: its emitter, numbering, key (its Id) and total.
    const fiscal::DocumentoLido &d = m_documento;
    m_emitente->setText(QStringLiteral("Emitente: ") + d.emitenteNome.value_or(QString()));
    m_numero->setText(QStringLiteral("Número: ") + d.numero.value_or(QString()) +
                      QStringLiteral(" | Série: ") + d.serie.value_or(QString()));
    m_chave->setText(QStringLiteral("Chave: ") + d.chaveComoEscrita().value_or(QString()));
    // The total is converted to cents and divided by 100, so 12345 cents show as 123.45; when no
    // cents can be obtained, the raw vNF text is shown, or 0.00 without one.
    const std::optional<qint64> total = fiscal::centavosDoDocumento(d.vNF);
    m_total->setText(QStringLiteral("VALOR TOTAL: R$ ") + (total ? fiscal::_fixo(double(*total) / 100, 2)
                                                                 : d.vNF.value_or(QStringLiteral("0.00"))));
}

namespace {

// Whether the text is XML with an infNFe element, by its local name.
bool contemDocumento(const QString &xml)
{
    // Well-formedness is checked before parsing, and infNFe is looked up by its local name, so an
    // element with a namespace prefix also counts.
    QByteArray utf8 = xml.toUtf8();
    if (!fiscal::leitura::conferirBoaFormacao(utf8))
        return false;
    pugi::xml_document documento;
    return fiscal::leitura::analisar(documento, utf8) &&
           fiscal::leitura::primeiroDescendente(documento, "infNFe", fiscal::leitura::Nome::Local);
}

} // namespace

// Runs on the worker and touches only its arguments. temDocumento is true when there are no
// errors, and otherwise only when the text still has an infNFe element, so an XML with layout
// errors still gets its summary while text that is not a document skips lerDocumento.
ValidacaoXmlPage::Validado ValidacaoXmlPage::validarNoTrabalho(const ValidacaoDoModelo &modelo,
                                                               const QString &texto)
{
    Validado v;
    v.normalizado = XmlValidator::normalizeEncoding(texto);
    v.erros = modelo.validar(v.normalizado);
    v.temDocumento = v.erros.isEmpty() || contemDocumento(v.normalizado);
    v.lido = modelo.lerDoXml(v.normalizado);
    if (v.temDocumento)
        v.lido.documento = fiscal::lerDocumento(v.normalizado);
    return v;
}

void ValidacaoXmlPage::concluirValidacao(QPointer<ValidacaoXmlPage> tela, const ValidacaoDoModelo &modelo,
                                         const Validado &validado)
{
    // The state first: the result then shown is that of its generated XML.
    modelo.guardarXmlGerado(validado.normalizado, validado.lido);
    // When the screen has closed, the state still keeps the validated XML, and only the drawing is
    // skipped.
    if (tela) {
        tela->_xmlNormalizado = validado.normalizado;
        tela->_erros = validado.erros;
        tela->_xmlValido = validado.erros.isEmpty();
        tela->m_documento = validado.lido.documento;
        tela->redesenhar();
    }
}

// The file is read once. Its bytes go through the already-transmitted guard and are decoded as
// text only when nothing blocks them; any exception from reading becomes erro instead of leaving
// the worker.
ValidacaoXmlPage::LeituraXml ValidacaoXmlPage::lerXmlNaoTransmitido(const QString &arquivo)
{
    LeituraXml l;
    try {
        const QByteArray bytes = fiscal::lerArquivo(arquivo);
        l.bloqueio = fiscal::dadosXmlTransmitido(bytes);
        if (!l.bloqueio)
            l.texto = fiscal::textoXmlRobusto(bytes);
    } catch (const std::exception &erro) {
        l.erro = textoDoErro(erro);
    }
    return l;
}

namespace {

// What the worker brings back of a selected file.
struct Selecao
{
    ValidacaoXmlPage::LeituraXml leitura;
    ValidacaoXmlPage::Validado validado;
};

} // namespace

QCoro::Task<> ValidacaoXmlPage::_selecionarXml()
{
    // After every co_await the screen may be gone, so the prefix and model are copied into locals,
    // and self is checked before anything touches the screen.
    QPointer<ValidacaoXmlPage> self(this);
    const QString prefixo = m_textos.prefixoErroSelecao;
    const std::shared_ptr<const ValidacaoDoModelo> modelo = m_modelo;
    try {
        const std::optional<QString> arquivo = co_await escolherXmlNasNotas(m_ctx.plataforma, this, m_estado);
        if (!self || !arquivo)
            co_return;
        // The guard, the reading and the validation in one trip to the worker, on one read.
        // A named future: GCC 12 destroys a temporary of a co_await expression twice.
        auto trabalho = QtConcurrent::run([caminho = *arquivo, modelo] {
            Selecao s;
            s.leitura = lerXmlNaoTransmitido(caminho);
            // A blocked or unreadable file skips validation, leaving validado at its default,
            // which is never used on those paths.
            if (!s.leitura.bloqueio && !s.leitura.erro)
                s.validado = validarNoTrabalho(*modelo, s.leitura.texto);
            return s;
        });
        const Selecao selecao = co_await trabalho;
        if (!self)
            co_return;
        if (selecao.leitura.bloqueio) {
            // A blocked file shows the popup instead of a result, and the state is not touched.
            _exibirPopupXmlBloqueado(this, *selecao.leitura.bloqueio,
                                     RetornoXmlBloqueado::ParaNovaImportacao);
            co_return;
        }
        if (selecao.leitura.erro) {
            mostrarSnackBar(this, prefixo + *selecao.leitura.erro);
            co_return;
        }
        // self was checked after the last await, so the result is both stored and drawn.
        concluirValidacao(self, *modelo, selecao.validado);
    } catch (const std::exception &erro) {
        if (self)
            mostrarSnackBar(this, prefixo + textoDoErro(erro));
    }
}

QCoro::Task<> ValidacaoXmlPage::_validarXmlDoEstado()
{
    // The XML is snapshotted before the await so that a change of the state meanwhile can be
    // detected; without one, nothing is done.
    const std::optional<QString> entrada = m_estado.xmlGerado;
    if (!entrada)
        co_return;
    QPointer<ValidacaoXmlPage> self(this);
    DocumentoState &estado = m_estado;
    const std::shared_ptr<const ValidacaoDoModelo> modelo = m_modelo;
    // A named future: GCC 12 destroys a temporary of a co_await expression twice.
    auto trabalho =
        QtConcurrent::run([modelo, texto = *entrada] { return validarNoTrabalho(*modelo, texto); });
    const Validado validado = co_await trabalho;
    // Dropped when the state holds another XML by now (an import or another screen stored it while
    // this one was being validated): the newer one stays, and so does what is shown of it.
    if (!self || estado.xmlGerado != entrada)
        co_return;
    concluirValidacao(self, *modelo, validado);
}

// Each pass takes a copy of the state and runs the import work on it in a worker. vigente tells
// whether the state is unchanged since the copy, and devolver writes the copy back. A pass repeats
// when a result to give back was made from a stale state, or when the state changed while the file
// was written; a result with nothing to give back is returned even if stale.
QCoro::Task<ValidacaoXmlPage::ResultadoImportacao>
ValidacaoXmlPage::importarNoEstado(QPointer<ValidacaoXmlPage> tela, DocumentoState &estado,
                                   std::shared_ptr<const ValidacaoDoModelo> modelo,
                                   TrabalhoImportacao trabalho)
{
    for (;;) {
        const TrabalhoNoEstado noEstado(estado);
        // A named future: GCC 12 destroys a temporary of a co_await expression twice.
        auto processamento =
            QtConcurrent::run([copia = noEstado.copia(), trabalho] { return trabalho(*copia); });
        ResultadoImportacao r = co_await processamento;
        if (r.devolver && !noEstado.vigente())
            continue; // made from data that changed meanwhile: done again on the current state
        if (r.gravacao) {
            // Mutable so the worker fills its own copy of r: a write failure sets erro and skips
            // validation, and success adds validado.
            auto gravacao = QtConcurrent::run([modelo, r]() mutable {
                try {
                    fiscal::gravarDocumento(r.gravacao->caminho, r.gravacao->xml, r.gravacao->criarPasta);
                    r.validado = validarNoTrabalho(*modelo, r.gravacao->xml);
                } catch (const std::exception &erro) {
                    r.erro = textoDoErro(erro);
                }
                return r;
            });
            r = co_await gravacao;
            // Starts over with a new copy, so the document is rebuilt and written again to the
            // path the current state gives.
            if (!noEstado.vigente())
                continue; // changed while the file was written: written again where it now goes
        }
        if (r.devolver)
            noEstado.devolver();
        // validado is present only after a written and validated file; concluirValidacao stores it
        // in the state even when tela is null.
        if (r.validado)
            concluirValidacao(tela, *modelo, *r.validado);
        co_return r;
    }
}

QCoro::Task<> ValidacaoXmlPage::_importarTxt()
{
    // Import that stops after reading the TXT and then opens the data entry screen.
    return importarTxt(fiscal::FimImportacao::Editar);
}

QCoro::Task<> ValidacaoXmlPage::_importarTxtValidarXml()
{
    // Import that goes on to build, guard, write and validate the XML.
    return importarTxt(fiscal::FimImportacao::ValidarXml);
}

namespace {

// The text of a TXT export, or why it could not be read.
struct LeituraTxt
{
    QString texto;
    std::optional<QString> erro;
};

} // namespace

// The texts, installation and model are copied at the start, so the import can finish and change
// the state after the screen closes.
QCoro::Task<> ValidacaoXmlPage::importarTxt(fiscal::FimImportacao fim)
{
    QPointer<ValidacaoXmlPage> self(this);
    DocumentoState &estado = m_estado;
    const std::shared_ptr<const ValidacaoDoModelo> modelo = m_modelo;
    const Textos textos = m_textos;
    const Instalacao instalacao = m_ctx.instalacao;
    try {
        const std::optional<QString> arquivo =
            co_await m_ctx.plataforma.escolherArquivo(this, QStringLiteral("txt"), QString());
        if (!self || !arquivo)
            co_return;
        // The file first: the import notes the settings of the state once its text is in.
        // A named future: GCC 12 destroys a temporary of a co_await expression twice.
        auto leitura = QtConcurrent::run([arquivo = *arquivo] {
            LeituraTxt l;
            try {
                l.texto = fiscal::lerTxtLatin1(arquivo);
            } catch (const std::exception &erro) {
                l.erro = textoDoErro(erro);
            }
            return l;
        });
        const LeituraTxt lida = co_await leitura;
        if (lida.erro) {
            if (self)
                mostrarSnackBar(this, QStringLiteral("Erro: ") + *lida.erro);
            co_return;
        }
        // Runs on the worker against the copy, and may run more than once because importarNoEstado
        // repeats passes, so it changes only the copy and its own result.
        const TrabalhoImportacao trabalho = [modelo, fim, textos, instalacao, arquivo = *arquivo,
                                             texto = lida.texto](DocumentoState &copia) {
            ResultadoImportacao r;
            try {
                r.devolver = true;
                const fiscal::ResultadoTxt leitura = modelo->lerTxt(copia, texto, arquivo, fim, instalacao);
                // Any item with an invalid NCM keeps the copy from being given back, so the state
                // stays as it was.
                r.devolver = leitura.ncmInvalidos.isEmpty();
                r.ncmInvalidos = leitura.ncmInvalidos;
                r.bloqueio = leitura.bloqueio;
                // An unfinished reading, or an Editar import, stops here: Editar gives back the
                // fields read without building an XML.
                if (!leitura.concluido() || fim == fiscal::FimImportacao::Editar)
                    return r;
                const QString xml = modelo->montarXml(
                    copia, fiscal::_formatDhEmiSp(QDateTime::currentDateTime()), instalacao);
                // Named after the key the document carries, which the builder has just kept.
                r.nome =
                    QStringLiteral("NFe") + copia.chaveAcesso.value_or(QString()) + QStringLiteral(".xml");
                const QString caminho = caminhos::resolverSemCaixa(
                    caminhos::juntar(fiscal::pastaDaImportacao(copia, arquivo), r.nome));
                // A file already transmitted at the target path blocks the import before the copy
                // gets the new XML.
                r.bloqueio = fiscal::_verificarSeXmlJaTransmitido(caminho);
                if (r.bloqueio)
                    return r;
                // The copy gets the XML only after the guard passes; the write is done afterwards
                // by importarNoEstado, with its folder created when missing.
                copia.xmlGerado = xml;
                r.gravacao = Gravacao{caminho, xml, true};
            } catch (const std::exception &erro) {
                // Stopped before its document was made (a field the layout refuses, a short line):
                // the state stays as it was.
                r.devolver = false;
                r.erro = textoDoErro(erro);
            }
            return r;
        };
        // The state takes what the import did, also when the screen has been closed meanwhile (the
        // document file may be written); items whose NCM fails, or an import stopped before its
        // document was made, leave it untouched.
        // A named task: GCC 12 destroys a temporary of a co_await expression twice.
        auto importacao = importarNoEstado(self, estado, modelo, trabalho);
        const ResultadoImportacao r = co_await importacao;
        // The state has already been updated at this point; only the messages depend on the screen
        // still existing.
        if (!self)
            co_return;
        // Outcomes are reported in a fixed order: an error, then invalid NCMs, then a block, then
        // the Editar finish, and otherwise the sync message with the file name.
        if (r.erro) {
            mostrarSnackBar(this, QStringLiteral("Erro: ") + *r.erro);
            co_return;
        }
        if (!r.ncmInvalidos.isEmpty()) {
            _exibirAvisoNcmFaltante(this, r.ncmInvalidos);
            co_return;
        }
        if (r.bloqueio) {
            _exibirPopupXmlBloqueado(this, *r.bloqueio, RetornoXmlBloqueado::ParaNovaImportacao);
            co_return;
        }
        if (fim == fiscal::FimImportacao::Editar) {
            mostrarSnackBar(this, textos.txtImportado, {.duracaoMs = 4000});
            // After an Editar import, the data entry screen opens on the state that now holds the
            // imported fields.
            abrirEntradaDados();
            co_return;
        }
        mostrarSnackBar(this, textos.txtSincronizado + r.nome);
    } catch (const std::exception &erro) {
        if (self)
            mostrarSnackBar(this, QStringLiteral("Erro: ") + textoDoErro(erro));
    }
}

void ValidacaoXmlPage::abrirEntradaDados()
{
    // The data entry screen is made by the model for the current context, as the signing screen
    // is.
    m_ctx.navegacao.abrir(m_modelo->telaEntradaDados(m_ctx));
}
