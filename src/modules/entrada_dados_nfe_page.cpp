/*
 * Builds the NF-e data-entry page on top of FormularioDocumento. The base class supplies the
 * parties, environment, items and payments sections, and this page adds the referenced-documents
 * panel, the operation choices, the transport block and the typed totals. Each choice is mirrored
 * in an int or string member, which redesenhar reads to show or hide the intermediary box and the
 * transport panel. _popularDoEstado loads the state into the fields once after construction, and
 * _salvarCamposNoEstado writes them back, reading the totals first so that an unreadable total
 * stops the save before the state changes. Items are edited through a coroutine dialog, and
 * montarDocumento produces the XML and QR code from the saved state.
 */
#include "modules/entrada_dados_nfe_page.h"

#include "fiscal/regras.h"
#include "fiscal/xml_nfe.h"
#include "modules/entrada_dados_nfe_dialogos.h"
#include "modules/formulario.h"
#include "modules/nfe_state.h"
#include "ui/campos.h"
#include "ui/tema.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace formulario;

namespace {

// Field text without surrounding whitespace; every text field this page saves is stored in this
// form.
QString aparado(const CampoTexto *campo)
{
    return campo->texto().trimmed();
}

// A typed total, refused by the field's label when it is no number.
double total(const CampoTexto *campo)
{
    // Unlike the dialog's reading, which uses 0 for text that is not a number, this reading
    // refuses such text rather than treating it as 0.
    return fiscal::numeroDigitado(campo->texto(), campo->rotulo());
}

} // namespace

