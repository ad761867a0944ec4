/*
 * Building blocks of the forms. Their look comes from the dynamic properties "papel" and
 * "variante", which a style sheet can select on. `CampoTexto` stacks a label, a line edit and a
 * hidden error label. Once `validar` has shown the error, each edit validates again, so the
 * message goes away as soon as the field is filled. `CampoSelecao` wraps a combo box and reports
 * the chosen entry's data.
 */
#include "ui/campos.h"

#include "ui/tema.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QLabel *tituloSecao(const QString &texto, const QColor &cor, int pontos)
{
    auto *rotulo = new QLabel(texto);
    rotulo->setProperty("papel", QStringLiteral("tituloSecao"));
    // In the scheme's text colour the title takes the labels' colour, which follows the scheme.
    QString estilo = QStringLiteral("font-weight: bold; font-size: %1pt;").arg(pontos);
    if (cor != tema::esquema().sobreSuperficie)
        estilo += QStringLiteral(" color: %1;").arg(tema::css(cor));
    rotulo->setStyleSheet(estilo);
    rotulo->setWordWrap(true);
    return rotulo;
}

QFrame *divisor()
{
    auto *linha = new QFrame();
    linha->setProperty("papel", QStringLiteral("divisor"));
    linha->setFrameShape(QFrame::NoFrame);
    // One pixel high and without a frame; its colour comes only from the style sheet.
    linha->setFixedHeight(1);
    return linha;
}

QPushButton *criarBotao(const QString &texto, const QString &objectName, EstiloBotao estilo,
                        std::optional<Icone> iconeBotao, const QColor &corFundo)
{
    auto *botao = new QPushButton(texto);
    botao->setObjectName(objectName);
    botao->setCursor(Qt::PointingHandCursor);
    const tema::Esquema &e = tema::esquema();
    // The icon colour follows each variant's text colour: `sobrePrimaria` when filled, `primaria`
    // for outline and text buttons.
    QColor corIcone = e.sobrePrimaria;
    if (estilo == EstiloBotao::Contorno) {
        botao->setProperty("variante", QStringLiteral("contorno"));
        corIcone = e.primaria;
    } else if (estilo == EstiloBotao::Texto) {
        botao->setProperty("variante", QStringLiteral("texto"));
        corIcone = e.primaria;
    }
    // A custom background applies only to filled buttons and is ignored for the other variants.
    if (corFundo.isValid() && estilo == EstiloBotao::Preenchido) {
        // Lightness runs from 0 to 255. The default section colour 0x607D8B has lightness (139 +
        // 96) / 2 = 117, so it gets white text.
        const QColor texto = corFundo.lightness() > 170 ? QColor(Qt::black) : QColor(Qt::white);
        // A disabled button keeps the greyed look of the theme instead of its own colour.
        botao->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; }"
                           "QPushButton:hover { background: %3; }"
                           "QPushButton:disabled { background: %4; color: %5; }")
                .arg(tema::css(corFundo), tema::css(texto), tema::css(corFundo.darker(112)),
                     tema::css(e.escuro ? QColor(0x2B, 0x29, 0x30) : QColor(0xE6, 0xE1, 0xE5)),
                     tema::css(e.escuro ? QColor(0x78, 0x75, 0x7C) : QColor(0x9E, 0x9A, 0xA0))));
        // The icon takes the same black or white as the text, so it stays readable on the custom
        // background.
        corIcone = texto;
    }
    if (iconeBotao) {
        botao->setIcon(icone(*iconeBotao, corIcone));
        botao->setIconSize(QSize(18, 18));
    }
    return botao;
}

CampoTexto::CampoTexto(const QString &rotulo, const QString &objectName, QWidget *parent) : QWidget(parent)
{
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(3);
    m_rotulo = new QLabel(rotulo, this);
    m_rotulo->setProperty("papel", QStringLiteral("rotuloCampo"));
    coluna->addWidget(m_rotulo);
    m_linha = new QLineEdit(this);
    m_linha->setObjectName(objectName);
    m_linha->setAccessibleName(rotulo);
    coluna->addWidget(m_linha);
    m_erro = new QLabel(this);
    m_erro->setProperty("papel", QStringLiteral("erroCampo"));
    m_erro->hide();
    coluna->addWidget(m_erro);
    // The buddy makes a mnemonic in the label move focus to the line edit.
    m_rotulo->setBuddy(m_linha);
    // Validation only runs again while the error is showing, so typing never makes the message
    // appear early. The signal is emitted after the check.
    connect(m_linha, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (!m_erro->isHidden())
            validar();
        emit textoAlterado(t);
    });
}

QString CampoTexto::texto() const
{
    return m_linha->text();
}

void CampoTexto::definirTexto(const QString &texto)
{
    m_linha->setText(texto);
}

void CampoTexto::definirDica(const QString &dica)
{
    m_linha->setPlaceholderText(dica);
}

void CampoTexto::definirSomenteLeitura(bool somenteLeitura)
{
    m_linha->setReadOnly(somenteLeitura);
    // Read-only also takes the field out of the tab order.
    m_linha->setFocusPolicy(somenteLeitura ? Qt::NoFocus : Qt::StrongFocus);
}

void mascararTexto(QLineEdit *linha)
{
    linha->setEchoMode(QLineEdit::Password);
    linha->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
}

void CampoTexto::definirOculto(bool oculto)
{
    if (oculto)
        mascararTexto(m_linha);
    else
        m_linha->setEchoMode(QLineEdit::Normal);
}

void CampoTexto::definirObrigatorio(bool obrigatorio)
{
    m_obrigatorio = obrigatorio;
}

bool CampoTexto::validar()
{
    // A field that is not required always passes; text made only of blanks counts as empty.
    const bool preenchido = !m_obrigatorio || !m_linha->text().trimmed().isEmpty();
    m_erro->setText(preenchido ? QString() : QStringLiteral("Obrigatório"));
    m_erro->setVisible(!preenchido);
    return preenchido;
}

QString CampoTexto::rotulo() const
{
    return m_rotulo->text();
}

QString CampoTexto::mensagemErro() const
{
    // Empty while no message is showing, even if text was set earlier.
    return m_erro->isHidden() ? QString() : m_erro->text();
}

CampoSelecao::CampoSelecao(const QString &rotulo, const QString &objectName, QWidget *parent)
    : QWidget(parent)
{
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(3);
    m_rotulo = new QLabel(rotulo, this);
    m_rotulo->setProperty("papel", QStringLiteral("rotuloCampo"));
    coluna->addWidget(m_rotulo);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(objectName);
    m_combo->setAccessibleName(rotulo);
    coluna->addWidget(m_combo);
    // `activated` fires only on the user's choice, even when the same entry is chosen again, and
    // never for `definirValor`.
    connect(m_combo, &QComboBox::activated, this,
            [this](int indice) { emit valorEscolhido(m_combo->itemData(indice)); });
}

void CampoSelecao::adicionar(const QString &texto, const QVariant &valor)
{
    m_combo->addItem(texto, valor);
}

QVariant CampoSelecao::valor() const
{
    return m_combo->currentData();
}

void CampoSelecao::definirValor(const QVariant &valor)
{
    // An unknown value makes `findData` return -1, which clears the selection; `valor()` then
    // returns an invalid `QVariant`.
    m_combo->setCurrentIndex(m_combo->findData(valor));
}

QString CampoSelecao::rotulo() const
{
    return m_rotulo->text();
}
