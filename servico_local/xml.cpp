/*
 * Wraps libxml2 so that the service reads untrusted text into trees and writes them back as UTF-8.
 * `ler` swaps the parser's SAX hooks before parsing: the DTD hooks stop the parser, and the
 * element hooks count depth, then forward to the tree builder's handlers saved in a `Profundidade`
 * held on the stack through the context's `_private`. The lookup helpers all judge elements with
 * `eh`, which defaults to the NF-e namespace. `escrever` serialises through a callback into a
 * QByteArray, and `silenciarErrosPadrao` runs once before the first parse so that libxml2 prints
 * nothing.
 */
#include "xml.h"

#include <QList>
#include <QStringDecoder>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

namespace servico::xml {

namespace {

// Empty sinks for both of libxml2's error channels, so that parse errors go only into the context,
// where `ler` reads them.
void ignorarErro(void *, const char *, ...) {}
void ignorarErroEstruturado(void *, xmlErrorPtr) {}

// A document type declaration stops the parser where it starts, before its internal subset: no
// entity of it is ever declared, so none can be expanded.
void recusarDtd(void *contexto, const xmlChar *, const xmlChar *, const xmlChar *)
{
    xmlStopParser(static_cast<xmlParserCtxtPtr>(contexto));
}

// The depth of the element being read, kept beside the tree builder's own SAX handlers: an element
// below profundidadeMaxima stops the parser before the tree grows any deeper, so that nothing that
// walks the tree afterwards (the lookups here, the schema validation, the signature) goes deeper.
struct Profundidade
{
    startElementNsSAX2Func abrir;
    endElementNsSAX2Func fechar;
    int atual = 0;
    bool excedida = false;
};

// Valid only while `ler` parses, because `ler` points `_private` at its local `Profundidade`
// before any handler can run.
Profundidade &profundidade(void *contexto)
{
    return *static_cast<Profundidade *>(static_cast<xmlParserCtxtPtr>(contexto)->_private);
}

void abrirElemento(void *contexto, const xmlChar *nome, const xmlChar *prefixo, const xmlChar *uri, int nNs,
                   const xmlChar **ns, int nAtributos, int nPadrao, const xmlChar **atributos)
{
    Profundidade &p = profundidade(contexto);
    // The count rises before the check, so the element at depth 65 is never handed to the tree
    // builder and never enters the tree.
    if (++p.atual > profundidadeMaxima) {
        p.excedida = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(contexto));
        return;
    }
    p.abrir(contexto, nome, prefixo, uri, nNs, ns, nAtributos, nPadrao, atributos);
}

void fecharElemento(void *contexto, const xmlChar *nome, const xmlChar *prefixo, const xmlChar *uri)
{
    Profundidade &p = profundidade(contexto);
    --p.atual;
    // The count drops before forwarding, keeping it equal to the depth of the element the builder
    // is still inside.
    p.fechar(contexto, nome, prefixo, uri);
}

} // namespace

void silenciarErrosPadrao()
{
    // A function-local static runs its initialiser once, even when the first calls come from
    // several threads at the same time.
    static const bool feito = [] {
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, ignorarErro);
        xmlSetStructuredErrorFunc(nullptr, ignorarErroEstruturado);
        return true;
    }();
    (void)feito;
}