EntradaDadosNfePage::EntradaDadosNfePage(Contexto &ctx, QWidget *parent)
    : FormularioDocumento(ctx, ctx.nfe,
                          Modelo{.titulo = QStringLiteral("Entrada de dados NFe"),
                                 .tituloDestinatario = QStringLiteral("Destinatário (Empresarial)"),
                                 .rotuloDocumentoDestinatario = QStringLiteral("CNPJ"),
                                 .rotuloNumero = QStringLiteral("Número NFe"),
                                 .fraseHomologacao = QStringLiteral(
                                     "PROJETO NFe AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL."),
                                 .camposObrigatorios = false,
                                 .produtosAlteraveis = true},
                          parent)
{
    setObjectName(QStringLiteral("entradaDadosNfePage"));
    // Registers the reset of the NF-e state for a new import as this page's restore action.
    adicionarRestaurar([this] { m_ctx.nfe.resetParaNovaImportacao(); });

    QVBoxLayout *coluna = colunaRolavel(16);
    // parties and numbering
    secoesDasPartes(coluna);

    // referenced documents
    m_referencias = new ReferenciasNfe;
    // Adding or removing a reference card redraws the page at once.
    connect(m_referencias, &ReferenciasNfe::alterado, this, [this] { redesenhar(); });
    coluna->addWidget(m_referencias);
    coluna->addWidget(divisor());
    coluna->addWidget(divisor());

    // the operation
    coluna->addWidget(_sectionTitle(QStringLiteral("Configurações da Operação")));
    // escolha binds each dropdown to an int member with a default used when the choice is cleared.
    // For example, clearing finNFe sets m_finNFe back to 1.
    m_finNFeCampo = escolha(QStringLiteral("Finalidade (finNFe)"), QStringLiteral("finNFe"),
                            {{1, QStringLiteral("1 - Normal")},
                             {2, QStringLiteral("2 - Complementar")},
                             {3, QStringLiteral("3 - Ajuste")},
                             {4, QStringLiteral("4 - Devolução")}},
                            &m_finNFe, 1);
    m_tpNFCampo = escolha(QStringLiteral("Tipo NF (tpNF)"), QStringLiteral("tpNF"),
                          {{0, QStringLiteral("0 - Entrada")}, {1, QStringLiteral("1 - Saída")}}, &m_tpNF, 1);
    coluna->addWidget(linhaDupla(m_finNFeCampo, m_tpNFCampo));
    m_indFinalCampo =
        escolha(QStringLiteral("Consumidor Final"), QStringLiteral("indFinal"),
                {{0, QStringLiteral("0 - Não")}, {1, QStringLiteral("1 - Sim")}}, &m_indFinal, 1);
    m_indIntermedCampo = escolha(
        QStringLiteral("Intermediador"), QStringLiteral("indIntermed"),
        {{0, QStringLiteral("0 - Sem Intermediário.")}, {1, QStringLiteral("1 - Com Intermediário.")}},
        &m_indIntermed, 0);
    coluna->addWidget(linhaDupla(m_indFinalCampo, m_indIntermedCampo));
    // Grey box holding the intermediary fields; redesenhar shows it only while m_indIntermed is 1.
    m_intermediador = new QWidget;
    m_intermediador->setObjectName(QStringLiteral("caixaIntermediador"));
    m_intermediador->setAttribute(Qt::WA_StyledBackground);
    m_intermediador->setStyleSheet(
        QStringLiteral("QWidget#caixaIntermediador { background: %1; border-radius: 8px; }")
            .arg(tema::css(QColor(0x9E, 0x9E, 0x9E, 40))));
    auto *colunaIntermediador = new QVBoxLayout(m_intermediador);
    colunaIntermediador->setContentsMargins(12, 12, 12, 12);
    m_cnpjIntermediador =
        _tf(QStringLiteral("CNPJ Intermediador"), QStringLiteral("indInterRespTecCnpj"), true);
    m_idCadIntTran = _tf(QStringLiteral("ID Cad. Int. Trans."), QStringLiteral("indInteridToken"), true);
    colunaIntermediador->addWidget(m_cnpjIntermediador);
    colunaIntermediador->addWidget(m_idCadIntTran);
    coluna->addWidget(m_intermediador);
    m_indPresCampo = escolha(QStringLiteral("Presença Comprador (indPres)"), QStringLiteral("indPres"),
                             {{0, QStringLiteral("0 - Não se aplica")},
                              {1, QStringLiteral("1 - Presencial")},
                              {2, QStringLiteral("2 - Internet")},
                              {3, QStringLiteral("3 - Teleatendimento")},
                              {5, QStringLiteral("5 - Fora do Estabelecimento")},
                              {9, QStringLiteral("9 - Outros")}},
                             &m_indPres, 1);
    coluna->addWidget(m_indPresCampo);
    m_tpEmisCampo = escolha(QStringLiteral("Tipo Emissão (tpEmis)"), QStringLiteral("tpEmis"),
                            {{1, QStringLiteral("1 - Normal")},
                             {2, QStringLiteral("2 - FS-IA")},
                             {3, QStringLiteral("3 - SCAN")},
                             {4, QStringLiteral("4 - DPEC")},
                             {5, QStringLiteral("5 - FS-DA")},
                             {6, QStringLiteral("6 - SVC-AN")},
                             {7, QStringLiteral("7 - SVC-RS")},
                             {9, QStringLiteral("9 - Off-line")}},
                            &m_tpEmis, 1);
    m_procEmiCampo = escolha(QStringLiteral("Ambiente Emissão. (procEmi)"), QStringLiteral("procEmi"),
                             {{0, QStringLiteral("0 - App Contribuinte")},
                              {1, QStringLiteral("1 - Avulsa Fisco")},
                              {2, QStringLiteral("2 - Avulsa Contribuinte")},
                              {3, QStringLiteral("3 - App Fisco")}},
                             &m_procEmi, 0);
    coluna->addWidget(linhaDupla(m_tpEmisCampo, m_procEmiCampo));

    // environment, technician, items
    secoesDeAmbienteEItens(coluna);

    // transport
    coluna->addWidget(_sectionTitle(QStringLiteral("Transporte")));
    // The freight mode is kept as text rather than an int, so it uses _buildDropdown directly with
    // its own handler instead of escolha.
    m_modFreteCampo =
        _buildDropdown(QStringLiteral("Modalidade do Frete"), QStringLiteral("modFrete"),
                       {{QStringLiteral("0"), QStringLiteral("0 - Por conta do Emitente (CIF)")},
                        {QStringLiteral("1"), QStringLiteral("1 - Por conta do Destinatário (FOB)")},
                        {QStringLiteral("2"), QStringLiteral("2 - Por conta de Terceiros")},
                        {QStringLiteral("3"), QStringLiteral("3 - Próprio por conta do Remetente")},
                        {QStringLiteral("4"), QStringLiteral("4 - Próprio por conta do Destinatário")},
                        {QStringLiteral("9"), QStringLiteral("9 - Sem Frete")}},
                       m_modFrete);
    connect(m_modFreteCampo, &CampoSelecao::valorEscolhido, this, [this](const QVariant &v) {
        // A cleared choice falls back to "9", which makes redesenhar hide the transport panel.
        m_modFrete = v.isValid() ? v.toString() : QStringLiteral("9");
        redesenhar();
    });
    coluna->addWidget(m_modFreteCampo);
    auto *transporte = new PainelExpansivel(QStringLiteral("Dados da Transportadora e Volumes"),
                                            Icone::Caminhao, QStringLiteral("transportadora"), true);
    // Kept so that redesenhar can hide the whole transport panel in one call.
    m_blocoTransporte = transporte;
    QVBoxLayout *t = transporte->conteudo();
    t->addWidget(_sectionSubtitle(QStringLiteral("Identificação da Transportadora")));
    m_transpXNome = _tf(QStringLiteral("Razão Social Transportadora"), QStringLiteral("transpXNome"));
    m_transpCNPJ = _field(QStringLiteral("CNPJ/CPF (Somente Números)"), QStringLiteral("transpCNPJ"));
    m_transpIE = _tf(QStringLiteral("Insc. Estadual"), QStringLiteral("transpIE"));
    m_transpUF = _tf(QStringLiteral("UF"), QStringLiteral("transpUF"));
    m_transpXMun = _tf(QStringLiteral("Município"), QStringLiteral("transpXMun"));
    m_transpXEnder = _tf(QStringLiteral("Endereço Completo"), QStringLiteral("transpXEnder"));
    t->addWidget(m_transpXNome);
    t->addWidget(m_transpCNPJ);
    t->addWidget(linhaDupla(m_transpIE, m_transpUF));
    t->addWidget(m_transpXMun);
    t->addWidget(m_transpXEnder);
    t->addWidget(divisor());
    t->addWidget(_sectionSubtitle(QStringLiteral("Volumes e Pesos")));
    m_qVol = _field(QStringLiteral("Qtd Volumes"), QStringLiteral("qVol"));
    m_esp = _tf(QStringLiteral("Espécie (Ex: CX, PALLET)"), QStringLiteral("esp"));
    m_pesoL = _field(QStringLiteral("Peso Líquido (kg)"), QStringLiteral("pesoL"));
    m_pesoB = _field(QStringLiteral("Peso Bruto (kg)"), QStringLiteral("pesoB"));
    t->addWidget(linhaDupla(m_qVol, m_esp));
    t->addWidget(linhaDupla(m_pesoL, m_pesoB));
    auto *notaTransporte =
        new QLabel(QStringLiteral("* Dados obrigatórios para emissão com frete destacado."));
    notaTransporte->setStyleSheet(QStringLiteral("font-style: italic; font-size: 11px;"));
    t->addWidget(notaTransporte);
    coluna->addWidget(transporte);
    coluna->addWidget(divisor());

    // totals and rates
    coluna->addWidget(_sectionTitle(QStringLiteral("Impostos, Descontos e Totais")));
    // Every total field starts at 0.00 until _popularDoEstado fills it from the state.
    const auto campoTotal = [](const char *rotulo, const char *nome) {
        CampoTexto *c = _field(QString::fromUtf8(rotulo), QLatin1String(nome), true);
        c->definirTexto(QStringLiteral("0.00"));
        return c;
    };
    m_vFrete = campoTotal("Frete (+)", "vFrete");
    m_vDesc = campoTotal("Desconto (-)", "vDesc");
    m_vSeg = campoTotal("Seguro (+)", "vSeg");
    m_vOutro = campoTotal("Outras Desp. (+)", "vOutro");
    m_vBC = campoTotal("Base Cálc. ICMS", "vBC");
    m_vBCST = campoTotal("Base Cálc. ST", "vBCST");
    m_vST = campoTotal("Valor ICMS ST", "vST");
    m_vIPI = campoTotal("Valor IPI", "vIPI");
    m_vPIS = campoTotal("PIS", "vPIS");
    m_vCOFINS = campoTotal("COFINS", "vCOFINS");
    coluna->addWidget(linhaDupla(m_vFrete, m_vDesc));
    coluna->addWidget(linhaDupla(m_vSeg, m_vOutro));
    coluna->addWidget(linhaDupla(m_vBC, m_vBCST));
    coluna->addWidget(linhaDupla(m_vST, m_vIPI));
    coluna->addWidget(linhaDupla(m_vPIS, m_vCOFINS));
    // payments and note
    secoesFinais(coluna);

    // The floating button at the top right, over the scrolling column.
    m_salvarFlutuante = botaoSalvar(QStringLiteral("salvarXml"));
    // Parented to the body instead of placed in the column, so the button floats over the content
    // and does not scroll with it.
    m_salvarFlutuante->setParent(corpo());
    m_salvarFlutuante->setStyleSheet(m_salvarFlutuante->styleSheet() +
                                     QStringLiteral("QPushButton { font-weight: bold; border-radius: 16px; "
                                                    "padding: 10px 18px; }"));
    // Sizes the button before the first posicionarSalvar, which reads its width.
    m_salvarFlutuante->adjustSize();
    m_salvarFlutuante->raise();
    // The page watches the body's events so it can reposition the button on each resize.
    corpo()->installEventFilter(this);

    // Bursts of state changes are merged by agendarRedesenho into one redraw per event-loop turn.
    connect(&m_ctx.nfe, &NfeState::changed, this, &EntradaDadosNfePage::agendarRedesenho);
    // First draw uses the member defaults, before the fields are filled from the state.
    redesenhar();
    // The fill follows the work of the opening (an import fills the state before it opens the form).
    QTimer::singleShot(0, this, [this] { _popularDoEstado(); });
}

