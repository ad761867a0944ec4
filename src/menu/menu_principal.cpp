/*
 * Builds the home screen as a scrollable column of menu cards, one per EntradaMenu in list order,
 * each numbered and opening its screen through the navigation when clicked. CartaoMenu is a push
 * button whose label and arrow are recoloured when its enabled state changes or the theme scheme
 * changes. entradasPadrao supplies the fifteen factories of this program. An entry whose factory
 * is empty still gets a card, but a disabled one.
 */
#include "menu/menu_principal.h"

#include "modules/certificado_page.h"
#include "modules/danfe_renderer_nfe_page.h"
#include "modules/danfe_renderer_page.h"
#include "modules/entrada_dados_nfe_page.h"
#include "modules/entrada_dados_page.h"
#include "modules/sefaz_transmitter_nfe_page.h"
#include "modules/sefaz_transmitter_page.h"
#include "modules/sol_canc_nfce_page.h"
#include "modules/sol_canc_nfe_page.h"
#include "modules/xml_gerador_nfe_page.h"
#include "modules/xml_gerador_page.h"
#include "modules/xml_signer_nfe_page.h"
#include "modules/xml_signer_page.h"
#include "modules/xml_validator_nfe_page.h"
#include "modules/xml_validator_page.h"
#include "ui/icones.h"
#include "ui/navegacao.h"
#include "ui/tema.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A menu card: the label in bold and a forward arrow at its end, on a light blue tint.
class CartaoMenu : public QPushButton
{
public:
    // The card holds a horizontal row of a stretching bold label and a trailing arrow icon. Both
    // are repainted by atualizarAparencia, which runs here, on every enabled change and on every
    // scheme change.
    CartaoMenu(const QString &texto, QWidget *parent) : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(56);
        const QColor tinta(0x03, 0xA9, 0xF4, 51); // light blue at 20 percent
        const QColor tintaHover(0x03, 0xA9, 0xF4, 80);
        const tema::Esquema &e = tema::esquema();
        // Min and max height in the stylesheet pin the card at 58 pixels. Disabled cards get a
        // grey tint in place of the blue one.
        setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border-radius: 12px; padding: 0; min-height: 58px; "
                           "max-height: 58px; }"
                           "QPushButton:hover { background: %2; }"
                           "QPushButton:disabled { background: %3; }")
                .arg(tema::css(tinta), tema::css(tintaHover), tema::css(QColor(0x9E, 0x9E, 0x9E, 40))));
        auto *linha = new QHBoxLayout(this);
        linha->setContentsMargins(16, 8, 16, 8);
        m_rotulo = new QLabel(texto, this);
        m_rotulo->setObjectName(QStringLiteral("rotuloMenu"));
        // Without this the label would take the mouse press and the click would never reach the
        // button.
        m_rotulo->setAttribute(Qt::WA_TransparentForMouseEvents);
        linha->addWidget(m_rotulo, 1);
        m_seta = new QLabel(this);
        m_seta->setAttribute(Qt::WA_TransparentForMouseEvents);
        linha->addWidget(m_seta);
        // The enabled text colour is cached so that atualizarAparencia can switch between it and
        // grey without reading the scheme again. The scheme callback below refreshes it.
        m_corTexto = e.sobreSuperficie;
        atualizarAparencia();
        tema::aoMudarEsquema(this, [this] {
            m_corTexto = tema::esquema().sobreSuperficie;
            atualizarAparencia();
        });
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // The base handler runs first so the button's own enabled-state handling is kept before
        // the colours are redone.
        QPushButton::changeEvent(event);
        if (event->type() == QEvent::EnabledChange)
            atualizarAparencia();
    }

private:
    void atualizarAparencia()
    {
        // A disabled card uses the fixed grey whatever the scheme, for both the label and the
        // arrow.
        const QColor cor = isEnabled() ? m_corTexto : tema::cor::cinza;
        m_rotulo->setStyleSheet(
            QStringLiteral("font-weight: bold; font-size: 15px; color: %1;").arg(tema::css(cor)));
        // The arrow pixmap is rebuilt at 22 pixels in the same colour as the label, so the two
        // always match.
        m_seta->setPixmap(pixmapIcone(Icone::Avancar, cor, 22));
    }

    QLabel *m_rotulo = nullptr;
    QLabel *m_seta = nullptr;
    QColor m_corTexto;
};

} // namespace

