/*
 * Turns the text of an NF-e or NFC-e into a DocumentoDanfe for the drawing code, with pugixml. The
 * first NFe found anywhere is read, so an nfeProc, a bare NFe and an enviNFe batch all work. The
 * protocol is looked up across the whole document. Elements are matched by local name, ignoring
 * prefixes. A missing element reads as an empty string, because pugixml's empty node answers every
 * child lookup with another empty node. Texts are capped at maiorTexto characters and items at
 * maximoItens, and several vol groups are merged into one.
 */
#include "documento_danfe.h"

#include <QByteArray>
#include <cstring>
#include <pugixml.hpp>

namespace servico::danfe {
namespace {

// The name of an element without its namespace prefix.
const char *nomeLocal(const pugi::xml_node &no)
{
    // "nfe:infNFe" gives "infNFe". A name without a colon is returned whole.
    const char *nome = no.name();
    const char *doisPontos = std::strrchr(nome, ':');
    return doisPontos ? doisPontos + 1 : nome;
}

bool chamado(const pugi::xml_node &no, const char *nome)
{
    // Only elements match. Text and other node kinds never do, whatever their content.
    return no.type() == pugi::node_element && std::strcmp(nomeLocal(no), nome) == 0;
}

// First child element of that local name.
pugi::xml_node filho(const pugi::xml_node &pai, const char *nome)
{
    for (pugi::xml_node no = pai.first_child(); no; no = no.next_sibling()) {
        if (chamado(no, nome))
            return no;
    }
    return {};
}

// First element of that local name below `raiz`, in document order.
pugi::xml_node descendente(const pugi::xml_node &raiz, const char *nome)
{
    // traverse visits the descendants of `raiz` but not `raiz` itself. Returning false stops the
    // walk at the first match. Without a match, `achado` stays the empty node.
    struct Busca : pugi::xml_tree_walker
    {
        const char *nome;
        pugi::xml_node achado;
        bool for_each(pugi::xml_node &no) override
        {
            if (chamado(no, nome)) {
                achado = no;
                return false;
            }
            return true;
        }
    } busca;
    busca.nome = nome;
    // traverse is not const. The walker only reads the tree.
    const_cast<pugi::xml_node &>(raiz).traverse(busca);
    return busca.achado;
}

// All character data inside the element, concatenated and trimmed (walked without recursion,
// so a deeply nested text cannot exhaust the stack), and no longer than any text of the layout.
QString texto(const pugi::xml_node &no)
{
    // The walk goes down to the first child when there is one. Otherwise it moves to the next
    // sibling, climbing up as needed. <a>x<b>y</b>z</a> gives "xyz". Comment and
    // processing-instruction nodes are skipped.
    QByteArray bytes;
    pugi::xml_node atual = no.first_child();
    while (atual) {
        if (atual.type() == pugi::node_pcdata || atual.type() == pugi::node_cdata)
            bytes += atual.value();
        if (atual.first_child()) {
            atual = atual.first_child();
            continue;
        }
        // Climbing stops at `no`, so the walk never leaves the element, even when the element has
        // siblings of its own.
        while (atual && atual != no && !atual.next_sibling())
            atual = atual.parent();
        atual = (atual && atual != no) ? atual.next_sibling() : pugi::xml_node();
    }
    // The text is trimmed before it is cut, so leading blanks do not use up the length.
    return QString::fromUtf8(bytes).trimmed().left(maiorTexto);
}

// The text at a path of child names, e.g. caminho(infNFe, {"ide", "mod"}).
QString caminho(pugi::xml_node no, std::initializer_list<const char *> nomes)
{
    // Any missing step gives an empty string. Starting from an empty node gives one too.
    for (const char *nome : nomes) {
        no = filho(no, nome);
        if (!no)
            return {};
    }
    return texto(no);
}

Endereco lerEndereco(const pugi::xml_node &no)
{
    return Endereco{.xLgr = caminho(no, {"xLgr"}),
                    .nro = caminho(no, {"nro"}),
                    .xCpl = caminho(no, {"xCpl"}),
                    .xBairro = caminho(no, {"xBairro"}),
                    .xMun = caminho(no, {"xMun"}),
                    .UF = caminho(no, {"UF"}),
                    .CEP = caminho(no, {"CEP"}),
                    .fone = caminho(no, {"fone"})};
}

Participante lerParticipante(const pugi::xml_node &no, const char *nomeEndereco)
{
    return Participante{.nome = caminho(no, {"xNome"}),
                        .fantasia = caminho(no, {"xFant"}),
                        .cnpj = caminho(no, {"CNPJ"}),
                        .cpf = caminho(no, {"CPF"}),
                        .idEstrangeiro = caminho(no, {"idEstrangeiro"}),
                        .ie = caminho(no, {"IE"}),
                        .iest = caminho(no, {"IEST"}),
                        .im = caminho(no, {"IM"}),
                        .indIEDest = caminho(no, {"indIEDest"}),
                        .endereco = lerEndereco(filho(no, nomeEndereco))};
}

Item lerItem(const pugi::xml_node &det)
{
    const pugi::xml_node prod = filho(det, "prod");
    const pugi::xml_node imposto = filho(det, "imposto");
    // The ICMS group is the one element inside ICMS, whatever its name (ICMS00, ICMSSN102, ...).
    pugi::xml_node grupoIcms = filho(imposto, "ICMS").first_child();
    while (grupoIcms && grupoIcms.type() != pugi::node_element)
        grupoIcms = grupoIcms.next_sibling();
    // Without IPI or IPITrib, both IPI fields are empty.
    const pugi::xml_node ipiTrib = filho(filho(imposto, "IPI"), "IPITrib");
    return Item{.cProd = caminho(prod, {"cProd"}),
                .xProd = caminho(prod, {"xProd"}),
                .ncm = caminho(prod, {"NCM"}),
                .cfop = caminho(prod, {"CFOP"}),
                .uCom = caminho(prod, {"uCom"}),
                .qCom = caminho(prod, {"qCom"}),
                .vUnCom = caminho(prod, {"vUnCom"}),
                .vProd = caminho(prod, {"vProd"}),
                .origem = caminho(grupoIcms, {"orig"}),
                .cst = caminho(grupoIcms, {"CST"}),
                .csosn = caminho(grupoIcms, {"CSOSN"}),
                .vBC = caminho(grupoIcms, {"vBC"}),
                .pICMS = caminho(grupoIcms, {"pICMS"}),
                .vICMS = caminho(grupoIcms, {"vICMS"}),
                .vIPI = caminho(ipiTrib, {"vIPI"}),
                .pIPI = caminho(ipiTrib, {"pIPI"})};
}

// Child elements only, keyed by local name. A repeated name keeps the last value.
QMap<QString, QString> lerFilhos(const pugi::xml_node &no)
{
    QMap<QString, QString> valores;
    for (pugi::xml_node filhoNo = no.first_child(); filhoNo; filhoNo = filhoNo.next_sibling()) {
        if (filhoNo.type() == pugi::node_element)
            valores.insert(QString::fromUtf8(nomeLocal(filhoNo)), texto(filhoNo));
    }
    return valores;
}

// A number written back with a decimal point, for the sums of several volumes.
QString somar(const QString &a, const QString &b, int casas)
{
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (!okA && !okB)
        return {};
    return QString::number((okA ? x : 0) + (okB ? y : 0), 'f', casas);
}

Transporte lerTransporte(const pugi::xml_node &transp)
{
    const pugi::xml_node transporta = filho(transp, "transporta");
    const pugi::xml_node veiculo = filho(transp, "veicTransp");
    Transporte t{.modFrete = caminho(transp, {"modFrete"}),
                 .nome = caminho(transporta, {"xNome"}),
                 .cnpj = caminho(transporta, {"CNPJ"}),
                 .cpf = caminho(transporta, {"CPF"}),
                 .ie = caminho(transporta, {"IE"}),
                 .endereco = caminho(transporta, {"xEnder"}),
                 .municipio = caminho(transporta, {"xMun"}),
                 .UF = caminho(transporta, {"UF"}),
                 .placa = caminho(veiculo, {"placa"}),
                 .ufVeiculo = caminho(veiculo, {"UF"}),
                 .rntc = caminho(veiculo, {"RNTC"})};
    // The first vol is copied whole, so esp, marca and nVol come from it alone. Later ones only
    // add to qVol, pesoL and pesoB.
    bool primeiro = true;
    for (pugi::xml_node vol = transp.first_child(); vol; vol = vol.next_sibling()) {
        if (!chamado(vol, "vol"))
            continue;
        const Volumes v{.qVol = caminho(vol, {"qVol"}),
                        .esp = caminho(vol, {"esp"}),
                        .marca = caminho(vol, {"marca"}),
                        .nVol = caminho(vol, {"nVol"}),
                        .pesoL = caminho(vol, {"pesoL"}),
                        .pesoB = caminho(vol, {"pesoB"})};
        if (primeiro) {
            t.volumes = v;
            primeiro = false;
        } else {
            t.volumes.qVol = somar(t.volumes.qVol, v.qVol, 0);
            t.volumes.pesoL = somar(t.volumes.pesoL, v.pesoL, 3);
            t.volumes.pesoB = somar(t.volumes.pesoB, v.pesoB, 3);
        }
    }
    return t;
}

} // namespace

LeituraDanfe lerDocumentoDanfe(const QString &xml)
{
    if (xml.trimmed().isEmpty())
        return {.erro = QStringLiteral("XML vazio: não há documento para gerar o DANFE.")};

    // The text is already decoded: hand it over as UTF-8 whatever its declaration says.
    // pugixml never reads a DTD nor external entities; parse_default skips any DOCTYPE.
    const QByteArray bytes = xml.toUtf8();
    pugi::xml_document arvore;
    const pugi::xml_parse_result lido =
        arvore.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
    // The offset counts bytes of the UTF-8 buffer, not characters of `xml`.
    if (!lido)
        return {.erro = QStringLiteral("XML inválido: %1 (posição %2).")
                            .arg(QString::fromUtf8(lido.description()))
                            .arg(lido.offset)};

    // In a batch with several NFe, only the first is read.
    const pugi::xml_node nfe = descendente(arvore, "NFe");
    if (!nfe)
        return {.erro = QStringLiteral("O XML não contém uma NF-e ou NFC-e (elemento NFe).")};

    // A missing infNFe leaves `ide` empty, so the model reads as "" and is refused below.
    const pugi::xml_node inf = filho(nfe, "infNFe");
    const pugi::xml_node ide = filho(inf, "ide");
    DocumentoDanfe d;
    d.modelo = caminho(ide, {"mod"});
    if (d.modelo != QLatin1String("55") && d.modelo != QLatin1String("65"))
        return {.erro = QStringLiteral("Modelo \"%1\" não suportado: o DANFE é gerado para NF-e (55) e "
                                       "NFC-e (65).")
                            .arg(d.modelo)};

    d.tpAmb = caminho(ide, {"tpAmb"});
    d.tpNF = caminho(ide, {"tpNF"});
    d.tpImp = caminho(ide, {"tpImp"});
    d.natOp = caminho(ide, {"natOp"});
    d.serie = caminho(ide, {"serie"});
    d.nNF = caminho(ide, {"nNF"});
    d.dhEmi = caminho(ide, {"dhEmi"});
    d.dhSaiEnt = caminho(ide, {"dhSaiEnt"});

    // In an nfeProc, infProt sits beside NFe, not inside it, hence the search over the whole tree.
    // A bare NFe leaves the protocol fields empty.
    const pugi::xml_node infProt = descendente(arvore, "infProt");
    d.nProt = caminho(infProt, {"nProt"});
    d.dhRecbto = caminho(infProt, {"dhRecbto"});

    // An Id made of "NFe" and the key gives the key. remove drops every occurrence of "NFe".
    // Without an Id, the key comes from chNFe of the protocol.
    d.chave = QString::fromUtf8(inf.attribute("Id").value()).remove(QStringLiteral("NFe")).trimmed();
    if (d.chave.isEmpty())
        d.chave = caminho(infProt, {"chNFe"});

    const pugi::xml_node emitente = filho(inf, "emit");
    d.emitente = lerParticipante(emitente, "enderEmit");
    d.crt = caminho(emitente, {"CRT"});
    // Without dest, the recipient keeps its default, empty fields.
    if (const pugi::xml_node dest = filho(inf, "dest"))
        d.destinatario = lerParticipante(dest, "enderDest");

    for (pugi::xml_node det = inf.first_child(); det; det = det.next_sibling()) {
        if (!chamado(det, "det"))
            continue;
        // The check runs before each push, so a document fails only when one more det appears
        // after maximoItens have been read.
        if (d.itens.size() == size_t(maximoItens))
            return {.erro = QStringLiteral("O documento traz mais de %1 itens (det), o máximo do leiaute.")
                                .arg(maximoItens)};
        d.itens.push_back(lerItem(det));
    }

    const pugi::xml_node total = filho(inf, "total");
    d.icmsTot = lerFilhos(filho(total, "ICMSTot"));
    // ICMSTot is always read (empty when absent). ISSQNtot is read only when present.
    if (const pugi::xml_node issqn = filho(total, "ISSQNtot"))
        d.issqnTot = lerFilhos(issqn);

    d.transporte = lerTransporte(filho(inf, "transp"));

    const pugi::xml_node pag = filho(inf, "pag");
    // A missing pag gives no payments and an empty vTroco.
    for (pugi::xml_node det = pag.first_child(); det; det = det.next_sibling()) {
        if (chamado(det, "detPag"))
            d.pagamentos.push_back(Pagamento{.tPag = caminho(det, {"tPag"}),
                                             .xPag = caminho(det, {"xPag"}),
                                             .vPag = caminho(det, {"vPag"})});
    }
    d.vTroco = caminho(pag, {"vTroco"});

    d.infCpl = caminho(inf, {"infAdic", "infCpl"});
    d.infAdFisco = caminho(inf, {"infAdic", "infAdFisco"});

    // infNFeSupl, which carries the NFC-e QR code, is a child of NFe, not of infNFe.
    const pugi::xml_node supl = filho(nfe, "infNFeSupl");
    d.qrCode = caminho(supl, {"qrCode"});
    d.urlChave = caminho(supl, {"urlChave"});

    return {.documento = std::move(d)};
}

} // namespace servico::danfe
