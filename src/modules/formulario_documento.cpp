/*
 * Implements the part shared by the two entry forms: the section builders add labelled fields,
 * drop-downs and lists to a column and keep pointers to them, preencherComum copies a
 * DocumentoState into those fields and into the form's own item and payment lists, and the salvar
 * steps write the texts back through the state's setters. The item and payment lists and the three
 * chosen codes (environment, CRT, recipient's IE index) live in members that the drop-down
 * handlers and redesenhar share. The sections must be built before any fill, save or redraw, since
 * those steps dereference the field pointers. _salvarXml chains the field save, the folder prompt,
 * the document builder and the protected write.
 */
#include "modules/formulario_documento.h"

#include "fiscal/erros.h"
#include "fiscal/regras.h"
#include "modules/documento_state.h"
#include "modules/formulario.h"
#include "modules/gravacao_documento.h"
#include "plataforma/caminhos.h"
#include "plataforma/instalacao.h"
#include "plataforma/plataforma.h"
#include "ui/snack_bar.h"
#include "ui/tema.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formulario;

namespace {

// Most save steps read fields through this, so leading and trailing blanks do not reach the state;
// the note and the rates are read raw instead.
QString aparado(const CampoTexto *campo)
{
    return campo->texto().trimmed();
}

// A button of the form, at the left of its column.
QPushButton *botaoAdicionar(QVBoxLayout *coluna, const QString &texto, const QString &nome, Icone qual)
{
    // The outlined style is used, and AlignLeft keeps the button at its natural width instead of
    // stretching it across the column.
    QPushButton *botao = criarBotao(texto, nome, EstiloBotao::Contorno, qual);
    coluna->addWidget(botao, 0, Qt::AlignLeft);
    return botao;
}

// A named holder with a zero-margin column spaced by 4 pixels; the returned layout is where
// redesenhar puts one line per payment, while the holder keeps its place among the sections.
QVBoxLayout *colunaDeLinhas(QVBoxLayout *coluna, const QString &nome)
{
    auto *caixa = new QWidget;
    caixa->setObjectName(nome);
    auto *linhas = new QVBoxLayout(caixa);
    linhas->setContentsMargins(0, 0, 0, 0);
    linhas->setSpacing(4);
    coluna->addWidget(caixa);
    return linhas;
}

} // namespace

// Builds no widgets: each form calls the section builders itself, so every field pointer stays
// null until then.
FormularioDocumento::FormularioDocumento(Contexto &ctx, DocumentoState &estado, const Modelo &modelo,
                                         QWidget *parent)
    : Tela(ctx, modelo.titulo, parent), m_estado(estado), m_modelo(modelo)
{}

FormularioDocumento::~FormularioDocumento()
{
    // The address blocks are plain objects made with new in the section builders, not widgets with
    // a parent, so they are deleted here while their fields belong to the layout; deleting a null
    // pointer does nothing when a section was never built.
    delete m_enderEmit;
    delete m_enderDest;
}

void FormularioDocumento::adicionarRestaurar(std::function<void()> limparEstado)
{
    auto *restaurar = new QToolButton;
    restaurar->setObjectName(QStringLiteral("restaurar"));
    restaurar->setIcon(icone(Icone::Restaurar, tema::esquema().sobreSuperficie));
    restaurar->setIconSize(QSize(24, 24));
    restaurar->setAutoRaise(true);
    restaurar->setCursor(Qt::PointingHandCursor);
    // With this as the context object the connection ends with the form; the callback gets nothing
    // from the click and clears only what the caller captured.
    connect(restaurar, &QToolButton::clicked, this, std::move(limparEstado));
    appBar()->adicionarAcao(restaurar);
}

QPushButton *FormularioDocumento::botaoSalvar(const QString &objectName)
{
    QPushButton *botao = botaoSalvarXml(objectName);
    // Every save button made here starts the same coroutine; the task it returns is not kept.
    connect(botao, &QPushButton::clicked, this, [this] { _salvarXml(); });
    return botao;
}

void FormularioDocumento::secoesDasPartes(QVBoxLayout *coluna)
{
    secaoEmitente(coluna);
    coluna->addWidget(divisor());
    secaoDestinatario(coluna);
    coluna->addWidget(divisor());
    secaoDocumento(coluna);
    coluna->addWidget(divisor());
}

