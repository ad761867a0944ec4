#pragma once

#include "modules/validacao_xml_page.h"

class NfeState;
struct TotaisFiscaisNfe;

namespace pugi {
class xml_node;
}

// "Validação XML NFe": selects an NF-e XML file or imports a sale from the TXT export, validates the
// XML with the NF-e rules, shows the result and keeps the XML, with the ICMSTot totals it carries, in
// the NF-e state.
class XmlValidatorNfePage : public ValidacaoXmlPage
{
    Q_OBJECT
public:
    explicit XmlValidatorNfePage(Contexto &ctx, QWidget *parent = nullptr);

    // Copies the fourteen totals of the first `ICMSTot` of the XML into the state (which keeps
    // twelve); an XML without one, or one that does not parse, changes nothing.
    static void _atualizarTotaisFiscaisDoXml(NfeState &state, const QString &xml);
    // The lenient number of the element's first direct child of that exact name; 0 without one.
    static double _xmlTotal(const pugi::xml_node &elemento, const char *nome);

    // The fourteen totals of the first `ICMSTot` of the XML; nothing without one or when it does
    // not parse. Touches nothing but the text.
    static std::optional<TotaisFiscaisNfe> _totaisDoXml(const QString &xml);

protected:
    TextosTxt textosTxt() const override;
    QString prefixoErroSelecao() const override { return QStringLiteral("Erro ao processar XML: "); }

private:
    NfeState &m_nfe;
};
