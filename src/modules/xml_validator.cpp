/*
 * Checks that a text is a well-formed NF-e or NFC-e carrying the fields this program requires.
 * normalizeEncoding strips a leading BOM and rewrites a declared encoding to UTF-8. _validar then
 * checks well-formedness, parses into a pugixml tree, finds infNFe, collects ide, emit, ICMSTot,
 * pag and the det items in one walk, and appends one message per missing or wrong field. Parser
 * and structure failures return a single message at once, while field problems accumulate.
 * validarComErros fixes the settings for model 65 with exact-name Id and cDV lookups.
 */
#include "modules/xml_validator.h"

#include "fiscal/chave_acesso.h"
#include "fiscal/xml_leitura.h"

#include <QRegularExpression>
#include <cstring>
#include <stdexcept>

using fiscal::leitura::Nome;

namespace {

// Marks failures that stop the check: bad form, an unparsable tree, or a non-digit in the key.
const QString prefixoErroCritico = QStringLiteral("Erro crítico no parser XML: ");

// The node's local name as text, used in messages.
QString nomeLocal(const pugi::xml_node &no)
{
    return QString::fromUtf8(fiscal::leitura::nomeLocal(no.name()));
}

// The value of infNFe's Id; empty when the attribute is missing.
QString valorId(const pugi::xml_node &infNFe, bool porNomeLocal)
{
    // With exact naming only an attribute called Id counts; otherwise the first attribute whose
    // local name is Id is taken.
    if (!porNomeLocal)
        return QString::fromUtf8(infNFe.attribute("Id").value());
    for (const pugi::xml_attribute &atributo : infNFe.attributes()) {
        if (fiscal::leitura::nomeConfere(atributo.name(), "Id", Nome::Local))
            return QString::fromUtf8(atributo.value());
    }
    return QString();
}

} // namespace

QString XmlValidator::normalizeEncoding(const QString &texto)
{
    // Each pattern needs a non-empty encoding value, in double or single quotes, inside an <?xml
    // ...?> declaration.
    static const QString declaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    static const QRegularExpression aspasDuplas(QStringLiteral("<\\?xml[^>]*encoding=\"[^\"]+\"[^>]*\\?>"));
    static const QRegularExpression aspasSimples(QStringLiteral("<\\?xml[^>]*encoding='[^']+'[^>]*\\?>"));
    QString r = texto;
    // Only a BOM at the very start is removed here.
    if (r.startsWith(QChar(0xFEFF)))
        r.remove(0, 1);
    // Text without a declaration is returned as is; no declaration is added.
    if (!r.contains(QLatin1String("<?xml")))
        return r;
    // Each pattern replaces only its first match with the fixed UTF-8 declaration, which drops
    // version and standalone attributes. For example, <?xml version='1.0' encoding='ISO-8859-1'?>
    // becomes the double-quoted UTF-8 declaration. That replacement no longer matches the
    // single-quote pattern.
    for (const QRegularExpression *padrao : {&aspasDuplas, &aspasSimples}) {
        const QRegularExpressionMatch m = padrao->match(r);
        if (m.hasMatch())
            r.replace(m.capturedStart(), m.capturedLength(), declaracao);
    }
    return r;
}

QStringList XmlValidator::validarComErros(const QString &xml)
{
    // NFC-e settings: model 65, with Id and cDV looked up by exact name.
    return _validar(xml, {.modelo = "65", .idPorNomeLocal = false, .cDVPorNomeLocal = false});
}

pugi::xml_node XmlValidator::_buscarElementoLocal(const pugi::xml_node &elemento, const char *nome)
{
    // Searches below elemento by local name, so a namespace prefix does not hide a field.
    return fiscal::leitura::primeiroDescendente(elemento, nome, Nome::Local);
}

void XmlValidator::_exigir(const pugi::xml_node &pai, const char *nome, QStringList &mensagens)
{
    const pugi::xml_node campo = _buscarElementoLocal(pai, nome);
    // A field holding only whitespace counts as empty.
    if (!campo || fiscal::leitura::textoDe(campo).trimmed().isEmpty())
        mensagens.append(QStringLiteral("Campo <%1> obrigatório está ausente ou vazio em %2")
                             .arg(QLatin1String(nome), nomeLocal(pai)));
}

void XmlValidator::_validaCampoTexto(const pugi::xml_node &pai, const char *nome, QStringList &mensagens,
                                     const QString &esperado)
{
    const pugi::xml_node campo = _buscarElementoLocal(pai, nome);
    // A missing field and a wrong value get different messages; the trimmed text is compared, so "
    // 35 " passes for 35.
    if (!campo) {
        mensagens.append(
            QStringLiteral("Campo <%1> não localizado em %2").arg(QLatin1String(nome), nomeLocal(pai)));
        return;
    }
    const QString valor = fiscal::leitura::textoDe(campo).trimmed();
    if (valor != esperado)
        mensagens.append(QStringLiteral("Campo <%1> valor incorreto: %2 (esperado %3)")
                             .arg(QLatin1String(nome), valor, esperado));
}

int XmlValidator::_calcularDV(const QString &chave43)
{
    // Every character must be an ASCII digit before the DV is computed. The exception names the
    // first offending character with a 1-based position, and _validar turns it into a critical
    // message.
    for (qsizetype i = 0; i < chave43.size(); ++i) {
        const QChar c = chave43.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw std::invalid_argument(
                QStringLiteral("número inválido na chave de acesso: caractere '%1' na posição %2")
                    .arg(c)
                    .arg(i + 1)
                    .toStdString());
    }
    return fiscal::_calcularDV(chave43);
}

