/*
 * Builds an NF-e item from the texts of the item dialog, formats that item as a card line for the
 * item list, runs the item dialog as a coroutine, and provides the panel of referenced documents.
 * montarProdutoNfe derives the item's amounts from quantity, unit value and rate, and
 * linhaProdutoNfe reads those stored keys back for display. ReferenciasNfe holds a fixed Reference
 * 1, extra BA02 cards kept in m_cartoes in the same order as their widgets in m_colunaCartoes, the
 * CT-e key and the BA03 fields. preencher loads these from a list of references and salvar writes
 * them back to NfeState, while numerar renames the cards so that titles and object names follow
 * their list position.
 */
#include "modules/entrada_dados_nfe_dialogos.h"

#include "fiscal/regras.h"
#include "modules/nfe_state.h"
#include "ui/campos.h"
#include "ui/tema.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formulario;

namespace {

// Prefix shared by the Reference 1 subtitle and each card title: the constructor appends "1" to
// it, and numerar appends the card's index plus 2.
const QString tituloBa02 = QStringLiteral("NF-e Referenciada (BA02) - Referência ");

// The dialog's number as typed (comma or point); 0 for the amounts it works out when it is no
// number, which the save then refuses by name.
double numeroDoDialogo(const QString &texto)
{
    // For example, "abc" yields 0 here, so a quantity that is no number makes vProd, vBCICMS and
    // vICMS come out as 0.
    return fiscal::lerNumeroDigitado(texto).value_or(0);
}

// An amount of the item line: the lenient reading of the stored text, with two decimals.
QString valorLinha(const ProdutoItem &item, const char *chave)
{
    // The key is looked up once. A missing key is passed on as nullopt, a present one as its
    // stored text, and the result is then formatted with two decimals.
    const auto it = item.constFind(QLatin1String(chave));
    return fiscal::_fixo(fiscal::_toNum(it == item.constEnd() ? std::nullopt : std::optional<QString>(*it)),
                         2);
}

// Field text without surrounding whitespace. salvar uses it both to test whether a field is blank
// and as the value it stores.
QString aparado(const CampoTexto *campo)
{
    return campo->texto().trimmed();
}

} // namespace

ProdutoItem montarProdutoNfe(const QMap<QString, QString> &t)
{
    // The raw rate text is kept so that pICMS can fall back to it when it is not a readable
    // number.
    const QString textoAliquota = t.value(QStringLiteral("pICMS"));
    const double quantidade = numeroDoDialogo(t.value(QStringLiteral("quantidade")));
    const double valor = numeroDoDialogo(t.value(QStringLiteral("valor")));
    const double aliquota = numeroDoDialogo(textoAliquota);
    // The base for both vProd and vBCICMS. For example, quantity "2" and unit value "10,50" give
    // 21.00, and an unreadable quantity or value makes the base 0.
    const double base = quantidade * valor;
    ProdutoItem item;
    // These fields are copied verbatim. A key absent from the map is stored as an empty string,
    // because QMap::value returns a default-constructed QString.
    for (const char *chave :
         {"codigo", "descricao", "ncm", "cest", "csosn", "cfop", "unidade", "cEAN", "cEANTrib"})
        item.insert(QLatin1String(chave), t.value(QLatin1String(chave)));
    // The typed amounts with the layout's point; one that is no number stays as typed.
    for (const char *chave : {"quantidade", "valor", "vFrete", "vDesc"})
        item.insert(QLatin1String(chave), fiscal::numeroDigitadoComPonto(t.value(QLatin1String(chave))));
    item.insert(QStringLiteral("vProd"), fiscal::_fixo(base, 2));
    // The same value is set for every item this function builds, whatever was typed.
    item.insert(QStringLiteral("icmsModBC"), QStringLiteral("3"));
    item.insert(QStringLiteral("vBCICMS"), fiscal::_fixo(base, 2));
    // A readable rate is rewritten with two decimals (for example "18" becomes 18.00). Otherwise
    // the text is kept with the point conversion, so the save can refuse it by name.
    item.insert(QStringLiteral("pICMS"), fiscal::lerNumeroDigitado(textoAliquota)
                                             ? fiscal::_fixo(aliquota, 2)
                                             : fiscal::numeroDigitadoComPonto(textoAliquota));
    // For example, base 21.00 and rate 18 give 21 × 18 / 100 = 3.78. An unreadable rate counts as
    // 0, so vICMS becomes 0.00.
    item.insert(QStringLiteral("vICMS"), fiscal::_fixo(base * aliquota / 100, 2));
    return item;
}

