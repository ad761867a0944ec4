/*
 * Runs the shared XmlValidator checks with NF-e's model 55 and local-name lookups.
 */
#include "modules/xml_validator_nfe.h"

#include "modules/xml_validator.h"

QStringList XmlValidatorNfe::validarComErros(const QString &xml)
{
    return XmlValidator::_validar(xml, {.modelo = "55", .idPorNomeLocal = true, .cDVPorNomeLocal = true});
}
