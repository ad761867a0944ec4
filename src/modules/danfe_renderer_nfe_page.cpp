/*
 * Shows an NF-e as a DANFE summary card built from the NF-e state, and lets the operator load a
 * model-55 file or print through the local service. Each state change redraws. The text to show is
 * picked first. When its reading is not kept, a worker reads it and the previous card stays until
 * that reading arrives. A draw builds a new card and action bar and swaps them for the old ones. A
 * page change rebuilds only the item table and pager, from the items kept at the last draw.
 * Loading a file writes the state and stores its reading before redrawing, so that redraw draws at
 * once.
 */
#include "modules/danfe_renderer_nfe_page.h"

#include "fiscal/danfe_formatos.h"
#include "fiscal/erros.h"
#include "modules/danfe_comum.h"
#include "modules/danfe_impressao.h"
#include "modules/danfe_tela.h"
#include "modules/gravacao_documento.h"
#include "modules/nfe_state.h"
#include "plataforma/plataforma.h"
#include "ui/campos.h"
#include "ui/codigo_barras.h"
#include "ui/icones.h"
#include "ui/snack_bar.h"
#include "ui/tema.h"

#include <QCoroFuture>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace fiscal::danfe;
using danfe_ui::divisorCartao;
using danfe_ui::rotulo;

namespace {

// Colour of the protocol box's icon and text.
const QColor azulProtocolo(0x15, 0x65, 0xC0);
// Background of every error snack bar this screen shows.
const QColor vermelhoAcento(0xFF, 0x52, 0x52);

// A file opened through "CARREGAR XML": its text, its model and, for model 55, the reading of it.
struct CargaNfe
{
    // The whole file text; it becomes the state's signed XML when the file is accepted.
    QString texto;
    QString erroLeitura;   // the file could not be read
    bool invalido = false; // the text does not parse
    // Empty when the text parses but lerModelo yields no model; the screen then reports an empty
    // model number as invalid.
    std::optional<QString> modelo;
    // Filled only for model "55"; for any other model it stays default-built, since the screen
    // refuses the file anyway.
    DanfeNfe leitura;
};

// Runs in a worker and stops at the first failing stage, so at most one of erroLeitura and
// invalido is set. The DANFE reading runs only after the model proves to be 55: a model-65 file
// returns with texto and modelo set and a default leitura.
CargaNfe lerCargaNfe(const QString &caminho)
{
    CargaNfe carga;
    try {
        carga.texto = lerArquivoUtf8(caminho);
    } catch (const std::exception &e) {
        carga.erroLeitura = textoDoErro(e);
        return carga;
    }
    try {
        carga.modelo = lerModelo(carga.texto, OndeModelo::Ide);
    } catch (const std::exception &) {
        carga.invalido = true;
        return carga;
    }
    if (carga.modelo == QLatin1String("55"))
        carga.leitura = lerDanfeNfe(carga.texto);
    return carga;
}

} // namespace

DanfeRendererNfePage::DanfeRendererNfePage(Contexto &ctx, QWidget *parent)
    : Tela(ctx, QStringLiteral("Visualização NF-e (Resumo)"), parent)
{
    setObjectName(QStringLiteral("danfeRendererNfePage"));
    danfe_ui::aparenciaDaTela(this);
    m_coluna = new QVBoxLayout(corpo());
    m_coluna->setContentsMargins(12, 12, 12, 12);
    m_coluna->setSpacing(12);
    // The card fills the height and its item table scrolls by itself; only a window too small
    // for the card's least height scrolls the card.
    m_rolagem = new QScrollArea;
    m_rolagem->setObjectName(QStringLiteral("rolagem"));
    // The card follows the viewport's width and height, so the item table takes the spare height
    // instead of the card growing.
    m_rolagem->setWidgetResizable(true);
    m_rolagem->setFrameShape(QFrame::NoFrame);
    m_coluna->addWidget(m_rolagem, 1);
    // Any NF-e state change redraws. The call below draws at once when nothing needs reading, else
    // it only starts the worker.
    connect(&m_ctx.nfe, &NfeState::changed, this, &DanfeRendererNfePage::_redesenhar);
    _redesenhar();
}

