#pragma once

#include "resultado.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

// Validation of documents against the official schemas of the NF-e layout (package PL_010b),
// read from a folder on disk. Each schema file is parsed once and kept.
namespace servico {

class ValidadorSchema
{
public:
    explicit ValidadorSchema(QString pasta);
    ~ValidadorSchema();
    ValidadorSchema(const ValidadorSchema &) = delete;
    ValidadorSchema &operator=(const ValidadorSchema &) = delete;

    const QString &pasta() const { return m_pasta; }

    // Validates `doc` against the schema file `arquivo` of the folder (e.g. "nfe_v4.00.xsd"): the
    // document's errors (line and message, at most `limite`), none when it is valid. A failure when
    // the schema itself cannot be used.
    Resultado<QStringList> validar(xmlDoc *doc, const QString &arquivo, int limite = 20);

private:
    Resultado<xmlSchemaPtr> schema(const QString &arquivo);

    QString m_pasta;
    QHash<QString, xmlSchemaPtr> m_schemas;
};

} // namespace servico