ListaDeLinhas::Linha linhaProdutoNfe(const ProdutoItem &p)
{
    // Missing keys show as empty text in the card, since QMap::value returns an empty QString for
    // them.
    const auto v = [&](const char *chave) { return p.value(QLatin1String(chave)); };
    const QString cest = v("cest");
    const QString titulo = v("descricao") + QStringLiteral(" (") + v("codigo") + QLatin1Char(')');
    // A blank CEST is shown as N/A rather than as an empty slot.
    const QString primeira = QStringLiteral("GTIN: ") + v("cEAN") + QStringLiteral(" | NCM: ") + v("ncm") +
                             QStringLiteral(" | CEST: ") + (cest.isEmpty() ? QStringLiteral("N/A") : cest);
    // The quantity is shown exactly as stored, while the ICMS rate, base and amount go through
    // valorLinha, so hand-typed text is shown with two decimals.
    const QString segunda = QStringLiteral("CSOSN: ") + v("csosn") + QStringLiteral(" | Qtd: ") +
                            v("quantidade") + QStringLiteral(" | Un: ") + v("unidade") +
                            QStringLiteral("\nICMS: ") + valorLinha(p, "pICMS") +
                            QStringLiteral("% | BC: R$ ") + valorLinha(p, "vBCICMS") +
                            QStringLiteral(" | V.ICMS: R$ ") + valorLinha(p, "vICMS");
    const QString terceira = QStringLiteral("V.Prod: R$ ") + valorLinha(p, "vProd") +
                             QStringLiteral(" | Frete: R$ ") + valorLinha(p, "vFrete") +
                             QStringLiteral(" | Desc: R$ ") + valorLinha(p, "vDesc");
    // The parts are given in the order of the Linha aggregate: title, then the two detail lines,
    // then the totals line.
    return {titulo, {primeira, segunda}, terceira};
}

QCoro::Task<std::optional<ProdutoItem>> dialogoProdutoNfe(QWidget *sobre, std::optional<ProdutoItem> atual)
{
    // When adding, the map is empty, so every field below takes its default.
    const ProdutoItem item = atual.value_or(ProdutoItem());
    QList<CampoDialogo> campos;
    // Each field starts from the item's stored value for its key, or from the default when the key
    // is absent. A key that is present but empty stays empty rather than taking the default.
    const auto campo = [&](const char *rotulo, const char *chave, const QString &padrao) {
        const QString k = QLatin1String(chave);
        campos.append({QString::fromUtf8(rotulo), k, item.value(k, padrao)});
    };
    campo("Código", "codigo", QString());
    campo("Descrição", "descricao", QString());
    campo("NCM", "ncm", QString());
    campo("CEST (Opcional)", "cest", QString());
    campo("CSOSN", "csosn", QStringLiteral("102"));
    campo("CFOP", "cfop", QStringLiteral("5102"));
    campo("Unidade", "unidade", QStringLiteral("UN"));
    campo("Quantidade", "quantidade", QStringLiteral("1"));
    campo("Valor Unitário", "valor", QStringLiteral("0.00"));
    campo("Alíquota ICMS (%) — CSOSN 900", "pICMS", QStringLiteral("0.00"));
    campo("Valor Frete (Rateado)", "vFrete", QStringLiteral("0.00"));
    campo("Valor Desconto", "vDesc", QStringLiteral("0.00"));
    campo("GTIN (cEAN)", "cEAN", QStringLiteral("SEM GTIN"));
    campo("GTIN Tributável (cEANTrib)", "cEANTrib", QStringLiteral("SEM GTIN"));
    // Only the presence of atual decides between the add and edit wording.
    const QString titulo = atual ? QStringLiteral("Alterar Produto") : QStringLiteral("Adicionar Produto");
    const QString confirmar = atual ? QStringLiteral("Salvar") : QStringLiteral("Adicionar");
    // Suspends until the dialog closes. The caller in the page checks that it still exists before
    // using the result.
    const std::optional<QMap<QString, QString>> textos =
        co_await abrirDialogoCampos(sobre, titulo, campos, confirmar);
    // An empty optional from the dialog means it was cancelled, so no item is built.
    if (!textos)
        co_return std::nullopt;
    co_return montarProdutoNfe(*textos);
}

