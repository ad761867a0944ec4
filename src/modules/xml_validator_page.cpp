#include "modules/xml_validator_page.h"

#include "fiscal/erros.h"
#include "fiscal/guarda_transmitido.h"
#include "fiscal/importacao_cfe.h"
#include "fiscal/regras.h"
#include "fiscal/xml_nfce.h"
#include "modules/dialogo_ncm.h"
#include "modules/dialogo_xml_bloqueado.h"
#include "modules/entrada_dados_page.h"
#include "modules/gravacao_documento.h"
#include "modules/nfce_state.h"
#include "modules/xml_signer_page.h"
#include "modules/xml_validator.h"
#include "plataforma/caminhos.h"
#include "plataforma/instalacao.h"
#include "plataforma/plataforma.h"
#include "ui/snack_bar.h"
#include "ui/tema.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

using namespace dialogos_documento;

namespace {

// The NFC-e's validation: the NFC-e rules and import; nothing read from the XML but the XML.
class ValidacaoNfce final : public ValidacaoDoModelo
{
public:
    explicit ValidacaoNfce(NfceState &estado) : m_estado(estado) {}

    QStringList validar(const QString &xml) const override { return XmlValidator::validarComErros(xml); }

    // The key and the QR-code text are the document's own (its Id, its infNFeSupl); the state makes
    // them only for what it builds.
    void guardarXmlGerado(const QString &xml, const LeituraDoXml &lido) const override
    {
        m_estado.chaveAcesso = lido.documento.chave();
        m_estado.qrCode = lido.documento.qrCode;
        m_estado.setXmlGerado(xml);
    }

    fiscal::ResultadoTxt lerTxt(DocumentoState &copia, const QString &texto, const QString &arquivo,
                                fiscal::FimImportacao fim, const Instalacao &instalacao) const override
    {
        return fiscal::importarTxt(dynamic_cast<NfceState &>(copia), texto, arquivo, fim, instalacao);
    }

    QString montarXml(DocumentoState &copia, const QString &dhEmi,
                      const Instalacao &instalacao) const override
    {
        return fiscal::_montarXmlNfce(dynamic_cast<NfceState &>(copia), dhEmi, instalacao,
                                      fiscal::VarianteNfce::importacao());
    }

    QWidget *telaEntradaDados(Contexto &ctx) const override { return new EntradaDadosPage(ctx); }
    QWidget *telaAssinatura(Contexto &ctx) const override { return new XmlSignerPage(ctx); }

private:
    NfceState &m_estado;
};

// The work of a CF-e SAT import on a copy of the state, the file's text already read.
ValidacaoXmlPage::ResultadoImportacao importarCfeNoTrabalho(NfceState &c, const ValidacaoDoModelo &modelo,
                                                            const QString &texto, const QString &arquivo,
                                                            fiscal::FimImportacao fim,
                                                            const Instalacao &instalacao)
{
    const bool validarXml = fim == fiscal::FimImportacao::ValidarXml;
    ValidacaoXmlPage::ResultadoImportacao r;
    try {
        const fiscal::LeituraCfe cfe(texto);
        const auto anotada = fiscal::ConfiguracaoAnotada::de(c);
        r.devolver = true;
        c.resetParaNovaImportacao();
        c.setCRT(1);

        if (!cfe.ehCfe()) {
            c.xmlGerado = texto;
            r.somenteValidar = true;
            r.validado = ValidacaoXmlPage::validarNoTrabalho(modelo, texto);
            return r;
        }
        if (!validarXml) {
            r.ncmInvalidos = cfe.itensComNcmInvalido();
            if (!r.ncmInvalidos.isEmpty())
                return r;
        }
        cfe.preencher(c, anotada, fim);
        if (validarXml)
            c.setInfCplMensagem(cfe.informacaoComplementar());

        if (!validarXml) {
            // The sale goes on in the entry form: the guard looks at the file the form will write.
            c.gerarChaveAcesso();
            r.bloqueio = fiscal::guardaDaEdicao(c, arquivo, instalacao);
            if (r.bloqueio)
                c.resetParaNovaImportacao();
            return r;
        }
        // The document is built first: its file is named after the key it carries.
        const QString xml =
            modelo.montarXml(c, fiscal::_formatDhEmiSp(QDateTime::currentDateTime()), instalacao);
        r.nome = QStringLiteral("NFe") + c.chaveAcesso.value_or(QString()) + QStringLiteral(".xml");
        const QString caminho =
            caminhos::resolverSemCaixa(caminhos::juntar(fiscal::pastaDaImportacao(c, arquivo), r.nome));
        r.bloqueio = fiscal::_verificarSeXmlJaTransmitido(caminho);
        if (r.bloqueio) {
            c.resetParaNovaImportacao();
            return r;
        }
        c.xmlGerado = xml;
        r.gravacao = ValidacaoXmlPage::Gravacao{caminho, xml, false};
    } catch (const std::exception &erro) {
        // Stopped before its document was made (a field the layout refuses): the state stays as it was.
        r.devolver = false;
        r.erro = textoDoErro(erro);
    }
    return r;
}

} // namespace

