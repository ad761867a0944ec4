/*
 * Shows an NFC-e as a DANFE card built from the NFC-e state, with file loading from two buttons
 * and printing through the local service. A redraw needs readings of both the signed and the
 * authorised XML. Texts not yet kept are read together in one worker; the redraw then combines
 * them with the state, the installation's query addresses and the current time into the DanfeNfce
 * it draws. The card is swapped in place above a trailing stretch. A page change rebuilds only the
 * item rows from the DanfeNfce kept in m_doc, which the print and copy buttons also read when
 * clicked.
 */
#include "modules/danfe_renderer_page.h"

#include "fiscal/danfe_formatos.h"
#include "fiscal/erros.h"
#include "fiscal/regras.h"
#include "modules/danfe_comum.h"
#include "modules/danfe_impressao.h"
#include "modules/danfe_tela.h"
#include "modules/gravacao_documento.h"
#include "modules/nfce_state.h"
#include "plataforma/instalacao.h"
#include "plataforma/plataforma.h"
#include "ui/campos.h"
#include "ui/codigo_qr.h"
#include "ui/icones.h"
#include "ui/snack_bar.h"
#include "ui/tema.h"

#include <QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace fiscal::danfe;
using danfe_ui::divisorCartao;
using danfe_ui::rotulo;

namespace {

// A 2 px grey rule, drawn above the total.
QFrame *divisorGrosso()
{
    auto *linha = new QFrame;
    linha->setFixedHeight(2);
    linha->setStyleSheet(QStringLiteral("background: #9E9E9E; border: none;"));
    return linha;
}

// The address shown under the QR code: the QR-code text before its first "?".
QString enderecoConsulta(const QString &qrCode)
{
    // "consulta?p=1" gives "consulta"; text without '?' is returned whole, and an empty QR text
    // gives an empty address.
    const qsizetype interrogacao = qrCode.indexOf(QLatin1Char('?'));
    return interrogacao < 0 ? qrCode : qrCode.left(interrogacao);
}

// A file opened through "CARREGAR XML": its text (a sending batch unwrapped to its NFC-e), the
// reading of it, and why it could not be read or parsed (empty: it was).
struct CargaNfce
{
    // The file text after desembrulharLote; this is what the state receives as the signed XML.
    QString texto;
    NfceXml leitura;
    QString erro;
};

// Runs in a worker. Any exception from reading, unwrapping or parsing lands in erro, and so does a
// reading with lido false, so the caller tests only erro. The model is not checked here.
CargaNfce lerCargaNfce(const QString &caminho)
{
    CargaNfce carga;
    try {
        carga.texto = desembrulharLote(lerArquivoUtf8(caminho));
        carga.leitura = lerNfceXml(carga.texto);
        if (!carga.leitura.lido)
            carga.erro = carga.leitura.erro;
    } catch (const std::exception &e) {
        carga.erro = textoDoErro(e);
    }
    return carga;
}

} // namespace