// Both keys equal to K gives the authorised text. No authorised key, or one that differs from the
// signed key, gives the signed text. Keys come from the kept key readings, so a key is worked out
// again only when its text changes.
QString DanfeRendererNfePage::documentoMostrado()
{
    // The authorised XML the transmission kept when it is the signed document's (the same key): it
    // carries the protocol; otherwise the signed XML.
    const QString assinado = m_ctx.nfe.xmlAssinado.value_or(QString());
    const QString autorizado = m_ctx.nfe.retornoXml.value_or(QString());
    const std::optional<QString> chaveAutorizada = m_chaveAutorizado.de(autorizado);
    // chaveAutorizada must hold a value, because two absent keys compare equal and would otherwise
    // pick an empty or keyless authorised text.
    return chaveAutorizada && chaveAutorizada == m_chaveAssinado.de(assinado) ? autorizado : assinado;
}

void DanfeRendererNfePage::_redesenhar()
{
    const QString xml = documentoMostrado();
    // An empty text draws the empty card at once, with no worker. A text without a kept reading
    // starts a worker unless one is already reading that same text, since repeated change signals
    // would start duplicates; the old card stays meanwhile.
    if (!xml.isEmpty() && !m_leitura.guardada(xml)) {
        if (m_lendo != xml)
            _lerEmTrabalho(xml);
        return;
    }
    const DanfeNfe &doc = m_leitura.de(xml);
    // Kept so a page change can rebuild the table without the reading.
    m_itensLidos = doc.itens;
    // Only the references of this reading are shown: none when it stopped before them.
    _referencias = doc.referencias;

    // The new card is built complete before the old one leaves, so the page never shows a
    // half-built card.
    QFrame *cartao = danfe_ui::cartao(QStringLiteral("cartaoDanfeNfe"));
    auto *c = new QVBoxLayout(cartao);
    c->setContentsMargins(18, 16, 18, 16);
    c->setSpacing(8);
    c->addWidget(_buildHeader(doc.numero, doc.serie, doc.protocolo, doc.chaveAcesso, doc.ambiente,
                              doc.naturezaOperacao, doc.cfop));
    auto *partes = new QHBoxLayout;
    partes->setSpacing(16);
    partes->addWidget(_buildSecao(QStringLiteral("EMITENTE"),
                                  doc.emitente.nome + QStringLiteral(" \nCNPJ/CPF: ") + doc.emitente.doc,
                                  QStringLiteral("textoEmitente")),
                      1);
    partes->addWidget(_buildSecao(QStringLiteral("DESTINATÁRIO"),
                                  doc.destinatario.nome + QStringLiteral(" \nDoc: ") + doc.destinatario.doc +
                                      QStringLiteral(" | End: ") + doc.destinatario.end +
                                      QStringLiteral("\n") + doc.destinatario.tipoEmitente,
                                  QStringLiteral("textoDestinatario")),
                      1);
    partes->addWidget(
        _buildSecao(QStringLiteral("TRANSPORTADORA"),
                    doc.transportadora.nome + QStringLiteral(" \nDoc: ") + doc.transportadora.doc,
                    QStringLiteral("textoTransportadora")),
        1);
    c->addLayout(partes);
    // The references block appears only when this reading has any.
    if (!_referencias.isEmpty())
        c->addWidget(_buildNotasReferenciadas());
    c->addWidget(rotulo(QStringLiteral("PRODUTOS / SERVIÇOS"), QStringLiteral("tituloProdutos"),
                        {.px = 13, .negrito = true, .cor = tema::cor::azulAcinzentado}));
    // Remembered so _mostrarPagina can find it in the card's layout and swap it; stretch 1 gives
    // the table the card's spare height.
    m_itens = _construirItens();
    c->addWidget(m_itens, 1);
    c->addWidget(divisorCartao());
    c->addWidget(_buildTotais(doc.totalNota, doc.totalIssqn));
    c->addWidget(_buildSecao(QStringLiteral("DADOS ADICIONAIS"), doc.dadosAdicionais,
                             QStringLiteral("dadosAdicionais"), 9));
    // The bar is built from xml so its print button prints the text drawn here, even if the state
    // changes before the click.
    QWidget *acoes = _buildAcoes(xml);

    // The old card and bar leave the page at once (one of their buttons may be running this) and
    // are deleted later.
    for (QWidget *antigo : {m_rolagem->takeWidget(), static_cast<QWidget *>(m_acoes)}) {
        // Both are null on the first draw.
        if (antigo)
            danfe_ui::retirar(antigo);
    }
    m_rolagem->setWidget(cartao);
    m_acoes = acoes;
    // The bar goes into the column after the scroll area, so it stays below the card and outside
    // the scrolling.
    m_coluna->addWidget(acoes);
}