XmlValidatorPage::XmlValidatorPage(Contexto &ctx, QWidget *parent)
    : ValidacaoXmlPage(ctx, ctx.nfce,
                       {.titulo = QStringLiteral("Validação XML NFC-e"),
                        .txtImportado = QStringLiteral("✅ NFC-e TXT Importado com sucesso."),
                        .txtSincronizado = QStringLiteral("✅ NFC-e TXT Importado e XML Sincronizado: ")},
                       std::make_shared<ValidacaoNfce>(ctx.nfce), parent)
{
    setObjectName(QStringLiteral("xmlValidatorPage"));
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
    DocumentoState &estado = m_estado;
    const std::shared_ptr<const ValidacaoDoModelo> modelo = m_modelo;
    const Instalacao instalacao = m_ctx.instalacao;
    try {
        const std::optional<QString> arquivo = co_await escolherXmlNasNotas(m_ctx.plataforma, this, m_estado);
        if (!self || !arquivo)
            co_return;
        // The guard on the chosen file and its text, on one read; the import notes the settings of
        // the state once the text is in.
        // A named future: GCC 12 destroys a temporary of a co_await expression twice.
        auto leitura = QtConcurrent::run([arquivo = *arquivo] { return lerXmlNaoTransmitido(arquivo); });
        const LeituraXml lida = co_await leitura;
        if (!self)
            co_return;
        if (lida.bloqueio) {
            _exibirPopupXmlBloqueado(this, *lida.bloqueio, RetornoXmlBloqueado::ParaNovaImportacao);
            co_return;
        }
        if (lida.erro) {
            mostrarSnackBar(this, prefixo + *lida.erro);
            co_return;
        }
        const TrabalhoImportacao trabalho = [modelo, fim, instalacao, arquivo = *arquivo,
                                             texto = lida.texto](DocumentoState &copia) {
            return importarCfeNoTrabalho(dynamic_cast<NfceState &>(copia), *modelo, texto, arquivo, fim,
                                         instalacao);
        };
        // As in the TXT import: the state takes what the import did, also when the screen has closed.
        // A named task: GCC 12 destroys a temporary of a co_await expression twice.
        auto importacao = importarNoEstado(self.data(), estado, modelo, trabalho);
        const ResultadoImportacao r = co_await importacao;
        if (!self)
            co_return;
        if (r.erro) {
            mostrarSnackBar(this, prefixo + *r.erro);
            co_return;
        }
        if (r.somenteValidar) {
            mostrarSnackBar(this, QStringLiteral("✅ XML (NFC-e) carregado para validação."));
            co_return;
        }
        if (!r.ncmInvalidos.isEmpty()) {
            _exibirAvisoNcmFaltante(this, r.ncmInvalidos);
            co_return;
        }
        if (r.bloqueio) {
            _exibirPopupXmlBloqueado(this, *r.bloqueio, RetornoXmlBloqueado::ParaNovaImportacao);
            co_return;
        }
        if (!validarXml) {
            mostrarSnackBar(this, QStringLiteral("✅ Dados do SAT carregados para edição."));
            abrirEntradaDados();
            co_return;
        }
        mostrarSnackBar(this, QStringLiteral("✅ CF-e SAT convertido e XML Gerado: ") + r.nome);
    } catch (const std::exception &erro) {
        if (self)
            mostrarSnackBar(this, prefixo + textoDoErro(erro));
    }
}