DanfeRendererPage::DanfeRendererPage(Contexto &ctx, QWidget *parent)
    : Tela(ctx, QStringLiteral("Visualização NFC-e (Resumo)"), parent)
{
    setObjectName(QStringLiteral("danfeRendererPage"));
    auto *abrir = new QToolButton;
    abrir->setObjectName(QStringLiteral("abrirArquivo"));
    abrir->setIcon(icone(Icone::AbrirArquivo, tema::esquema().sobreSuperficie));
    abrir->setIconSize(QSize(24, 24));
    abrir->setAutoRaise(true);
    abrir->setCursor(Qt::PointingHandCursor);
    appBar()->adicionarAcao(abrir);
    // The app-bar button and the CARREGAR XML button below start the same loading.
    connect(abrir, &QToolButton::clicked, this, [this] { _selecionarArquivoXml(); });

    danfe_ui::aparenciaDaTela(this);
    m_coluna = colunaRolavel(16);

    auto *barra = new QWidget;
    barra->setObjectName(QStringLiteral("barraAcoes"));
    barra->setAttribute(Qt::WA_StyledBackground);
    barra->setStyleSheet(QStringLiteral("QWidget#barraAcoes { background: white; }"));
    auto *linha = new QHBoxLayout(barra);
    linha->setContentsMargins(16, 10, 16, 10);
    linha->setSpacing(12);
    auto *carregar = criarBotao(QStringLiteral("CARREGAR XML"), QStringLiteral("carregarXml"),
                                EstiloBotao::Contorno, Icone::Pasta);
    carregar->setIcon(icone(Icone::Pasta, danfe_ui::indigoEscuro));
    carregar->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: 1px solid %1; background: white; }")
            .arg(tema::css(danfe_ui::indigoEscuro)));
    m_imprimir = criarBotao(QStringLiteral("IMPRIMIR NFC-e"), QStringLiteral("imprimirNfce"),
                            EstiloBotao::Preenchido, Icone::Impressora, danfe_ui::indigoEscuro);
    linha->addWidget(carregar, 1);
    linha->addWidget(m_imprimir, 1);
    // The action bar is added to the body after the scrolling column, so it sits below the card.
    corpo()->layout()->addWidget(barra);

    connect(carregar, &QPushButton::clicked, this, [this] { _selecionarArquivoXml(); });
    // Reads m_doc at click time, so it prints the last drawn document with that document's tpImp
    // and environment.
    connect(m_imprimir, &QPushButton::clicked, this,
            [this] { _gerarDanfePelaApi(m_doc.xmlAssinado, m_doc.tpImp, m_doc.ambiente); });
    // Every NFC-e state change redraws.
    connect(&m_ctx.nfce, &NfceState::changed, this, &DanfeRendererPage::_redesenhar);
    m_imprimir->setEnabled(false); // nothing to print until a document is shown
    _redesenhar();
}

// Both texts are read in one worker and stored together. Even when only the authorised text
// changed, the signed text is read again as well.
QCoro::Task<> DanfeRendererPage::_lerEmTrabalho(QString assinado, QString autorizado)
{
    QPointer<DanfeRendererPage> self(this);
    const std::pair<QString, QString> textos(assinado, autorizado);
    m_lendo = textos;
    // The future is named before the wait (g++ 12 destroys a lambda written inside a co_await
    // expression twice).
    QFuture<std::pair<NfceXml, NfceXml>> trabalho = QtConcurrent::run(
        [textos] { return std::pair(lerNfceXml(textos.first), lerNfceXml(textos.second)); });
    std::pair<NfceXml, NfceXml> leituras = co_await trabalho;
    // A pair that differs from m_lendo means a later redraw started another worker or abandoned
    // this one.
    if (!self || m_lendo != textos)
        co_return; // closed, or other texts are being read
    m_lendo.reset();
    // Texts the state no longer holds are not shown; the redraw of the change reads the new ones.
    if (m_ctx.nfce.xmlAssinado.value_or(QString()) != assinado ||
        m_ctx.nfce.retornoXml.value_or(QString()) != autorizado)
        co_return;
    // Both texts must still be the state's, or the readings are dropped.
    m_assinado.guardar(assinado, std::move(leituras.first));
    m_autorizado.guardar(autorizado, std::move(leituras.second));
    _redesenhar();
}

void DanfeRendererPage::_redesenhar()
{
    const QString assinado = m_ctx.nfce.xmlAssinado.value_or(QString());
    const QString autorizado = m_ctx.nfce.retornoXml.value_or(QString());
    // An empty text reads at once; any other one in a worker, unless its reading is kept.
    const auto lido = [](const auto &guardada, const QString &texto) {
        return texto.isEmpty() || guardada.guardada(texto);
    };
    // A worker starts when either text lacks a kept reading, unless one is already reading this
    // exact pair.
    if (!lido(m_assinado, assinado) || !lido(m_autorizado, autorizado)) {
        if (m_lendo != std::pair(assinado, autorizado))
            _lerEmTrabalho(assinado, autorizado);
        return;
    }
    // A worker still running then finds m_lendo changed and drops its result.
    m_lendo.reset(); // a reading still under way is of texts no longer shown
    const PaginasConsulta consulta{m_ctx.instalacao.urlConsultaNfceProducao,
                                   m_ctx.instalacao.urlConsultaNfceHomologacao};
    // Combines the state, the production and homologation query pages, the current date-time and
    // the two kept readings into the document drawn.
    m_doc = lerDanfeNfce(m_ctx.nfce, consulta, QDateTime::currentDateTime(), m_assinado.de(assinado),
                         m_autorizado.de(autorizado));
    QFrame *novo = _construirCartao(m_doc);
    // The first draw appends the card and then a stretch, which keeps the card at the top. Later
    // draws swap the card in place, leaving the stretch below it.
    if (m_cartao) {
        danfe_ui::substituir(m_coluna, m_cartao, novo);
    } else {
        m_coluna->addWidget(novo);
        m_coluna->addStretch(1);
    }
    m_cartao = novo;
    // Printing is enabled only when the drawn document has a signed XML.
    m_imprimir->setEnabled(!m_doc.xmlAssinado.isEmpty());
}