void FormularioDocumento::secoesDeAmbienteEItens(QVBoxLayout *coluna)
{
    secaoSeguranca(coluna);
    coluna->addWidget(divisor());
    secaoResponsavelTecnico(coluna);
    coluna->addWidget(divisor());
    secaoProdutos(coluna);
    coluna->addWidget(divisor());
}

void FormularioDocumento::secoesFinais(QVBoxLayout *coluna)
{
    secaoReforma(coluna);
    coluna->addWidget(divisor());
    secaoPagamentos(coluna);
    coluna->addWidget(divisor());
    secaoObservacoes(coluna);
    coluna->addWidget(botaoSalvar(QStringLiteral("salvarXmlRodape")));
    coluna->addStretch(1);
}

void FormularioDocumento::secaoEmitente(QVBoxLayout *coluna)
{
    const bool obrigatorio = m_modelo.camposObrigatorios;
    coluna->addWidget(_sectionTitle(QStringLiteral("Emitente")));
    m_emitXNome = _tf(QStringLiteral("Razão social"), QStringLiteral("emitXNome"), obrigatorio);
    m_emitCNPJ = _tf(QStringLiteral("CNPJ"), QStringLiteral("emitCNPJ"), obrigatorio);
    m_emitIE = _tf(QStringLiteral("IE"), QStringLiteral("emitIE"), obrigatorio);
    for (CampoTexto *c : {m_emitXNome, m_emitCNPJ, m_emitIE})
        coluna->addWidget(c);
    coluna->addWidget(_sectionSubtitle(QStringLiteral("Endereço do emitente")));
    m_enderEmit = new CamposEndereco(coluna, QStringLiteral("emit"), obrigatorio);
    // The labels follow the layout's meaning of each code.
    m_crtCampo = _buildDropdown(QStringLiteral("CRT:"), QStringLiteral("crt"),
                                {{1, QStringLiteral("Simples Nacional (1)")},
                                 {2, QStringLiteral("Simples Nacional - excesso de sublimite (2)")},
                                 {3, QStringLiteral("Regime Normal (3)")},
                                 {4, QStringLiteral("MEI (4)")}},
                                m_crt);
    connect(m_crtCampo, &CampoSelecao::valorEscolhido, this, [this](const QVariant &v) {
        // No entry chosen gives an invalid value, which falls back to 1, the same as m_crt's
        // default; redesenhar is virtual, so a form's override can react to the new code.
        m_crt = v.isValid() ? v.toInt() : 1;
        redesenhar();
    });
    coluna->addWidget(emLinha(m_crtCampo));
}

void FormularioDocumento::secaoDestinatario(QVBoxLayout *coluna)
{
    const bool obrigatorio = m_modelo.camposObrigatorios;
    coluna->addWidget(_sectionTitle(m_modelo.tituloDestinatario));
    m_destXNome = _tf(QStringLiteral("Nome"), QStringLiteral("destXNome"), obrigatorio);
    m_destCpfCnpj = _tf(m_modelo.rotuloDocumentoDestinatario, QStringLiteral("destCpfCnpj"), obrigatorio);
    m_destIE = _tf(QStringLiteral("I.E."), QStringLiteral("destIE"), obrigatorio);
    for (CampoTexto *c : {m_destXNome, m_destCpfCnpj, m_destIE})
        coluna->addWidget(c);
    m_indIEDestCampo = _buildDropdown(QStringLiteral("Índice I.E:"), QStringLiteral("destIndIEDest"),
                                      {{1, QStringLiteral("1 - Contribuinte ICMS")},
                                       {2, QStringLiteral("2 - Contribuinte ISENTO")},
                                       {9, QStringLiteral("9 - Não Contribuinte ICMS")}},
                                      m_indIEDest);
    connect(m_indIEDestCampo, &CampoSelecao::valorEscolhido, this, [this](const QVariant &v) {
        // No entry chosen counts as 9. Choosing 9 empties the IE field and 2 writes ISENTO into
        // it, while 1 leaves the text as it is: switching from 2 back to 1 keeps ISENTO until the
        // operator edits it.
        m_indIEDest = v.isValid() ? v.toInt() : 9;
        if (m_indIEDest == 9)
            m_destIE->definirTexto(QString());
        else if (m_indIEDest == 2)
            m_destIE->definirTexto(QStringLiteral("ISENTO"));
        redesenhar();
    });
    coluna->addWidget(emLinha(m_indIEDestCampo));
    // The recipient's address comes after its IE row, whereas the emitter's comes before the CRT
    // row.
    m_enderDest = new CamposEndereco(coluna, QStringLiteral("dest"), obrigatorio);
}

