#include "fiscal/xml_leitura.h"

#include <cstring>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace fiscal::leitura {

namespace {

QString descricaoDoErro(pugi::xml_parse_status status)
{
    switch (status) {
    case pugi::status_out_of_memory:
        return QStringLiteral("memória insuficiente");
    case pugi::status_unrecognized_tag:
        return QStringLiteral("marcação não reconhecida");
    case pugi::status_bad_pi:
        return QStringLiteral("declaração ou instrução de processamento inválida");
    case pugi::status_bad_comment:
        return QStringLiteral("comentário inválido");
    case pugi::status_bad_cdata:
        return QStringLiteral("seção CDATA inválida");
    case pugi::status_bad_doctype:
        return QStringLiteral("declaração DOCTYPE inválida");
    case pugi::status_bad_pcdata:
        return QStringLiteral("texto inválido");
    case pugi::status_bad_start_element:
        return QStringLiteral("abertura de elemento inválida");
    case pugi::status_bad_attribute:
        return QStringLiteral("atributo inválido");
    case pugi::status_bad_end_element:
        return QStringLiteral("fechamento de elemento inválido");
    case pugi::status_end_element_mismatch:
        return QStringLiteral("aberturas e fechamentos de elementos não correspondem");
    default:
        return QStringLiteral("documento vazio ou ilegível");
    }
}

} // namespace

const char *nomeLocal(const char *nome)
{
    const char *doisPontos = std::strchr(nome, ':');
    return doisPontos ? doisPontos + 1 : nome;
}

bool nomeConfere(const char *nomeNo, const char *procurado, Nome modo)
{
    return std::strcmp(modo == Nome::Local ? nomeLocal(nomeNo) : nomeNo, procurado) == 0;
}

pugi::xml_node primeiroDescendente(const pugi::xml_node &raiz, const char *nome, Nome modo)
{
    return percorrer(raiz, [&](const pugi::xml_node &no) {
        return no.type() == pugi::node_element && nomeConfere(no.name(), nome, modo);
    });
}

QList<pugi::xml_node> descendentes(const pugi::xml_node &raiz, const char *nome, Nome modo)
{
    QList<pugi::xml_node> encontrados;
    percorrer(raiz, [&](const pugi::xml_node &no) {
        if (no.type() == pugi::node_element && nomeConfere(no.name(), nome, modo))
            encontrados.append(no);
        return false;
    });
    return encontrados;
}

pugi::xml_node primeiroFilho(const pugi::xml_node &pai, const char *nome, Nome modo)
{
    for (pugi::xml_node filho = pai.first_child(); filho; filho = filho.next_sibling()) {
        if (filho.type() == pugi::node_element && nomeConfere(filho.name(), nome, modo))
            return filho;
    }
    return {};
}

QString textoDe(const pugi::xml_node &no)
{
    // The first text of an element is kept as the element's value (parse_embed_pcdata), ahead of
    // its children; any later text is a node of its own.
    QByteArray texto;
    if (no.type() == pugi::node_element)
        texto.append(no.value());
    percorrer(no, [&](const pugi::xml_node &n) {
        texto.append(n.value());
        return false;
    });
    return QString::fromUtf8(texto);
}

namespace {

constexpr unsigned int opcoesDeLeitura =
    pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_fragment | pugi::parse_embed_pcdata;

} // namespace

Resultado<void> analisar(pugi::xml_document &documento, QByteArray &utf8)
{
    const pugi::xml_parse_result resultado = documento.load_buffer_inplace(
        utf8.data(), static_cast<size_t>(utf8.size()), opcoesDeLeitura, pugi::encoding_utf8);
    if (!resultado)
        return Falha{
            QStringLiteral("%1 (posição %2)").arg(descricaoDoErro(resultado.status)).arg(resultado.offset)};
    // Parsed as a fragment, so that what stands beside the root is seen: a document has exactly one
    // root element and nothing but white space, comments and instructions around it.
    int raizes = 0;
    for (const pugi::xml_node &no : documento.children()) {
        if (no.type() == pugi::node_element)
            ++raizes;
        else if ((no.type() == pugi::node_pcdata || no.type() == pugi::node_cdata) &&
                 !QString::fromUtf8(no.value()).trimmed().isEmpty())
            return Falha{QStringLiteral("texto fora do elemento raiz")};
    }
    if (raizes == 0)
        return Falha{QStringLiteral("nenhum elemento no documento")};
    if (raizes > 1)
        return Falha{QStringLiteral("mais de um elemento raiz")};
    return {};
}