QFrame *DanfeRendererPage::_construirCartao(const DanfeNfce &doc)
{
    const danfe_ui::Estilo negrito{.negrito = true};
    const danfe_ui::Estilo pequenoCinza{.px = 11, .negrito = true, .cor = danfe_ui::cinzaTexto};
    const danfe_ui::Estilo indigo{.negrito = true, .cor = danfe_ui::indigoEscuro};

    QFrame *cartao = danfe_ui::cartao(QStringLiteral("cartaoDanfe"));
    auto *c = new QVBoxLayout(cartao);
    c->setContentsMargins(20, 20, 20, 20);
    c->setSpacing(6);

    auto *titulo =
        rotulo(QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA – DANFE NFC-e"),
               QStringLiteral("tituloDanfe"), {.px = 14, .negrito = true, .cor = danfe_ui::indigoEscuro});
    titulo->setAlignment(Qt::AlignCenter);
    c->addWidget(titulo);
    c->addWidget(divisorCartao());

    c->addWidget(rotulo(doc.emitenteNome, QStringLiteral("emitenteNome"), {.px = 15, .negrito = true}));
    c->addWidget(
        rotulo(QStringLiteral("CNPJ: ") + doc.emitenteCnpj + QStringLiteral("  IE: ") + doc.emitenteIe,
               QStringLiteral("emitenteDocumentos")));
    c->addWidget(divisorCartao());

    auto *numeracao = new QHBoxLayout;
    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(
        rotulo(QStringLiteral("NFC-e Nº: ") + doc.numero + QStringLiteral("  Série: ") + doc.serie,
               QStringLiteral("numeroSerie"), negrito));
    esquerda->addWidget(
        rotulo(QStringLiteral("Data de Emissão    : ") + doc.dataEmissao, QStringLiteral("dataEmissao")));
    numeracao->addLayout(esquerda, 1);
    numeracao->addWidget(danfe_ui::seloAmbiente(doc.ambiente == 2), 0, Qt::AlignTop);
    c->addLayout(numeracao);

    // The protocol line appears only with a protocol. The natureza line appears only with a
    // natureza, and its CFOP is appended even when empty.
    if (!doc.protocolo.isEmpty())
        c->addWidget(rotulo(QStringLiteral("Protocolo          : ") + doc.protocolo + QStringLiteral(" - ") +
                                doc.dataRecebimento,
                            QStringLiteral("protocolo"), indigo));
    if (!doc.naturezaOperacao.isEmpty())
        c->addWidget(rotulo(QStringLiteral("Natureza Operação: ") + doc.naturezaOperacao +
                                QStringLiteral(" - CFOP: ") + doc.cfop,
                            QStringLiteral("naturezaOperacao")));
    c->addWidget(divisorCartao());

    c->addWidget(rotulo(QStringLiteral("CONSUMIDOR: ") + doc.consumidorNome, QStringLiteral("consumidorNome"),
                        negrito));
    // An empty consumer document shows "NÃO IDENTIFICADO".
    c->addWidget(rotulo(QStringLiteral("CPF/CNPJ: ") + (doc.consumidorDocumento.isEmpty()
                                                            ? QStringLiteral("NÃO IDENTIFICADO")
                                                            : doc.consumidorDocumento),
                        QStringLiteral("consumidorDocumento")));
    c->addWidget(rotulo(QStringLiteral("TIPO: ") + doc.consumidorTipo, QStringLiteral("consumidorTipo"),
                        pequenoCinza));
    c->addWidget(divisorCartao());

    c->addWidget(rotulo(QStringLiteral("PRODUTOS / SERVIÇOS"), QStringLiteral("tituloItens"), negrito));
    c->addWidget(_buildTabelaHeader());
    // Remembered so _mostrarPagina can swap it inside the card's layout.
    m_itens = _construirItens(doc);
    c->addWidget(m_itens);

    c->addSpacing(6);
    c->addWidget(divisorGrosso());
    auto *total = new QHBoxLayout;
    total->addWidget(
        rotulo(QStringLiteral("VALOR TOTAL"), QStringLiteral("rotuloTotal"), {.px = 15, .negrito = true}));
    auto *valor = rotulo(QStringLiteral("R$ ") + _formatMoeda(doc.total), QStringLiteral("valorTotal"),
                         {.px = 22, .negrito = true, .cor = danfe_ui::verdeTotal});
    valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->addWidget(valor, 1);
    c->addLayout(total);

    c->addWidget(rotulo(QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("tituloPagamento"), indigo));
    auto *pagamentos = new QWidget;
    pagamentos->setObjectName(QStringLiteral("pagamentos"));
    auto *linhasPagamento = new QVBoxLayout(pagamentos);
    linhasPagamento->setContentsMargins(0, 0, 0, 0);
    linhasPagamento->setSpacing(2);
    for (const PagamentoDanfe &p : doc.pagamentos)
        linhasPagamento->addWidget(rotulo(QStringLiteral("• ") + _getDescricaoPagamento(p.tPag) +
                                              QStringLiteral(": R$ ") + _formatMoeda(p.vPag),
                                          QStringLiteral("linhaPagamento")));
    // With no payments the block shows a single "Não Informado" line.
    if (doc.pagamentos.isEmpty())
        linhasPagamento->addWidget(
            rotulo(QStringLiteral("• Não Informado"), QStringLiteral("linhaPagamento")));
    c->addWidget(pagamentos);
    c->addWidget(divisorCartao());

    c->addWidget(rotulo(QStringLiteral("CHAVE DE ACESSO (Selecione para copiar)"),
                        QStringLiteral("rotuloChave"), pequenoCinza));
    auto *caixa = new QFrame;
    caixa->setObjectName(QStringLiteral("caixaChave"));
    caixa->setStyleSheet(QStringLiteral(
        "QFrame#caixaChave { background: #F5F5F5; border: 1px solid #BDBDBD; border-radius: 6px; }"));
    auto *linhaChave = new QHBoxLayout(caixa);
    linhaChave->setContentsMargins(10, 6, 4, 6);
    auto *chave = rotulo(_formatarChaveAcesso(doc.chaveAcesso), QStringLiteral("chaveAcesso"),
                         {.px = 13, .negrito = true, .espacamento = 1.2});
    chave->setAlignment(Qt::AlignCenter);
    chave->setTextInteractionFlags(Qt::TextSelectableByMouse);
    linhaChave->addWidget(chave, 1);
    QToolButton *copiar = danfe_ui::botaoCopiar();
    // The slot copies from m_doc at click time.
    connect(copiar, &QToolButton::clicked, this, &DanfeRendererPage::_copiarChave);
    linhaChave->addWidget(copiar);
    c->addWidget(caixa);

    auto *qr = new CodigoQr(160);
    qr->setObjectName(QStringLiteral("qrCode"));
    // The QR code and the address below it both come from doc.qrCode.
    qr->definirTexto(doc.qrCode);
    c->addWidget(qr, 0, Qt::AlignHCenter);
    auto *consulte = rotulo(QStringLiteral("Consulte pelo QR Code ou Chave de Acesso em:"),
                            QStringLiteral("rotuloConsulta"), {.px = 12});
    consulte->setAlignment(Qt::AlignCenter);
    c->addWidget(consulte);
    auto *url = rotulo(enderecoConsulta(doc.qrCode), QStringLiteral("urlConsulta"),
                       {.px = 12, .cor = tema::cor::azul});
    url->setStyleSheet(url->styleSheet() + QStringLiteral(" text-decoration: underline;"));
    url->setAlignment(Qt::AlignCenter);
    url->setTextInteractionFlags(Qt::TextSelectableByMouse);
    c->addWidget(url);

    // The complementary block appears only when infCpl is not empty.
    if (!doc.infCpl.isEmpty()) {
        c->addWidget(divisorCartao());
        c->addWidget(rotulo(QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), QStringLiteral("tituloInfCpl"),
                            {.px = 12, .negrito = true, .cor = danfe_ui::cinzaTexto}));
        c->addWidget(rotulo(doc.infCpl, QStringLiteral("infCpl"), {.px = 12}));
    }
    return cartao;
}