CampoSelecao *EntradaDadosNfePage::escolha(const QString &rotulo, const QString &nome,
                                           const QList<EntradaSelecao> &entradas, int *alvo, int padrao)
{
    // The dropdown starts at the current value of *alvo.
    CampoSelecao *campo = _buildDropdown(rotulo, nome, entradas, *alvo);
    // alvo points to a member of this page, so the lambda writes the member directly. An invalid
    // QVariant, meaning no choice, restores padrao, and then the page redraws.
    connect(campo, &CampoSelecao::valorEscolhido, this, [this, alvo, padrao](const QVariant &v) {
        *alvo = v.isValid() ? v.toInt() : padrao;
        redesenhar();
    });
    return campo;
}

bool EntradaDadosNfePage::eventFilter(QObject *obj, QEvent *event)
{
    // Only resizes of the body move the button; every event is still passed on to the base filter.
    if (obj == corpo() && event->type() == QEvent::Resize)
        posicionarSalvar();
    return FormularioDocumento::eventFilter(obj, event);
}

void EntradaDadosNfePage::posicionarSalvar()
{
    // Clear of the scroll bar at the right edge.
    const int margem = 28;
    // For example, a body 800 wide and a button 150 wide give x = 800 − 150 − 28 = 622, with the
    // button 12 pixels from the top.
    m_salvarFlutuante->move(corpo()->width() - m_salvarFlutuante->width() - margem, 12);
    // Raised again so that widgets added to the body afterwards do not cover it.
    m_salvarFlutuante->raise();
}