// Shows up to 9 items of _paginaAtual. The pager is added only when contarPaginas gives more than
// one page. No items at all shows the table's placeholder.
QWidget *DanfeRendererNfePage::_construirItens()
{
    auto *pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("paginaItens"));
    auto *v = new QVBoxLayout(pagina);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(_buildTabelaProdutos(itensDaPagina(m_itensLidos, _paginaAtual, _itensPorPagina)), 1);
    const int paginas = contarPaginas(m_itensLidos.size(), _itensPorPagina, 0);
    if (paginas > 1)
        v->addWidget(_buildPaginacao(paginas));
    return pagina;
}

// pagina is the 0-based index the pager passes. Only the items widget inside the card is replaced,
// so the header, totals and action bar stay as they are.
void DanfeRendererNfePage::_mostrarPagina(int pagina)
{
    _paginaAtual = pagina;
    QWidget *novos = _construirItens();
    danfe_ui::substituir(m_rolagem->widget()->layout(), m_itens, novos);
    m_itens = novos;
}

// Environment "2" marks the seal and adds "SEM VALOR FISCAL"; any other value shows as the other
// environment. The barcode, grouped key and copy button appear only for a non-empty key. The
// protocol box always shows, reading just "Protocolo: " when there is none.
QWidget *DanfeRendererNfePage::_buildHeader(const QString &numero, const QString &serie,
                                            const QString &protocolo, const QString &chave,
                                            const QString &ambiente, const QString &natureza,
                                            const QString &cfop)
{
    auto *cabecalho = new QWidget;
    auto *v = new QVBoxLayout(cabecalho);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);

    auto *topo = new QHBoxLayout;
    auto *esquerda = new QVBoxLayout;
    esquerda->setSpacing(2);
    esquerda->addWidget(rotulo(QStringLiteral("NF-e Nº ") + numero, QStringLiteral("numeroNfe"),
                               {.px = 22, .negrito = true}));
    esquerda->addWidget(rotulo(QStringLiteral("Série: ") + serie, QStringLiteral("serieNfe"),
                               {.px = 13, .cor = danfe_ui::cinzaTexto}));
    if (!natureza.isEmpty()) {
        // CFOP joins only a present natureza: "Venda" with CFOP "5102" gives "Natureza: Venda -
        // CFOP: 5102", while an empty CFOP leaves "Natureza: Venda ".
        QString texto = QStringLiteral("Natureza: ") + natureza + QStringLiteral(" ");
        if (!cfop.isEmpty())
            texto += QStringLiteral("- CFOP: ") + cfop;
        esquerda->addWidget(rotulo(texto, QStringLiteral("naturezaNfe"), {.px = 13}));
    }
    topo->addLayout(esquerda, 1);
    topo->addWidget(danfe_ui::seloAmbiente(ambiente == QLatin1String("2")), 0, Qt::AlignTop);
    v->addLayout(topo);

    if (!chave.isEmpty()) {
        auto *barras = new CodigoBarras(40);
        barras->setObjectName(QStringLiteral("codigoBarras"));
        barras->definirTexto(chave);
        v->addWidget(barras);
        v->addWidget(rotulo(QStringLiteral("CHAVE DE ACESSO"), QStringLiteral("rotuloChave"),
                            {.px = 11, .negrito = true, .cor = danfe_ui::cinzaTexto}));
        auto *linhaChave = new QHBoxLayout;
        auto *texto = rotulo(_formatarChaveAcesso(chave), QStringLiteral("chaveAcesso"),
                             {.px = 14, .negrito = true, .espacamento = 1.5});
        texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
        linhaChave->addWidget(texto, 1);
        QToolButton *copiar = danfe_ui::botaoCopiar(QStringLiteral("Copiar chave limpa"));
        // Captures the raw key, not the grouped text on screen.
        connect(copiar, &QToolButton::clicked, this, [this, chave] { _copiarChave(chave); });
        linhaChave->addWidget(copiar);
        v->addLayout(linhaChave);
    }

    auto *caixa = new QFrame;
    caixa->setObjectName(QStringLiteral("caixaProtocolo"));
    caixa->setStyleSheet(
        QStringLiteral("QFrame#caixaProtocolo { background: #E3F2FD; border-radius: 6px; }"));
    auto *linhaProtocolo = new QHBoxLayout(caixa);
    linhaProtocolo->setContentsMargins(10, 6, 10, 6);
    auto *marca = new QLabel;
    marca->setPixmap(pixmapIcone(Icone::Sucesso, azulProtocolo, 18));
    linhaProtocolo->addWidget(marca);
    linhaProtocolo->addWidget(rotulo(QStringLiteral("Protocolo: ") + protocolo, QStringLiteral("protocolo"),
                                     {.px = 13, .cor = azulProtocolo}),
                              1);
    v->addWidget(caixa);
    if (ambiente == QLatin1String("2"))
        v->addWidget(rotulo(QStringLiteral("SEM VALOR FISCAL"), QStringLiteral("semValorFiscal"),
                            {.px = 14, .negrito = true, .cor = QColor(0xD3, 0x2F, 0x2F)}));
    v->addWidget(divisorCartao());
    return cabecalho;
}