ReferenciasNfe::ReferenciasNfe(QWidget *parent)
    : PainelExpansivel(QStringLiteral("Notas Fiscais Referenciadas"), Icone::Link,
                       QStringLiteral("notasReferenciadas"), false, parent)
{
    // Reference 1 is a fixed pair of fields kept outside m_cartoes. It can never be removed, which
    // is why the cards are numbered from 2.
    QVBoxLayout *c = conteudo();
    c->addWidget(_sectionSubtitle(tituloBa02 + QLatin1Char('1')));
    m_chave1 = _tf(QStringLiteral("Chave Acesso NF-e Devolvido"), QStringLiteral("chaveReferencia1"));
    m_item1 = _tf(QStringLiteral("Item NF-e Devolvido"), QStringLiteral("itemReferencia1"));
    c->addWidget(m_chave1);
    c->addWidget(m_item1);

    // Container for the extra cards, placed between Reference 1 and the add button, so new cards
    // appear above the button.
    auto *cartoes = new QWidget;
    cartoes->setObjectName(QStringLiteral("cartoesReferencia"));
    m_colunaCartoes = new QVBoxLayout(cartoes);
    m_colunaCartoes->setContentsMargins(0, 0, 0, 0);
    m_colunaCartoes->setSpacing(8);
    c->addWidget(cartoes);

    QPushButton *adicionar =
        criarBotao(QStringLiteral("Adicionar NF-e referenciada"), QStringLiteral("adicionarReferencia"),
                   EstiloBotao::Texto, Icone::AdicionarLink);
    // Adds an empty card, then emits alterado so the page redraws with the card included.
    connect(adicionar, &QPushButton::clicked, this, [this] {
        adicionarCartao();
        emit alterado();
    });
    c->addWidget(adicionar, 0, Qt::AlignLeft);

    c->addWidget(divisor());
    c->addWidget(_sectionSubtitle(QStringLiteral("CT-e Referenciado (BA19)")));
    m_refCTe = _tf(QStringLiteral("Chave de Acesso do CT-e"), QStringLiteral("refCTe"));
    c->addWidget(m_refCTe);

    c->addWidget(divisor());
    c->addWidget(_sectionSubtitle(QStringLiteral("NF Modelo 1 / 1A ou Produtor (BA03)")));
    m_uf = _tf(QStringLiteral("UF"), QStringLiteral("refCUF"));
    m_aamm = _tf(QStringLiteral("AAMM (Ano/Mês)"), QStringLiteral("refAAMM"));
    c->addWidget(linhaDupla(m_uf, m_aamm));
    m_cnpj = _tf(QStringLiteral("CNPJ do Emitente (NF Ref)"), QStringLiteral("refCNPJ"));
    c->addWidget(m_cnpj);
    m_mod = _tf(QStringLiteral("Modelo (Ex: 01)"), QStringLiteral("refMod"));
    m_serie = _tf(QStringLiteral("Série"), QStringLiteral("refSerie"));
    c->addWidget(linhaDupla(m_mod, m_serie));
    m_nNF = _tf(QStringLiteral("Número da Nota"), QStringLiteral("refNNF"));
    c->addWidget(m_nNF);
    auto *nota = new QLabel(QStringLiteral("* Preencha apenas o grupo que deseja referenciar."));
    nota->setObjectName(QStringLiteral("notaReferencias"));
    nota->setStyleSheet(QStringLiteral("color: %1; font-style: italic; font-size: 11px;")
                            .arg(tema::css(tema::cor::vermelho)));
    c->addWidget(nota);
}

