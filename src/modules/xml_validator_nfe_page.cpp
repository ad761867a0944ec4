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

NfeState &nfe(DocumentoState &estado)
{
    return static_cast<NfeState &>(estado);
}

ValidacaoXmlPage::Modelo modeloNfe()
{
    ValidacaoXmlPage::Modelo m;
    m.validar = [](const QString &xml) { return XmlValidatorNfe::validarComErros(xml); };
    m.lerDoXml = [](const QString &xml) -> std::any { return XmlValidatorNfePage::_totaisDoXml(xml); };
    m.guardarXmlGerado = [](DocumentoState &estado, const QString &xml, const std::any &lido) {
        NfeState &e = nfe(estado);
        e.setXmlGerado(xml);
        if (const auto *totais = std::any_cast<std::optional<TotaisFiscaisNfe>>(&lido); totais && *totais)
            e.setTotaisFiscais(**totais);
        e.gerarChaveAcesso();
        e.gerarQrCode(0, 0);
    };
    m.lerTxt = [](DocumentoState &copia, const QString &texto, const QString &arquivo,
                  fiscal::FimImportacao fim) { return fiscal::importarTxt(nfe(copia), texto, arquivo, fim); };
    m.montarXml = [](DocumentoState &copia, const QString &dhEmi, const Instalacao &instalacao) {
        return fiscal::_montarXmlNfe(nfe(copia), dhEmi, instalacao, fiscal::VarianteNfe::importacao());
    };
    return m;
}

} // namespace

XmlValidatorNfePage::XmlValidatorNfePage(Contexto &ctx, QWidget *parent)
    : ValidacaoXmlPage(ctx, QStringLiteral("Validação XML NFe"), ctx.nfe, modeloNfe(), parent), m_nfe(ctx.nfe)
{
    setObjectName(QStringLiteral("xmlValidatorNfePage"));
    m_telaEntradaDados = [](Contexto &c) -> QWidget * { return new EntradaDadosNfePage(c); };
    m_telaAssinatura = [](Contexto &c) -> QWidget * { return new XmlSignerNfePage(c); };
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
    const pugi::xml_node filho = fiscal::leitura::primeiroFilho(elemento, nome, fiscal::leitura::Nome::Exato);
    return filho ? fiscal::_toNum(fiscal::leitura::textoDe(filho)) : 0;
}

void XmlValidatorNfePage::_atualizarTotaisFiscaisDoXml(NfeState &state, const QString &xml)
{
    if (const std::optional<TotaisFiscaisNfe> t = _totaisDoXml(xml))
        state.setTotaisFiscais(*t);
}

std::optional<TotaisFiscaisNfe> XmlValidatorNfePage::_totaisDoXml(const QString &xml)
{
    QByteArray utf8 = xml.toUtf8();
    pugi::xml_document documento;
    if (!fiscal::leitura::analisar(documento, utf8))
        return std::nullopt;
    const pugi::xml_node tot =
        fiscal::leitura::primeiroDescendente(documento, "ICMSTot", fiscal::leitura::Nome::Exato);
    if (!tot)
        return std::nullopt;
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

ValidacaoXmlPage::TextosTxt XmlValidatorNfePage::textosTxt() const
{
    return {QStringLiteral("✅ NFe TXT Importado com sucesso."),
            QStringLiteral("✅ NFe TXT Importado e XML Sincronizado: ")};
}