// Text size is tamanho + 2 px: the default 11 gives 13, and the 9 given for DADOS ADICIONAIS gives
// 11. The trailing stretch keeps the text at the top when sections side by side differ in height.
QWidget *DanfeRendererNfePage::_buildSecao(const QString &titulo, const QString &texto,
                                           const QString &objectName, int tamanho)
{
    auto *secao = new QWidget;
    auto *v = new QVBoxLayout(secao);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(rotulo(titulo, QStringLiteral("tituloSecaoDanfe"),
                        {.px = 11, .negrito = true, .cor = danfe_ui::azulEscuro, .espacamento = 0.5}));
    auto *corpoTexto = rotulo(texto, objectName, {.px = tamanho + 2, .cor = danfe_ui::quasePreto});
    // Appends to the style rotulo set, so its font settings are kept.
    corpoTexto->setStyleSheet(corpoTexto->styleSheet() + QStringLiteral(" line-height: 130%;"));
    corpoTexto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(corpoTexto);
    v->addStretch(1);
    return secao;
}

QLabel *DanfeRendererNfePage::_buildLabelGrid(const QString &texto)
{
    return rotulo(texto, QStringLiteral("rotuloReferencia"),
                  {.px = 11, .negrito = true, .cor = danfe_ui::cinzaTexto});
}

// The key column is drawn smaller and grey; the other columns use 13 px.
QLabel *DanfeRendererNfePage::_buildDadoGrid(const QString &texto, bool isChave)
{
    if (isChave)
        return rotulo(texto, QStringLiteral("dadoReferencia"), {.px = 11, .cor = danfe_ui::cinzaTexto});
    return rotulo(texto, QStringLiteral("dadoReferencia"), {.px = 13});
}

