#include "modules/xml_validator_page.h"

#include "fiscal/erros.h"
#include "fiscal/guarda_transmitido.h"
#include "fiscal/importacao_cfe.h"
#include "fiscal/regras.h"
#include "fiscal/xml_nfce.h"
#include "modules/entrada_dados_page.h"
#include "modules/nfce_state.h"
#include "modules/xml_signer_page.h"
#include "modules/xml_validator.h"
#include "plataforma/caminhos.h"
#include "ui/dialogo_ncm.h"
#include "modules/dialogo_xml_bloqueado.h"
#include "ui/snack_bar.h"
#include "ui/tema.h"

#include <QDateTime>
#include <QPointer>

XmlValidatorPage::XmlValidatorPage(Contexto &ctx, QWidget *parent)
    : ValidacaoXmlPage(ctx, QStringLiteral("Validação XML NFC-e"), ctx.nfce, parent), m_nfce(ctx.nfce)
{
    setObjectName(QStringLiteral("xmlValidatorPage"));
    m_telaEntradaDados = [](Contexto &c) -> QWidget * { return new EntradaDadosPage(c); };
    m_telaAssinatura = [](Contexto &c) -> QWidget * { return new XmlSignerPage(c); };
    const QColor verdeAzulado(0x00, 0x96, 0x88);
    adicionarBotao(QStringLiteral("Importar TXT / Validar XML"), QStringLiteral("importarTxtValidarXml"),
                   Icone::Upload, tema::cor::azul, [this] { _importarTxtValidarXml(); });
    adicionarBotao(QStringLiteral("Importar CFeSat / Validar XML"),
                   QStringLiteral("importarCFeSatValidarXml"), Icone::Scanner, tema::cor::verde,
                   [this] { _importarCFeSatValidarxmlNFCe(); });
    adicionarBotao(QStringLiteral("Importar TXT / Editar"), QStringLiteral("importarTxtEditar"),
                   Icone::Arquivo, tema::cor::laranja, [this] { _importarTxt(); });
    adicionarBotao(QStringLiteral("Importar CFeSAT / Editar"), QStringLiteral("importarCFeSatEditar"),
                   Icone::Editar, verdeAzulado, [this] { _importarCFeSatEditar(); });
    adicionarBotao(QStringLiteral("Selecionar Arquivo XML"), QStringLiteral("selecionarXml"),
                   Icone::AbrirArquivo, QColor(), [this] { _selecionarXml(); });
    adicionarBotaoValidarEstado();
}

QStringList XmlValidatorPage::validar(const QString &xml) const
{
    return XmlValidator::validarComErros(xml);
}

void XmlValidatorPage::guardarXmlGerado(const QString &xml)
{
    m_nfce.setXmlGerado(xml);
    m_nfce.gerarChaveAcesso();
    m_nfce.gerarQrCode(0, 0);
}

fiscal::ResultadoTxt XmlValidatorPage::lerTxt(const QString &texto, const QString &arquivo,
                                              fiscal::FimImportacao fim)
{
    return fiscal::importarTxt(m_nfce, texto, arquivo, fim);
}

QString XmlValidatorPage::montarXml(const QString &dhEmi)
{
    return fiscal::_montarXmlNfce(m_nfce, dhEmi, m_ctx.instalacao, fiscal::VarianteNfce::importacao());
}

ValidacaoXmlPage::TextosTxt XmlValidatorPage::textosTxt() const
{
    return {QStringLiteral("✅ NFC-e TXT Importado com sucesso."),
            QStringLiteral("✅ NFC-e TXT Importado e XML Sincronizado: "), QStringLiteral("nfce")};
}

QCoro::Task<> XmlValidatorPage::_importarCFeSatEditar()
{
    return importarCfe(fiscal::FimImportacao::Editar);
}

QCoro::Task<> XmlValidatorPage::_importarCFeSatValidarxmlNFCe()
{
    return importarCfe(fiscal::FimImportacao::ValidarXml);
}

QCoro::Task<> XmlValidatorPage::importarCfe(fiscal::FimImportacao fim)
{
    const bool validarXml = fim == fiscal::FimImportacao::ValidarXml;
    const QString prefixo =
        validarXml ? QStringLiteral("Erro Conversão CFeSAT para NFC-e: ") : QStringLiteral("Erro: ");
    QPointer<XmlValidatorPage> self(this);
    try {
        const std::optional<QString> arquivo = co_await escolherXmlNaoTransmitido();
        if (!self || !arquivo)
            co_return;
        const QString texto = fiscal::_readXmlTextRobust(*arquivo);
        const fiscal::LeituraCfe cfe(texto);
        const auto anotada = fiscal::ConfiguracaoAnotada::de(m_nfce);
        m_nfce.resetParaNovaImportacao();
        m_nfce.setCRT(1);

        if (!cfe.ehCfe()) {
            m_nfce.setXmlGerado(texto);
            m_nfce.gerarChaveAcesso();
            _validarXmlDoEstado();
            mostrarSnackBar(this, QStringLiteral("✅ XML (NFC-e) carregado para validação."));
            co_return;
        }
        if (!validarXml) {
            const QStringList invalidos = cfe.itensComNcmInvalido();
            if (!invalidos.isEmpty()) {
                _exibirAvisoNcmFaltante(this, invalidos);
                co_return;
            }
        }
        cfe.preencher(m_nfce, anotada, fim);
        if (validarXml)
            m_nfce.setInfCplMensagem(cfe.informacaoComplementar());
        else
            m_nfce.setTotaisFiscais(
                fiscal::_calcularTotais(m_nfce.produtos.value_or(QList<ProdutoItem>())).first);
        m_nfce.gerarChaveAcesso();

        const QString nome =
            QStringLiteral("NFe") + m_nfce.chaveAcesso.value_or(QString()) + QStringLiteral(".xml");
        const QString caminho =
            caminhos::resolverSemCaixa(caminhos::juntar(fiscal::pastaDaImportacao(m_nfce, *arquivo), nome));
        if (const auto bloqueio = fiscal::_verificarSeXmlJaTransmitido(caminho)) {
            _exibirPopupXmlBloqueado(this, *bloqueio, RetornoXmlBloqueado::ParaNovaImportacao);
            m_nfce.resetParaNovaImportacao();
            co_return;
        }
        if (!validarXml) {
            mostrarSnackBar(this, QStringLiteral("✅ Dados do SAT carregados para edição."));
            abrirEntradaDados();
            co_return;
        }
        const QString dhEmi = fiscal::_formatDhEmiSp(QDateTime::currentDateTime());
        m_nfce.setTotaisFiscais(
            fiscal::_calcularTotais(m_nfce.produtos.value_or(QList<ProdutoItem>())).first);
        const QString xml = montarXml(dhEmi);
        m_nfce.setXmlGerado(xml);
        fiscal::gravarDocumento(caminho, xml, false);
        _validarXmlDoEstado();
        mostrarSnackBar(this, QStringLiteral("✅ CF-e SAT convertido e XML Gerado: ") + nome);
    } catch (const std::exception &erro) {
        if (self)
            mostrarSnackBar(this, prefixo + textoDoErro(erro));
    }
}
