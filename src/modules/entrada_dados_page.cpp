/*
 * Builds the NFC-e entry form on the shared document form and moves its values between the screen
 * and the NFC-e state. The constructor lays out the parts, the environment, the items and four
 * optional totals, draws once, and leaves the fill from the state to the event loop. Saving parses
 * the typed totals before anything is written, then calls the savers for parts and numbering,
 * environment and technician, additional information and lists. Building the document makes the
 * XML from the state first and only then computes the totals the QR code is generated from.
 */
#include "modules/entrada_dados_page.h"

#include "fiscal/regras.h"
#include "fiscal/xml_nfce.h"
#include "modules/formulario.h"
#include "modules/nfce_state.h"
#include "ui/campos.h"
#include "ui/tema.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace formulario;

EntradaDadosPage::EntradaDadosPage(Contexto &ctx, QWidget *parent)
    : FormularioDocumento(ctx, ctx.nfce,
                          Modelo{.titulo = QStringLiteral("Entrada de dados NFC-e"),
                                 .tituloDestinatario = QStringLiteral("Destinatário (Consumidor)"),
                                 .rotuloDocumentoDestinatario = QStringLiteral("CPF/CNPJ"),
                                 .rotuloNumero = QStringLiteral("Número NFC-e"),
                                 .fraseHomologacao = QStringLiteral(
                                     "PROJETO NFC-e AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL."),
                                 .camposObrigatorios = true},
                          parent)
{
    setObjectName(QStringLiteral("entradaDadosPage"));
    // The restore action calls resetParaNovaImportacao on the NFC-e state.
    adicionarRestaurar([this] { m_ctx.nfce.resetParaNovaImportacao(); });

    QVBoxLayout *coluna = colunaRolavel(16);
    auto *topo = new QHBoxLayout;
    topo->addStretch(1);
    topo->addWidget(botaoSalvar(QStringLiteral("salvarXml")));
    coluna->addLayout(topo);
    secoesDasPartes(coluna);
    secoesDeAmbienteEItens(coluna);
    coluna->addWidget(_sectionTitle(QStringLiteral("Totais e Descontos")));
    m_frete = _field(QStringLiteral("Frete"), QStringLiteral("vFrete"), true);
    m_desconto = _field(QStringLiteral("Desconto"), QStringLiteral("vDesc"), true);
    m_seguro = _field(QStringLiteral("Seguro"), QStringLiteral("vSeg"), true);
    m_outras = _field(QStringLiteral("Outras Desp."), QStringLiteral("vOutro"), true);
    // Each of the four totals starts at "0.00", so the save finds a number in each even when the
    // operator never touches them.
    for (CampoTexto *c : {m_frete, m_desconto, m_seguro, m_outras})
        c->definirTexto(QStringLiteral("0.00"));
    coluna->addWidget(linhaDupla(m_frete, m_desconto));
    coluna->addWidget(linhaDupla(m_seguro, m_outras));
    secoesFinais(coluna);

    // Draws the form with what it holds now; the deferred fill below copies the state in and
    // redraws.
    redesenhar();
    // The fill follows the work of the opening (an import fills the state before it opens the form).
    QTimer::singleShot(0, this, [this] { _popularDoEstado(); });
}

void EntradaDadosPage::_popularDoEstado()
{
    // Copies the common fields from the NFC-e state, then redraws so what was copied shows.
    preencherComum(m_ctx.nfce);
    redesenhar();
}

void EntradaDadosPage::_salvarCamposNoEstado()
{
    // The typed totals first: one that is no number stops the save before the state changes.
    const auto total = [](const CampoTexto *campo) {
        return fiscal::numeroDigitado(campo->texto(), campo->rotulo());
    };
    const double desconto = total(m_desconto), frete = total(m_frete), outras = total(m_outras),
                 seguro = total(m_seguro);
    NfceState &s = m_ctx.nfce;
    salvarPartesENumeracao(s);
    salvarAmbienteETecnico(s);
    salvarInformacoesComplementares(s);
    salvarListas(s);
    // The totals reach the state in the order desconto, frete, outras, seguro, which is neither
    // the order they are laid out nor the order the lambda reads them.
    s.setTotaisOpcionais(desconto, frete, outras, seguro);
    // The form's document adds up from what it shows: a total an import brought no longer stands.
    s.setTotaisFiscais(std::nullopt);
}

