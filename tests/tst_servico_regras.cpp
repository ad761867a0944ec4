// The homologation simulator's checks of a document's figures, as the SEFAZ authorisation service
// makes them: each item's amount against its quantity and unit price, each ICMSTot total against
// its items, vNF against its parts, the payments and the change against vNF, and the parts of the
// access key that have rejections of their own. Every document is signed for real.
#include "regras_sefaz.h"
#include "servico.h"
#include "suporte/arquivos.h"
#include "suporte/certificado_teste.h"
#include "suporte/pedidos_servico.h"
#include "suporte/servico_processo.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Fixture file name for the NFC-e; `enviar` compares the fixture against it to choose the model,
// so any other name, including `nfe`, is sent as an NF-e.
const QString nfce = QStringLiteral("nfce_homologacao.xml");
// Fixture file name for the NF-e. Its payments and totals start at 137.50, the 37.50 item plus the
// rest at 100.00, which the rows below rewrite.
const QString nfe = QStringLiteral("nfe_homologacao.xml");
// An earlier NF-e of the same emitter, which a complementary NF-e refers to.
const QString chaveNfeAnterior = QStringLiteral("35250511222333000181550010000000011000000014");
// Expected for every row with status 100. `conferirResposta` only checks that the reason contains
// it, so the service may add more text around it.
const QString autorizado = QStringLiteral("Autorizado o uso da NF-e");

// The first item of the NF-e fixture from its last unit price to the end of its COFINS: no ICMS
// base, no IPI, no II, PIS and COFINS at zero.
const QString itemSimplesNfe = QStringLiteral(
    "<vUnTrib>12.5000</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig>"
    "<CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISOutr><CST>49</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS>"
    "<vPIS>0.00</vPIS></PISOutr></PIS><COFINS><COFINSOutr><CST>49</CST><vBC>0.00</vBC>"
    "<pCOFINS>0.0000</pCOFINS><vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS>");
// The same item (37.50) with ICMS 6.75 on a base of 37.50, IPI 3.75, II 3.00, PIS 0.62 and COFINS
// 2.85.
const QString itemTributadoNfe = QStringLiteral(
    "<vUnTrib>12.5000</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMSSN900><orig>0</orig>"
    "<CSOSN>900</CSOSN><modBC>3</modBC><vBC>37.50</vBC><pICMS>18.00</pICMS><vICMS>6.75</vICMS>"
    "</ICMSSN900></ICMS><IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>37.50</vBC><pIPI>10.00</pIPI>"
    "<vIPI>3.75</vIPI></IPITrib></IPI><II><vBC>37.50</vBC><vDespAdu>0.00</vDespAdu><vII>3.00</vII>"
    "<vIOF>0.00</vIOF></II><PIS><PISOutr><CST>49</CST><vBC>37.50</vBC><pPIS>1.6500</pPIS><vPIS>0.62</vPIS>"
    "</PISOutr></PIS><COFINS><COFINSOutr><CST>49</CST><vBC>37.50</vBC><pCOFINS>7.6000</pCOFINS>"
    "<vCOFINS>2.85</vCOFINS></COFINSOutr></COFINS>");
// ICMSTot of the NF-e with that item: 137.50 + IPI 3.75 + II 3.00.
const QStringList totaisTributadosNfe{"vBC",  "37.50", "vICMS", "6.75", "vII",     "3.00",
                                      "vIPI", "3.75",  "vPIS",  "0.62", "vCOFINS", "2.85"};

// Replaces each pair (what, by what) of `pares`; what is not found goes to `ausentes`.
QString substituir(QString texto, const QStringList &pares, QStringList *ausentes)
{
    // Walks `pares` two at a time, and the `i + 1` bound drops an odd last entry. Pairs apply in
    // order, so a later pair sees text that earlier pairs have already rewritten; this is how rows
    // join lists such as `comercialCortado + tributavelInteiro + pagos43333`.
    for (qsizetype i = 0; i + 1 < pares.size(); i += 2) {
        // Checked before the replacement, so a target that the fixture does not hold is reported
        // and fails the row at the `ausentes` check, rather than leaving the document unchanged.
        if (!texto.contains(pares.at(i)))
            ausentes->append(pares.at(i));
        // `QString::replace` changes every occurrence. A target shared by several items, such as a
        // unit price that repeats, changes them all.
        texto.replace(pares.at(i), pares.at(i + 1));
    }
    return texto;
}

// Sets the ICMSTot totals of `totais` (name, value, …), and only those of ICMSTot; a total that
// ICMSTot does not hold goes to `ausentes`.
QString comTotais(const QString &xml, const QStringList &totais, QStringList *ausentes)
{
    // The block runs from `<ICMSTot>` up to, but not including, `</ICMSTot>`. Only the totals are
    // touched, not the item fields of the same name such as `vProd`, `vDesc` or `vFrete` inside
    // each `det`.
    const qsizetype inicio = xml.indexOf(QLatin1String("<ICMSTot>"));
    const qsizetype fim = xml.indexOf(QLatin1String("</ICMSTot>"));
    QString bloco = xml.mid(inicio, fim - inicio);
    for (qsizetype i = 0; i + 1 < totais.size(); i += 2) {
        const QString &nome = totais.at(i);
        // Matches the element by its exact tag and any text content, so `vBC` does not match
        // `vBCST`. The name goes into the pattern unescaped, which holds for these plain tag
        // names.
        const QRegularExpression campo(QStringLiteral("<%1>[^<]*</%1>").arg(nome));
        // A name absent from ICMSTot would otherwise be silently skipped, and the row would test a
        // document without the intended total.
        if (!bloco.contains(campo))
            ausentes->append(nome);
        // Pairs apply in order, so a later pair for the same name wins. For example, in the 531
        // row `totaisTributadosNfe` first sets `vBC` to 37.50 and the appended `"vBC", "0.00"`
        // then resets it to 0.00.
        bloco.replace(campo, QStringLiteral("<%1>%2</%1>").arg(nome, totais.at(i + 1)));
    }
    // `mid(fim)` begins at `</ICMSTot>`, so the closing tag and everything after it are kept
    // exactly as they were.
    return xml.left(inicio) + bloco + xml.mid(fim);
}

} // namespace

