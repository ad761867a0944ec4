#pragma once

#include "modules/validacao_xml_page.h"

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

    // The lenient number of the element's first direct child of that exact name; 0 without one.
    static double _xmlTotal(const pugi::xml_node &elemento, const char *nome);

    // The fourteen totals of the first `ICMSTot` of the XML; nothing without one or when it does
    // not parse. Touches nothing but the text.
    static std::optional<TotaisFiscaisNfe> _totaisDoXml(const QString &xml);
};