// Row 0 holds the headers and each reference takes the next row from 1. The rows come from
// _referencias as set by the current draw.
QWidget *DanfeRendererNfePage::_buildNotasReferenciadas()
{
    auto *bloco = new QWidget;
    auto *v = new QVBoxLayout(bloco);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(rotulo(QStringLiteral("DOCUMENTOS FISCAIS REFERENCIADOS"),
                        QStringLiteral("tituloReferencias"),
                        {.px = 11, .negrito = true, .cor = danfe_ui::azulEscuro, .espacamento = 0.5}));
    auto *caixa = new QFrame;
    caixa->setObjectName(QStringLiteral("referencias"));
    caixa->setStyleSheet(QStringLiteral(
        "QFrame#referencias { background: white; border: 1px solid #BDBDBD; border-radius: 6px; }"));
    auto *grade = new QGridLayout(caixa);
    grade->setContentsMargins(10, 6, 10, 6);
    grade->setHorizontalSpacing(12);
    grade->setVerticalSpacing(4);
    const QStringList cabecalhos{QStringLiteral("Nota"), QStringLiteral("Série"), QStringLiteral("Modelo"),
                                 QStringLiteral("Chave de Acesso")};
    const int pesos[4] = {3, 2, 2, 8}; // 1.5 : 1 : 1 : 4
    for (int coluna = 0; coluna < 4; ++coluna) {
        grade->addWidget(_buildLabelGrid(cabecalhos.at(coluna)), 0, coluna);
        grade->setColumnStretch(coluna, pesos[coluna]);
    }
    int linha = 1;
    for (const ReferenciaDanfe &ref : _referencias) {
        // A key equal to chaveManual is shown as it stands; any other key is grouped by
        // _formatarChaveAcesso.
        const QString chave = ref.chave == chaveManual ? ref.chave : _formatarChaveAcesso(ref.chave);
        const QStringList valores{ref.numero, ref.serie, ref.modelo, chave};
        const QStringList nomes{QStringLiteral("refNumero"), QStringLiteral("refSerie"),
                                QStringLiteral("refModelo"), QStringLiteral("refChave")};
        for (int coluna = 0; coluna < 4; ++coluna) {
            QLabel *dado = _buildDadoGrid(valores.at(coluna), coluna == 3);
            dado->setObjectName(nomes.at(coluna));
            grade->addWidget(dado, linha, coluna);
        }
        ++linha;
    }
    v->addWidget(caixa);
    return bloco;
}

// itens is the current page's slice. An empty slice shows a prompt instead of a table. The minimum
// height keeps the box visible when the card is squeezed.
QWidget *DanfeRendererNfePage::_buildTabelaProdutos(const QList<ItemDanfe> &itens)
{
    auto *caixa = new QFrame;
    caixa->setObjectName(QStringLiteral("caixaProdutos"));
    caixa->setStyleSheet(
        QStringLiteral("QFrame#caixaProdutos { border: 1px solid #BDBDBD; border-radius: 6px; }"));
    caixa->setMinimumHeight(140);
    auto *v = new QVBoxLayout(caixa);
    v->setContentsMargins(1, 1, 1, 1);
    if (itens.isEmpty()) {
        auto *vazio = rotulo(QStringLiteral("Selecione um XML de NF-e"), QStringLiteral("semItens"),
                             {.px = 13, .cor = danfe_ui::cinzaTexto});
        vazio->setAlignment(Qt::AlignCenter);
        v->addWidget(vazio);
        return caixa;
    }
    auto *tabela = new QTableWidget(int(itens.size()), 6);
    tabela->setObjectName(QStringLiteral("tabelaProdutos"));
    tabela->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Descrição"),
                                       QStringLiteral("Qtde"), QStringLiteral("UN"),
                                       QStringLiteral("Vlr.Unit"), QStringLiteral("Vlr.Total")});
    tabela->verticalHeader()->hide();
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->setSelectionMode(QAbstractItemView::NoSelection);
    tabela->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tabela->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tabela->setFrameShape(QFrame::NoFrame);
    tabela->setStyleSheet(
        QStringLiteral("QTableWidget { background: white; color: #212121; gridline-color: #EEEEEE; }"
                       "QHeaderView::section { background: #F5F5F5; color: #424242; border: none;"
                       " border-bottom: 1px solid #BDBDBD; padding: 4px 8px; font-weight: bold; }"));
    // Quantity, unit value and total are right-aligned, and the total column is also bold.
    const bool numerica[6] = {false, false, true, false, true, true};
    for (int linha = 0; linha < itens.size(); ++linha) {
        const ItemDanfe &item = itens.at(linha);
        const QStringList valores{
            item.codigo,  _limitarTexto(item.descricao),      item.quantidade,
            item.unidade, _formatarMoeda(item.valorUnitario), _formatarMoeda(item.valorTotal)};
        for (int coluna = 0; coluna < 6; ++coluna) {
            auto *celula = new QTableWidgetItem(valores.at(coluna));
            celula->setTextAlignment(Qt::AlignVCenter | (numerica[coluna] ? Qt::AlignRight : Qt::AlignLeft));
            if (coluna == 5) {
                QFont f = celula->font();
                f.setBold(true);
                celula->setFont(f);
            }
            tabela->setItem(linha, coluna, celula);
        }
    }
    // Columns first fit their contents; then the description takes the remaining width, and no
    // column gets narrower than 60 px.
    tabela->resizeColumnsToContents();
    tabela->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tabela->horizontalHeader()->setMinimumSectionSize(60);
    v->addWidget(tabela);
    return caixa;
}