// Shows up to 9 rows of _paginaAtual. The pager appears only above 9 items: 10 items bring it, 9
// do not.
QWidget *DanfeRendererPage::_construirItens(const DanfeNfce &doc)
{
    auto *pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("paginaItens"));
    auto *v = new QVBoxLayout(pagina);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto *itens = new QWidget;
    itens->setObjectName(QStringLiteral("itens"));
    auto *linhas = new QVBoxLayout(itens);
    linhas->setContentsMargins(0, 0, 0, 0);
    linhas->setSpacing(2);
    for (const ItemDanfe &item : itensDaPagina(doc.itens, _paginaAtual, _itensPorPagina))
        linhas->addWidget(_buildItemRow(item.codigo, item.descricao, item.quantidade, item.unidade,
                                        item.valorUnitario, item.valorTotal));
    v->addWidget(itens);
    if (doc.itens.size() > _itensPorPagina)
        v->addWidget(_buildPaginador(contarPaginas(doc.itens.size(), _itensPorPagina, 1)));
    return pagina;
}

void DanfeRendererPage::_mostrarPagina(int pagina)
{
    _paginaAtual = pagina;
    QWidget *novos = _construirItens(m_doc);
    danfe_ui::substituir(m_cartao->layout(), m_itens, novos);
    m_itens = novos;
}

