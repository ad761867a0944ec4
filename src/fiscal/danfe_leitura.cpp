/*
 * Builds what the two DANFE screens show from document XML texts. For the NFC-e, lerNfceXml parses
 * a text once into an NfceXml, through lerDocumento plus a few direct element lookups.
 * lerDanfeNfce then takes that signed reading when it exists and parsed, or otherwise the sale
 * held in NfceState, and borrows the protocol from the authorised reading when the keys match.
 * lerDanfeNfe reads an NF-e in one pass and turns any exception into the result's erro. Smaller
 * helpers page item lists, unwrap a sending batch, read the model element and load UTF-8 files,
 * and every parse goes through analisar.
 */
#include "fiscal/danfe_leitura.h"

#include "fiscal/danfe_formatos.h"
#include "fiscal/documento_lido.h"
#include "fiscal/erros.h"
#include "fiscal/regras.h"
#include "fiscal/xml_leitura.h"
#include "modules/nfce_state.h"
#include "plataforma/http.h"

#include <QDebug>
#include <QFile>
#include <pugixml.hpp>

namespace fiscal::danfe {

namespace {

// Parses the text as UTF-8 without loading a DTD or expanding entities beyond the predefined
// ones and character references; text made of white space only is kept. A failure says why.
Resultado<void> analisar(pugi::xml_document &documento, const QString &texto)
{
    // The encoding is passed explicitly, so pugixml reads the bytes as UTF-8 and does not detect
    // an encoding from them.
    const QByteArray utf8 = texto.toUtf8();
    const pugi::xml_parse_result r =
        documento.load_buffer(utf8.constData(), size_t(utf8.size()),
                              pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (r)
        return {};
    // The offset is a byte position in the UTF-8 buffer, so it is larger than the character
    // position whenever accented letters come before the fault.
    return Falha{QStringLiteral("%1 (posição %2)").arg(QString::fromUtf8(r.description())).arg(r.offset)};
}

// Used when neither the signed document nor the state gives a consumer name.
const QString consumidorNaoIdentificado = QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");

// The searches of the screens compare names as written: an element with a prefix is not found.
pugi::xml_node elemento(const pugi::xml_node &raiz, const char *nome)
{
    return leitura::primeiroDescendente(raiz, nome, leitura::Nome::Exato);
}

QList<pugi::xml_node> elementos(const pugi::xml_node &raiz, const char *nome)
{
    return leitura::descendentes(raiz, nome, leitura::Nome::Exato);
}

pugi::xml_node filho(const pugi::xml_node &pai, const char *nome)
{
    return leitura::primeiroFilho(pai, nome, leitura::Nome::Exato);
}

// All character data inside the element; nothing when there is no element.
std::optional<QString> texto(const pugi::xml_node &no)
{
    if (!no)
        return std::nullopt;
    return leitura::textoDe(no);
}

// A missing element and an element with no text both give an empty string, so callers cannot tell
// them apart.
QString textoOuVazio(const pugi::xml_node &no)
{
    return texto(no).value_or(QString());
}

// The children map in order to ItemDanfe's fields: cProd, xProd, qCom, uCom, vUnCom and vProd
// become code, description, quantity, unit, unit value and total.
ItemDanfe itemDoXml(const pugi::xml_node &prod)
{
    return {textoOuVazio(filho(prod, "cProd")),  textoOuVazio(filho(prod, "xProd")),
            textoOuVazio(filho(prod, "qCom")),   textoOuVazio(filho(prod, "uCom")),
            textoOuVazio(filho(prod, "vUnCom")), textoOuVazio(filho(prod, "vProd"))};
}

ItemDanfe itemDoEstado(const ProdutoItem &p)
{
    // A missing value or quantity counts as "0", which makes the computed total zero.
    const QString valor = p.value(QStringLiteral("valor"), QStringLiteral("0"));
    const QString quantidade = p.value(QStringLiteral("quantidade"), QStringLiteral("0"));
    // The unit defaults to "UN", and the row total is value times quantity passed to _fixo with 2
    // decimals.
    return {p.value(QStringLiteral("codigo")),
            p.value(QStringLiteral("descricao")),
            quantidade,
            p.value(QStringLiteral("unidade"), QStringLiteral("UN")),
            valor,
            _fixo(numeroComPonto(valor) * numeroComPonto(quantidade), 2)};
}

QList<PagamentoDanfe> pagamentosDoEstado(const NfceState &estado)
{
    QList<PagamentoDanfe> lista;
    for (const PagamentoItem &p : estado.pagamentos)
        lista.append({p.value(QStringLiteral("tPag")), p.value(QStringLiteral("vPag"))});
    return lista;
}

QList<ItemDanfe> itensDoEstado(const NfceState &estado)
{
    QList<ItemDanfe> lista;
    // When the state has no product list, the result is an empty list.
    for (const ProdutoItem &p : estado.produtos.value_or(QList<ProdutoItem>()))
        lista.append(itemDoEstado(p));
    return lista;
}

// The tree is already parsed, so lido is set unconditionally. Names and nature come out in
// capitals. tpAmb falls back to 1 and tpImp to 4 when inteiro gives nothing for them.
NfceXml lerNfce(const pugi::xml_node &raiz)
{
    const DocumentoLido lido = lerDocumento(raiz);
    NfceXml x;
    x.lido = true;
    const auto maiusculas = [](const std::optional<QString> &v) {
        return v ? std::optional<QString>(v->toUpper()) : std::nullopt;
    };
    x.modelo = lido.modelo;
    x.emitenteNome = maiusculas(lido.emitenteNome);
    x.emitenteCnpj = lido.emitenteCnpj;
    x.emitenteIe = lido.emitenteIe;
    x.numero = lido.numero;
    x.serie = lido.serie;
    // With no dhEmi element the date stays empty instead of being formatted.
    x.dataEmissao = lido.dhEmi ? _formatarDataHora(lido.dhEmi) : QString();
    x.ambiente = int(inteiro(lido.tpAmb).value_or(1));
    x.tpImp = int(inteiro(lido.tpImp).value_or(4));
    x.naturezaOperacao = lido.natOp.value_or(QString()).toUpper();
    // CFOP is the first one in the document, so it is the first item's.
    x.cfop = textoOuVazio(elemento(raiz, "CFOP"));
    x.consumidorNome = maiusculas(lido.destinatarioNome);
    x.consumidorDocumento = lido.destinatarioDocumento;
    x.consumidorTipo = _getDescricaoTipoDestinatario(lido.destinatarioIndIEDest);
    x.total = lido.vNF;
    x.infCpl = textoOuVazio(elemento(raiz, "infCpl"));
    x.protocolo = lido.protocolo.value_or(QString());
    x.dataRecebimento = lido.dataRecebimento ? _formatarDataHora(lido.dataRecebimento) : QString();
    // The Id without "NFe" is kept even when malformed, so the screen shows what the document
    // wrote.
    x.chaveAcesso = lido.chaveComoEscrita();
    for (const PagamentoLido &p : lido.pagamentos)
        x.pagamentos.append({p.tPag, p.vPag.value_or(QStringLiteral("0"))});
    // A det without a prod child still adds a row, built from whatever filho returns for it.
    for (const pugi::xml_node &det : elementos(raiz, "det"))
        x.itens.append(itemDoXml(filho(det, "prod")));
    x.qrCode = lido.qrCode.value_or(QString());
    return x;
}

// The shown document is the signed NFC-e alone: an element it lacks shows empty (the consumer as
// not identified), never the state's value of another sale.
void aplicarNfceAssinada(const NfceXml &x, const PaginasConsulta &consulta, DanfeNfce &d)
{
    d.emitenteNome = x.emitenteNome.value_or(QString());
    d.emitenteCnpj = x.emitenteCnpj.value_or(QString());
    d.emitenteIe = x.emitenteIe.value_or(QString());
    d.numero = x.numero.value_or(QString());
    d.serie = x.serie.value_or(QString());
    d.dataEmissao = x.dataEmissao;
    d.ambiente = x.ambiente;
    d.tpImp = x.tpImp;
    d.naturezaOperacao = x.naturezaOperacao;
    d.cfop = x.cfop;
    // With no dest/xNome, the consumer shows as not identified.
    d.consumidorNome = x.consumidorNome.value_or(consumidorNaoIdentificado);
    d.consumidorDocumento = x.consumidorDocumento.value_or(QString());
    d.consumidorTipo = x.consumidorTipo;
    // With no vNF, the total shows as "0.00".
    d.total = x.total.value_or(QStringLiteral("0.00"));
    d.infCpl = x.infCpl;
    d.protocolo = x.protocolo;
    d.dataRecebimento = x.dataRecebimento;
    d.chaveAcesso = x.chaveAcesso.value_or(QString());
    d.pagamentos = x.pagamentos;
    d.itens = x.itens;
    // When there is no qrCode element, the consultation page of the environment is used:
    // homologacao when ambiente is 2 and producao otherwise, followed by "?chNFe=" and the key.
    // For example, ambiente 2 and key K give homologacao + "?chNFe=K".
    if (!x.qrCode.isEmpty())
        d.qrCode = x.qrCode;
    else
        d.qrCode = (d.ambiente == 2 ? consulta.homologacao : consulta.producao) + QStringLiteral("?chNFe=") +
                   d.chaveAcesso;
}

} // namespace

// An empty text gives lido false with an empty erro. That is how callers tell "no text" apart from
// "text that did not parse".
NfceXml lerNfceXml(const QString &xml)
{
    if (xml.isEmpty())
        return {};
    pugi::xml_document documento;
    if (const Resultado<void> analisado = analisar(documento, xml); !analisado) {
        NfceXml x;
        x.erro = analisado.erro();
        return x;
    }
    return lerNfce(documento);
}

DanfeNfce lerDanfeNfce(const NfceState &estado, const PaginasConsulta &consulta, const QDateTime &agora)
{
    // Each call parses both texts again. The other overload lets a caller reuse readings it
    // already keeps.
    return lerDanfeNfce(estado, consulta, agora, lerNfceXml(estado.xmlAssinado.value_or(QString())),
                        lerNfceXml(estado.retornoXml.value_or(QString())));
}

DanfeNfce lerDanfeNfce(const NfceState &estado, const PaginasConsulta &consulta, const QDateTime &agora,
                       const NfceXml &assinado, const NfceXml &autorizado)
{
    DanfeNfce d;
    d.xmlAssinado = estado.xmlAssinado.value_or(QString());
    // The caller must pass a reading of this same xmlAssinado. The state's fallbacks are used only
    // when there is no signed text or it failed to parse.
    if (!d.xmlAssinado.isEmpty() && assinado.lido) {
        aplicarNfceAssinada(assinado, consulta, d);
    } else {
        // The debug message appears only for a signed text that exists and did not parse.
        if (!d.xmlAssinado.isEmpty())
            qDebug().noquote() << QStringLiteral("Erro ao parsear XML: ") + assinado.erro;
        // No document text to show: the sale the state holds as it is being entered.
        d.emitenteNome = estado.emitXNome.value_or(QString()).toUpper();
        d.emitenteCnpj = _digitos(estado.emitCNPJ);
        d.emitenteIe = _digitos(estado.emitIE);
        d.numero = estado.nNF.value_or(QString());
        d.serie = estado.serie.value_or(QString());
        // Without a signed document, the emission time shown is the moment passed in.
        d.dataEmissao = _formatarDataHora(agora);
        d.ambiente = estado.tpAmb;
        // toUpper also applies to the fallback text.
        d.consumidorNome = estado.destXNome.value_or(consumidorNaoIdentificado).toUpper();
        d.consumidorDocumento = _digitos(estado.destCpfCnpj);
        d.consumidorTipo = _getDescricaoTipoDestinatario(std::nullopt);
        // The total is the first value that _calcularTotaisPorItem returns, rounded to 2 decimals.
        d.total = _fixo(_calcularTotaisPorItem(estado.produtos.value_or(QList<ProdutoItem>())).first, 2);
        d.chaveAcesso = estado.chaveAcesso.value_or(QString());
        d.pagamentos = pagamentosDoEstado(estado);
        d.itens = itensDoEstado(estado);
        // Here the QR text is the production page alone, with no key and regardless of tpAmb.
        d.qrCode = consulta.producao;
    }

    // The protocol of the authorised XML that the transmission kept, when the shown document has
    // none and the authorised one is that very document (the same key); one that does not parse is
    // ignored.
    if (d.protocolo.isEmpty() && autorizado.lido && !d.chaveAcesso.isEmpty() &&
        autorizado.chaveAcesso == d.chaveAcesso) {
        // In the fallback branch the protocol is always empty, so it comes from the authorised
        // reading whenever that reading parsed and its key matches.
        d.protocolo = autorizado.protocolo;
        d.dataRecebimento = autorizado.dataRecebimento;
    }
    return d;
}

namespace {

// An empty text counts as not numeric. This makes an out-of-range mid() fail the check.
bool somenteDigitos(const QString &t)
{
    if (t.isEmpty())
        return false;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Series (positions 23-25) and number (26-34) of a referenced key, without leading zeros.
void serieENumeroDaChave(const QString &chave, ReferenciaDanfe &ref)
{
    // mid() past the end gives a shorter or empty text, so the check below runs after the slices.
    // For example, a 44-digit key with "001" at 22..24 and "000001234" at 25..33 gives serie "1"
    // and numero "1234".
    const QString serie = chave.mid(22, 3);
    const QString numero = chave.mid(25, 9);
    if (chave.size() < 34 || !somenteDigitos(serie) || !somenteDigitos(numero))
        throw ErroTexto(QStringLiteral("chave referenciada inválida: ") + chave);
    ref.serie = QString::number(serie.toLongLong());
    ref.numero = QString::number(numero.toLongLong());
}

ParteDanfe parte(const pugi::xml_node &no)
{
    ParteDanfe p;
    // CNPJ wins over CPF. An empty CNPJ element still wins, because texto gives "" rather than
    // nothing.
    if (const auto cnpj = texto(filho(no, "CNPJ")))
        p.doc = *cnpj;
    else
        p.doc = textoOuVazio(filho(no, "CPF"));
    p.nome = textoOuVazio(filho(no, "xNome"));
    return p;
}

} // namespace

// Any exception in a step stops the reading and is caught below. Fields set before that step keep
// their values.
DanfeNfe lerDanfeNfe(const QString &xml)
{
    DanfeNfe d;
    if (xml.isEmpty())
        return d;
    try {
        pugi::xml_document documento;
        if (const Resultado<void> analisado = analisar(documento, xml); !analisado)
            throw ErroTexto(analisado.erro());
        const DocumentoLido lido = lerDocumento(documento);
        const pugi::xml_node noEmit = elemento(documento, "emit");
        const pugi::xml_node dest = elemento(documento, "dest");
        const pugi::xml_node transporta = elemento(documento, "transporta");

        // The environment stays a text, "1" unless tpAmb is present.
        d.ambiente = lido.tpAmb.value_or(d.ambiente);
        d.numero = lido.numero.value_or(QString());
        d.serie = lido.serie.value_or(QString());
        d.naturezaOperacao = lido.natOp.value_or(QString());
        d.chaveAcesso = lido.chaveComoEscrita().value_or(QString());
        d.totalNota = lido.vNF.value_or(d.totalNota);
        // vISS must be a direct child of the first ISSQNtot. Otherwise the default "0,00" stays.
        d.totalIssqn = texto(filho(elemento(documento, "ISSQNtot"), "vISS")).value_or(d.totalIssqn);
        d.dadosAdicionais = textoOuVazio(filho(elemento(documento, "infAdic"), "infCpl"));

        d.emitente = parte(noEmit);
        d.destinatario = parte(dest);
        const pugi::xml_node enderDest = filho(dest, "enderDest");
        // The address is "xLgr, nro". When neither element is present, it is just ", ".
        d.destinatario.end = textoOuVazio(filho(enderDest, "xLgr")) + QStringLiteral(", ") +
                             textoOuVazio(filho(enderDest, "nro"));
        d.destinatario.tipoEmitente = _traduzirTipoContribuinte(texto(filho(dest, "indIEDest")));
        d.transportadora = parte(transporta);
        // When the carrier has no xNome, the name is replaced by the fixed freight text.
        d.transportadora.nome =
            texto(filho(transporta, "xNome")).value_or(QStringLiteral("FRETE POR CONTA DO EMITENTE"));

        for (const pugi::xml_node &det : elementos(documento, "det")) {
            const pugi::xml_node prod = filho(det, "prod");
            // A det without prod aborts the reading. Items read before it stay in the list.
            if (!prod)
                throw ErroTexto(QStringLiteral("item sem prod"));
            d.itens.append(itemDoXml(prod));
            // The CFOP shown is the first non-empty one among the items.
            if (d.cfop.isEmpty())
                d.cfop = textoOuVazio(filho(prod, "CFOP"));
        }

        for (const pugi::xml_node &nfref : elementos(documento, "NFref")) {
            const QString refNFe = textoOuVazio(filho(nfref, "refNFe"));
            const QString refCTe = textoOuVazio(filho(nfref, "refCTe"));
            ReferenciaDanfe ref;
            if (!refNFe.isEmpty()) {
                ref.tipo = QStringLiteral("NF-e");
                // The model is taken from characters 21–22 of the key, before the series and
                // number are checked.
                ref.modelo = refNFe.mid(20, 2);
                serieENumeroDaChave(refNFe, ref);
                ref.chave = refNFe;
            } else if (!refCTe.isEmpty()) {
                ref.tipo = QStringLiteral("CT-e");
                ref.modelo = QStringLiteral("57");
                serieENumeroDaChave(refCTe, ref);
                ref.chave = refCTe;
            } else if (const pugi::xml_node refNF = filho(nfref, "refNF")) {
                // A refNF with missing children defaults to model "01" and series "0", and shows
                // chaveManual as its key.
                ref.tipo = QStringLiteral("NF Mod 1");
                ref.modelo = texto(filho(refNF, "mod")).value_or(QStringLiteral("01"));
                ref.serie = texto(filho(refNF, "serie")).value_or(QStringLiteral("0"));
                ref.numero = textoOuVazio(filho(refNF, "nNF"));
                ref.chave = chaveManual;
            } else {
                // An NFref with none of the three forms adds no reference.
                continue;
            }
            d.referencias.append(ref);
        }

        // The text always contains " em ", even when nProt or dhRecbto is absent.
        d.protocolo = lido.protocolo.value_or(QString()) + QStringLiteral(" em ") +
                      _formatarDataHoraNfe(lido.dataRecebimento);
    } catch (const std::exception &e) {
        d.erro = textoDoErro(e);
        qDebug().noquote() << QStringLiteral("Erro ao ler XML NF-e: ") + d.erro;
    }
    return d;
}

int contarPaginas(qsizetype itens, int porPagina, int semItens)
{
    if (itens == 0)
        return semItens;
    // Ceiling division, which requires porPagina > 0. For example, 25 items at 10 per page give
    // (25+9)/10 = 3.
    return int((itens + porPagina - 1) / porPagina);
}

QList<ItemDanfe> itensDaPagina(const QList<ItemDanfe> &itens, int pagina, int porPagina)
{
    // The product is computed in qsizetype, so a large page number cannot overflow int.
    const qsizetype inicio = qsizetype(pagina) * porPagina;
    if (pagina < 0 || inicio >= itens.size())
        return {};
    // The last page can be partial. For example, 25 items with page 2 at 10 per page give rows
    // 20–24.
    return itens.mid(inicio, porPagina);
}

QString desembrulharLote(const QString &texto)
{
    // A text without "<enviNFe" is returned unparsed, even if it is not XML.
    if (!texto.contains(QStringLiteral("<enviNFe")))
        return texto;
    pugi::xml_document documento;
    if (const Resultado<void> analisado = analisar(documento, texto); !analisado) {
        qDebug().noquote() << QStringLiteral("Erro ao processar estrutura do XML NFC-e: ") + analisado.erro();
        return texto;
    }
    // Only the first NFe anywhere in the batch is kept.
    const pugi::xml_node nfe = elemento(documento, "NFe");
    if (!nfe)
        return texto;
    // Collects pugixml's serialized output into one byte array.
    struct Escritor : pugi::xml_writer
    {
        QByteArray bytes;
        void write(const void *dados, size_t tamanho) override
        {
            bytes.append(static_cast<const char *>(dados), qsizetype(tamanho));
        }
    } escritor;
    // format_raw adds no indentation or line breaks to the printed element.
    nfe.print(escritor, "", pugi::format_raw, pugi::encoding_utf8);
    // The wrapper carries no protNFe, so a reading of the result finds no nProt.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
           QString::fromUtf8(escritor.bytes) + QStringLiteral("</nfeProc>");
}

// Unlike the other readers here, a parse failure throws instead of being returned.
std::optional<QString> lerModelo(const QString &textoXml, OndeModelo onde)
{
    pugi::xml_document documento;
    if (const Resultado<void> analisado = analisar(documento, textoXml); !analisado)
        throw ErroTexto(analisado.erro());
    if (onde == OndeModelo::Ide)
        return texto(filho(elemento(documento, "ide"), "mod"));
    return texto(elemento(documento, "mod"));
}

QString lerArquivoUtf8(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw ErroTexto(QStringLiteral("não foi possível ler %1: %2").arg(caminho, arquivo.errorString()));
    // http::textoUtf8 gives nothing for invalid bytes, and that case is turned into an error
    // below.
    const std::optional<QString> texto = http::textoUtf8(arquivo.readAll());
    if (!texto)
        throw ErroTexto(QStringLiteral("o arquivo %1 não é texto UTF-8 válido").arg(caminho));
    return *texto;
}

} // namespace fiscal::danfe
