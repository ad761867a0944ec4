#pragma once

#include <QString>

// Independent checks of XML with the command-line tools of xmlsec1 and libxml2.
namespace teste {

struct ResultadoFerramenta
{
    bool ok = false;
    QString saida; // what the tool printed (for failure messages)
};

// `xmlsec1 --verify` of the signature over the element `elemento` (its Id attribute, NF-e
// namespace) with the public key of the PEM certificate `certificadoPem`.
ResultadoFerramenta verificarAssinatura(const QString &xml, const QString &certificadoPem,
                                        const QString &elemento);

// `xmllint --schema` of the XML text against the schema file.
ResultadoFerramenta validarSchema(const QString &xml, const QString &arquivoXsd);

} // namespace teste