namespace {

// Relative widths of the six item columns and their alignment.
constexpr int larguras[6] = {1, 3, 1, 1, 2, 2};
// Codes and descriptions sit left, quantity and unit centred, and values right.
constexpr Qt::Alignment alinhamentos[6] = {Qt::AlignLeft,    Qt::AlignLeft,  Qt::AlignHCenter,
                                           Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight};

// textos and nomes each need six entries. The Ignored horizontal policy lets the stretch weights
// alone set the widths, so the header and the rows, using the same weights, line up. The weights
// sum to 10, giving the description about 3/10 of the row.
QWidget *linhaDeColunas(const QString &objectName, const QStringList &textos, const QStringList &nomes,
                        const danfe_ui::Estilo &estilo)
{
    auto *linha = new QWidget;
    linha->setObjectName(objectName);
    auto *h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(6);
    for (int i = 0; i < 6; ++i) {
        QLabel *celula = rotulo(textos.at(i), nomes.at(i), estilo);
        celula->setAlignment(alinhamentos[i] | Qt::AlignVCenter);
        celula->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(celula, larguras[i]);
    }
    return linha;
}

} // namespace

// All six header cells share one object name; a 1 px rule under them separates the rows.
QWidget *DanfeRendererPage::_buildTabelaHeader()
{
    auto *cabecalho = new QWidget;
    auto *v = new QVBoxLayout(cabecalho);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(2);
    v->addWidget(
        linhaDeColunas(QStringLiteral("cabecalhoItens"),
                       {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Qtde"),
                        QStringLiteral("UN"), QStringLiteral("Vlr.Unitário"), QStringLiteral("Vlr.Total")},
                       QStringList(6, QStringLiteral("colunaItens")), {.px = 12, .negrito = true}));
    auto *regra = new QFrame;
    regra->setFixedHeight(1);
    regra->setStyleSheet(QStringLiteral("background: #9E9E9E; border: none;"));
    v->addWidget(regra);
    return cabecalho;
}