void EntradaDadosNfePage::agendarRedesenho()
{
    // Several changed signals in one turn schedule a single redraw. The flag is cleared before
    // redrawing, so a change made during the redraw schedules another.
    if (m_redesenhoAgendado)
        return;
    m_redesenhoAgendado = true;
    QTimer::singleShot(0, this, [this] {
        m_redesenhoAgendado = false;
        redesenhar();
    });
}

void EntradaDadosNfePage::redesenhar()
{
    // The base redraw runs first, then the visibility that depends on this page's own choices.
    FormularioDocumento::redesenhar();
    m_intermediador->setVisible(m_indIntermed == 1);
    m_blocoTransporte->setVisible(m_modFrete != QLatin1String("9"));
}

void EntradaDadosNfePage::_popularDoEstado()
{
    const NfeState &s = m_ctx.nfe;
    preencherComum(s);

    // The members are set as well as the dropdowns because redesenhar reads the members.
    m_finNFe = s.finNFe;
    m_tpNF = s.tpNF;
    m_indFinal = s.indFinal;
    m_indPres = s.indPres;
    m_indIntermed = s.indIntermed;
    m_tpEmis = s.tpEmis;
    m_procEmi = s.procEmi;
    m_finNFeCampo->definirValor(m_finNFe);
    m_tpNFCampo->definirValor(m_tpNF);
    m_indFinalCampo->definirValor(m_indFinal);
    m_indPresCampo->definirValor(m_indPres);
    m_indIntermedCampo->definirValor(m_indIntermed);
    m_tpEmisCampo->definirValor(m_tpEmis);
    m_procEmiCampo->definirValor(m_procEmi);
    m_cnpjIntermediador->definirTexto(s.indInterRespTecCnpj.value_or(QString()));
    m_idCadIntTran->definirTexto(s.indInteridToken.value_or(QString()));

    m_referencias->preencher(s.notasReferenciadas);

    // A total missing from the state is shown as 0.00.
    const auto mostrar = [](CampoTexto *campo, const std::optional<double> &valor) {
        campo->definirTexto(fiscal::_fixo(valor.value_or(0), 2));
    };
    mostrar(m_vFrete, s.vFrete);
    mostrar(m_vDesc, s.vDesc);
    mostrar(m_vSeg, s.vSeg);
    mostrar(m_vOutro, s.vOutro);
    mostrar(m_vBC, s.vBC);
    // The form shows the stored ST base too, so that a save keeps an imported one.
    mostrar(m_vBCST, s.vBCST);
    mostrar(m_vST, s.vST);
    mostrar(m_vIPI, s.vIPI);
    mostrar(m_vPIS, s.vPIS);
    mostrar(m_vCOFINS, s.vCOFINS);

    // Set before the redesenhar below, which uses it to decide whether the transport panel is
    // shown.
    m_modFrete = s.modFrete;
    m_modFreteCampo->definirValor(m_modFrete);
    m_transpXNome->definirTexto(s.transpXNome.value_or(QString()));
    m_transpCNPJ->definirTexto(s.transpCNPJ.value_or(QString()));
    m_transpIE->definirTexto(s.transpIE.value_or(QString()));
    m_transpUF->definirTexto(s.transpUF.value_or(QString()));
    m_transpXMun->definirTexto(s.transpXMun.value_or(QString()));
    m_transpXEnder->definirTexto(s.transpXEnder.value_or(QString()));
    m_qVol->definirTexto(s.qVol.value_or(QString()));
    m_esp->definirTexto(s.esp.value_or(QString()));
    m_pesoL->definirTexto(s.pesoL.value_or(QString()));
    m_pesoB->definirTexto(s.pesoB.value_or(QString()));
    redesenhar();
}

