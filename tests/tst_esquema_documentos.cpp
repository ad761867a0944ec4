#include "fiscal/xml_nfce.h"
#include "fiscal/xml_nfe.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "suporte/documentos_exemplo.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>
#include <functional>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

using fiscal::VarianteNfce;
using fiscal::VarianteNfe;

namespace {

const QString dhEmi = QStringLiteral("2026-01-05T09:07:03-03:00");

// What the local service adds before a document goes to SEFAZ: for the NFC-e the QR-code group, and
// the signature. Here they only need to be well formed for the schema.
QString comGruposDoServico(QString xml, bool nfce)
{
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
    xml.replace(QLatin1String("</infNFe></NFe>"),
                QLatin1String("</infNFe>") + grupos + QLatin1String("</NFe>"));
    return xml;
}

ProdutoItem itemComCsosn(const QString &csosn, const QString &cest = QString())
{
    return {{QStringLiteral("codigo"), QStringLiteral("77")},
            {QStringLiteral("descricao"), QStringLiteral("ITEM")},
            {QStringLiteral("ncm"), QStringLiteral("22021000")},
            {QStringLiteral("cest"), cest},
            {QStringLiteral("quantidade"), QStringLiteral("1")},
            {QStringLiteral("valor"), QStringLiteral("4,99")},
            {QStringLiteral("csosn"), csosn}};
}

QString nfce(const VarianteNfce &v, const std::function<void(NfceState &)> &ajuste = {})
{
    NfceState e;
    teste::preencherNfce(e);
    if (ajuste)
        ajuste(e);
    return comGruposDoServico(fiscal::_montarXmlNfce(e, dhEmi, teste::instalacaoDosDocumentos(), v), true);
}

QString nfe(const VarianteNfe &v, const std::function<void(NfeState &)> &ajuste = {})
{
    NfeState e;
    teste::preencherNfe(e);
    if (ajuste)
        ajuste(e);
    if (!v.calculaChave)
        e.gerarChaveAcesso(); // what the generator screen does before it builds
    return comGruposDoServico(fiscal::_montarXmlNfe(e, dhEmi, teste::instalacaoDosDocumentos(), v), false);
}

const QString chaveReferida = QStringLiteral("35260111222333000181550010000000011123456781");

struct Caso
{
    const char *nome;
    std::function<QString()> documento;
};

QList<Caso> casos()
{
    const VarianteNfce entrada = VarianteNfce::entradaDados();
    const VarianteNfce importacao = VarianteNfce::importacao();
    return {
        {"nfce entrada", [=] { return nfce(entrada); }},
        {"nfce entrada cnpj e ie",
         [=] {
             return nfce(entrada, [](NfceState &e) {
                 e.setConsumidor(QStringLiteral("Empresa X"), QStringLiteral("22.333.444/0001-05"),
                                 QStringLiteral("987654321000"), QStringLiteral("1"));
             });
         }},
        {"nfce entrada sem consumidor",
         [=] {
             return nfce(entrada, [](NfceState &e) {
                 e.setConsumidor(QStringLiteral("A CONSUMIDOR"), QString(), QString(), QString());
             });
         }},
        {"nfce entrada frete desconto sem pagamentos",
         [=] {
             return nfce(entrada, [](NfceState &e) {
                 e.setTotaisOpcionais(1.5, 7);
                 e.setPagamentos({});
             });
         }},
        {"nfce entrada sem informacao adicional",
         [=] { return nfce(entrada, [](NfceState &e) { e.setInfCplMensagem(QString()); }); }},
        {"nfce entrada producao",
         [=] {
             return nfce(entrada, [](NfceState &e) {
                 e.setTpAmb(1);
                 e.setRespTec(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
             });
         }},
        {"nfce importacao", [=] { return nfce(importacao); }},
        {"nfce importacao csosn do cfe",
         [=] {
             return nfce(importacao, [](NfceState &e) {
                 e.setProdutos({itemComCsosn(QStringLiteral("102")), itemComCsosn(QStringLiteral("103")),
                                itemComCsosn(QStringLiteral("300")), itemComCsosn(QStringLiteral("400")),
                                itemComCsosn(QStringLiteral("500"), QStringLiteral("03.007.00")),
                                itemComCsosn(QStringLiteral("900"))});
                 e.setTotaisFiscais(29.94);
             });
         }},
        {"nfe entrada producao", [] { return nfe(VarianteNfe::entradaDados()); }},
        {"nfe entrada homologacao cpf",
         [] {
             return nfe(VarianteNfe::entradaDados(), [](NfeState &e) {
                 e.setTpAmb(2);
                 e.setConsumidor(QStringLiteral("Fulano de Tal"), QStringLiteral("123.456.789-09"), QString(),
                                 QStringLiteral("9"));
             });
         }},
        {"nfe entrada presenca 5 com intermediador",
         [] {
             return nfe(VarianteNfe::entradaDados(), [](NfeState &e) {
                 e.setIndPres(5);
                 e.setIndIntermed(1);
                 e.setIndInterRespTecCnpj(QStringLiteral("55.666.777/0001-88"));
                 e.setIndInteridToken(QStringLiteral("LOJA-123"));
             });
         }},
        {"nfe entrada devolucao com referencias",
         [] {
             return nfe(VarianteNfe::entradaDados(), [](NfeState &e) {
                 e.setFinNFe(4);
                 e.setTpNF(0);
                 e.adicionarNotaReferenciada({{QStringLiteral("tipo"), QStringLiteral("BA02")},
                                              {QStringLiteral("refNFe"), chaveReferida},
                                              {QStringLiteral("refNFeIteDev"), QStringLiteral("990")},
                                              {QStringLiteral("itemDestino"), QStringLiteral("1")}});
                 e.adicionarNotaReferenciada({{QStringLiteral("tipo"), QStringLiteral("BA02")},
                                              {QStringLiteral("refNFe"), chaveReferida},
                                              {QStringLiteral("refNFeIteDev"), QStringLiteral("7")},
                                              {QStringLiteral("itemDestino"), QStringLiteral("2")}});
                 e.adicionarNotaReferenciada({{QStringLiteral("tipo"), QStringLiteral("BA19")},
                                              {QStringLiteral("refCTe"), chaveReferida}});
             });
         }},
        {"nfe entrada sem destinatario transporte nem informacao",
         [] {
             return nfe(VarianteNfe::entradaDados(), [](NfeState &e) {
                 e.setConsumidor(QString(), QString(), QString(), QString());
                 e.setTransporte(Transporte{});
                 e.setInfCplMensagem(QString());
             });
         }},
        {"nfe importacao sem ie do emitente",
         [] {
             return nfe(VarianteNfe::importacao(),
                        [](NfeState &e) { e.setEmitente(e.emitCNPJ, std::nullopt, e.emitXNome); });
         }},
        {"nfe gerador com padroes",
         [] {
             return nfe(VarianteNfe::gerador(), [](NfeState &e) {
                 e.setInfCplMensagem(std::nullopt);
                 e.cNF.reset();
                 e.setEmitente(e.emitCNPJ, std::nullopt, e.emitXNome);
                 e.setEnderEmit(Endereco{});
             });
         }},
    };
}

} // namespace

class TstEsquemaDocumentos : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString esquema = QStringLiteral(EMISSOR_SCHEMAS_DIR "/nfe_v4.00.xsd");
        QVERIFY2(QFileInfo::exists(esquema), "schemas missing: run scripts/setup.sh");
        // Never the network: the schemas include each other by local file names.
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
        xmlSchemaParserCtxtPtr leitor = xmlSchemaNewParserCtxt(esquema.toLocal8Bit().constData());
        m_esquema = xmlSchemaParse(leitor);
        xmlSchemaFreeParserCtxt(leitor);
        QVERIFY(m_esquema);
    }
    void cleanupTestCase()
    {
        if (m_esquema)
            xmlSchemaFree(m_esquema);
    }

    void documentosValidam_data()
    {
        QTest::addColumn<int>("caso");
        const QList<Caso> lista = casos();
        for (int i = 0; i < lista.size(); ++i)
            QTest::newRow(lista.at(i).nome) << i;
    }
    void documentosValidam()
    {
        QFETCH(int, caso);
        const QString xml = casos().at(caso).documento();
        const QStringList erros = validar(xml);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n')) + QLatin1Char('\n') + xml));
    }

    // What the schema refuses, so that passing above means something: the group names, the empty
    // infCpl and the referenced item that the builders avoid.
    void esquemaRecusa_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("para");
        const auto literal = [](const char *t) { return QRegularExpression::escape(QLatin1String(t)); };
        QTest::newRow("ICMSSN300") << "nfce importacao csosn do cfe"
                                   << literal("<ICMSSN102><orig>0</orig><CSOSN>300</CSOSN></ICMSSN102>")
                                   << "<ICMSSN300><orig>0</orig><CSOSN>300</CSOSN></ICMSSN300>";
        QTest::newRow("infCpl vazio") << "nfce entrada sem informacao adicional" << literal("</pag>")
                                      << "</pag><infAdic><infCpl></infCpl></infAdic>";
        QTest::newRow("nItem 999") << "nfe entrada devolucao com referencias" << literal("<nItem>7</nItem>")
                                   << "<nItem>999</nItem>";
        QTest::newRow("sem assinatura") << "nfe entrada producao"
                                        << "<Signature .*</Signature>"
                                        << "";
    }
    void esquemaRecusa()
    {
        QFETCH(QString, caso);
        QFETCH(QString, de);
        QFETCH(QString, para);
        QString xml;
        for (const Caso &c : casos()) {
            if (caso == QLatin1String(c.nome))
                xml = c.documento();
        }
        const QRegularExpression padrao(de);
        QVERIFY(xml.contains(padrao));
        QVERIFY(validar(xml).isEmpty());
        const QStringList erros = validar(QString(xml).replace(padrao, para));
        QVERIFY(!erros.isEmpty());
        QVERIFY2(!erros.contains(QStringLiteral("not well formed")), qPrintable(erros.join('\n')));
    }