Resultado<Doc> ler(const QString &texto)
{
    silenciarErrosPadrao();
    // The text goes to libxml2 as UTF-8 bytes, and it is named "UTF-8" in the read call below so
    // that both agree.
    const QByteArray bytes = texto.toUtf8();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return Falha{QStringLiteral("sem memória para ler o XML")};
    ctxt->sax->internalSubset = recusarDtd;
    ctxt->sax->externalSubset = recusarDtd;
    // The builder's own handlers are saved before they are overwritten, because `abrirElemento`
    // and `fecharElemento` forward to them.
    Profundidade p{ctxt->sax->startElementNs, ctxt->sax->endElementNs};
    ctxt->_private = &p;
    ctxt->sax->startElementNs = abrirElemento;
    ctxt->sax->endElementNs = fecharElemento;
    // XML_PARSE_HUGE lifts libxml2's 10 MB bound on the text held at once; with no DTD there is no
    // entity to amplify, and the text itself is bounded by the request.
    Doc doc(xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE));
    // Every early answer goes through this lambda, so the context is freed exactly once
    // afterwards, and only after the lambda has read `errNo` and the last error from it.
    const auto lido = [&]() -> Resultado<Doc> {
        // The depth limit also stops the parser with a user stop, so it is tested first; otherwise
        // a deep document would be reported as a DOCTYPE.
        if (p.excedida)
            return Falha{QStringLiteral("elementos aninhados em mais de %1 níveis, além do que o leiaute "
                                        "de um documento fiscal tem")
                             .arg(profundidadeMaxima)};
        // Nothing else stops this parser.
        const bool comDtd = ctxt->errNo == XML_ERR_USER_STOP;
        // The subsets of a finished tree also count, which catches a declaration the stop hooks
        // did not halt on.
        if (comDtd || (doc && (doc->intSubset || doc->extSubset)))
            return Falha{QStringLiteral("declaração DOCTYPE não é aceita em documentos fiscais")};
        if (!doc) {
            const xmlError *e = xmlCtxtGetLastError(ctxt);
            return Falha{
                e && e->message
                    ? QStringLiteral("linha %1: %2").arg(e->line).arg(QString::fromUtf8(e->message).trimmed())
                    : QStringLiteral("documento vazio ou malformado")};
        }
        // Refused here so that every caller may assume a root element.
        if (!xmlDocGetRootElement(doc.get()))
            return Falha{QStringLiteral("documento sem elemento raiz")};
        return std::move(doc);
    };
    Resultado<Doc> resultado = lido();
    xmlFreeParserCtxt(ctxt);
    return resultado;
}

