/*
 * Supplies the building blocks the document forms share: section titles, text and number fields,
 * drop-downs, rows that set widgets side by side, a collapsible panel, the cards of item lists,
 * and address fields that move an Endereco between state and screen. The coroutines
 * abrirDialogoCampos and dialogoPagamento open a dialog of text fields and resume with the trimmed
 * values, or with nothing when it is cancelled or its fields are gone.
 * textoInformacoesComplementares rebuilds the additional-information text so the homologation
 * phrase and the IBS/CBS notice each appear at most once, at its end. lerAliquota turns typed text
 * into a rate, with a fallback.
 */
#include "modules/formulario.h"

#include "fiscal/regras.h"
#include "modules/documento_state.h"
#include "ui/dialogos.h"
#include "ui/tema.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace formulario {

QLabel *_sectionTitle(const QString &texto)
{
    return tituloSecao(texto, tema::esquema().sobreSuperficie, 16);
}

QLabel *_sectionSubtitle(const QString &texto)
{
    auto *rotulo = new QLabel(texto);
    rotulo->setProperty("papel", QStringLiteral("subtituloSecao"));
    rotulo->setStyleSheet(QStringLiteral("font-style: italic;"));
    rotulo->setWordWrap(true);
    return rotulo;
}

CampoTexto *_tf(const QString &rotulo, const QString &objectName, bool obrigatorio)
{
    // A required field checks itself each time editing of its line ends; the connection uses the
    // field as context, so it goes with the field. A field that is not required gets no check
    // here.
    auto *campo = new CampoTexto(rotulo, objectName);
    if (obrigatorio) {
        campo->definirObrigatorio(true);
        QObject::connect(campo->linha(), &QLineEdit::editingFinished, campo, [campo] { campo->validar(); });
    }
    return campo;
}

CampoTexto *_field(const QString &rotulo, const QString &objectName, bool obrigatorio)
{
    CampoTexto *campo = _tf(rotulo, objectName, obrigatorio);
    // The hint only asks on-screen keyboards for numeric input; it does not stop other characters
    // from being typed, so the value still has to be parsed when read.
    campo->linha()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return campo;
}

CampoSelecao *_buildDropdown(const QString &rotulo, const QString &objectName,
                             const QList<EntradaSelecao> &entradas, const QVariant &inicial)
{
    auto *campo = new CampoSelecao(rotulo, objectName);
    // Entries go in the order given, and the initial value is chosen only once they are all there.
    for (const EntradaSelecao &entrada : entradas)
        campo->adicionar(entrada.texto, entrada.valor);
    campo->definirValor(inicial);
    return campo;
}

