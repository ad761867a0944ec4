/*
 * Validates a libxml2 document against an XSD file of the configured folder, parsing each schema
 * file on first use and keeping the parsed schema, keyed by file name, until the validator is
 * destroyed. Both schema parsing and validation send libxml2's structured errors to coletar, which
 * counts every error but keeps the text of only the first few, so validar can list those and then
 * how many more there were.
 */
#include "schemas.h"

#include "xml.h"

#include <QDir>
#include <QFileInfo>

namespace servico {

namespace {

// Passed to libxml2 as the user data of a context, so it must outlive that context; erros is owned
// by the caller.
struct Coleta
{
    QStringList *erros;
    int limite;
    int total = 0;
};

// Warnings are dropped; only errors and fatal errors count. With limite 20 and 25 errors, 20 texts
// are kept and total reaches 25.
void coletar(void *dados, xmlErrorPtr erro)
{
    auto *c = static_cast<Coleta *>(dados);
    if (!erro || erro->level < XML_ERR_ERROR)
        return;
    ++c->total;
    if (c->erros->size() < c->limite)
        c->erros->append(
            QStringLiteral("linha %1: %2").arg(erro->line).arg(QString::fromUtf8(erro->message).trimmed()));
}

} // namespace

ValidadorSchema::ValidadorSchema(QString pasta) : m_pasta(std::move(pasta)) {}

ValidadorSchema::~ValidadorSchema()
{
    for (xmlSchemaPtr s : std::as_const(m_schemas))
        xmlSchemaFree(s);
}

Resultado<xmlSchemaPtr> ValidadorSchema::schema(const QString &arquivo)
{
    // A cached schema is returned without touching the disk, so a schema file changed after its
    // first use is not read again.
    if (xmlSchemaPtr s = m_schemas.value(arquivo))
        return s;
    const QString caminho = QDir(m_pasta).filePath(arquivo);
    if (m_pasta.isEmpty() || !QFileInfo(caminho).isFile())
        return Falha{
            QStringLiteral("Schema %1 não encontrado na pasta de schemas \"%2\" (rode scripts/setup.sh ou "
                           "informe --schemas).")
                .arg(arquivo, m_pasta)};
    xml::silenciarErrosPadrao();
    QStringList errosSchema;
    // The parse errors of a schema are capped at five texts in the failure reason.
    Coleta coleta{&errosSchema, 5};
    xmlSchemaParserCtxtPtr ctxt = xmlSchemaNewParserCtxt(QFile::encodeName(caminho).constData());
    xmlSchemaSetParserStructuredErrors(ctxt, coletar, &coleta);
    xmlSchemaPtr s = xmlSchemaParse(ctxt);
    // The parser context is freed whether or not parsing succeeded; a parsed schema does not
    // depend on its parser context.
    xmlSchemaFreeParserCtxt(ctxt);
    if (!s)
        return Falha{
            QStringLiteral("Schema %1 ilegível: %2").arg(caminho, errosSchema.join(QStringLiteral("; ")))};
    // Only a successful parse is cached, so a schema that failed is tried again on the next call.
    m_schemas.insert(arquivo, s);
    return s;
}

Resultado<QStringList> ValidadorSchema::validar(xmlDoc *doc, const QString &arquivo, int limite)
{
    const Resultado<xmlSchemaPtr> s = schema(arquivo);
    if (!s)
        return Falha{s.erro()};
    QStringList erros;
    Coleta coleta{&erros, limite};
    xmlSchemaValidCtxtPtr ctxt = xmlSchemaNewValidCtxt(s.valor());
    xmlSchemaSetValidStructuredErrors(ctxt, coletar, &coleta);
    const int resultado = xmlSchemaValidateDoc(ctxt, doc);
    xmlSchemaFreeValidCtxt(ctxt);
    // A rejection with no collected text still yields one message, so a document the schema
    // refused never comes back with an empty list, which callers read as valid.
    if (resultado != 0 && erros.isEmpty())
        erros.append(QStringLiteral("documento rejeitado pelo schema %1").arg(arquivo));
    // total counts every error while erros holds at most limite of them; the rest become one
    // summary line. E.g. 25 errors with limite 20 give 20 lines plus "... e mais 5 erro(s)".
    if (coleta.total > erros.size())
        erros.append(QStringLiteral("... e mais %1 erro(s)").arg(coleta.total - erros.size()));
    return erros;
}

} // namespace servico