// The label counts from 1: _paginaAtual 0 of 3 pages reads "Página 1 de 3".
QWidget *DanfeRendererNfePage::_buildPaginacao(int paginas)
{
    return danfe_ui::paginador(_paginaAtual, paginas,
                               QStringLiteral("Página %1 de %2").arg(_paginaAtual + 1).arg(paginas),
                               [this](int pagina) { _mostrarPagina(pagina); });
}

// Both totals are shown after "R$ " exactly as read, with no money formatting here.
QWidget *DanfeRendererNfePage::_buildTotais(const QString &totalNota, const QString &totalIssqn)
{
    auto *caixa = new QFrame;
    caixa->setObjectName(QStringLiteral("caixaTotais"));
    caixa->setStyleSheet(QStringLiteral("QFrame#caixaTotais { background: #F5F5F5; border-radius: 6px; }"));
    auto *h = new QHBoxLayout(caixa);
    h->setContentsMargins(12, 8, 12, 8);
    h->addWidget(_buildSecao(QStringLiteral("TOTAL ISSQN"), QStringLiteral("R$ ") + totalIssqn,
                             QStringLiteral("totalIssqn")),
                 1);
    auto *direita = new QVBoxLayout;
    direita->setSpacing(2);
    auto *rotuloTotal = rotulo(QStringLiteral("VALOR TOTAL DA NOTA"), QStringLiteral("rotuloTotalNota"),
                               {.px = 11, .negrito = true, .cor = danfe_ui::cinzaTexto});
    rotuloTotal->setAlignment(Qt::AlignRight);
    rotuloTotal->setWordWrap(false);
    direita->addWidget(rotuloTotal);
    auto *valor = rotulo(QStringLiteral("R$ ") + totalNota, QStringLiteral("totalNota"),
                         {.px = 22, .negrito = true, .cor = danfe_ui::verdeTotal});
    valor->setAlignment(Qt::AlignRight);
    direita->addWidget(valor);
    h->addLayout(direita);
    return caixa;
}

QWidget *DanfeRendererNfePage::_buildAcoes(const QString &xml)
{
    auto *barra = new QWidget;
    auto *h = new QHBoxLayout(barra);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto *carregar = criarBotao(QStringLiteral("CARREGAR XML"), QStringLiteral("carregarXml"),
                                EstiloBotao::Contorno, Icone::AbrirArquivo);
    auto *imprimir = criarBotao(QStringLiteral("IMPRIMIR NFe"), QStringLiteral("imprimirNfe"),
                                EstiloBotao::Preenchido, Icone::Pdf);
    // With no document shown, printing stays disabled.
    imprimir->setEnabled(!xml.isEmpty());
    connect(carregar, &QPushButton::clicked, this, [this] { _selecionarArquivoXml(); });
    connect(imprimir, &QPushButton::clicked, this, [this, xml] { _gerarDanfePelaApi(xml); });
    h->addWidget(carregar, 1);
    h->addWidget(imprimir, 1);
    return barra;
}

void DanfeRendererNfePage::_copiarChave(const QString &chave)
{
    // Removes every space and then trims, so " 1234 5678 " becomes "12345678".
    m_ctx.plataforma.copiarTexto(QString(chave).remove(QLatin1Char(' ')).trimmed());
    mostrarSnackBar(this, QStringLiteral("Chave copiada com sucesso!"), {.duracaoMs = 1000});
}