QCoro::Task<> EntradaDadosPage::_adicionarProdutoDialog()
{
    // The page can be deleted while the dialog waits; the QPointer lets the code after the wait
    // see that and leave m_produtos alone.
    QPointer<EntradaDadosPage> self(this);
    // Each entry is label, key in the stored item and initial text; the keys codigo, descricao,
    // ncm, cest and cEAN are the ones linhaProduto reads back.
    const QList<CampoDialogo> campos{
        {QStringLiteral("Código"), QStringLiteral("codigo"), QString()},
        {QStringLiteral("Descrição"), QStringLiteral("descricao"), QString()},
        {QStringLiteral("NCM"), QStringLiteral("ncm"), QString()},
        {QStringLiteral("CEST (Opcional)"), QStringLiteral("cest"), QString()},
        {QStringLiteral("CFOP"), QStringLiteral("cfop"), QStringLiteral("5102")},
        {QStringLiteral("Unidade"), QStringLiteral("unidade"), QStringLiteral("UN")},
        {QStringLiteral("Quantidade"), QStringLiteral("quantidade"), QStringLiteral("1")},
        {QStringLiteral("Valor Unitário"), QStringLiteral("valor"), QStringLiteral("0.00")},
        {QStringLiteral("GTIN (cEAN)"), QStringLiteral("cEAN"), QStringLiteral("SEM GTIN")},
        {QStringLiteral("GTIN Tributável (cEANTrib)"), QStringLiteral("cEANTrib"),
         QStringLiteral("SEM GTIN")},
    };
    const QString titulo = QStringLiteral("Adicionar Produto");
    const QString confirmar = QStringLiteral("Adicionar");
    const std::optional<QMap<QString, QString>> item =
        co_await abrirDialogoCampos(this, titulo, campos, confirmar);
    // A cancelled dialog and a page closed during the wait both end here with nothing added.
    if (!self || !item)
        co_return;
    ProdutoItem produto = *item;
    // The amounts with the layout's point, as typed; one that is no number the save refuses by name.
    for (const char *chave : {"quantidade", "valor"})
        produto[QLatin1String(chave)] = fiscal::numeroDigitadoComPonto(produto.value(QLatin1String(chave)));
    // The new item goes to the end of the list, and the redraw shows it.
    m_produtos.append(produto);
    redesenhar();
}

ListaDeLinhas::Linha EntradaDadosPage::linhaProduto(const ProdutoItem &p) const
{
    // Example: an item with descricao "Caneta", codigo "12", cEAN "SEM GTIN", ncm "96081000" and
    // an empty cest gives the title "Caneta (12)" and the line "GTIN: SEM GTIN | NCM: 96081000 |
    // CEST: N/A".
    const QString cest = p.value(QStringLiteral("cest"));
    const QString titulo = p.value(QStringLiteral("descricao")) + QStringLiteral(" (") +
                           p.value(QStringLiteral("codigo")) + QLatin1Char(')');
    const QString linha = QStringLiteral("GTIN: ") + p.value(QStringLiteral("cEAN")) +
                          QStringLiteral(" | NCM: ") + p.value(QStringLiteral("ncm")) +
                          QStringLiteral(" | CEST: ") + (cest.isEmpty() ? QStringLiteral("N/A") : cest);
    return {titulo, {linha}, QString()};
}

QString EntradaDadosPage::montarDocumento(const QString &dhEmi)
{
    NfceState &s = m_ctx.nfce;
    const QString xml =
        fiscal::_montarXmlNfce(s, dhEmi, m_ctx.instalacao, fiscal::VarianteNfce::entradaDados());
    // The totals come from the state's product list, an empty list when it has none, and
    // gerarQrCode gets them with the same dhEmi the XML was built with; only the XML is returned.
    const auto [total, icms] = fiscal::_calcularTotais(s.produtos.value_or(QList<ProdutoItem>()));
    s.gerarQrCode(total, icms, dhEmi);
    return xml;
}