// Qt Test class for the simulator's rules. Every data row builds a document from a fixture, signs
// it and transmits it through a fresh `servico::Servico`, then checks the answer and what was or
// was not written.
class TstServicoRegras : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // The emitter's own certificate, made once in `initTestCase` and used by every row unless a
    // row names another.
    teste::CertificadoTeste m_cert;
    // A new temporary directory per row. `init` replaces the pointer, which deletes the previous
    // directory, so state files and written documents never carry over between rows.
    std::unique_ptr<QTemporaryDir> m_estado;
    // Rebuilt by `init` on top of the new state directory, so each row meets a service with no
    // prior transmissions recorded.
    std::unique_ptr<servico::Servico> m_servico;
    // The lambda set in `init` reads this member on every call, so a row can move the reception
    // time by changing it after `init`.
    QDateTime m_agora; // the service's clock
    // Certificates with other holders: one whose subject carries a different CNPJ, one whose
    // subject carries none. Only the 213 rows use them.
    teste::CertificadoTeste m_certOutraEmpresa, m_certSemCnpj;

    // Signs the document with `certificado` (an NFC-e's QR code with `urlQrCode`, else the
    // homologation's) and sends it to be authorised; the file it is to be written to.
    servico::Resposta enviar(const QString &fixture, const QString &documento,
                             const teste::CertificadoTeste &certificado, const QString &urlQrCode,
                             QString *caminho)
    {
        // The model is derived from the fixture name, not from the document's content.
        const servico::Modelo modelo = fixture == nfce ? servico::Modelo::Nfce : servico::Modelo::Nfe;
        QJsonObject pedido =
            teste::pedidoAssinatura(documento, certificado, m_pasta.filePath(QStringLiteral("x.xml")));
        // Left out when empty, so the signing request then carries no `urlBaseQRCode` at all.
        if (!urlQrCode.isEmpty())
            pedido.insert(QStringLiteral("urlBaseQRCode"), urlQrCode);
        const servico::Resposta assinatura = m_servico->assinar(pedido, modelo);
        // A failed signature only logs a warning; transmission still goes ahead with whatever
        // `xmlAssinado` the body holds. The row then fails in `conferirResposta`, with this
        // warning showing the cause.
        if (assinatura.status != 200)
            qWarning() << "assinatura:" << assinatura.corpo;
        *caminho = QDir(m_estado->path()).filePath(QStringLiteral("documento.xml"));
        // Transmitted with the same certificate and model as the signature, so a row that changes
        // the certificate changes it for both steps.
        return m_servico->transmitir(
            teste::pedidoTransmissao(assinatura.corpo.value(QStringLiteral("xmlAssinado")).toString(),
                                     *caminho, certificado),
            modelo);
    }

    // The answer as the test expects it: authorised and written, or rejected inside a processed batch
    // with nothing written nor recorded.
    void conferirResposta(const servico::Resposta &r, const QString &caminho, const QString &status,
                          const QStringList &motivo)
    {
        // The reason the service reports, checked below by substring and printed on failure so the
        // actual text shows up in the log.
        const QString recebido = r.corpo.value(QStringLiteral("motivo")).toString();
        // The SEFAZ status code is compared as a string from the JSON body; the HTTP status is
        // checked separately below.
        QCOMPARE(r.corpo.value(QStringLiteral("status")).toString(), status);
        // Each fragment must appear somewhere in the reason; their order and any extra text are
        // not checked.
        for (const QString &trecho : motivo)
            QVERIFY2(recebido.contains(trecho), qPrintable(recebido));
        // An authorised document must come back with HTTP 200 and be written to `caminho` with its
        // protocol number inside.
        if (status == QLatin1String("100")) {
            QCOMPARE(r.status, 200);
            QVERIFY(teste::ler(caminho).contains("<nProt>"));
            return;
        }
        // Every rejection comes back as HTTP 400 and carries no `protocolo` key.
        QCOMPARE(r.status, 400);
        QVERIFY(!r.corpo.contains(QStringLiteral("protocolo")));
        const QString soap = r.corpo.value(QStringLiteral("soapResponse")).toString();
        // The SOAP answer must show the batch as processed (104) and, inside it, the document's
        // own rejection code. A rejection from the batch step alone would not pass.
        QVERIFY2(soap.contains(QStringLiteral("<cStat>104</cStat>")) &&
                     soap.contains(QStringLiteral("<cStat>%1</cStat>").arg(status)),
                 qPrintable(soap));
        // Nothing may be written for a rejected document.
        QVERIFY(!QFileInfo::exists(caminho));
        // Nor may the service's state file exist. Since the state directory is new for each row,
        // any file here would come from this rejection.
        QVERIFY(!QFileInfo::exists(m_servico->estado().arquivo()));
    }