void FormularioDocumento::secaoDocumento(QVBoxLayout *coluna)
{
    const bool obrigatorio = m_modelo.camposObrigatorios;
    coluna->addWidget(_sectionTitle(QStringLiteral("Documento")));
    m_nNF = _tf(m_modelo.rotuloNumero, QStringLiteral("nNF"), obrigatorio);
    m_serie = _tf(QStringLiteral("Série"), QStringLiteral("serie"), obrigatorio);
    m_cNF = _tf(QStringLiteral("cNF (8 dígitos)"), QStringLiteral("cNF"), obrigatorio);
    for (CampoTexto *c : {m_nNF, m_serie, m_cNF})
        coluna->addWidget(c);
}

void FormularioDocumento::secaoSeguranca(QVBoxLayout *coluna)
{
    const bool obrigatorio = m_modelo.camposObrigatorios;
    coluna->addWidget(_sectionTitle(QStringLiteral("Segurança e Ambiente")));
    m_ambienteCampo =
        _buildDropdown(QStringLiteral("Ambiente:"), QStringLiteral("tpAmb"),
                       {{1, QStringLiteral("Produção")}, {2, QStringLiteral("Homologação")}}, m_ambiente);
    // The CSC and token texts stay as they are; the save puts them into the chosen pair.
    connect(m_ambienteCampo, &CampoSelecao::valorEscolhido, this, [this](const QVariant &v) {
        // An invalid value reads as 0, so anything but 1 or 2 becomes production (1).
        const int ambiente = v.toInt();
        m_ambiente = ambiente == 1 || ambiente == 2 ? ambiente : 1;
        redesenhar();
    });
    coluna->addWidget(emLinha(m_ambienteCampo));
    m_csc = _tf(QStringLiteral("CSC"), QStringLiteral("csc"), obrigatorio);
    m_csc->definirOculto(true);
    m_idToken = _tf(QStringLiteral("IdToken"), QStringLiteral("idToken"), obrigatorio);
    coluna->addWidget(m_csc);
    coluna->addWidget(m_idToken);
}

void FormularioDocumento::secaoResponsavelTecnico(QVBoxLayout *coluna)
{
    const bool obrigatorio = m_modelo.camposObrigatorios;
    const Instalacao &instalacao = m_ctx.instalacao;
    coluna->addWidget(_sectionTitle(QStringLiteral("Responsável técnico (infRespTec)")));
    m_respTecCNPJ = _tf(QStringLiteral("CNPJ"), QStringLiteral("respTecCNPJ"), obrigatorio);
    // The technician fields start from the installation's settings and a fixed contact;
    // preencherComum does not touch them, so these are what a save stores unless the operator
    // edits them.
    m_respTecCNPJ->definirTexto(instalacao.respTecCnpj);
    m_respTecContato = _tf(QStringLiteral("Contato"), QStringLiteral("respTecXContato"), obrigatorio);
    m_respTecContato->definirTexto(QStringLiteral("Suporte"));
    m_respTecEmail = _tf(QStringLiteral("Email"), QStringLiteral("respTecEmail"), obrigatorio);
    m_respTecEmail->definirTexto(instalacao.respTecEmail);
    m_respTecFone = _tf(QStringLiteral("Telefone"), QStringLiteral("respTecFone"), obrigatorio);
    m_respTecFone->definirTexto(instalacao.respTecFone);
    for (CampoTexto *c : {m_respTecCNPJ, m_respTecContato, m_respTecEmail, m_respTecFone})
        coluna->addWidget(c);
}

