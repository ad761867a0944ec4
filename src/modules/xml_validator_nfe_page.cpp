/*
 * Sets up the NF-e validation page. A model object adapts the shared validation page to NF-e: it
 * validates with XmlValidatorNfe, imports and builds through the NF-e fiscal functions, and stores
 * the XML and its ICMSTot totals in ctx.nfe. The constructor hands that object and the page texts
 * to ValidacaoXmlPage, then adds the buttons. _totaisDoXml parses the XML on its own, finds the
 * first ICMSTot and reads fourteen values from it, turning each absent value into 0.
 */
#include "modules/xml_validator_nfe_page.h"

#include "fiscal/regras.h"
#include "fiscal/xml_leitura.h"
#include "fiscal/xml_nfe.h"
#include "modules/entrada_dados_nfe_page.h"
#include "modules/nfe_state.h"
#include "modules/xml_signer_nfe_page.h"
#include "modules/xml_validator_nfe.h"
#include "plataforma/instalacao.h"
#include "ui/tema.h"

#include <pugixml.hpp>

namespace {

// The NF-e's validation: the NF-e rules, the ICMSTot totals kept with the XML, the NF-e import.
class ValidacaoNfe final : public ValidacaoDoModelo
{
public:
    explicit ValidacaoNfe(NfeState &estado) : m_estado(estado) {}

    QStringList validar(const QString &xml) const override { return XmlValidatorNfe::validarComErros(xml); }

    LeituraDoXml lerDoXml(const QString &xml) const override
    {
        // Only the totals are filled; a text without ICMSTot, or one that does not parse, yields
        // no totals.
        return {.totais = XmlValidatorNfePage::_totaisDoXml(xml)};
    }

    void guardarXmlGerado(const QString &xml, const LeituraDoXml &lido) const override
    {
        // The key is the document's own, from its Id; the state makes keys only for what it builds.
        m_estado.chaveAcesso = lido.documento.chave();
        m_estado.setXmlGerado(xml);
        // Without totals in the reading, setTotaisFiscais is not called, so a document lacking
        // ICMSTot does not hand the state a set of zeros.
        if (lido.totais)
            m_estado.setTotaisFiscais(*lido.totais);
    }

    fiscal::ResultadoTxt lerTxt(DocumentoState &copia, const QString &texto, const QString &arquivo,
                                fiscal::FimImportacao fim, const Instalacao &instalacao) const override
    {
        // This is a reference cast: a copy of any state type other than NfeState throws
        // std::bad_cast instead of being imported.
        return fiscal::importarTxt(dynamic_cast<NfeState &>(copia), texto, arquivo, fim, instalacao);
    }

    QString montarXml(DocumentoState &copia, const QString &dhEmi,
                      const Instalacao &instalacao) const override
    {
        // Uses the import variant of the NF-e builder, applied to the copy of the state the import
        // works on.
        return fiscal::_montarXmlNfe(dynamic_cast<NfeState &>(copia), dhEmi, instalacao,
                                     fiscal::VarianteNfe::importacao());
    }

    QWidget *telaEntradaDados(Contexto &ctx) const override { return new EntradaDadosNfePage(ctx); }
    QWidget *telaAssinatura(Contexto &ctx) const override { return new XmlSignerNfePage(ctx); }

private:
    NfeState &m_estado;
};

} // namespace

XmlValidatorNfePage::XmlValidatorNfePage(Contexto &ctx, QWidget *parent)
    : ValidacaoXmlPage(ctx, ctx.nfe,
                       {.titulo = QStringLiteral("Validação XML NFe"),
                        .txtImportado = QStringLiteral("✅ NFe TXT Importado com sucesso."),
                        .txtSincronizado = QStringLiteral("✅ NFe TXT Importado e XML Sincronizado: "),
                        .prefixoErroSelecao = QStringLiteral("Erro ao processar XML: ")},
                       std::make_shared<ValidacaoNfe>(ctx.nfe), parent)
{
    setObjectName(QStringLiteral("xmlValidatorNfePage"));
    // Buttons appear in the order they are added; unlike the NFC-e page, this page has no CF-e SAT
    // import.
    adicionarBotao(QStringLiteral("Importar TXT / Validar XML"), QStringLiteral("importarTxtValidarXml"),
                   Icone::Upload, tema::cor::azul, [this] { _importarTxtValidarXml(); });
    adicionarBotao(QStringLiteral("Selecionar Arquivo XML"), QStringLiteral("selecionarXml"),
                   Icone::AbrirArquivo, QColor(), [this] { _selecionarXml(); });
    adicionarBotaoValidarEstado();
    adicionarBotao(QStringLiteral("Importar TXT / Editar"), QStringLiteral("importarTxtEditar"),
                   Icone::Arquivo, tema::cor::laranja, [this] { _importarTxt(); });
}

double XmlValidatorNfePage::_xmlTotal(const pugi::xml_node &elemento, const char *nome)
{
    // Only a direct child with exactly this name counts; a deeper one, or a second one, is
    // ignored.
    const pugi::xml_node filho = fiscal::leitura::primeiroFilho(elemento, nome, fiscal::leitura::Nome::Exato);
    return filho ? fiscal::_toNum(fiscal::leitura::textoDe(filho)) : 0;
}

std::optional<TotaisFiscaisNfe> XmlValidatorNfePage::_totaisDoXml(const QString &xml)
{
    QByteArray utf8 = xml.toUtf8();
    pugi::xml_document documento;
    // A text the parser rejects gives no totals rather than an error.
    if (!fiscal::leitura::analisar(documento, utf8))
        return std::nullopt;
    const pugi::xml_node tot =
        fiscal::leitura::primeiroDescendente(documento, "ICMSTot", fiscal::leitura::Nome::Exato);
    if (!tot)
        return std::nullopt;
    // Once ICMSTot is present, each missing child reads as 0, so an empty <ICMSTot/> yields
    // fourteen zeros, not nothing.
    TotaisFiscaisNfe t;
    t.vBC = _xmlTotal(tot, "vBC");
    t.vICMS = _xmlTotal(tot, "vICMS");
    t.vBCST = _xmlTotal(tot, "vBCST");
    t.vST = _xmlTotal(tot, "vST");
    t.vProd = _xmlTotal(tot, "vProd");
    t.vFrete = _xmlTotal(tot, "vFrete");
    t.vSeg = _xmlTotal(tot, "vSeg");
    t.vDesc = _xmlTotal(tot, "vDesc");
    t.vII = _xmlTotal(tot, "vII");
    t.vIPI = _xmlTotal(tot, "vIPI");
    t.vPIS = _xmlTotal(tot, "vPIS");
    t.vCOFINS = _xmlTotal(tot, "vCOFINS");
    t.vOutro = _xmlTotal(tot, "vOutro");
    t.vNF = _xmlTotal(tot, "vNF");
    return t;
}