QWidget *emLinha(CampoSelecao *campo)
{
    auto *linha = new QWidget;
    auto *h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto *rotulo = new QLabel(campo->rotulo());
    rotulo->setProperty("papel", QStringLiteral("rotuloLinha"));
    h->addWidget(rotulo);
    // The label stands before the drop-down, so its own one above it is not shown.
    if (auto *proprio = campo->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        proprio->hide();
    h->addWidget(campo);
    // The stretch keeps label and drop-down at their natural widths on the left of the row.
    h->addStretch(1);
    return linha;
}

QWidget *linhaDupla(QWidget *esquerda, QWidget *direita)
{
    auto *linha = new QWidget;
    auto *h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    // Both sides get stretch 1, so they share the row's width evenly.
    h->addWidget(esquerda, 1);
    h->addWidget(direita, 1);
    return linha;
}

QPushButton *botaoSalvarXml(const QString &objectName)
{
    return criarBotao(QStringLiteral("SALVAR XML"), objectName, EstiloBotao::Preenchido, Icone::Salvar,
                      tema::cor::azulEscuro);
}

CamposEndereco::CamposEndereco(QVBoxLayout *coluna, const QString &prefixo, bool obrigatorio)
{
    // Each field's object name is the prefix plus its suffix; a prefix "emit", for example, gives
    // "emitXLgr".
    const auto campo = [&](const char *rotulo, const char *sufixo) {
        CampoTexto *c = _tf(QString::fromUtf8(rotulo), prefixo + QLatin1String(sufixo), obrigatorio);
        coluna->addWidget(c);
        return c;
    };
    m_xLgr = campo("Logradouro", "XLgr");
    m_nro = campo("Número", "Nro");
    m_xBairro = campo("Bairro", "XBairro");
    m_cMun = campo("cMun", "CMun");
    m_xMun = campo("Município", "XMun");
    m_uf = campo("UF", "UF");
    m_cep = campo("CEP", "CEP");
    m_cPais = campo("cPais", "CPais");
    m_xPais = campo("xPais", "XPais");
    m_fone = campo("Telefone (fone)", "Fone");
    // Country code and name start at "1058" and "Brasil", the same defaults preencher and valores
    // fall back to.
    m_cPais->definirTexto(QStringLiteral("1058"));
    m_xPais->definirTexto(QStringLiteral("Brasil"));
}

void CamposEndereco::preencher(const Endereco &e)
{
    // Every absent part clears its field, except the country code and name, which show "1058" and
    // "Brasil".
    m_xLgr->definirTexto(e.xLgr.value_or(QString()));
    m_nro->definirTexto(e.nro.value_or(QString()));
    m_xBairro->definirTexto(e.xBairro.value_or(QString()));
    m_cMun->definirTexto(e.cMun.value_or(QString()));
    m_xMun->definirTexto(e.xMun.value_or(QString()));
    m_uf->definirTexto(e.UF.value_or(QString()));
    m_cep->definirTexto(e.CEP.value_or(QString()));
    m_cPais->definirTexto(e.cPais.value_or(QStringLiteral("1058")));
    m_xPais->definirTexto(e.xPais.value_or(QStringLiteral("Brasil")));
    m_fone->definirTexto(e.fone.value_or(QString()));
}

Endereco CamposEndereco::valores() const
{
    // Each part is trimmed; a blank country code or name becomes its default, so those two are
    // never empty, while the other parts come back as empty strings rather than absent.
    const auto texto = [](const CampoTexto *c) { return c->texto().trimmed(); };
    const auto ouPadrao = [&](const CampoTexto *c, const QString &padrao) {
        const QString t = texto(c);
        return t.isEmpty() ? padrao : t;
    };
    return Endereco{.xLgr = texto(m_xLgr),
                    .nro = texto(m_nro),
                    .xBairro = texto(m_xBairro),
                    .cMun = texto(m_cMun),
                    .xMun = texto(m_xMun),
                    .UF = texto(m_uf),
                    .CEP = texto(m_cep),
                    .cPais = ouPadrao(m_cPais, QStringLiteral("1058")),
                    .xPais = ouPadrao(m_xPais, QStringLiteral("Brasil")),
                    .fone = texto(m_fone)};
}

Endereco enderecoEmitente(const DocumentoState &s)
{
    // The aggregate is positional: its order must stay xLgr, nro, xBairro, cMun, xMun, UF, CEP,
    // cPais, xPais, fone, the field order of Endereco, or values land in the wrong parts without
    // any error.
    return Endereco{s.emitXLgr, s.emitNro, s.emitXBairro, s.emitCMun,  s.emitXMun,
                    s.emitUF,   s.emitCEP, s.emitCPais,   s.emitXPais, s.emitFone};
}

Endereco enderecoDestinatario(const DocumentoState &s)
{
    return Endereco{s.destXLgr, s.destNro, s.destXBairro, s.destCMun,  s.destXMun,
                    s.destUF,   s.destCEP, s.destCPais,   s.destXPais, s.destFone};
}

PainelExpansivel::PainelExpansivel(const QString &titulo, Icone iconeTitulo, const QString &objectName,
                                   bool aberto, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(8);
    auto *linha = new QHBoxLayout;
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    // The header is a checkable button whose checked state is the panel's open state; aberto reads
    // it back and definirAberto sets it.
    m_cabecalho = new QToolButton(this);
    m_cabecalho->setObjectName(objectName + QStringLiteral("Cabecalho"));
    m_cabecalho->setText(titulo);
    m_cabecalho->setIcon(icone(iconeTitulo, tema::esquema().sobreSuperficie));
    m_cabecalho->setIconSize(QSize(22, 22));
    m_cabecalho->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_cabecalho->setCheckable(true);
    m_cabecalho->setAutoRaise(true);
    m_cabecalho->setCursor(Qt::PointingHandCursor);
    m_cabecalho->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_cabecalho->setStyleSheet(
        QStringLiteral("QToolButton { font-weight: bold; text-align: left; padding: 8px; "
                       "border: none; background: transparent; }"));
    linha->addWidget(m_cabecalho, 1);
    // The arrow at the end shows whether the panel is open, and opens or closes it too.
    m_seta = new QToolButton(this);
    m_seta->setObjectName(objectName + QStringLiteral("Seta"));
    m_seta->setAutoRaise(true);
    m_seta->setCursor(Qt::PointingHandCursor);
    linha->addWidget(m_seta);
    coluna->addLayout(linha);
    m_corpo = new QWidget(this);
    m_corpo->setObjectName(objectName + QStringLiteral("Conteudo"));
    m_coluna = new QVBoxLayout(m_corpo);
    m_coluna->setContentsMargins(8, 0, 8, 8);
    m_coluna->setSpacing(12);
    coluna->addWidget(m_corpo);
    connect(m_cabecalho, &QToolButton::toggled, this, [this](bool v) {
        m_corpo->setVisible(v);
        m_seta->setArrowType(v ? Qt::UpArrow : Qt::DownArrow);
    });
    // Clicking the arrow toggles the header, so both ways of opening go through the same toggled
    // handler.
    connect(m_seta, &QToolButton::clicked, this, [this] { m_cabecalho->toggle(); });
    definirAberto(aberto);
    // A new checkable button starts unchecked, so definirAberto(false) changes nothing and emits
    // no toggled; body and arrow are therefore set here for both cases.
    m_corpo->setVisible(aberto);
    m_seta->setArrowType(aberto ? Qt::UpArrow : Qt::DownArrow);
}

bool PainelExpansivel::aberto() const
{
    return m_cabecalho->isChecked();
}

void PainelExpansivel::definirAberto(bool aberto)
{
    m_cabecalho->setChecked(aberto);
}

QWidget *linhaDeLista(const QString &objectName, const QString &titulo, const QStringList &linhas,
                      const QList<AcaoLinha> &acoes, const QString &destaque)
{
    auto *cartao = new QFrame;
    cartao->setObjectName(objectName);
    auto *h = new QHBoxLayout(cartao);
    h->setContentsMargins(8, 4, 4, 4);
    h->setSpacing(8);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    const auto rotulo = [&](const QString &texto, const QString &nome, const QString &estilo) {
        auto *r = new QLabel(texto);
        r->setObjectName(nome);
        // Plain text, so descriptions holding markup characters show as typed.
        r->setTextFormat(Qt::PlainText);
        r->setWordWrap(true);
        if (!estilo.isEmpty())
            r->setStyleSheet(estilo);
        textos->addWidget(r);
    };
    // An empty title or highlight adds no label; each detail line gets its own label, in order.
    if (!titulo.isEmpty())
        rotulo(titulo, QStringLiteral("titulo"), QStringLiteral("font-weight: bold;"));
    for (const QString &linha : linhas)
        rotulo(linha, QStringLiteral("linha"), QString());
    if (!destaque.isEmpty())
        rotulo(destaque, QStringLiteral("destaque"),
               QStringLiteral("font-weight: bold; color: %1;").arg(tema::css(tema::cor::azulAcinzentado)));
    h->addLayout(textos, 1);
    for (const AcaoLinha &a : acoes) {
        auto *botao = new QToolButton(cartao);
        botao->setObjectName(a.objectName);
        botao->setIcon(icone(a.icone, a.cor));
        botao->setIconSize(QSize(22, 22));
        botao->setToolTip(a.dica);
        botao->setAccessibleName(a.dica);
        botao->setAutoRaise(true);
        botao->setCursor(Qt::PointingHandCursor);
        // The action is connected with the card as context, so the connection ends when the card
        // is deleted.
        QObject::connect(botao, &QToolButton::clicked, cartao, a.acao);
        h->addWidget(botao, 0, Qt::AlignVCenter);
    }
    return cartao;
}

void esvaziar(QVBoxLayout *coluna)
{
    // Takes items from the top until the layout is empty; spacers and stretches are simply deleted
    // with their layout item.
    while (QLayoutItem *item = coluna->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the form at once; deleted once the event that asked for it (a tap on one of
            // its own icons, say) is over.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

QCoro::Task<std::optional<QMap<QString, QString>>>
abrirDialogoCampos(QWidget *sobre, QString titulo, QList<CampoDialogo> campos, QString textoConfirmar)
{
    auto *dialogo = new DialogoMaterial(sobre, true);
    dialogo->setObjectName(QStringLiteral("dialogoCampos"));
    dialogo->definirTitulo(titulo);
    auto *rolagem = new QScrollArea;
    rolagem->setObjectName(QStringLiteral("rolagemDialogo"));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto *interno = new QWidget;
    auto *coluna = new QVBoxLayout(interno);
    coluna->setContentsMargins(0, 0, 8, 0);
    coluna->setSpacing(10);
    // A QPointer per field, so after the wait a field deleted with the dialog reads as null
    // instead of dangling.
    QList<QPointer<CampoTexto>> criados;
    for (const CampoDialogo &c : campos) {
        auto *campo = new CampoTexto(c.rotulo, QStringLiteral("dialogo_") + c.chave);
        campo->definirTexto(c.inicial);
        coluna->addWidget(campo);
        criados.append(campo);
    }
    coluna->addStretch(1);
    rolagem->setWidget(interno);
    // The fields stand on the card's own colour, and as many as fit show at once.
    rolagem->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The scroll area is as tall as the fields need, up to 480 pixels; beyond that they scroll.
    rolagem->setMinimumHeight(qMin(interno->sizeHint().height(), 480));
    dialogo->conteudo()->addWidget(rolagem);
    dialogo->adicionarBotao(QStringLiteral("Cancelar"), 0)->setObjectName(QStringLiteral("cancelarDialogo"));
    dialogo->adicionarBotao(textoConfirmar, 1, DialogoMaterial::Estilo::Preenchido)
        ->setObjectName(QStringLiteral("confirmarDialogo"));

    const int resultado = co_await abrirDialogo(dialogo);
    // Cancelar returns 0 and the confirm button 1; any result other than 1 counts as cancelled.
    if (resultado != 1)
        co_return std::nullopt;
    QMap<QString, QString> valores;
    for (qsizetype i = 0; i < campos.size(); ++i) {
        // The dialog is deleted later, so its fields are still there right after the wait.
        if (!criados.at(i))
            co_return std::nullopt;
        // Values are keyed by each field's chave; with a duplicate chave, QMap::insert keeps the
        // later field's text.
        valores.insert(campos.at(i).chave, criados.at(i)->texto().trimmed());
    }
    co_return valores;
}

QCoro::Task<std::optional<PagamentoItem>> dialogoPagamento(QWidget *sobre)
{
    const QList<CampoDialogo> campos{
        {QStringLiteral("tPag"), QStringLiteral("tPag"), QStringLiteral("01")},
        {QStringLiteral("vPag"), QStringLiteral("vPag"), QStringLiteral("0.00")}};
    const QString titulo = QStringLiteral("Adicionar Pagamento");
    const QString confirmar = QStringLiteral("Adicionar");
    // The second dialog opens over the same widget, so it is watched across the first wait.
    QPointer<QWidget> alvo(sobre);
    const std::optional<QMap<QString, QString>> valores =
        co_await abrirDialogoCampos(sobre, titulo, campos, confirmar);
    if (!valores)
        co_return std::nullopt;
    PagamentoItem pagamento{
        {QStringLiteral("tPag"), valores->value(QStringLiteral("tPag"))},
        {QStringLiteral("vPag"), fiscal::numeroDigitadoComPonto(valores->value(QStringLiteral("vPag")))}};
    // The form 99 ("Outros") names its means of payment: asked for until it is given or cancelled.
    if (fiscal::_digitos(pagamento.value(QStringLiteral("tPag"))) == QLatin1String("99")) {
        const QString tituloDescricao = QStringLiteral("Descrição do Pagamento (tPag 99 - Outros)");
        const QList<CampoDialogo> campoDescricao{
            {QStringLiteral("Descrição do meio de pagamento (xPag)"), QStringLiteral("xPag"), QString()}};
        QString xPag;
        // An empty description, after trimming, opens the dialog again; cancelling it drops the
        // whole payment, not only the description.
        while (xPag.isEmpty()) {
            if (!alvo)
                co_return std::nullopt;
            const std::optional<QMap<QString, QString>> descricao =
                co_await abrirDialogoCampos(alvo.data(), tituloDescricao, campoDescricao, confirmar);
            if (!descricao)
                co_return std::nullopt;
            xPag = descricao->value(QStringLiteral("xPag"));
        }
        pagamento.insert(QStringLiteral("xPag"), xPag);
    }
    co_return pagamento;
}

QString textoInformacoesComplementares(const QString &observacao, int ambiente, double aliquotaIbs,
                                       double aliquotaCbs, const QString &fraseHomologacao)
{
    // Compiled once; the rates inside the parentheses may be any text without parentheses, so a
    // notice written earlier with other rates is removed too.
    static const QRegularExpression fraseIbsCbs(QStringLiteral(
        "\\s*Destaque de IBS \\([^()]*%\\) e CBS \\([^()]*%\\) para fins de teste e apuração do "
        "período de transição, conforme Lei Complementar nº 214/2025\\. Tributos sem impacto no "
        "valor total da nota em 2026\\."));
    // Escaped so the phrase's dots and other symbols match literally; built on each call because
    // the phrase comes from the caller.
    const QRegularExpression homologacao(QStringLiteral("\\s*") +
                                         QRegularExpression::escape(fraseHomologacao));
    QString texto = observacao.trimmed();
    texto.remove(fraseIbsCbs);
    texto.remove(homologacao);
    texto = texto.trimmed();
    // Example: an empty observation in ambiente 1 yields the notice alone; the same call on its
    // own result gives that result again, since both phrases are removed before they are added
    // back.
    if (ambiente == 2)
        texto = (texto + QLatin1Char(' ') + fraseHomologacao).trimmed();
    texto += QStringLiteral(" Destaque de IBS (") + fiscal::_fixo(aliquotaIbs, 1) +
             QStringLiteral("%) e CBS (") + fiscal::_fixo(aliquotaCbs, 1) +
             QStringLiteral("%) para fins de teste e apuração do período de transição, conforme Lei "
                            "Complementar nº 214/2025. Tributos sem impacto no valor total da nota em 2026.");
    return texto.trimmed();
}

double lerAliquota(const QString &texto, double padrao)
{
    // Blank text gives padrao, and so does text lerNumeroDigitado cannot read, so a mistyped rate
    // falls back to the default without notice.
    if (texto.trimmed().isEmpty())
        return padrao;
    return fiscal::lerNumeroDigitado(texto).value_or(padrao);
}

} // namespace formulario