private slots:
    // Runs once before all rows: it makes the three certificates and makes sure the XSD schemas
    // are installed.
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        m_cert = teste::criarCertificado(m_pasta.path());
        QVERIFY(m_cert.ok);
        // Builds a PKCS#12 file in the shared temporary folder with the given holder; the password
        // is derived from the file name, so each certificate has its own.
        const auto comTitular = [this](const QString &nome, const QString &titular) {
            teste::CertificadoTeste c;
            c.pfx = m_pasta.filePath(nome + QStringLiteral(".pfx"));
            c.senha = QStringLiteral("senha-") + nome;
            teste::OpcoesCertificado opcoes;
            opcoes.titular = titular;
            teste::criarPkcs12(c.pfx, c.senha, opcoes);
            c.ok = true;
            return c;
        };
        m_certOutraEmpresa =
            comTitular(QStringLiteral("outra"), QStringLiteral("OUTRA EMPRESA LTDA:99888777000100"));
        // A holder with no CNPJ part, for which the 213 row expects "certificado sem CNPJ".
        m_certSemCnpj = comTitular(QStringLiteral("sem-cnpj"), QStringLiteral("EMPRESA TESTE LTDA"));
        // Without the schemas every row would fail at validation, so the suite stops here with a
        // message pointing to the setup script.
        QVERIFY2(QFileInfo::exists(ServicoLocalProcesso::pastaSchemas() + QStringLiteral("/nfe_v4.00.xsd")),
                 "schemas PL_010b ausentes (scripts/setup.sh)");
    }

    // Qt Test calls this before every data row, giving each row a fresh service, state directory
    // and clock.
    void init()
    {
        m_estado = std::make_unique<QTemporaryDir>();
        m_servico = std::make_unique<servico::Servico>(
            servico::Configuracao{0, ServicoLocalProcesso::pastaSchemas(), m_estado->path()});
        // Each row starts at the fixtures' reception moment. `regrasDoDocumento` then moves it by
        // the row's seconds, and this reset keeps those shifts from adding up across rows.
        m_agora = teste::recebimentoDasFixtures;
        // Captures `this` rather than the value, so a later change to `m_agora` is what the
        // service sees.
        m_servico->definirRelogio([this] { return m_agora; });
    }

    // Rows for the arithmetic rules. `pares` edit the document text, and `totais` then set ICMSTot
    // fields; the access key is left as the fixture has it.
    void transmissao_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("pares");  // replacements in the document before signing
        QTest::addColumn<QStringList>("totais"); // ICMSTot totals set before signing
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("motivo"); // every text the reason holds

        // Documents that add up, as the service authorises them.
        QTest::newRow("NFC-e que soma certo")
            << nfce << QStringList() << QStringList() << "100" << QStringList{autorizado};
        // The unchanged NF-e fixture must be authorised, which shows that the pairs and totals of
        // the other rows are what cause their rejections.
        QTest::newRow("NF-e que soma certo")
            << nfe << QStringList() << QStringList() << "100" << QStringList{autorizado};
        // Item 1 gets freight 3.00 and discount 1.25; the 100.00 item gets freight 2.00, insurance
        // 1.00, discount 1.25 and other 0.50. The totals then hold the sums: 5.00, 1.00, 2.50 and
        // 0.50. vNF = 137.50 + 5.00 + 1.00 − 2.50 + 0.50 = 141.50, and the payment is raised to
        // match.
        QTest::newRow("NF-e com frete, seguro, desconto e outras despesas rateados nos itens")
            << nfe
            << QStringList{"<vUnTrib>12.5000</vUnTrib><indTot>",
                           "<vUnTrib>12.5000</vUnTrib><vFrete>3.00</vFrete><vDesc>1.25</vDesc><indTot>",
                           "<vUnTrib>100.0000</vUnTrib><indTot>",
                           "<vUnTrib>100.0000</vUnTrib><vFrete>2.00</vFrete><vSeg>1.00</vSeg>"
                           "<vDesc>1.25</vDesc><vOutro>0.50</vOutro><indTot>",
                           "<vPag>137.50</vPag>",
                           "<vPag>141.50</vPag>"}
            << QStringList{"vFrete", "5.00",   "vSeg", "1.00", "vDesc",
                           "2.50",   "vOutro", "0.50", "vNF",  "141.50"}
            << "100" << QStringList{autorizado};
        // vNF = 137.50 + IPI 3.75 + II 3.00 = 144.25. The ICMS, PIS and COFINS of the item are
        // checked against their totals but do not enter vNF.
        QTest::newRow("NF-e com ICMS, IPI, II, PIS e COFINS no item")
            << nfe
            << QStringList{itemSimplesNfe, itemTributadoNfe, "<vPag>137.50</vPag>", "<vPag>144.25</vPag>"}
            << totaisTributadosNfe + QStringList{"vNF", "144.25"} << "100" << QStringList{autorizado};
        // The 10.00 item leaves the total: vProd, vNF and the payment all drop from 49.80 to
        // 39.80, and the document is authorised.
        QTest::newRow("NFC-e com um item fora do total (indTot 0)")
            << nfce
            << QStringList{"<vUnTrib>10.0000</vUnTrib><indTot>1</indTot>",
                           "<vUnTrib>10.0000</vUnTrib><indTot>0</indTot>", "<vPag>49.80</vPag>",
                           "<vPag>39.80</vPag>"}
            << QStringList{"vProd", "39.80", "vNF", "39.80"} << "100" << QStringList{autorizado};

        // Each total that differs from the sum of its items.
        QTest::newRow("564: vProd do total diferente da soma dos itens")
            << nfce << QStringList{"<vPag>49.80</vPag>", "<vPag>49.70</vPag>"}
            << QStringList{"vProd", "49.70", "vNF", "49.70"} << "564"
            << QStringList{"Rejeição: Total do Produto / Serviço difere do somatório dos itens",
                           "ICMSTot/vProd 49.70, soma dos itens 49.80"};
        // The same indTot 0 change with totals left at 49.80, so vProd exceeds the 39.80 that the
        // items contributing to the total sum to.
        QTest::newRow("564: item fora do total somado em vProd")
            << nfce
            << QStringList{"<vUnTrib>10.0000</vUnTrib><indTot>1</indTot>",
                           "<vUnTrib>10.0000</vUnTrib><indTot>0</indTot>"}
            << QStringList() << "564"
            << QStringList{"Total do Produto / Serviço difere", "ICMSTot/vProd 49.80, soma dos itens 39.80"};
        // vNF and the payment are raised by the 5.00 freight, so only the freight total against
        // its items fails, not vNF against its parts.
        QTest::newRow("535: frete só no total")
            << nfe << QStringList{"<vPag>137.50</vPag>", "<vPag>142.50</vPag>"}
            << QStringList{"vFrete", "5.00", "vNF", "142.50"} << "535"
            << QStringList{"Rejeição: Total do Frete difere do somatório dos itens",
                           "ICMSTot/vFrete 5.00, soma dos itens 0.00"};
        // Same shape as the freight row: vNF 137.50 + 1.00 = 138.50 keeps vNF consistent, so only
        // 536 applies.
        QTest::newRow("536: seguro só no total")
            << nfe << QStringList{"<vPag>137.50</vPag>", "<vPag>138.50</vPag>"}
            << QStringList{"vSeg", "1.00", "vNF", "138.50"} << "536"
            << QStringList{"Rejeição: Total do Seguro difere do somatório dos itens"};
        // The discount lowers vNF: 137.50 − 10.00 = 127.50.
        QTest::newRow("537: desconto só no total")
            << nfe << QStringList{"<vPag>137.50</vPag>", "<vPag>127.50</vPag>"}
            << QStringList{"vDesc", "10.00", "vNF", "127.50"} << "537"
            << QStringList{"Rejeição: Total do Desconto difere do somatório dos itens",
                           "ICMSTot/vDesc 10.00, soma dos itens 0.00"};
        // The reverse case: the 100.00 item carries a 10.00 discount while ICMSTot keeps vDesc at
        // 0.00, so the item sum is what exceeds the total.
        QTest::newRow("537: desconto de um item fora do total")
            << nfe
            << QStringList{"<vUnTrib>100.0000</vUnTrib><indTot>",
                           "<vUnTrib>100.0000</vUnTrib><vDesc>10.00</vDesc><indTot>"}
            << QStringList() << "537" << QStringList{"ICMSTot/vDesc 0.00, soma dos itens 10.00"};
        // vNF 137.50 + 2.00 = 139.50 keeps vNF right, so only the other-expenses total fails.
        QTest::newRow("604: outras despesas só no total")
            << nfe << QStringList{"<vPag>137.50</vPag>", "<vPag>139.50</vPag>"}
            << QStringList{"vOutro", "2.00", "vNF", "139.50"} << "604"
            << QStringList{"Rejeição: Total do vOutro difere do somatório dos itens"};
        // vNF 137.50 + 5.00 = 142.50.
        QTest::newRow("538: IPI só no total")
            << nfe << QStringList{"<vPag>137.50</vPag>", "<vPag>142.50</vPag>"}
            << QStringList{"vIPI", "5.00", "vNF", "142.50"} << "538"
            << QStringList{"Rejeição: Total do IPI difere do somatório dos itens"};
        // vNF 137.50 + 3.00 = 140.50.
        QTest::newRow("601: II só no total")
            << nfe << QStringList{"<vPag>137.50</vPag>", "<vPag>140.50</vPag>"}
            << QStringList{"vII", "3.00", "vNF", "140.50"} << "601"
            << QStringList{"Rejeição: Total do II difere do somatório dos itens"};
        // vNF is not touched, because PIS does not enter it, so the only failure is the PIS total
        // against the items, which are at zero.
        QTest::newRow("602: PIS no total com os itens a zero")
            << nfe << QStringList() << QStringList{"vPIS", "1.00"} << "602"
            << QStringList{"Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"};
        QTest::newRow("603: COFINS no total com os itens a zero")
            << nfe << QStringList() << QStringList{"vCOFINS", "1.00"} << "603"
            << QStringList{"Rejeição: Total do COFINS difere do somatório dos itens sujeitos ao ICMS"};
        // The taxed item with vNF 144.25, with only the ICMS base total then overwritten to 0.00
        // against the item's 37.50.
        QTest::newRow("531: base do ICMS do item fora do total")
            << nfe
            << QStringList{itemSimplesNfe, itemTributadoNfe, "<vPag>137.50</vPag>", "<vPag>144.25</vPag>"}
            << totaisTributadosNfe + QStringList{"vNF", "144.25", "vBC", "0.00"} << "531"
            << QStringList{"Rejeição: Total da BC ICMS difere do somatório dos itens",
                           "ICMSTot/vBC 0.00, soma dos itens 37.50"};
        // As the 531 row, but with the ICMS total set to 0.00 against the item's 6.75.
        QTest::newRow("532: ICMS do item fora do total")
            << nfe
            << QStringList{itemSimplesNfe, itemTributadoNfe, "<vPag>137.50</vPag>", "<vPag>144.25</vPag>"}
            << totaisTributadosNfe + QStringList{"vNF", "144.25", "vICMS", "0.00"} << "532"
            << QStringList{"Rejeição: Total do ICMS difere do somatório dos itens"};

        // vNF against its parts, to the cent.
        QTest::newRow("610: vNF sem o IPI e o II")
            << nfe << QStringList{itemSimplesNfe, itemTributadoNfe}
            << totaisTributadosNfe + QStringList{"vNF", "137.50"} << "610"
            << QStringList{
                   "Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.",
                   "vNF 137.50, soma das parcelas 144.25"};
        // The item carries 3.00 of freight and ICMSTot agrees, but vNF stays 137.50 while its
        // parts come to 137.50 + 3.00 = 140.50.
        QTest::newRow("610: vNF sem o frete dos itens")
            << nfe
            << QStringList{"<vUnTrib>12.5000</vUnTrib><indTot>",
                           "<vUnTrib>12.5000</vUnTrib><vFrete>3.00</vFrete><indTot>"}
            << QStringList{"vFrete", "3.00"} << "610" << QStringList{"vNF 137.50, soma das parcelas 140.50"};
        // A 60.00 discount on the 10.00 item makes the parts 49.80 − 60.00 = −10.20. The service
        // reports the negative sum as it is, against a vNF of 0.00.
        QTest::newRow("610: desconto maior que a venda")
            << nfce
            << QStringList{"<vUnTrib>10.0000</vUnTrib><indTot>",
                           "<vUnTrib>10.0000</vUnTrib><vDesc>60.00</vDesc><indTot>", "<vPag>49.80</vPag>",
                           "<vPag>0.00</vPag>"}
            << QStringList{"vDesc", "60.00", "vNF", "0.00"} << "610"
            << QStringList{"vNF 0.00, soma das parcelas -10.20"};
        // vNF has no tolerance: one cent over the parts is rejected, unlike the item check below.
        QTest::newRow("610: vNF um centavo acima")
            << nfe << QStringList{"<vPag>137.50</vPag>", "<vPag>137.51</vPag>"}
            << QStringList{"vNF", "137.51"} << "610" << QStringList{"vNF 137.51, soma das parcelas 137.50"};

        // The item's amount against its quantity times its unit price, within a cent.
        const QStringList comercialCortado{
            "<qCom>3.0000</qCom><vUnCom>12.5000</vUnCom><vProd>37.50</vProd>",
            "<qCom>1000.0000</qCom><vUnCom>0.3333</vUnCom><vProd>333.33</vProd>"};
        // Both lists turn item 1 (3 × 12.50 = 37.50) into 1000 units with vProd 333.33. With a
        // price cut to four places, 1000 × 0.3333 = 333.30, three cents off. With ten places,
        // 333.3333333 rounds to 333.33.
        const QStringList comercialInteiro{
            "<qCom>3.0000</qCom><vUnCom>12.5000</vUnCom><vProd>37.50</vProd>",
            "<qCom>1000.0000</qCom><vUnCom>0.3333333333</vUnCom><vProd>333.33</vProd>"};
        const QStringList tributavelCortado{"<qTrib>3.0000</qTrib><vUnTrib>12.5000</vUnTrib>",
                                            "<qTrib>1000.0000</qTrib><vUnTrib>0.3333</vUnTrib>"};
        const QStringList tributavelInteiro{"<qTrib>3.0000</qTrib><vUnTrib>12.5000</vUnTrib>",
                                            "<qTrib>1000.0000</qTrib><vUnTrib>0.3333333333</vUnTrib>"};
        // 333.33 for item 1 plus the 100.00 item that stays = 433.33, used for the payment, vProd
        // and vNF alike.
        const QStringList pagos43333{"<vPag>137.50</vPag>", "<vPag>433.33</vPag>"};
        const QStringList totais43333{"vProd", "433.33", "vNF", "433.33"};
        // Only the commercial price is cut, so the commercial check fails while the taxable one,
        // with full precision, passes.
        QTest::newRow("629: vUnCom cortado em 4 casas (1000 × 0,3333)")
            << nfe << comercialCortado + tributavelInteiro + pagos43333 << totais43333 << "629"
            << QStringList{"Rejeição: Valor do Produto difere do produto Valor Unitário de Comercialização e "
                           "Quantidade Comercial [nItem: 1]",
                           "vProd 333.33, qCom × vUnCom 333.30"};
        // The mirror case: only the taxable price is cut, giving 630 instead of 629.
        QTest::newRow("630: vUnTrib cortado em 4 casas")
            << nfe << comercialInteiro + tributavelCortado + pagos43333 << totais43333 << "630"
            << QStringList{"Rejeição: Valor do Produto difere do produto Valor Unitário de Tributação e "
                           "Quantidade Tributável [nItem: 1]",
                           "vProd 333.33, qTrib × vUnTrib 333.30"};
        // With both prices at ten places, both products round to 333.33 and the document is
        // authorised.
        QTest::newRow("vUnCom com 10 casas (1000 × 0,3333333333)")
            << nfe << comercialInteiro + tributavelInteiro + pagos43333 << totais43333 << "100"
            << QStringList{autorizado};
        // The 100.00 item, the second in the fixture, which is why the 629 row below expects
        // `[nItem: 2]`.
        const QString item2 = QStringLiteral("<vUnCom>100.0000</vUnCom><vProd>100.00</vProd>");
        // One cent above 1 × 100.00 is within the allowed cent and is authorised; vProd, vNF and
        // the payment rise together to 137.51.
        QTest::newRow("vProd um centavo acima de qCom × vUnCom")
            << nfe
            << QStringList{item2, "<vUnCom>100.0000</vUnCom><vProd>100.01</vProd>", "<vPag>137.50</vPag>",
                           "<vPag>137.51</vPag>"}
            << QStringList{"vProd", "137.51", "vNF", "137.51"} << "100" << QStringList{autorizado};
        // Two cents above is past the tolerance, so 629 is returned for item 2.
        QTest::newRow("629: vProd dois centavos acima")
            << nfe
            << QStringList{item2, "<vUnCom>100.0000</vUnCom><vProd>100.02</vProd>", "<vPag>137.50</vPag>",
                           "<vPag>137.52</vPag>"}
            << QStringList{"vProd", "137.52", "vNF", "137.52"} << "629"
            << QStringList{"[nItem: 2]", "vProd 100.02, qCom × vUnCom 100.00"};
        // 1 × 1.006 is 1.01 once rounded to cents: 1.02 is within a cent of that, not of 1.006.
        QTest::newRow("qCom × vUnCom arredondado a centavos antes da comparação")
            << nfe
            << QStringList{"<qCom>1.0000</qCom><vUnCom>100.0000</vUnCom><vProd>100.00</vProd>",
                           "<qCom>1.0000</qCom><vUnCom>1.006</vUnCom><vProd>1.02</vProd>",
                           "<qTrib>1.0000</qTrib><vUnTrib>100.0000</vUnTrib>",
                           "<qTrib>1.0000</qTrib><vUnTrib>1.006</vUnTrib>",
                           "<vPag>137.50</vPag>",
                           "<vPag>38.52</vPag>"}
            << QStringList{"vProd", "38.52", "vNF", "38.52"} << "100" << QStringList{autorizado};
        // The same two-cent gap as the 629 row, but with finNFe 2 and a reference to an earlier
        // NF-e. It is authorised, so the item product check does not apply to complementary
        // documents.
        QTest::newRow("NF-e complementar não confere vProd com qCom × vUnCom")
            << nfe
            << QStringList{"<finNFe>1</finNFe>",
                           "<finNFe>2</finNFe>",
                           "<verProc>ERP - Sistema QUELTA</verProc>",
                           "<verProc>ERP - Sistema QUELTA</verProc><NFref><refNFe>" + chaveNfeAnterior +
                               "</refNFe></NFref>",
                           item2,
                           "<vUnCom>100.0000</vUnCom><vProd>100.02</vProd>",
                           "<vPag>137.50</vPag>",
                           "<vPag>137.52</vPag>"}
            << QStringList{"vProd", "137.52", "vNF", "137.52"} << "100" << QStringList{autorizado};

        // The parts of the key with rejections of their own.
        QTest::newRow("561: mês da chave diferente do de dhEmi")
            << nfce << QStringList{"<dhEmi>2025-06-10", "<dhEmi>2025-07-10"} << QStringList() << "561"
            << QStringList{
                   "Rejeição: Mês de Emissão informado na Chave de Acesso difere do Mês de Emissão da "
                   "NF-e",
                   "(ano e mês de dhEmi: chave 2506, documento 2507)"};
        // `transmissao` never rebuilds the key, so changing cNF here, or the month of dhEmi in the
        // 561 row, leaves the key with the fixture's old value, and the two disagree.
        QTest::newRow("562: cNF da chave diferente do documento")
            << nfce << QStringList{"<cNF>12345678</cNF>", "<cNF>12345679</cNF>"} << QStringList() << "562"
            << QStringList{"Rejeição: Código Numérico informado na Chave de Acesso difere do Código Numérico "
                           "da NF-e",
                           "(cNF: chave 12345678, documento 12345679)"};

        // Payments and change.
        const QString fimPagNfce = QStringLiteral("<vPag>49.80</vPag></detPag></pag>");
        // Paying 50.00 on a 49.80 note requires a change field.
        QTest::newRow("866: NFC-e paga a mais sem vTroco")
            << nfce << QStringList{"<vPag>49.80</vPag>", "<vPag>50.00</vPag>"} << QStringList() << "866"
            << QStringList{"Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior "
                           "que o total da nota",
                           "pagamentos 50.00, vNF 49.80"};
        // The change should be 50.00 − 49.80 = 0.20; 0.10 is rejected.
        QTest::newRow("869: NFC-e com troco errado")
            << nfce << QStringList{fimPagNfce, "<vPag>50.00</vPag></detPag><vTroco>0.10</vTroco></pag>"}
            << QStringList() << "869"
            << QStringList{"Rejeição: Valor do troco incorreto",
                           "vTroco 0.10, pagamentos 50.00 menos vNF 49.80"};
        // The change of 0.20 equals 50.00 − 49.80, so the document is authorised.
        QTest::newRow("NFC-e com troco certo")
            << nfce << QStringList{fimPagNfce, "<vPag>50.00</vPag></detPag><vTroco>0.20</vTroco></pag>"}
            << QStringList() << "100" << QStringList{autorizado};
        // The payment equals vNF, so the expected change is 0.00, and 1.00 is rejected with the
        // same code as a wrong amount.
        QTest::newRow("869: troco sem pagamento a mais")
            << nfce << QStringList{fimPagNfce, "<vPag>49.80</vPag></detPag><vTroco>1.00</vTroco></pag>"}
            << QStringList() << "869" << QStringList{"Rejeição: Valor do troco incorreto"};
        // Underpayment of an NFC-e: 49.00 is less than 49.80.
        QTest::newRow("865: NFC-e paga a menos")
            << nfce << QStringList{"<vPag>49.80</vPag>", "<vPag>49.00</vPag>"} << QStringList() << "865"
            << QStringList{"Rejeição: Total dos pagamentos menor que o total da nota",
                           "pagamentos 49.00, vNF 49.80"};
        // The payment is split into 30.00 and 19.80, which sum to 49.80; the service compares the
        // sum of all `detPag` against vNF.
        QTest::newRow("NFC-e paga em dois meios")
            << nfce
            << QStringList{"<tPag>01</tPag><vPag>49.80</vPag></detPag>",
                           "<tPag>01</tPag><vPag>30.00</vPag></detPag><detPag><indPag>0</indPag><tPag>02</"
                           "tPag>"
                           "<vPag>19.80</vPag></detPag>"}
            << QStringList() << "100" << QStringList{autorizado};
        // The same underpayment that gives 865 for an NFC-e is authorised for an NF-e.
        QTest::newRow("NF-e paga em parte")
            << nfe << QStringList{"<vPag>137.50</vPag>", "<vPag>100.00</vPag>"} << QStringList() << "100"
            << QStringList{autorizado};
        // Overpayment without change is rejected for an NF-e too, unlike underpayment.
        QTest::newRow("866: NF-e paga a mais sem vTroco")
            << nfe << QStringList{"<vPag>137.50</vPag>", "<vPag>150.00</vPag>"} << QStringList() << "866"
            << QStringList{"Rejeição: Ausência de troco", "pagamentos 150.00, vNF 137.50"};
        // Change of 150.00 − 137.50 = 12.50.
        QTest::newRow("NF-e com troco certo")
            << nfe
            << QStringList{"<vPag>137.50</vPag></detPag></pag>",
                           "<vPag>150.00</vPag></detPag><vTroco>12.50</vTroco></pag>"}
            << QStringList() << "100" << QStringList{autorizado};
    }

    // Builds the document from the row, signs it with the emitter's certificate and the default
    // QR-code address, transmits it, and checks the outcome.
    void transmissao()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, pares);
        QFETCH(QStringList, totais);
        QFETCH(QString, status);
        QFETCH(QStringList, motivo);
        QStringList ausentes;
        // The replacements run first and the totals last, so the totals win over any pair that
        // also touched ICMSTot.
        const QString documento =
            comTotais(substituir(QString::fromUtf8(teste::ler(teste::dados(fixture))), pares, &ausentes),
                      totais, &ausentes);
        // A pair or total that matched nothing fails the row here, listing every missing target.
        QVERIFY2(ausentes.isEmpty(), qPrintable(ausentes.join(QStringLiteral(" | "))));
        QString caminho;
        const servico::Resposta r = enviar(fixture, documento, m_cert, QString(), &caminho);
        conferirResposta(r, caminho, status, motivo);
    }

    // What SEFAZ rejects in who issues, for whom, where, when and what: each rule with its code and
    // text. The key is made again from the document's fields, so that each row reaches its rule.
    void regrasDoDocumento_data()
    {
        // Rows for rules about the parties, places, times, codes and payments. Unlike
        // `transmissao`, these rows can also shift the clock, change the certificate or change the
        // QR-code address.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("pares");   // replacements in the document before signing
        QTest::addColumn<int>("segundos");        // reception, from the fixtures' moment
        QTest::addColumn<QString>("certificado"); // "outra", "semCnpj" or the emitter's
        QTest::addColumn<QString>("urlQrCode");   // empty: the homologation's
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("motivo");
        // The opening of the emitter group with its CNPJ, so a replacement changes only the
        // emitter's CNPJ.
        const QString emitNfe = QStringLiteral("<emit><CNPJ>11222333000181</CNPJ>");
        // Anchored on the address fields before it, so only the emitter's cMun matches, not cMunFG
        // or the recipient's.
        const QString cMunEmit =
            QStringLiteral("<nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>");
        // Anchored on the recipient's neighbourhood, which tells its cMun apart from the
        // emitter's.
        const QString cMunDest = QStringLiteral("<xBairro>BELA VISTA</xBairro><cMun>3550308</cMun>");
        const QString destNfe = QStringLiteral("<dest><CNPJ>11444777000161</CNPJ>");
        // The Simples Nacional ICMS group in the NFC-e fixture. Swapping it for `icms40` with the
        // CRT left alone gives 590; changing the CRT as well gives a consistent document.
        const QString icmsSn = QStringLiteral("<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>");
        const QString icms40 = QStringLiteral("<ICMS40><orig>0</orig><CST>40</CST></ICMS40>");
        // Used wherever a row needs a municipality in a UF other than the emitter's.
        const QString rio = QStringLiteral("3304557");
        // Adds one row. The seconds, certificate and address default to 0, the emitter's
        // certificate and the homologation address, and the status text becomes a `QString` for
        // the column.
        const auto linha = [](const char *nome, const QString &fixture, const QStringList &pares,
                              const char *status, const QStringList &motivo, int segundos = 0,
                              const QString &certificado = QString(), const QString &url = QString()) {
            QTest::newRow(nome) << fixture << pares << segundos << certificado << url
                                << QString::fromLatin1(status) << motivo;
        };
        // Only the last check digit differs from the valid emitter CNPJ.
        linha("207: CNPJ do emitente com dígito errado", nfe, {emitNfe, "<emit><CNPJ>11222333000182</CNPJ>"},
              "207", {"Rejeição: CNPJ do emitente inválido (CNPJ 11222333000182)"});
        // The recipient's valid CNPJ used as the emitter, so its base differs from the
        // certificate's.
        linha("213: emitente de outro CNPJ-base que o certificado", nfe,
              {emitNfe, "<emit><CNPJ>11444777000161</CNPJ>"}, "213",
              {"Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital (emitente "
               "11444777000161, certificado 11222333000181)"});
        // The document is unchanged and the certificate comes from another company, so the CNPJ
        // base comparison fails in the other direction.
        linha("213: certificado de outra empresa", nfce, {}, "213", {"certificado 99888777000100)"}, 0,
              "outra");
        linha("213: certificado sem CNPJ", nfce, {}, "213", {"certificado sem CNPJ)"}, 0, "semCnpj");
        // A branch CNPJ with the same eight-digit base as the certificate is authorised, so only
        // the base is compared.
        linha("filial com o certificado da matriz", nfe, {emitNfe, "<emit><CNPJ>11222333000262</CNPJ>"},
              "100", {autorizado});
        // Off by one in the last digit of the fixture's IE; the message also names the UF whose
        // rules were applied.
        linha("209: IE do emitente com dígito errado (SP)", nfce,
              {"<IE>110042490114</IE>", "<IE>110042490115</IE>"}, "209",
              {"Rejeição: IE do emitente inválida (IE 110042490115, UF SP)"});
        // All-equal digits are rejected even though the IE has the right length.
        linha("209: IE 111111111111", nfe, {"<IE>110042490114</IE>", "<IE>111111111111</IE>"}, "209",
              {"Rejeição: IE do emitente inválida"});
        // Reception moved 7 minutes back. The message shows reception at 14:23 and dhEmi at 14:29,
        // so dhEmi lies 6 minutes ahead, beyond what is allowed.
        linha("703: dhEmi 6 minutos depois do recebimento", nfce, {}, "703",
              {"Rejeição: Data-Hora de Emissão posterior ao horário de recebimento (dhEmi "
               "2025-06-10T14:29:00-03:00, recebimento 2025-06-10T14:23:00-03:00)"},
              -7 * 60);
        // Reception 5 minutes back leaves dhEmi 4 minutes ahead, which is accepted as clock skew.
        linha("dhEmi 4 minutos depois do recebimento (relógios)", nfce, {}, "100", {autorizado}, -5 * 60);
        // Reception 5 minutes later puts it 6 minutes after dhEmi, which is late for an NFC-e.
        linha("704: NFC-e recebida 6 minutos depois de dhEmi", nfce, {}, "704",
              {"Rejeição: NFC-e com Data-Hora de emissão atrasada"}, 5 * 60);
        // The same kind of delay, two days here, is accepted for an NF-e.
        linha("NF-e recebida dois dias depois de dhEmi", nfe, {}, "100", {autorizado}, 2 * 24 * 3600);
        // The last digit of the municipality code is its check digit; changing it gives 270.
        linha("270: cMunFG com dígito errado", nfe, {"<cMunFG>3550308</cMunFG>", "<cMunFG>3550307</cMunFG>"},
              "270", {"Rejeição: Código Município do Fato Gerador: dígito inválido (cMunFG 3550307)"});
        // A valid code from another UF gives a different code, 271, from a bad check digit.
        linha("271: cMunFG de outra UF", nfe, {"<cMunFG>3550308</cMunFG>", "<cMunFG>" + rio + "</cMunFG>"},
              "271", {"Rejeição: Código Município do Fato Gerador: difere da UF do emitente"});
        // Check-digit failure in the emitter's own municipality.
        linha("272: cMun do emitente com dígito errado", nfe,
              {cMunEmit, "<nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550300</cMun>"}, "272",
              {"Rejeição: Código Município do Emitente: dígito inválido"});
        // Tested on the NFC-e fixture, whose emitter address carries the same tags as the NF-e's.
        linha("273: cMun do emitente de outra UF", nfce,
              {cMunEmit, "<nro>100</nro><xBairro>CENTRO</xBairro><cMun>" + rio + "</cMun>"}, "273",
              {"Rejeição: Código Município do Emitente: difere da UF do emitente"});
        // Check-digit failure in the recipient's CNPJ.
        linha("208: CNPJ do destinatário com dígito errado", nfe,
              {destNfe, "<dest><CNPJ>11444777000162</CNPJ>"}, "208",
              {"Rejeição: CNPJ do destinatário inválido (CNPJ 11444777000162)"});
        // The CNPJ is swapped for a CPF whose check digits are wrong, reported with its own code.
        linha("237: CPF do destinatário com dígito errado", nfe, {destNfe, "<dest><CPF>12345678900</CPF>"},
              "237", {"Rejeição: CPF do destinatário inválido (CPF 12345678900)"});
        // indIEDest 9 becomes 1 with an IE whose last digit is wrong, checked under the SP rules
        // as for the emitter.
        linha("210: IE do destinatário com dígito errado (SP)", nfe,
              {"<indIEDest>9</indIEDest>", "<indIEDest>1</indIEDest><IE>110042490115</IE>"}, "210",
              {"Rejeição: IE do destinatário inválida"});
        // The emitter's valid IE used as the recipient's IE is accepted.
        linha("IE do destinatário válida", nfe,
              {"<indIEDest>9</indIEDest>", "<indIEDest>1</indIEDest><IE>110042490114</IE>"}, "100",
              {autorizado});
        // Check-digit failure in the recipient's municipality.
        linha("274: cMun do destinatário com dígito errado", nfe,
              {cMunDest, "<xBairro>BELA VISTA</xBairro><cMun>3550300</cMun>"}, "274",
              {"Rejeição: Código Município do Destinatário: dígito inválido"});
        // The recipient's municipality is in a UF other than the recipient's own.
        linha("275: cMun do destinatário de outra UF", nfe,
              {cMunDest, "<xBairro>BELA VISTA</xBairro><cMun>" + rio + "</cMun>"}, "275",
              {"Rejeição: Código Município do Destinatário: difere da UF do Destinatário"});
        // Adds a recipient block to the NFC-e after the emitter; its IE is valid, so the only
        // failure is that an NFC-e carries one at all.
        linha("729: NFC-e com IE do destinatário", nfce,
              {"</emit>",
               "</emit><dest><CPF>12345678909</CPF><indIEDest>1</indIEDest><IE>110042490114</IE></dest>"},
              "729", {"Rejeição: NFC-e com informação da IE do destinatário"});
        // Differs from the GTIN in the "GTIN válido" row only in the last digit.
        linha("611: GTIN com dígito errado", nfce,
              {"<cEAN>SEM GTIN</cEAN><xProd>CAFÉ", "<cEAN>7891000315508</cEAN><xProd>CAFÉ"}, "611",
              {"Rejeição: GTIN (cEAN) inválido [nItem: 1] (cEAN 7891000315508)"});
        // The match lands on the item whose taxable quantity is 1.0000, which the expected text
        // places as item 2.
        linha("612: GTIN tributável com dígito errado", nfce,
              {"<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000",
               "<cEANTrib>7891000315508</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000"},
              "612", {"Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: 2]"});
        // The same GTIN with the right check digit is authorised, so the 611 row fails on the
        // digit alone.
        linha("GTIN válido", nfce,
              {"<cEAN>SEM GTIN</cEAN><xProd>CAFÉ", "<cEAN>7891000315507</cEAN><xProd>CAFÉ"}, "100",
              {autorizado});
        // A CFOP starting with 6 is rejected on an NFC-e.
        linha("725: NFC-e com CFOP interestadual", nfce, {"<CFOP>5102</CFOP>", "<CFOP>6102</CFOP>"}, "725",
              {"Rejeição: NFC-e com CFOP inválido [nItem: 1] (CFOP 6102)"});
        // An all-zero NCM is rejected, on item 2, where this NCM appears.
        linha("778: NCM 00000000", nfce, {"<NCM>19059090</NCM>", "<NCM>00000000</NCM>"}, "778",
              {"Rejeição: Informado NCM inexistente [nItem: 2]"});
        // A CST group with CRT 1 is rejected.
        linha("590: CST com CRT 1", nfce, {icmsSn, icms40}, "590",
              {"Rejeição: Informado CST para emissor do Simples Nacional (CRT=1) [nItem: 1] (ICMS40 com CRT "
               "1)"});
        // CRT 3 with the CSOSN group left in place is rejected, on item 1.
        linha("591: CSOSN com CRT 3", nfce, {"<CRT>1</CRT>", "<CRT>3</CRT>"}, "591",
              {"Rejeição: Informado CSOSN para emissor que não é do Simples Nacional (CRT diferente de 1) "
               "[nItem: "
               "1] (ICMSSN102 com CRT 3)"});
        // Both changes together give a consistent document, which is authorised.
        linha("CST com CRT 3", nfce, {"<CRT>1</CRT>", "<CRT>3</CRT>", icmsSn, icms40}, "100", {autorizado});
        // Payment type 99 requires xPag.
        linha("441: tPag 99 sem xPag", nfce, {"<tPag>01</tPag>", "<tPag>99</tPag>"}, "441",
              {"Rejeição: Descrição do pagamento obrigatória para meio de pagamento 99-Outros"});
        // Adding xPag makes the same type acceptable.
        linha("tPag 99 com xPag", nfce, {"<tPag>01</tPag>", "<tPag>99</tPag><xPag>VALE PRESENTE</xPag>"},
              "100", {autorizado});
        // Passing the production address for the QR code to a homologation service is rejected
        // with 395.
        linha("395: QR-Code com o endereço de produção", nfce, {}, "395",
              {"Rejeição: Endereço do site da UF da Consulta via QR-Code diverge do previsto"}, 0, QString(),
              QStringLiteral(
                  "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx"));
    }

    // Builds the document with its key recomputed, moves the clock, picks the certificate and the
    // QR-code address, then transmits and checks.
    void regrasDoDocumento()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, pares);
        QFETCH(int, segundos);
        QFETCH(QString, certificado);
        QFETCH(QString, urlQrCode);
        QFETCH(QString, status);
        QFETCH(QStringList, motivo);
        QStringList ausentes;
        // Unlike `transmissao`, there is no totals step here, and the key is rebuilt after the
        // replacements.
        const QString documento = teste::comChaveDosCampos(
            substituir(QString::fromUtf8(teste::ler(teste::dados(fixture))), pares, &ausentes));
        QVERIFY2(ausentes.isEmpty(), qPrintable(ausentes.join(QStringLiteral(" | "))));
        // Moves reception by the row's seconds. `init` has reset `m_agora`, so the shift is from
        // the fixtures' moment.
        m_agora = m_agora.addSecs(segundos);
        // Any other value, including the empty default, selects the emitter's own certificate.
        const teste::CertificadoTeste &cert = certificado == QLatin1String("outra")     ? m_certOutraEmpresa
                                              : certificado == QLatin1String("semCnpj") ? m_certSemCnpj
                                                                                        : m_cert;
        QString caminho;
        const servico::Resposta r = enviar(fixture, documento, cert, urlQrCode, &caminho);
        conferirResposta(r, caminho, status, motivo);
    }

    // The development installation and the README's example issue with an IE that SEFAZ-SP accepts.
    void ieDasInstalacoesDeExemplo()
    {
        // Two sources are checked: the development installation file in the sources, and the
        // installation example block of the README.
        for (const QByteArray &ini :
             {teste::lerDasFontes(QStringLiteral("instalacao/desenvolvimento.ini")),
              teste::blocoDoReadme(QStringLiteral("The installation file")).toUtf8()}) {
            // The IE line must start at a line break and hold only digits; the first match is
            // taken.
            const QRegularExpression ie(QStringLiteral("\\nie = ([0-9]+)"));
            const QString valor = ie.match(QString::fromUtf8(ini)).captured(1);
            // An empty capture means the line was not found, so the test fails instead of
            // validating an empty IE.
            QVERIFY(!valor.isEmpty());
            // Each example IE must pass the service's own SP validation, the same check that gives
            // 209.
            QVERIFY2(servico::inscricaoEstadualValida(QStringLiteral("SP"), valor), qPrintable(valor));
        }
    }
};

// Runs the suite without a GUI application object.
QTEST_GUILESS_MAIN(TstServicoRegras)
#include "tst_servico_regras.moc"