void FormularioDocumento::secaoProdutos(QVBoxLayout *coluna)
{
    coluna->addWidget(_sectionTitle(QStringLiteral("Produtos")));
    QPushButton *adicionar = botaoAdicionar(coluna, QStringLiteral("Adicionar produto"),
                                            QStringLiteral("adicionarProduto"), Icone::Adicionar);
    connect(adicionar, &QPushButton::clicked, this, [this] {
        // A document holds at most 990 items; the list stops there, as the imports do.
        if (m_produtos.size() >= maximoDeItens) {
            // Nothing is added at the limit: with 990 items a further tap only shows this message.
            mostrarSnackBar(
                this, QStringLiteral("❌ A nota já tem %1 itens, o máximo por nota.").arg(maximoDeItens));
            return;
        }
        novoProduto();
    });
    // Order matters because the handler receives a position in this list: with produtosAlteraveis
    // the edit action is at 0 and delete at 1, otherwise delete is alone at 0.
    QList<ListaDeLinhas::Acao> acoes;
    if (m_modelo.produtosAlteraveis)
        acoes.append({Icone::Editar, tema::cor::azul, QStringLiteral("Alterar produto"),
                      QStringLiteral("alterarProduto")});
    // The NFC-e form's delete icon has no tooltip.
    acoes.append({Icone::Remover, tema::cor::vermelho,
                  m_modelo.produtosAlteraveis ? QStringLiteral("Excluir produto") : QString(),
                  QStringLiteral("excluirProduto")});
    m_listaProdutos = new ListaDeLinhas(acoes);
    m_listaProdutos->setObjectName(QStringLiteral("listaProdutos"));
    connect(m_listaProdutos, &ListaDeLinhas::acionada, this, [this](qsizetype indice, int acao) {
        // The action is picked by name, not position, so any action other than alterarProduto
        // removes the item.
        if (m_listaProdutos->acoes().at(acao).nome == QLatin1String("alterarProduto"))
            alterarProduto(int(indice));
        else
            removerProduto(int(indice));
    });
    coluna->addWidget(m_listaProdutos);
}

void FormularioDocumento::secaoReforma(QVBoxLayout *coluna)
{
    coluna->addWidget(_sectionSubtitle(QStringLiteral("Reforma Tributária 2026")));
    m_aliquotaIbs = _field(QStringLiteral("Alíquota IBS (%)"), QStringLiteral("aliquotaIbs"), true);
    // These defaults match the fallbacks the save passes to lerAliquota, 0.1 and 0.9, so a blank
    // field and the initial text give the same rates.
    m_aliquotaIbs->definirTexto(QStringLiteral("0.10"));
    m_aliquotaCbs = _field(QStringLiteral("Alíquota CBS (%)"), QStringLiteral("aliquotaCbs"), true);
    m_aliquotaCbs->definirTexto(QStringLiteral("0.90"));
    coluna->addWidget(linhaDupla(m_aliquotaIbs, m_aliquotaCbs));
}

void FormularioDocumento::secaoPagamentos(QVBoxLayout *coluna)
{
    coluna->addWidget(_sectionTitle(QStringLiteral("Pagamentos (detPag)")));
    QPushButton *adicionar = botaoAdicionar(coluna, QStringLiteral("Adicionar pagamento"),
                                            QStringLiteral("adicionarPagamento"), Icone::AdicionarCartao);
    connect(adicionar, &QPushButton::clicked, this, [this] { _adicionarPagamentoDialog(); });
    m_linhasPagamentos = colunaDeLinhas(coluna, QStringLiteral("listaPagamentos"));
}

void FormularioDocumento::secaoObservacoes(QVBoxLayout *coluna)
{
    coluna->addWidget(_sectionTitle(QStringLiteral("Observações")));
    // The note is the only field here left optional.
    m_observacao = _tf(QStringLiteral("Observação"), QStringLiteral("observacao"));
    coluna->addWidget(m_observacao);
}

// Reads every common part except the CRT, the technician and the rates, which keep what the form
// shows.
void FormularioDocumento::preencherComum(const DocumentoState &s)
{
    // Absent optional values show as empty text.
    m_nNF->definirTexto(s.nNF.value_or(QString()));
    m_serie->definirTexto(s.serie.value_or(QString()));
    m_cNF->definirTexto(s.cNF.value_or(QString()));

    // Any stored environment other than 1 or 2 shows as production, and the CSC and token come
    // from the pair of the shown environment: tpAmb 2 shows cscHomo and idTokenHomo.
    m_ambiente = s.tpAmb == 1 || s.tpAmb == 2 ? s.tpAmb : 1;
    m_ambienteCampo->definirValor(m_ambiente);
    m_csc->definirTexto((m_ambiente == 1 ? s.csc : s.cscHomo).value_or(QString()));
    m_idToken->definirTexto((m_ambiente == 1 ? s.idToken : s.idTokenHomo).value_or(QString()));

    m_emitXNome->definirTexto(s.emitXNome.value_or(QString()));
    m_emitCNPJ->definirTexto(s.emitCNPJ.value_or(QString()));
    m_emitIE->definirTexto(s.emitIE.value_or(QString()));
    m_enderEmit->preencher(enderecoEmitente(s));

    m_destXNome->definirTexto(s.destXNome.value_or(QString()));
    m_destCpfCnpj->definirTexto(s.destCpfCnpj.value_or(QString()));
    m_destIE->definirTexto(s.destIE.value_or(QString()));
    // When fiscal::inteiro gives no value the index becomes 9, the drop-down's non-contributor
    // entry.
    m_indIEDest = int(fiscal::inteiro(s.destIndIEDest).value_or(9));
    m_indIEDestCampo->definirValor(m_indIEDest);
    m_enderDest->preencher(enderecoDestinatario(s));

    // Only the member lists change here; they are not drawn until redesenhar runs.
    m_produtos = s.produtos.value_or(QList<ProdutoItem>());
    m_pagamentos = s.pagamentos;
    m_observacao->definirTexto(s.infCplMensagem.value_or(QString()));
}