void DanfeRendererNfePage::_mostrarErroVisual(const QString &mensagem)
{
    mostrarSnackBar(this, mensagem,
                    {.fundo = vermelhoAcento, .duracaoMs = 4000, .icone = icone(Icone::Erro, Qt::white)});
}

// Checks run in order: read error, parse failure, then any model other than 55. An absent model
// shows "Modelo  inválido!…" with nothing between the words. An empty result ends with no message.
QCoro::Task<> DanfeRendererNfePage::_selecionarArquivoXml()
{
    // The file is read and parsed in a worker; the screen works meanwhile.
    const std::optional<XmlEscolhido<CargaNfe>> escolhido =
        co_await escolherELerXml(this, m_ctx.plataforma, m_ctx.nfe, lerCargaNfe);
    if (!escolhido)
        co_return;
    const CargaNfe &carga = escolhido->carga;
    if (!carga.erroLeitura.isEmpty()) {
        _mostrarErroVisual(QStringLiteral("Erro ao ler arquivo: ") + carga.erroLeitura);
        co_return;
    }
    if (carga.invalido) {
        _mostrarErroVisual(QStringLiteral("Arquivo XML inválido ou corrompido."));
        co_return;
    }
    if (carga.modelo.value_or(QString()) != QLatin1String("55")) {
        _mostrarErroVisual(QStringLiteral("Modelo ") + carga.modelo.value_or(QString()) +
                           QStringLiteral(" inválido! Selecione apenas XML de NF-e (Modelo 55)."));
        co_return;
    }
    // The accepted file becomes the one the print sends.
    _caminhoXml = escolhido->caminho;
    m_ctx.nfe.xmlAssinado = carga.texto; // directly: the other screens see it when they next draw
    // Stored before the redraw so it finds the reading kept and draws without a worker. If the
    // state's authorised XML carries the same key, that text is shown instead and is read in a
    // worker.
    m_leitura.guardar(carga.texto, carga.leitura);
    // A new document starts at its first page rather than keeping the previous document's page
    // index.
    _paginaAtual = 0;
    _redesenhar();
    mostrarSnackBar(this, QStringLiteral("NF-e Modelo 55 carregada com sucesso!"),
                    {.fundo = tema::cor::verde, .duracaoMs = 4000});
}

QCoro::Task<> DanfeRendererNfePage::_lerEmTrabalho(QString xml)
{
    QPointer<DanfeRendererNfePage> self(this);
    // Marks the text so _redesenhar starts no second worker for it, and so lendo() reports true.
    m_lendo = xml;
    // The future is named before the wait (g++ 12 destroys a lambda written inside a co_await
    // expression twice).
    QFuture<DanfeNfe> trabalho = QtConcurrent::run([xml] { return lerDanfeNfe(xml); });
    DanfeNfe leitura = co_await trabalho;
    // self turns null if the page is destroyed while the worker runs.
    if (!self || m_lendo != xml)
        co_return; // closed, or another text is being read
    // Cleared before the next check, so lendo() turns false even when the result is dropped.
    m_lendo = QString();
    // A text the state no longer holds is not shown; the redraw of the change reads the new one.
    if (documentoMostrado() != xml)
        co_return;
    m_leitura.guardar(xml, std::move(leitura));
    _redesenhar();
}

QCoro::Task<> DanfeRendererNfePage::_gerarDanfePelaApi(QString xml)
{
    QPointer<DanfeRendererNfePage> self(this);
    // Named, not built inside the co_await (g++ 12 destroys such a temporary twice).
    const ImpressaoDanfe impressao{_caminhoXml, xml, 1, m_ctx.nfe.tpAmb};
    const std::optional<QString> erro = co_await gerarEImprimirDanfe(this, m_ctx, m_ctx.nfe, impressao,
                                                                     QStringLiteral("Erro ao gerar DANFE: "));
    // The page may close while the print dialog is open, hence the self check before showing
    // anything.
    if (self && erro)
        _mostrarErroVisual(QStringLiteral("Erro na API: ") + *erro);
}