namespace {

// The first complaint of one parse, gathered by the parser context's own handler (no global state).
struct Queixa
{
    bool anotada = false;
    int codigo = 0; // libxml2's xmlParserErrors
    QString texto;
};

void anotarQueixa(void *contexto, xmlErrorPtr erro)
{
    auto *ctx = static_cast<xmlParserCtxtPtr>(contexto);
    auto *queixa = static_cast<Queixa *>(ctx->_private);
    if (!queixa || queixa->anotada || !erro || erro->level == XML_ERR_WARNING)
        return;
    queixa->anotada = true;
    queixa->codigo = erro->code;
    queixa->texto = QStringLiteral("%1 (linha %2, coluna %3)")
                        .arg(QString::fromUtf8(erro->message ? erro->message : "erro de sintaxe").trimmed(),
                             QString::number(erro->line), QString::number(erro->int2));
}

// What a conforming parser makes of UTF-8 bytes: whether they are a well-formed, namespace-well-formed
// document and, when not, its first complaint.
struct Conferencia
{
    bool boa = false;
    Queixa queixa;
};

Conferencia conferirEstritamente(const QByteArray &utf8)
{
    static const bool iniciado = [] {
        xmlInitParser();
        return true;
    }();
    (void)iniciado;
    Conferencia c;
    xmlParserCtxtPtr ctx = xmlNewParserCtxt();
    if (!ctx) {
        c.queixa = {true, XML_ERR_NO_MEMORY, QStringLiteral("memória insuficiente")};
        return c;
    }
    ctx->_private = &c.queixa;
    ctx->sax->serror = &anotarQueixa;
    // No XML_PARSE_NOENT (entities stay unexpanded) and no XML_PARSE_DTDLOAD (no external DTD); the
    // encoding is the bytes' own, UTF-8, whatever a declaration says.
    xmlDocPtr doc = xmlCtxtReadMemory(ctx, utf8.constData(), int(utf8.size()), "documento.xml", "UTF-8",
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    c.boa = doc && ctx->wellFormed && ctx->nsWellFormed;
    if (doc)
        xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctx);
    return c;
}

} // namespace

Resultado<void> conferirBoaFormacao(const QByteArray &utf8)
{
    if (utf8.isEmpty())
        return Falha{QStringLiteral("documento vazio")};
    const Conferencia c = conferirEstritamente(utf8);
    if (c.boa)
        return {};
    return Falha{c.queixa.anotada ? c.queixa.texto : QStringLiteral("documento mal formado")};
}

Resultado<void> analisarSemOResto(pugi::xml_document &documento, QByteArray &utf8)
{
    const QByteArray original = utf8; // the parse in place changes `utf8`
    Resultado<void> lido = analisar(documento, utf8);
    if (lido || original.isEmpty())
        return lido;
    // A whole root element and something after it: the strict parser's first complaint is then the
    // content after the end of the root, and the root before it is well formed.
    const Conferencia c = conferirEstritamente(original);
    if (c.boa || c.queixa.codigo != XML_ERR_DOCUMENT_END)
        return lido;
    utf8 = original;
    // What follows the root may not parse at all; the root, parsed before it, is whole.
    documento.load_buffer_inplace(utf8.data(), static_cast<size_t>(utf8.size()), opcoesDeLeitura,
                                  pugi::encoding_utf8);
    const pugi::xml_node raiz = documento.document_element();
    if (!raiz)
        return lido;
    while (const pugi::xml_node seguinte = raiz.next_sibling())
        documento.remove_child(seguinte);
    return {};
}

} // namespace fiscal::leitura