void EntradaDadosNfePage::_salvarCamposNoEstado()
{
    // The typed totals first: one that is no number stops the save before the state changes.
    const TotaisFiscaisNfe totais{.vBC = total(m_vBC),
                                  .vBCST = total(m_vBCST),
                                  .vCOFINS = total(m_vCOFINS),
                                  .vDesc = total(m_vDesc),
                                  .vFrete = total(m_vFrete),
                                  .vICMS = 0,
                                  .vII = 0,
                                  .vIPI = total(m_vIPI),
                                  .vNF = 0,
                                  .vOutro = total(m_vOutro),
                                  .vPIS = total(m_vPIS),
                                  .vProd = 0,
                                  .vST = total(m_vST),
                                  .vSeg = total(m_vSeg)};
    // This order matters: the totals were already read above, so a total that is not a number
    // stops the save before any of these writes.
    NfeState &s = m_ctx.nfe;
    salvarPartesENumeracao(s);
    s.setFinNFe(m_finNFe);
    s.setTpNF(m_tpNF);
    s.setIndFinal(m_indFinal);
    s.setIndPres(m_indPres);
    s.setIndIntermed(m_indIntermed);
    // Kept whether the intermediary box is shown or not.
    s.setIndInterRespTecCnpj(aparado(m_cnpjIntermediador));
    s.setIndInteridToken(aparado(m_idCadIntTran));
    s.setTpEmis(m_tpEmis);
    s.setProcEmi(m_procEmi);
    salvarAmbienteETecnico(s);
    // The transport fields are saved even while freight mode 9 hides them.
    Transporte transporte;
    transporte.modFrete = m_modFrete;
    transporte.transpXNome = aparado(m_transpXNome);
    transporte.transpIE = aparado(m_transpIE);
    transporte.transpXEnder = aparado(m_transpXEnder);
    transporte.transpXMun = aparado(m_transpXMun);
    transporte.transpUF = aparado(m_transpUF);
    transporte.transpCNPJ = aparado(m_transpCNPJ);
    transporte.qVol = aparado(m_qVol);
    transporte.esp = aparado(m_esp);
    transporte.pesoL = aparado(m_pesoL);
    transporte.pesoB = aparado(m_pesoB);
    s.setTransporte(transporte);
    salvarInformacoesComplementares(s);
    // The panel's salvar replaces the state's references as a whole.
    m_referencias->salvar(s);
    salvarListas(s);
    // The totals are written last, after the item lists. vICMS, vII, vNF and vProd are passed as 0
    // here.
    s.setTotaisFiscais(totais);
}

