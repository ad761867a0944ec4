#include "modules/xml_signer_page.h"

#include "fiscal/regras.h"
#include "fiscal/xml_leitura.h"
#include "modules/nfce_state.h"
#include "modules/sefaz_transmitter_page.h"
#include "modules/xml_signer.h"
#include "ui/blocos_tela.h"
#include "ui/navegacao.h"
#include "ui/snack_bar.h"
#include "ui/tema.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// The QR-code text of the signed XML (read in a worker).
std::optional<QString> lerQrCode(const QString &xmlAssinado)
{
    QString erro;
    const std::optional<QString> qrCode = XmlSignerPage::_extrairQrCodeDoXml(xmlAssinado, &erro);
    if (!erro.isEmpty())
        qDebug().noquote() << QStringLiteral("Erro ao extrair QRCode do XML: ") + erro;
    return qrCode;
}

// The NFC-e keeps the QR-code text of its signed XML, without notifying; an XML without one keeps
// the text computed before.
void guardarQrCode(DocumentoState &estado, const std::optional<QString> &qrCode)
{
    if (qrCode)
        static_cast<NfceState &>(estado).qrCode = *qrCode;
}

TelaAssinatura::Variante varianteNfce()
{
    TelaAssinatura::Variante v;
    v.titulo = QStringLiteral("Assinatura NFC-e");
    v.rotuloNumero = QStringLiteral("NFC-e: ");
    v.exigeTokenECsc = true;
    v.assinar = &XmlSigner::assinarViaApi;
    v.lerDoAssinado = &lerQrCode;
    v.aposAssinar = &guardarQrCode;
    return v;
}

} // namespace

XmlSignerPage::XmlSignerPage(Contexto &ctx, QWidget *parent)
    : TelaAssinatura(ctx, ctx.nfce, varianteNfce(), parent)
{
    setObjectName(QStringLiteral("xmlSignerPage"));
    montar(_buildNfceInfoCard());
    redesenhar();
}

QWidget *XmlSignerPage::_buildNfceInfoCard()
{
    QVBoxLayout *proprias = nullptr;
    QWidget *cartao = _buildInfoCard(&proprias);
    m_rotuloQrCode = rotuloTexto(QStringLiteral("rotuloQrCode"), QStringLiteral("URL QRCode (NFC-e):"),
                                 QStringLiteral("font-weight: bold;"));
    m_qrCode = rotuloSelecionavel(QStringLiteral("qrCode"));
    proprias->addWidget(m_rotuloQrCode);
    proprias->addWidget(m_qrCode);
    return cartao;
}

void XmlSignerPage::redesenhar()
{
    TelaAssinatura::redesenhar();
    if (!m_qrCode)
        return;
    const std::optional<QString> &qrCode = m_ctx.nfce.qrCode;
    m_rotuloQrCode->setVisible(qrCode.has_value());
    m_qrCode->setVisible(qrCode.has_value());
    m_qrCode->setText(qrCode.value_or(QString()));
}

std::optional<QString> XmlSignerPage::_extrairQrCodeDoXml(const QString &xml, QString *erro)
{
    QByteArray utf8 = xml.toUtf8();
    pugi::xml_document documento;
    if (const Resultado<void> analisado = fiscal::leitura::analisar(documento, utf8); !analisado) {
        if (erro)
            *erro = analisado.erro();
        return std::nullopt;
    }
    const pugi::xml_node no =
        fiscal::leitura::primeiroDescendente(documento, "qrCode", fiscal::leitura::Nome::Local);
    if (!no)
        return std::nullopt;
    return fiscal::leitura::textoDe(no);
}

void XmlSignerPage::aoGuardarPagamentos()
{
    // Payments and total agree when both read the same with two decimals.
    double soma = 0;
    for (const PagamentoItem &p : std::as_const(m_pagamentos))
        soma += fiscal::numeroComPonto(p.contains(QStringLiteral("vPag"))
                                           ? std::optional<QString>(p.value(QStringLiteral("vPag")))
                                           : std::nullopt);
    m_pagamentosConferem = fiscal::_fixo(soma, 2) == fiscal::_fixo(m_total, 2);
}

void XmlSignerPage::_transmitirParaSefaz()
{
    if (!m_pagamentos.isEmpty() && !m_pagamentosConferem) {
        mostrarSnackBar(
            this,
            QStringLiteral("A soma dos pagamentos diverge do total da nota. Corrija antes de transmitir."),
            {.fundo = tema::cor::vermelho});
        return;
    }
    m_ctx.navegacao.abrir(new SefazTransmitterPage(m_ctx));
}