void FormularioDocumento::salvarPartesENumeracao(DocumentoState &s)
{
    s.setEmitente(aparado(m_emitCNPJ), aparado(m_emitIE), aparado(m_emitXNome));
    s.setEnderEmit(m_enderEmit->valores());
    const QString nome = aparado(m_destXNome);
    // A blank recipient name is stored as CONSUMIDOR, and the IE index goes in as text, so 9
    // becomes "9".
    s.setConsumidor(nome.isEmpty() ? QStringLiteral("CONSUMIDOR") : nome, aparado(m_destCpfCnpj),
                    aparado(m_destIE), QString::number(m_indIEDest));
    s.setEnderDest(m_enderDest->valores());
    s.setNumeracao(aparado(m_nNF), aparado(m_serie), aparado(m_cNF));
    // cNF reaches the state both with the numbering and through its own setter.
    s.setCNF(aparado(m_cNF));
}

void FormularioDocumento::salvarAmbienteETecnico(DocumentoState &s)
{
    // Read once so that the same trimmed values go to the environment pair and to the security
    // setter.
    const QString csc = aparado(m_csc);
    const QString token = aparado(m_idToken);
    s.setTpAmb(m_ambiente);
    // Only the pair of the chosen environment is written; the other pair keeps its stored CSC and
    // token, which preencherComum shows again when a reopened state has that environment.
    if (m_ambiente == 1) {
        s.setCSC(csc);
        s.setIdToken(token);
    } else {
        s.setCSCHomo(csc);
        s.setIdTokenHomo(token);
    }
    s.setCRT(m_crt);
    s.setRespTec(aparado(m_respTecCNPJ), aparado(m_respTecContato), aparado(m_respTecEmail),
                 aparado(m_respTecFone));
    // The security setter is chosen by the same environment, and receives the numbering along with
    // the pair.
    if (m_ambiente == 1)
        s.setDocSegurancaProd(aparado(m_nNF), aparado(m_serie), aparado(m_cNF), csc, token, m_ambiente);
    else
        s.setDocSegurancaHomo(aparado(m_nNF), aparado(m_serie), aparado(m_cNF), csc, token, m_ambiente);
}

void FormularioDocumento::salvarInformacoesComplementares(DocumentoState &s)
{
    // The rates serve this text only; the state keeps none.
    const double ibs = lerAliquota(m_aliquotaIbs->texto(), 0.1);
    // A blank or unreadable rate takes its default: with IBS blank and CBS typed as 1,5 the text
    // is composed with 0.1 and 1.5.
    const double cbs = lerAliquota(m_aliquotaCbs->texto(), 0.9);
    // The note is passed untrimmed; the composer trims the whole text.
    s.setInfCplMensagem(textoInformacoesComplementares(m_observacao->texto(), m_ambiente, ibs, cbs,
                                                       m_modelo.fraseHomologacao));
}

void FormularioDocumento::salvarListas(DocumentoState &s)
{
    s.setProdutos(m_produtos);
    s.setPagamentos(m_pagamentos);
}