QString textoDoArquivo(const QByteArray &bytes)
{
    const auto decodificar = [](QStringConverter::Encoding codificacao, QByteArrayView corpo) {
        QStringDecoder decodificador(codificacao, QStringConverter::Flag::Stateless);
        return QString(decodificador(corpo));
    };
    const QByteArrayView b(bytes);
    // The marks are tested before the zero-byte heuristics, and each is cut off before decoding so
    // that it never reaches the parser.
    if (b.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(b.sliced(3));
    if (b.startsWith("\xFF\xFE"))
        return decodificar(QStringConverter::Utf16LE, b.sliced(2));
    if (b.startsWith("\xFE\xFF"))
        return decodificar(QStringConverter::Utf16BE, b.sliced(2));
    // Without a mark, the first character "<" followed by a zero byte is UTF-16LE, and a zero byte
    // followed by "<" is UTF-16BE.
    if (b.size() >= 2 && b.at(0) == '<' && b.at(1) == '\0')
        return decodificar(QStringConverter::Utf16LE, b);
    if (b.size() >= 2 && b.at(0) == '\0' && b.at(1) == '<')
        return decodificar(QStringConverter::Utf16BE, b);
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString texto = utf8(b);
    // Any invalid UTF-8 sequence makes the whole file Latin-1; a lone byte E9, for example,
    // becomes "é".
    return utf8.hasError() ? QString::fromLatin1(b) : texto;
}

bool nomeiaDocumentoAutorizado(const QByteArray &bytes)
{
    // For each ASCII name this builds its UTF-16 forms by pairing every byte with a zero, so "ab"
    // gives "a\0b\0" (LE) and "\0a\0b" (BE). The plain form covers UTF-8 and Latin-1 alike. The
    // search is over raw bytes, so a name inside a comment or text matches too.
    for (const char *nome : {"nfeProc", "protNFe", "procEventoNFe"}) {
        const QByteArray ascii(nome);
        QByteArray le, be;
        for (const char c : ascii) {
            le += c;
            le += '\0';
            be += '\0';
            be += c;
        }
        if (bytes.contains(ascii) || bytes.contains(le) || bytes.contains(be))
            return true;
    }
    return false;
}

bool eh(const xmlNode *no, const char *nome, const char *ns)
{
    // Only the local name is compared, never the prefix; a null `ns` accepts an element in any
    // namespace or in none.
    if (!no || no->type != XML_ELEMENT_NODE || xmlStrcmp(no->name, BAD_CAST nome) != 0)
        return false;
    if (!ns)
        return true;
    return no->ns && no->ns->href && xmlStrcmp(no->ns->href, BAD_CAST ns) == 0;
}

xmlNode *filho(const xmlNode *pai, const char *nome, const char *ns)
{
    if (!pai)
        return nullptr;
    for (xmlNode *c = pai->children; c; c = c->next) {
        if (eh(c, nome, ns))
            return c;
    }
    return nullptr;
}

// A depth-first search in document order, always in the NF-e namespace. Its recursion depth is
// bounded by profundidadeMaxima for trees made by `ler`.
xmlNode *descendente(const xmlNode *no, const char *nome)
{
    if (eh(no, nome))
        return const_cast<xmlNode *>(no);
    for (xmlNode *c = no ? no->children : nullptr; c; c = c->next) {
        if (xmlNode *achado = descendente(c, nome))
            return achado;
    }
    return nullptr;
}

xmlNode *caminho(const xmlNode *pai, const char *caminhoFilhos)
{
    const QList<QByteArray> partes = QByteArray(caminhoFilhos).split('/');
    const xmlNode *atual = pai;
    for (const QByteArray &parte : partes) {
        if (parte == "*") {
            const xmlNode *c = atual ? atual->children : nullptr;
            while (c && !eh(c, reinterpret_cast<const char *>(c->name)))
                c = c->next;
            atual = c;
        } else {
            atual = filho(atual, parte.constData());
        }
        if (!atual)
            return nullptr;
    }
    return const_cast<xmlNode *>(atual);
}

QString texto(const xmlNode *no)
{
    if (!no)
        return QString();
    // xmlNodeGetContent joins the text of every descendant, not only the direct text children.
    xmlChar *conteudo = xmlNodeGetContent(no);
    const QString t = QString::fromUtf8(reinterpret_cast<const char *>(conteudo));
    xmlFree(conteudo);
    return t;
}

QString textoEm(const xmlNode *pai, const char *caminhoFilhos)
{
    return texto(caminho(pai, caminhoFilhos));
}

QString atributo(const xmlNode *no, const char *nome)
{
    if (!no)
        return QString();
    // Only attributes without a namespace are seen; a missing attribute and an empty one both give
    // the empty text.
    xmlChar *valor = xmlGetNoNsProp(no, BAD_CAST nome);
    if (!valor)
        return QString();
    const QString t = QString::fromUtf8(reinterpret_cast<const char *>(valor));
    xmlFree(valor);
    return t;
}

void removerFilhos(xmlNode *pai, const char *nome, const char *ns)
{
    for (xmlNode *c = pai->children; c;) {
        // The next sibling is taken before unlinking, because the node is freed and its `next`
        // cannot be read afterwards. `pai` must not be null.
        xmlNode *proximo = c->next;
        if (eh(c, nome, ns)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = proximo;
    }
}

QString escrever(xmlNode *no)
{
    // The text grows in a QByteArray, whose capacity grows geometrically: libxml2's own
    // xmlBuffer grows by exact sizes, which copies the whole text again for every piece written.
    QByteArray bytes;
    const auto acrescentar = [](void *destino, const char *dados, int tamanho) {
        static_cast<QByteArray *>(destino)->append(dados, tamanho);
        // Returning the full length tells libxml2 that every byte was taken.
        return tamanho;
    };
    xmlSaveCtxtPtr salvar =
        xmlSaveToIO(acrescentar, nullptr, &bytes, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    xmlSaveTree(salvar, no);
    // Closing flushes what the save context still holds, so it must come before the bytes are
    // read.
    xmlSaveClose(salvar);
    return QString::fromUtf8(bytes);
}

QString escrever(xmlDoc *doc)
{
    // Only the root element's subtree is written; comments or processing instructions outside the
    // root are left out.
    return escrever(xmlDocGetRootElement(doc));
}

QString escapar(const QString &texto)
{
    QString t = texto;
    // "&" is replaced first so that the "&" of the entities added after it is not escaped again:
    // "a<b&c" gives "a&lt;b&amp;c". Quotes stay as they are, which suits element content only.
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return t;
}

} // namespace servico::xml
