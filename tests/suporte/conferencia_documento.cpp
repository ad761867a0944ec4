/*
 * Checks NFe and NFC-e XML text independently of the code that builds it. EsquemaNfe loads the
 * layout schema once through libxml2 and validates documents against it. The three divergencias
 * functions parse the text with pugixml and each return readable mismatches, empty when none is
 * found. comGruposDoServico only edits the text, appending the QR-code and signature groups so a
 * builder's output can pass the schema. Money is compared in integer cents through centavos and
 * printed back through reais, so no float rounding enters the totals.
 */
#include "suporte/conferencia_documento.h"

#include <QRegularExpression>
#include <cmath>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <pugixml.hpp>

namespace teste {

QString comGruposDoServico(QString xml, bool nfce)
{
    // The 44 characters after the seven-character Id="NFe prefix are taken as the key, reused in
    // the QR-code text and in the signature's Reference URI.
    const QString chave = xml.mid(xml.indexOf(QLatin1String("Id=\"NFe")) + 7, 44);
    QString grupos;
    if (nfce)
        grupos +=
            QStringLiteral(
                "<infNFeSupl><qrCode>https://www.homologacao.nfce.fazenda.sp.gov.br/nfce/qrcode?p=%1|2|2|1|"
                "0123456789ABCDEF0123456789ABCDEF01234567</qrCode>"
                "<urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave>"
                "</infNFeSupl>")
                .arg(chave);
    // The signature group is always added, after the supplementary group when there is one; its
    // digest, value and certificate are fixed texts and only the Reference follows the key.
    grupos +=
        QStringLiteral(
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
            "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
            "<Reference URI=\"#NFe%1\"><Transforms>"
            "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
            "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
            "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
            "<DigestValue>q0l9mW1b3Zf3u1y5o2b0s8aQm1E=</DigestValue></Reference></SignedInfo>"
            "<SignatureValue>c2lnbmF0dXJl</SignatureValue>"
            "<KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo></Signature>")
            .arg(chave);
    // The groups are inserted only where infNFe closes directly before NFe; any other layout comes
    // back unchanged.
    xml.replace(QLatin1String("</infNFe></NFe>"),
                QLatin1String("</infNFe>") + grupos + QLatin1String("</NFe>"));
    return xml;
}

EsquemaNfe::EsquemaNfe()
{
    // Never the network: the schemas include each other by local file names.
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    // When the schema cannot be read, xmlSchemaParse gives null, m_esquema stays null, carregado()
    // is false and validar answers with a single message.
    const QByteArray arquivo = QByteArray(EMISSOR_SCHEMAS_DIR) + "/nfe_v4.00.xsd";
    xmlSchemaParserCtxtPtr leitor = xmlSchemaNewParserCtxt(arquivo.constData());
    m_esquema = xmlSchemaParse(leitor);
    xmlSchemaFreeParserCtxt(leitor);
}

EsquemaNfe::~EsquemaNfe()
{
    if (m_esquema)
        xmlSchemaFree(static_cast<xmlSchemaPtr>(m_esquema));
}

QStringList EsquemaNfe::validar(const QString &xml) const
{
    if (!m_esquema)
        return {QStringLiteral("schema not loaded: run scripts/setup.sh")};
    QStringList erros;
    // Captureless, so it converts to the C function pointer libxml2 expects; the list arrives
    // through the void pointer.
    const auto anotar = [](void *destino, xmlErrorPtr erro) {
        static_cast<QStringList *>(destino)->append(QString::fromUtf8(erro->message).trimmed());
    };
    const QByteArray bytes = xml.toUtf8();
    // The global structured handler collects parser errors only while the text is read and is
    // reset at once, so later libxml2 calls do not write into this local list.
    xmlSetStructuredErrorFunc(&erros, anotar);
    xmlDocPtr doc =
        xmlReadMemory(bytes.constData(), int(bytes.size()), "documento.xml", "UTF-8", XML_PARSE_NONET);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!doc)
        return {QStringLiteral("not well formed")};
    // Parser warnings from a document that did parse are dropped, so the result holds only the
    // schema's complaints.
    erros.clear();
    xmlSchemaValidCtxtPtr ctx = xmlSchemaNewValidCtxt(static_cast<xmlSchemaPtr>(m_esquema));
    xmlSchemaSetValidStructuredErrors(ctx, anotar, &erros);
    const int r = xmlSchemaValidateDoc(ctx, doc);
    xmlSchemaFreeValidCtxt(ctx);
    xmlFreeDoc(doc);
    // xmlSchemaValidateDoc returns 0 when valid, a positive code when invalid and a negative one
    // on internal error; a nonzero result with no messages still yields one entry.
    if (r != 0 && erros.isEmpty())
        erros.append(QStringLiteral("validation failed (%1)").arg(r));
    return erros;
}