QStringList XmlValidator::_validar(const QString &xml, const Diferencas &d)
{
    QStringList mensagens;
    // The declaration is normalised first so that a non-UTF-8 label does not contradict the UTF-8
    // bytes handed to the parser.
    QByteArray bytes = normalizeEncoding(xml).toUtf8();
    // Valid means well formed to a conforming parser first; the tree of the checks comes after.
    if (const Resultado<void> bem = fiscal::leitura::conferirBoaFormacao(bytes); !bem)
        return {prefixoErroCritico + bem.erro()};
    pugi::xml_document documento;
    if (const Resultado<void> analisado = fiscal::leitura::analisar(documento, bytes); !analisado)
        return {prefixoErroCritico + analisado.erro()};

    // Without infNFe nothing else is checked, and this is the only message.
    const pugi::xml_node infNFe = fiscal::leitura::primeiroDescendente(documento, "infNFe", Nome::Local);
    if (!infNFe)
        return {QStringLiteral("Tag <infNFe> não encontrada. Estrutura inválida.")};

    const QString id = valorId(infNFe, d.idPorNomeLocal);
    std::optional<QString> chave;
    // A missing Id is reported but the other checks still run; only the cDV check needs the key.
    // Every "NFe" in the Id is removed, so "NFe" followed by 44 digits gives a 44-character key.
    if (id.isEmpty())
        mensagens.append(QStringLiteral("Atributo Id ausente em <infNFe>"));
    else
        chave = QString(id).remove(QStringLiteral("NFe"));

    // The first ide, emit, ICMSTot and pag below infNFe and every det, in one pass.
    pugi::xml_node ide, emitente, icmsTot, pag;
    QList<pugi::xml_node> itens;
    // Non-element nodes are skipped. Only the first ide, emit, ICMSTot and pag met are kept, and
    // every det met is collected.
    fiscal::leitura::percorrer(infNFe, [&](const pugi::xml_node &no) {
        if (no.type() != pugi::node_element)
            return false;
        const char *nome = fiscal::leitura::nomeLocal(no.name());
        const auto primeiro = [&](pugi::xml_node &guardado, const char *procurado) {
            if (!guardado && std::strcmp(nome, procurado) == 0)
                guardado = no;
        };
        primeiro(ide, "ide");
        primeiro(emitente, "emit");
        primeiro(icmsTot, "ICMSTot");
        primeiro(pag, "pag");
        if (std::strcmp(nome, "det") == 0)
            itens.append(no);
        return false;
    });

    if (!ide) {
        mensagens.append(QStringLiteral("Bloco <ide> não encontrado"));
    } else {
        // cUF must be 35 whatever the model.
        _validaCampoTexto(ide, "cUF", mensagens, QStringLiteral("35"));
        _validaCampoTexto(ide, "mod", mensagens, QLatin1String(d.modelo));
        _exigir(ide, "nNF", mensagens);
        _exigir(ide, "dhEmi", mensagens);
        // The check digit is checked only when the key has exactly 44 characters; any other length
        // skips this check.
        if (chave && chave->size() == 44) {
            int esperado = 0;
            try {
                // The DV is computed from the first 43 characters. A non-digit there ends
                // validation, returning the messages gathered so far plus the critical one.
                esperado = _calcularDV(chave->left(43));
            } catch (const std::exception &e) {
                mensagens.append(prefixoErroCritico + QString::fromStdString(e.what()));
                return mensagens;
            }
            // With cDVPorNomeLocal, the first cDV found by local name is read and trimmed;
            // otherwise only a direct child named exactly cDV is read, untrimmed. A missing cDV
            // reads as an empty string, which never equals a number.
            const QString cDV =
                d.cDVPorNomeLocal
                    ? fiscal::leitura::textoDe(_buscarElementoLocal(ide, "cDV")).trimmed()
                    : fiscal::leitura::textoDe(fiscal::leitura::primeiroFilho(ide, "cDV", Nome::Exato));
            // Compared as text: an expected 7 needs cDV to be exactly "7".
            if (cDV != QString::number(esperado))
                mensagens.append(QStringLiteral("Dígito verificador <cDV> (%1) não confere (esperado %2)")
                                     .arg(cDV)
                                     .arg(esperado));
        }
    }

    if (!emitente) {
        mensagens.append(QStringLiteral("Bloco <emit> não encontrado"));
    } else {
        // Each of the three fields is reported separately.
        for (const char *campo : {"CNPJ", "xNome", "CRT"})
            _exigir(emitente, campo, mensagens);
    }

    // No det gives one message. Each det without prod is reported by its 1-based position, and its
    // fields are skipped.
    if (itens.isEmpty())
        mensagens.append(QStringLiteral("Nenhum item (<det>) encontrado"));
    for (qsizetype n = 0; n < itens.size(); ++n) {
        const pugi::xml_node prod = _buscarElementoLocal(itens.at(n), "prod");
        if (!prod) {
            mensagens.append(QStringLiteral("Bloco <prod> ausente no item %1").arg(n + 1));
            continue;
        }
        _exigir(prod, "xProd", mensagens);
        _exigir(prod, "vProd", mensagens);
    }

    if (!icmsTot)
        mensagens.append(QStringLiteral("Bloco de totais <ICMSTot> não encontrado"));
    else
        _exigir(icmsTot, "vNF", mensagens);

    if (!pag) {
        mensagens.append(QStringLiteral("Bloco de pagamento <pag> não encontrado"));
    } else if (const pugi::xml_node detPag = _buscarElementoLocal(pag, "detPag"); !detPag) {
        mensagens.append(QStringLiteral("Detalhamento de pagamento <detPag> não encontrado"));
    } else {
        _exigir(detPag, "tPag", mensagens);
        _exigir(detPag, "vPag", mensagens);
    }
    // An empty list means the text passed every check.
    return mensagens;
}