MenuPrincipal::MenuPrincipal(Contexto &ctx, QList<EntradaMenu> entradas, QWidget *parent)
    : Tela(ctx, titulo, parent, false)
{
    setObjectName(QStringLiteral("menuPrincipal"));
    QVBoxLayout *coluna = colunaRolavel(16);
    coluna->setSpacing(10);
    // Numbering starts at 1 and follows list order, giving object names menuItem1, menuItem2 and
    // so on.
    int numero = 1;
    for (const EntradaMenu &entrada : entradas)
        coluna->addWidget(_menuItem(entrada.texto, entrada.tela, numero++));
    coluna->addStretch(1);
}

// Makes one card, whose object name carries the number and whose accessible name is the label
// text.
QWidget *MenuPrincipal::_menuItem(const QString &texto, const FabricaTela &tela, int numero)
{
    auto *cartao = new CartaoMenu(texto, this);
    cartao->setObjectName(QStringLiteral("menuItem%1").arg(numero));
    cartao->setAccessibleName(texto);
    // An empty std::function converts to false, so an entry without a factory yields a disabled
    // card.
    cartao->setEnabled(static_cast<bool>(tela));
    // The factory is captured by value so the lambda keeps it after the entry list is gone. The
    // check repeats the empty test before calling it.
    connect(cartao, &QPushButton::clicked, this, [this, tela] {
        if (tela)
            m_ctx.navegacao.abrir(tela(m_ctx));
    });
    return cartao;
}

// The labels carry their own numbers 1 to 15, which match the menuItem object names only when this
// list is used unchanged. Entries 2 to 8 are the NFC-e screens and 9 to 15 the NFe ones.
QList<EntradaMenu> MenuPrincipal::entradasPadrao()
{
    return {
        {QStringLiteral("1. Parâmetros Módulo"),
         [](Contexto &c) -> QWidget * { return new CertificadoPage(c); }},
        {QStringLiteral("2. Entrada Dados NFC-e"),
         [](Contexto &c) -> QWidget * { return new EntradaDadosPage(c); }},
        {QStringLiteral("3. Cancelamento NFC-e"),
         [](Contexto &c) -> QWidget * { return new SolCancNfcePage(c); }},
        {QStringLiteral("4. Gerar XML NFC-e"),
         [](Contexto &c) -> QWidget * { return new XmlGeradorPage(c); }},
        {QStringLiteral("5. Validar XML NFC-e"),
         [](Contexto &c) -> QWidget * { return new XmlValidatorPage(c); }},
        {QStringLiteral("6. Assinar XML NFC-e"),
         [](Contexto &c) -> QWidget * { return new XmlSignerPage(c); }},
        {QStringLiteral("7. Transmitir NFC-e - SEFAZ-SP"),
         [](Contexto &c) -> QWidget * { return new SefazTransmitterPage(c); }},
        {QStringLiteral("8. Visualizar NFC-e - DANFE"),
         [](Contexto &c) -> QWidget * { return new DanfeRendererPage(c); }},
        {QStringLiteral("9. Entrada Dados NFe"),
         [](Contexto &c) -> QWidget * { return new EntradaDadosNfePage(c); }},
        {QStringLiteral("10. Cancelamento NFe"),
         [](Contexto &c) -> QWidget * { return new SolCancNfePage(c); }},
        {QStringLiteral("11. Gerar XML NFe"),
         [](Contexto &c) -> QWidget * { return new XmlGeradorNfePage(c); }},
        {QStringLiteral("12. Validar XML NFe"),
         [](Contexto &c) -> QWidget * { return new XmlValidatorNfePage(c); }},
        {QStringLiteral("13. Assinar XML NFe"),
         [](Contexto &c) -> QWidget * { return new XmlSignerNfePage(c); }},
        {QStringLiteral("14. Transmitir NFe - SEFAZ-SP"),
         [](Contexto &c) -> QWidget * { return new SefazTransmitterNfePage(c); }},
        {QStringLiteral("15. Visualizar NFe - DANFE"),
         [](Contexto &c) -> QWidget * { return new DanfeRendererNfePage(c); }},
    };
}
