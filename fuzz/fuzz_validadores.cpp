#include "comum.h"
#include "modules/xml_validator.h"
#include "modules/xml_validator_nfe.h"

// The structural checks of both models, and the encoding normalisation that precedes them, on any
// text: they must answer with messages, never crash or hang.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    fuzz::garantirAplicacao();
    const QString texto = fuzz::textoUtf8(dados, tamanho);
    const QString normalizado = XmlValidator::normalizeEncoding(texto);
    (void)XmlValidator::validarComErros(normalizado);
    (void)XmlValidatorNfe::validarComErros(texto);
    return 0;
}