void FormularioDocumento::redesenhar()
{
    // Every item card is rebuilt as a value and handed over at once; the list widget compares them
    // with what it shows.
    QList<ListaDeLinhas::Linha> cartoes;
    cartoes.reserve(m_produtos.size());
    for (const ProdutoItem &item : std::as_const(m_produtos))
        cartoes.append(linhaProduto(item));
    m_listaProdutos->definirLinhas(cartoes);
    // Payment lines are not compared: all are deleted and rebuilt, so their 1-based names follow
    // the current order, and after removing the second of three the third becomes pagamento2.
    esvaziar(m_linhasPagamentos);
    for (int i = 0; i < m_pagamentos.size(); ++i) {
        const PagamentoItem &p = m_pagamentos.at(i);
        QString texto = QStringLiteral("tPag=") + p.value(QStringLiteral("tPag")) +
                        QStringLiteral(" | vPag=") + p.value(QStringLiteral("vPag"));
        // xPag shows only for payments that carry it, e.g. "tPag=99 | vPag=10.00 | xPag=Vale".
        if (p.contains(QStringLiteral("xPag")))
            texto += QStringLiteral(" | xPag=") + p.value(QStringLiteral("xPag"));
        const AcaoLinha excluir{Icone::Remover, tema::cor::vermelho, QString(),
                                QStringLiteral("excluirPagamento%1").arg(i + 1), [this, i] {
                                    if (i < m_pagamentos.size())
                                        m_pagamentos.removeAt(i);
                                    redesenhar();
                                }};
        m_linhasPagamentos->addWidget(
            linhaDeLista(QStringLiteral("pagamento%1").arg(i + 1), QString(), {texto}, {excluir}));
    }
}

// Does nothing here; forms whose items can be changed override it.
void FormularioDocumento::alterarProduto(int) {}

void FormularioDocumento::removerProduto(int indice)
{
    // An out-of-range index is ignored, but the list is still redrawn.
    if (indice >= 0 && indice < m_produtos.size())
        m_produtos.removeAt(indice);
    redesenhar();
}

QCoro::Task<> FormularioDocumento::_adicionarPagamentoDialog()
{
    // The dialog is awaited while the form can be destroyed; the QPointer is null then, and the
    // result is dropped just as a cancelled dialog is.
    QPointer<FormularioDocumento> self(this);
    const std::optional<PagamentoItem> pagamento = co_await dialogoPagamento(this);
    if (!self || !pagamento)
        co_return;
    m_pagamentos.append(*pagamento);
    redesenhar();
}

QCoro::Task<> FormularioDocumento::_salvarXml()
{
    QPointer<FormularioDocumento> self(this);
    // Takes focus from the field being edited before the fields are read.
    if (QWidget *foco = QApplication::focusWidget())
        foco->clearFocus();
    try {
        _salvarCamposNoEstado();
    } catch (const std::exception &e) {
        // A typed amount that is no number is named; the state and the files stay as they were.
        mostrarSnackBar(this, QStringLiteral("❌ Erro ao salvar XML: ") + textoDoErro(e));
        co_return;
    }

    DocumentoState &estado = m_estado;
    // Awaited: the form may be gone when this returns, so members are touched only after the
    // QPointer check.
    const std::optional<QString> pasta = co_await pastaDasNotas(m_ctx.plataforma, this, estado);
    // The rest reads the screen's lists and shows its messages.
    if (!pasta || !self)
        co_return;

    // The emission time is taken after the folder prompt, at the moment the document is built.
    const QString dhEmi = fiscal::_formatDhEmiSp(QDateTime::currentDateTime());
    QString xml;
    try {
        xml = montarDocumento(dhEmi);
    } catch (const std::exception &e) {
        // The builder refuses a state it cannot write as a document the tax authority accepts,
        // naming the field; nothing is written.
        mostrarSnackBar(this, QStringLiteral("❌ Erro ao salvar XML: ") + textoDoErro(e));
        co_return;
    }
    // The file is named after the key the document carries, which the builder has just kept.
    const QString chave = estado.chaveAcesso.value_or(QString());
    const QString caminho = caminhos::arquivoDocumento(*pasta, chave, QStringLiteral("Nfe"));
    // A blocked write returns with no message from here; otherwise success shows the path the
    // write reports and failure its error text.
    const GravacaoDocumento gravacao = gravarDocumentoProtegido(this, caminho, xml);
    if (gravacao.bloqueado)
        co_return;
    if (gravacao.erro.isEmpty())
        mostrarSnackBar(this, QStringLiteral("✅ XML sincronizado salvo em: ") + gravacao.caminho);
    else
        mostrarSnackBar(this, QStringLiteral("❌ Erro ao salvar XML: ") + gravacao.erro);
}