namespace {

bool carregar(pugi::xml_document &doc, const QString &xml)
{
    const QByteArray utf8 = xml.toUtf8();
    return bool(
        doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8));
}

QString texto(const pugi::xml_node &no, const char *caminho)
{
    return QString::fromUtf8(no.select_node(caminho).node().text().get());
}

// A decimal text of the document in cents, exactly (two decimals at most).
std::optional<qint64> centavos(const QString &t)
{
    // Example: "12.5" gives 12 × 100 + "50" = 1250 and "7" gives 700, the missing decimals padded
    // to "00"; "1.234", "-1", "1,50" and the empty text do not match and give nullopt.
    static const QRegularExpression valor(QStringLiteral("^(\\d+)(?:\\.(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = valor.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLongLong() * 100 + m.captured(2).leftJustified(2, QLatin1Char('0')).toLongLong();
}

QString reais(qint64 c)
{
    // Example: -1250 prints as "-12.50" and 5 as "0.05"; the sign is split off so division and
    // remainder work on the absolute value.
    return QStringLiteral("%1%2.%3")
        .arg(c < 0 ? QStringLiteral("-") : QString())
        .arg(std::llabs(c) / 100)
        .arg(std::llabs(c) % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

QStringList divergenciasDaChave(const QString &xml)
{
    pugi::xml_document doc;
    if (!carregar(doc, xml))
        return {QStringLiteral("não é XML")};
    const pugi::xml_node infNFe = doc.select_node("/NFe/infNFe").node();
    const QString id = QString::fromUtf8(infNFe.attribute("Id").value());
    static const QRegularExpression formato(QStringLiteral("^NFe(\\d{44})$"));
    const QRegularExpressionMatch m = formato.match(id);
    if (!m.hasMatch())
        return {QStringLiteral("Id \"%1\" não é NFe seguido de 44 dígitos").arg(id)};
    const QString chave = m.captured(1);
    QStringList r;
    int soma = 0;
    int peso = 2;
    // Modulo-11 check: the first 43 digits are weighted 2 to 9 from the right, repeating. Example:
    // a sum of 105 leaves 6 and gives 11 - 6 = 5; a remainder of 0 or 1 gives 0.
    for (int i = 42; i >= 0; --i) {
        soma += chave.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int dv = soma % 11 < 2 ? 0 : 11 - soma % 11;
    if (chave.at(43).digitValue() != dv)
        r << QStringLiteral("dígito verificador %1, o certo é %2").arg(chave.at(43)).arg(dv);
    const pugi::xml_node ide = infNFe.child("ide");
    const QString dhEmi = texto(ide, "dhEmi");
    QString emitente = texto(infNFe, "emit/CNPJ");
    // A CPF is used when there is no CNPJ; either is left-padded with zeros to the key's 14
    // positions.
    if (emitente.isEmpty())
        emitente = texto(infNFe, "emit/CPF");
    // Each entry names a key field, its start and width in the key, and the document's value in
    // the key's form: the year's last two digits and the month from dhEmi at offsets 2 and 5,
    // serie and nNF padded with zeros to 3 and 9, while cUF, mod, tpEmis, cNF and cDV are compared
    // as written.
    const struct
    {
        const char *nome;
        int inicio, largura;
        QString valor;
    } partes[] = {
        {"cUF", 0, 2, texto(ide, "cUF")},
        {"AAMM de dhEmi", 2, 4, dhEmi.mid(2, 2) + dhEmi.mid(5, 2)},
        {"CNPJ do emitente", 6, 14, emitente.rightJustified(14, QLatin1Char('0'))},
        {"mod", 20, 2, texto(ide, "mod")},
        {"serie", 22, 3, texto(ide, "serie").rightJustified(3, QLatin1Char('0'))},
        {"nNF", 25, 9, texto(ide, "nNF").rightJustified(9, QLatin1Char('0'))},
        {"tpEmis", 34, 1, texto(ide, "tpEmis")},
        {"cNF", 35, 8, texto(ide, "cNF")},
        {"cDV", 43, 1, texto(ide, "cDV")},
    };
    for (const auto &p : partes) {
        if (chave.mid(p.inicio, p.largura) != p.valor)
            r << QStringLiteral("%1: chave %2, documento \"%3\"")
                     .arg(QLatin1String(p.nome), chave.mid(p.inicio, p.largura), p.valor);
    }
    return r;
}

QStringList divergenciasDosTotais(const QString &xml)
{
    pugi::xml_document doc;
    if (!carregar(doc, xml))
        return {QStringLiteral("não é XML")};
    const pugi::xml_node infNFe = doc.select_node("/NFe/infNFe").node();
    const pugi::xml_node tot = infNFe.child("total").child("ICMSTot");
    QStringList r;
    // A missing or malformed total is reported and counts as 0, so the remaining comparisons still
    // run.
    const auto total = [&](const char *nome) -> qint64 {
        const QString t = QString::fromUtf8(tot.child(nome).text().get());
        const std::optional<qint64> c = centavos(t);
        if (!c)
            r << QStringLiteral("ICMSTot/%1 \"%2\" não é um valor").arg(QLatin1String(nome), t);
        return c.value_or(0);
    };
    // Sum over the items of a value found by the path below det (absent counts 0).
    const auto soma = [&](const char *caminho) -> qint64 {
        qint64 s = 0;
        // Each path is relative to infNFe and prefixed with det/, so it matches in every item; the
        // * steps match any ICMS, PIS or COFINS group name.
        for (const pugi::xpath_node &n : infNFe.select_nodes((QByteArray("det/") + caminho).constData())) {
            const QString t = QString::fromUtf8(n.node().text().get());
            const std::optional<qint64> c = centavos(t);
            if (!c)
                r << QStringLiteral("det/%1 \"%2\" não é um valor").arg(QLatin1String(caminho), t);
            s += c.value_or(0);
        }
        return s;
    };
    const auto conferir = [&](const char *nome, qint64 esperado) {
        const qint64 v = total(nome);
        if (v != esperado)
            r << QStringLiteral("ICMSTot/%1 %2, soma dos itens %3")
                     .arg(QLatin1String(nome), reais(v), reais(esperado));
    };
    // Only items with indTot 1 enter vProd; the other sums take every item.
    conferir("vProd", soma("prod[indTot='1']/vProd"));
    conferir("vFrete", soma("prod/vFrete"));
    conferir("vSeg", soma("prod/vSeg"));
    conferir("vDesc", soma("prod/vDesc"));
    conferir("vOutro", soma("prod/vOutro"));
    conferir("vBC", soma("imposto/ICMS/*/vBC"));
    conferir("vICMS", soma("imposto/ICMS/*/vICMS"));
    conferir("vBCST", soma("imposto/ICMS/*/vBCST"));
    conferir("vST", soma("imposto/ICMS/*/vICMSST"));
    conferir("vIPI", soma("imposto/IPI/IPITrib/vIPI"));
    conferir("vII", soma("imposto/II/vII"));
    conferir("vPIS", soma("imposto/PIS/*/vPIS"));
    conferir("vCOFINS", soma("imposto/COFINS/*/vCOFINS"));
    // Example: vProd 100.00, vDesc 10.00 and vFrete 5.00, the rest 0, give 10000 - 1000 + 500 =
    // 9500 cents, so vNF must read 95.00.
    const qint64 vNF = total("vProd") - total("vDesc") - total("vICMSDeson") + total("vST") +
                       total("vFCPST") + total("vFrete") + total("vSeg") + total("vOutro") + total("vII") +
                       total("vIPI") + total("vIPIDevol");
    conferir("vNF", vNF);

    for (const pugi::xpath_node &n : infNFe.select_nodes("det")) {
        const pugi::xml_node prod = n.node().child("prod");
        const QString item = QString::fromUtf8(n.node().attribute("nItem").value());
        const double vProd = QString::fromUtf8(prod.child("vProd").text().get()).toDouble();
        for (const auto &[q, v] : {std::pair{"qCom", "vUnCom"}, std::pair{"qTrib", "vUnTrib"}}) {
            const double produto = QString::fromUtf8(prod.child(q).text().get()).toDouble() *
                                   QString::fromUtf8(prod.child(v).text().get()).toDouble();
            // The tolerance is one cent plus a margin for floating-point error. Example: qCom 3
            // times vUnCom 8.50 is 25.50 and passes against a vProd of 25.50, but not against
            // 25.52.
            if (std::fabs(produto - vProd) > 0.0100001)
                r << QStringLiteral("item %1: %2 x %3 = %4, vProd %5")
                         .arg(item, QLatin1String(q), QLatin1String(v))
                         .arg(produto, 0, 'f', 6)
                         .arg(vProd, 0, 'f', 2);
        }
    }

    const pugi::xml_node pag = infNFe.child("pag");
    qint64 pagos = 0;
    for (const pugi::xml_node &detPag : pag.children("detPag"))
        pagos += centavos(QString::fromUtf8(detPag.child("vPag").text().get())).value_or(0);
    const pugi::xml_node troco = pag.child("vTroco");
    const qint64 nota = total("vNF");
    // Payments below the total raise nothing here; payments above it need a vTroco.
    if (pagos > nota && !troco)
        r << QStringLiteral("pagamentos %1 acima do total %2 sem vTroco").arg(reais(pagos), reais(nota));
    if (troco) {
        // A present vTroco must equal the overpayment exactly. Example: payments of 70.00 on a
        // total of 65.30 require 4.70; a malformed vTroco stands as -1 cent.
        const qint64 vTroco = centavos(QString::fromUtf8(troco.text().get())).value_or(-1);
        if (vTroco != pagos - nota)
            r << QStringLiteral("vTroco %1, pagamentos %2 menos o total %3")
                     .arg(reais(vTroco), reais(pagos), reais(nota));
    }
    return r;
}

QStringList divergenciasDasRegras(const QString &xml)
{
    pugi::xml_document doc;
    if (!carregar(doc, xml))
        return {QStringLiteral("não é XML")};
    const pugi::xml_node infNFe = doc.select_node("/NFe/infNFe").node();
    QStringList r;
    const QString crt = texto(infNFe, "emit/CRT");
    // CRT 1 or 4 counts as Simples here, whose ICMS groups must carry CSOSN; any other CRT must
    // use groups without it.
    const bool simples = crt == QLatin1String("1") || crt == QLatin1String("4");
    for (const pugi::xpath_node &n : infNFe.select_nodes("det")) {
        const QString item = QString::fromUtf8(n.node().attribute("nItem").value());
        // Every child of ICMS is checked, so an item with more than one group can yield an entry
        // for each.
        for (const pugi::xml_node &grupo : n.node().child("imposto").child("ICMS").children()) {
            const bool csosn = bool(grupo.child("CSOSN"));
            if (simples && !csosn)
                r << QStringLiteral("590: item %1 com CST e CRT %2").arg(item, crt);
            if (!simples && csosn)
                r << QStringLiteral("591: item %1 com CSOSN e CRT %2").arg(item, crt);
        }
        if (texto(n.node(), "prod/NCM") == QLatin1String("00000000"))
            r << QStringLiteral("778: item %1 com NCM 00000000").arg(item);
    }
    for (const pugi::xml_node &detPag : infNFe.child("pag").children("detPag")) {
        if (texto(detPag, "tPag") == QLatin1String("99") && texto(detPag, "xPag").trimmed().isEmpty())
            r << QStringLiteral("441: pagamento 99 sem xPag");
    }
    // These two rules apply only when ide/mod is 65, the NFC-e; the CFOP test looks only at the
    // first digit.
    if (texto(infNFe, "ide/mod") == QLatin1String("65")) {
        if (infNFe.child("dest").child("IE"))
            r << QStringLiteral("729: NFC-e com IE do destinatário");
        for (const pugi::xpath_node &cfop : infNFe.select_nodes("det/prod/CFOP")) {
            if (!QString::fromUtf8(cfop.node().text().get()).startsWith(QLatin1Char('5')))
                r << QStringLiteral("725: NFC-e com CFOP %1")
                         .arg(QString::fromUtf8(cfop.node().text().get()));
        }
    }
    return r;
}

} // namespace teste