void EntradaDadosNfePage::novoProduto()
{
    // The task is not awaited; the dialog coroutine carries on by itself after the dialog closes.
    const std::optional<int> semIndice;
    _abrirProdutoDialog(semIndice);
}

QCoro::Task<> EntradaDadosNfePage::_abrirProdutoDialog(std::optional<int> indice)
{
    // Lets the coroutine detect that the page was destroyed while the dialog was open.
    QPointer<EntradaDadosNfePage> self(this);
    std::optional<ProdutoItem> atual;
    // An index outside the list is dropped, so the dialog opens as Adicionar and its result is
    // appended.
    if (indice && *indice >= 0 && *indice < m_produtos.size())
        atual = m_produtos.at(*indice);
    else
        indice.reset();
    const std::optional<ProdutoItem> item = co_await dialogoProdutoNfe(this, atual);
    if (!self || !item)
        co_return;
    // The list may have changed while the dialog was open; a position that is gone adds the item.
    if (indice && *indice < m_produtos.size())
        m_produtos[*indice] = *item;
    else
        m_produtos.append(*item);
    // Redraws so the list shows the new or changed item.
    redesenhar();
}

ListaDeLinhas::Linha EntradaDadosNfePage::linhaProduto(const ProdutoItem &item) const
{
    // Delegates to linhaProdutoNfe, which formats the item's card line.
    return linhaProdutoNfe(item);
}

void EntradaDadosNfePage::alterarProduto(int indice)
{
    const std::optional<int> posicao = indice;
    _abrirProdutoDialog(posicao);
}

QString EntradaDadosNfePage::montarDocumento(const QString &dhEmi)
{
    NfeState &s = m_ctx.nfe;
    // Built only from the state, not from the fields, so typed changes appear only after they have
    // been saved to the state.
    const QString xml =
        fiscal::_montarXmlNfe(s, dhEmi, m_ctx.instalacao, fiscal::VarianteNfe::entradaDados());
    // The QR code totals are computed from the stored items; with no items the list is empty.
    const auto [soma, icms] = fiscal::_calcularTotais(s.produtos.value_or(QList<ProdutoItem>()));
    // Generated from the same dhEmi as the XML.
    s.gerarQrCode(soma, icms, dhEmi);
    return xml;
}