void ReferenciasNfe::adicionarCartao(const QString &chave, const QString &item)
{
    Cartao cartao;
    // The frame gets no parent here; adding it to m_colunaCartoes later reparents it into the
    // cards container.
    cartao.widget = new QFrame;
    // Only the card itself has the border, not the labels inside it (which are frames too).
    cartao.widget->setStyleSheet(QStringLiteral(".QFrame { border: 1px solid %1; border-radius: 8px; }")
                                     .arg(tema::css(tema::esquema().contorno)));
    auto *coluna = new QVBoxLayout(cartao.widget);
    coluna->setContentsMargins(8, 8, 8, 8);
    coluna->setSpacing(8);
    auto *cabecalho = new QHBoxLayout;
    cartao.titulo = _sectionSubtitle(QString());
    cabecalho->addWidget(cartao.titulo, 1);
    cartao.remover = new QToolButton;
    cartao.remover->setIcon(icone(Icone::Remover, tema::cor::vermelho));
    cartao.remover->setIconSize(QSize(22, 22));
    cartao.remover->setToolTip(QStringLiteral("Remover referência"));
    cartao.remover->setAccessibleName(QStringLiteral("Remover referência"));
    cartao.remover->setAutoRaise(true);
    cabecalho->addWidget(cartao.remover);
    coluna->addLayout(cabecalho);
    // The card fields get no object name here; numerar names their line edits after the card's
    // position.
    cartao.chave = _tf(QStringLiteral("Chave Acesso NF-e Devolvido"), QString());
    cartao.item = _tf(QStringLiteral("Item NF-e Devolvido"), QString());
    cartao.chave->definirTexto(chave);
    cartao.item->definirTexto(item);
    coluna->addWidget(cartao.chave);
    coluna->addWidget(cartao.item);
    // The lambda captures the widget pointer, not the index, because indices shift when earlier
    // cards are removed; the position is looked up when the button is clicked.
    QWidget *widget = cartao.widget;
    connect(cartao.remover, &QToolButton::clicked, this, [this, widget] {
        for (int i = 0; i < m_cartoes.size(); ++i) {
            if (m_cartoes.at(i).widget == widget) {
                removerCartao(i);
                emit alterado();
                return;
            }
        }
    });
    // The card is appended to both the layout and m_cartoes, so list index and screen order stay
    // the same, which numerar and salvar rely on.
    m_colunaCartoes->addWidget(cartao.widget);
    m_cartoes.append(cartao);
    numerar();
}

void ReferenciasNfe::removerCartao(int posicao)
{
    // Positions outside the list are ignored without any effect.
    if (posicao < 0 || posicao >= m_cartoes.size())
        return;
    // takeAt removes the entry before the renumbering, so numerar only sees the cards that remain.
    const Cartao cartao = m_cartoes.takeAt(posicao);
    // The card is hidden and detached immediately so the layout closes the gap now. Deletion waits
    // for the event loop because the click that triggered this comes from the card's own remove
    // button.
    cartao.widget->hide();
    cartao.widget->setParent(nullptr);
    cartao.widget->deleteLater();
    numerar();
}

void ReferenciasNfe::numerar()
{
    for (int i = 0; i < m_cartoes.size(); ++i) {
        const Cartao &c = m_cartoes.at(i);
        // Index 0 is numbered 2 because Reference 1 holds number 1. For example, removing the
        // first of three cards renumbers the remaining two as 2 and 3.
        const QString n = QString::number(i + 2);
        c.widget->setObjectName(QStringLiteral("cartaoReferencia") + n);
        c.titulo->setText(tituloBa02 + n);
        c.titulo->setObjectName(QStringLiteral("tituloReferencia") + n);
        c.remover->setObjectName(QStringLiteral("removerReferencia") + n);
        c.chave->linha()->setObjectName(QStringLiteral("chaveReferencia") + n);
        c.item->linha()->setObjectName(QStringLiteral("itemReferencia") + n);
    }
}