QWidget *DanfeRendererPage::_buildItemRow(const QString &codigo, const QString &descricao,
                                          const QString &quantidade, const QString &unidade,
                                          const QString &valorUnitario, const QString &valorTotal)
{
    // Money values go through _formatMoeda and the description through _limitarTexto; code,
    // quantity and unit are shown as read.
    return linhaDeColunas(QStringLiteral("linhaItem"),
                          {codigo, _limitarTexto(descricao), quantidade, unidade, _formatMoeda(valorUnitario),
                           _formatMoeda(valorTotal)},
                          {QStringLiteral("itemCodigo"), QStringLiteral("itemDescricao"),
                           QStringLiteral("itemQtde"), QStringLiteral("itemUn"),
                           QStringLiteral("itemVlrUnitario"), QStringLiteral("itemVlrTotal")},
                          {.px = 12});
}

QWidget *DanfeRendererPage::_buildPaginador(int paginas)
{
    // The label counts from 1: _paginaAtual 0 of 3 pages reads "Pág 1 de 3".
    return danfe_ui::paginador(_paginaAtual, paginas,
                               QStringLiteral("Pág %1 de %2").arg(_paginaAtual + 1).arg(paginas),
                               [this](int pagina) { _mostrarPagina(pagina); });
}

void DanfeRendererPage::_copiarChave()
{
    // Copies the key as the document holds it, not the grouped text on screen.
    m_ctx.plataforma.copiarTexto(m_doc.chaveAcesso);
    mostrarSnackBar(this, QStringLiteral("Chave copiada com sucesso!"), {.duracaoMs = 4000});
}

// Read, unwrap and parse failures share one message. A model other than 65 gets an orange warning.
// An empty result ends silently.
QCoro::Task<> DanfeRendererPage::_selecionarArquivoXml()
{
    // The file is read, unwrapped and parsed in a worker; the screen works meanwhile.
    const std::optional<XmlEscolhido<CargaNfce>> escolhido =
        co_await escolherELerXml(this, m_ctx.plataforma, m_ctx.nfce, lerCargaNfce);
    if (!escolhido)
        co_return;
    const CargaNfce &carga = escolhido->carga;
    if (!carga.erro.isEmpty()) {
        mostrarSnackBar(this, QStringLiteral("Erro ao abrir arquivo: ") + carga.erro, {.duracaoMs = 4000});
        co_return;
    }
    if (carga.leitura.modelo != QLatin1String("65")) {
        mostrarSnackBar(this, QStringLiteral("Apenas XML Modelo 65 (NFC-e) é permitido neste módulo."),
                        {.fundo = tema::cor::laranja, .duracaoMs = 4000});
        co_return;
    }
    _caminhoXml = escolhido->caminho;
    m_ctx.nfce.xmlAssinado = carga.texto; // directly: the other screens see it when they next draw
    // Only the signed reading is stored. If the state's authorised text is not yet kept, the
    // redraw still starts a worker for both texts.
    m_assinado.guardar(carga.texto, carga.leitura);
    // A new document starts at its first page.
    _paginaAtual = 0;
    _redesenhar();
    mostrarSnackBar(this, QStringLiteral("XML NFC-e Modelo 65 Carregado com Sucesso!"), {.duracaoMs = 4000});
}

QCoro::Task<> DanfeRendererPage::_gerarDanfePelaApi(QString xml, int tpImp, int tpAmb)
{
    QPointer<DanfeRendererPage> self(this);
    // Named, not built inside the co_await (g++ 12 destroys such a temporary twice).
    const ImpressaoDanfe impressao{_caminhoXml, xml, tpImp, tpAmb};
    const std::optional<QString> erro = co_await gerarEImprimirDanfe(
        this, m_ctx, m_ctx.nfce, impressao, QStringLiteral("Erro ao gerar DANFE na API: "));
    // The page may close while the print dialog is open, hence the self check before the snack
    // bar.
    if (self && erro)
        mostrarSnackBar(this, QStringLiteral("Erro: ") + *erro,
                        {.fundo = tema::cor::vermelho, .duracaoMs = 4000});
}
