#pragma once

#include "modules/validacao_xml_page.h"

// "Validação XML NFC-e": selects an NFC-e XML file, or imports a sale from the TXT export or from a
// CF-e SAT XML, validates the XML with the NFC-e rules, shows the result and keeps the XML in the
// NFC-e state as the generated XML.
class XmlValidatorPage : public ValidacaoXmlPage
{
    Q_OBJECT
public:
    explicit XmlValidatorPage(Contexto &ctx, QWidget *parent = nullptr);

    // "Importar CFeSAT / Editar" and "Importar CFeSat / Validar XML".
    QCoro::Task<> _importarCFeSatEditar();
    QCoro::Task<> _importarCFeSatValidarxmlNFCe();

private:
    QCoro::Task<> importarCfe(fiscal::FimImportacao fim);
};