void ReferenciasNfe::preencher(const QList<NotaReferenciada> &notas)
{
    // Every existing card is dropped first, so filling again does not pile up cards from an
    // earlier fill.
    while (!m_cartoes.isEmpty())
        removerCartao(0);
    // Collects the references of one tipo, keeping their original order.
    const auto doTipo = [&](const char *tipo) {
        QList<NotaReferenciada> r;
        for (const NotaReferenciada &n : notas) {
            if (n.value(QStringLiteral("tipo")) == QLatin1String(tipo))
                r.append(n);
        }
        return r;
    };
    const QList<NotaReferenciada> ba02 = doTipo("BA02");
    // With no BA02 entry, Reference 1 is cleared.
    m_chave1->definirTexto(ba02.isEmpty() ? QString() : ba02.first().value(QStringLiteral("refNFe")));
    m_item1->definirTexto(ba02.isEmpty() ? QString() : ba02.first().value(QStringLiteral("refNFeIteDev")));
    // Starts at 1 because the first BA02 already filled Reference 1. For example, three BA02
    // entries give Reference 1 plus cards 2 and 3.
    for (qsizetype i = 1; i < ba02.size(); ++i)
        adicionarCartao(ba02.at(i).value(QStringLiteral("refNFe")),
                        ba02.at(i).value(QStringLiteral("refNFeIteDev")));

    const QList<NotaReferenciada> ba03 = doTipo("BA03");
    if (!ba03.isEmpty()) {
        const NotaReferenciada &n = ba03.first();
        m_uf->definirTexto(n.value(QStringLiteral("cUF")));
        m_aamm->definirTexto(n.value(QStringLiteral("AAMM")));
        m_cnpj->definirTexto(n.value(QStringLiteral("CNPJ")));
        m_mod->definirTexto(n.value(QStringLiteral("mod")));
        m_serie->definirTexto(n.value(QStringLiteral("serie")));
        m_nNF->definirTexto(n.value(QStringLiteral("nNF")));
    }

    const QList<NotaReferenciada> ba19 = doTipo("BA19");
    m_refCTe->definirTexto(ba19.isEmpty() ? QString() : ba19.first().value(QStringLiteral("refCTe")));
}

void ReferenciasNfe::salvar(NfeState &estado) const
{
    // Each BA02 takes itemDestino from a shared counter, so the numbers run 1, 2, ... over the
    // entries actually written.
    const auto ba02 = [](const QString &chave, const QString &item, int destino) {
        return NotaReferenciada{{QStringLiteral("tipo"), QStringLiteral("BA02")},
                                {QStringLiteral("refNFe"), chave},
                                {QStringLiteral("refNFeIteDev"), item},
                                {QStringLiteral("itemDestino"), QString::number(destino)}};
    };
    // Cleared first, so the state ends up holding only what the fields give.
    estado.notasReferenciadas.clear();
    int proximo = 1;
    // Reference 1 and BA03 exclude each other. A non-blank Reference 1 key means the BA03 fields
    // are not saved even when filled, and BA03 is written only when its number is filled.
    if (!aparado(m_chave1).isEmpty()) {
        estado.adicionarNotaReferenciada(ba02(aparado(m_chave1), aparado(m_item1), proximo++));
    } else if (!aparado(m_nNF).isEmpty()) {
        estado.adicionarNotaReferenciada(NotaReferenciada{{QStringLiteral("tipo"), QStringLiteral("BA03")},
                                                          {QStringLiteral("cUF"), aparado(m_uf)},
                                                          {QStringLiteral("AAMM"), aparado(m_aamm)},
                                                          {QStringLiteral("CNPJ"), aparado(m_cnpj)},
                                                          {QStringLiteral("mod"), aparado(m_mod)},
                                                          {QStringLiteral("serie"), aparado(m_serie)},
                                                          {QStringLiteral("nNF"), aparado(m_nNF)}});
    }
    // Cards with a blank key are skipped and use no number. For example, Reference 1 filled, card
    // 2 blank and card 3 filled give itemDestino 1 and 2. With Reference 1 blank, the first kept
    // card gets 1.
    for (const Cartao &c : m_cartoes) {
        if (aparado(c.chave).isEmpty())
            continue;
        estado.adicionarNotaReferenciada(ba02(aparado(c.chave), aparado(c.item), proximo++));
    }
    // The CT-e key is saved independently of the BA02 and BA03 groups.
    if (!aparado(m_refCTe).isEmpty())
        estado.adicionarNotaReferenciada(NotaReferenciada{{QStringLiteral("tipo"), QStringLiteral("BA19")},
                                                          {QStringLiteral("refCTe"), aparado(m_refCTe)}});
}