private:
    QStringList validar(const QString &xml)
    {
        QStringList erros;
        const auto anotar = [](void *destino, xmlErrorPtr erro) {
            static_cast<QStringList *>(destino)->append(QString::fromUtf8(erro->message).trimmed());
        };
        const QByteArray bytes = xml.toUtf8();
        // No network and no entity expansion while reading the document.
        xmlSetStructuredErrorFunc(&erros, anotar);
        xmlDocPtr doc =
            xmlReadMemory(bytes.constData(), int(bytes.size()), "documento.xml", "UTF-8", XML_PARSE_NONET);
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        if (!doc)
            return {QStringLiteral("not well formed")};
        erros.clear();
        xmlSchemaValidCtxtPtr ctx = xmlSchemaNewValidCtxt(m_esquema);
        xmlSchemaSetValidStructuredErrors(ctx, anotar, &erros);
        const int r = xmlSchemaValidateDoc(ctx, doc);
        xmlSchemaFreeValidCtxt(ctx);
        xmlFreeDoc(doc);
        if (r != 0 && erros.isEmpty())
            erros.append(QStringLiteral("validation failed (%1)").arg(r));
        return erros;
    }

    xmlSchemaPtr m_esquema = nullptr;
};

QTEST_GUILESS_MAIN(TstEsquemaDocumentos)
#include "tst_esquema_documentos.moc"
