/*
 * Fills NFC-e and NFe states with fixed sample sales through their setters: a shared emitter, a
 * consumer or company recipient, items built as string maps, payments and, for the NFe, freight
 * and transport. Quantities and prices use comma decimals, and the payment amounts equal the items
 * plus freight. notaResumida builds a separate, minimal document XML from a NotaResumida directly
 * as text, optionally wrapped with an authorisation protocol, without going through any state.
 */
#include "suporte/documentos_exemplo.h"

#include "modules/nfce_state.h"
#include "modules/nfe_state.h"

namespace teste {

namespace {

void preencherEmitente(DocumentoState &e)
{
    // Identification, address, CRT 1 and the technical responsible are shared by both document
    // kinds; CRT 1 matches the CSOSN codes the items carry.
    e.setEmitente(QStringLiteral("11.222.333/0001-81"), QStringLiteral("123.456.785.119"),
                  QStringLiteral("MERCADO BOA VISTA LTDA"));
    e.setEnderEmit(Endereco{.xLgr = QStringLiteral("RUA DAS FLORES"),
                            .nro = QStringLiteral("123"),
                            .xBairro = QStringLiteral("CENTRO"),
                            .cMun = QStringLiteral("3550308"),
                            .xMun = QStringLiteral("SAO PAULO"),
                            .UF = QStringLiteral("SP"),
                            .CEP = QStringLiteral("01001-000"),
                            .cPais = QStringLiteral("1058"),
                            .xPais = QStringLiteral("Brasil"),
                            .fone = QStringLiteral("(11) 3333-4444")});
    e.setCRT(1);
    e.setRespTec(QStringLiteral("44.555.666/0001-77"), QStringLiteral("Maria Souza"),
                 QStringLiteral("maria@softhouse.com.br"), QStringLiteral("(11) 98888-7777"));
}

ProdutoItem item(const QString &codigo, const QString &descricao, const QString &ncm, const QString &cest,
                 const QString &csosn, const QString &quantidade, const QString &valor)
{
    // Every item gets CFOP 5102, unit UN and SEM GTIN for both EAN fields; only code, description,
    // NCM, CEST, CSOSN, quantity and price vary.
    return {{QStringLiteral("codigo"), codigo},
            {QStringLiteral("descricao"), descricao},
            {QStringLiteral("ncm"), ncm},
            {QStringLiteral("cest"), cest},
            {QStringLiteral("cfop"), QStringLiteral("5102")},
            {QStringLiteral("unidade"), QStringLiteral("UN")},
            {QStringLiteral("quantidade"), quantidade},
            {QStringLiteral("valor"), valor},
            {QStringLiteral("cEAN"), QStringLiteral("SEM GTIN")},
            {QStringLiteral("cEANTrib"), QStringLiteral("SEM GTIN")},
            {QStringLiteral("csosn"), csosn}};
}

} // namespace

Instalacao instalacaoDosDocumentos()
{
    // These values differ from those preencherEmitente puts in the states.
    Instalacao i;
    i.emitenteCnpj = QStringLiteral("99.888.777/0001-66");
    i.emitenteIe = QStringLiteral("998877665544");
    i.emitenteCep = QStringLiteral("04567-890");
    i.respTecCnpj = QStringLiteral("77666555000144");
    i.respTecEmail = QStringLiteral("fiscal@instalacao.example");
    i.respTecFone = QStringLiteral("1140028922");
    return i;
}

void preencherNfce(NfceState &e)
{
    preencherEmitente(e);
    e.setConsumidor(QStringLiteral("joão da silva"), QStringLiteral("123.456.789-09"), QString(),
                    QStringLiteral("9"));
    e.setEnderDest(Endereco{.xLgr = QStringLiteral("AV PAULISTA"),
                            .nro = QStringLiteral("1000"),
                            .xBairro = QStringLiteral("BELA VISTA"),
                            .cMun = QStringLiteral("3550308"),
                            .xMun = QStringLiteral("SAO PAULO"),
                            .UF = QStringLiteral("SP"),
                            .CEP = QStringLiteral("01310-100"),
                            .fone = QStringLiteral("11 91234-5678")});
    e.setNumeracao(QStringLiteral("1234"), QStringLiteral("1"));
    e.setCNF(QStringLiteral("00004321"));
    e.setTpAmb(2);
    // Items: 2 × 19,90 = 39.80 and 3 × 8,50 = 25.50, which add up to the 65,30 of the payment
    // below.
    e.setProdutos(
        {item(QStringLiteral("001"), QStringLiteral("ARROZ TIPO 1 5KG"), QStringLiteral("1006.30.21"),
              QString(), QStringLiteral("102"), QStringLiteral("2"), QStringLiteral("19,90")),
         item(QStringLiteral("002"), QStringLiteral("REFRIGERANTE COLA 2L"), QStringLiteral("2202.10.00"),
              QStringLiteral("03.007.00"), QStringLiteral("500"), QStringLiteral("3"),
              QStringLiteral("8,50"))});
    e.setPagamentos({{{QStringLiteral("tPag"), QStringLiteral("01")},
                      {QStringLiteral("vPag"), QStringLiteral("65,30")}}});
    e.setInfCplMensagem(
        QStringLiteral("PROJETO NFC-e AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL. Destaque de IBS "
                       "(0.1%) e CBS (0.9%) para fins de teste e apuração do período de transição, "
                       "conforme Lei Complementar nº 214/2025."));
}

void preencherNfe(NfeState &e, int itens)
{
    preencherEmitente(e);
    e.setConsumidor(QStringLiteral("Comercial Andrade & Filhos Ltda"), QStringLiteral("22.333.444/0001-81"),
                    QStringLiteral("987.654.326.001"), QStringLiteral("1"));
    e.setEnderDest(Endereco{.xLgr = QStringLiteral("RUA XV DE NOVEMBRO"),
                            .nro = QStringLiteral("55"),
                            .xBairro = QStringLiteral("CENTRO"),
                            .cMun = QStringLiteral("3509502"),
                            .xMun = QStringLiteral("CAMPINAS"),
                            .UF = QStringLiteral("SP"),
                            .CEP = QStringLiteral("13010-000"),
                            .fone = QStringLiteral("(19) 3232-1010")});
    e.setNumeracao(QStringLiteral("000457"), QStringLiteral("1"));
    e.setCNF(QStringLiteral("10203040"));
    e.setNaturezaOperacao(QStringLiteral("Venda de mercadoria"));
    // The NFe sample is set to tpAmb 1, unlike the NFC-e's 2.
    e.setTpAmb(1);
    QList<ProdutoItem> lista;
    for (int n = 0; n < itens; ++n) {
        // Codes are the item's 1-based position padded to four digits, so the first is "0001".
        const QString codigo = QString::number(n + 1).rightJustified(4, QLatin1Char('0'));
        // Items cycle through three products by n % 3: 100 × 0,35 = 35.00, 2 × 289,90 = 579.80,
        // and 4 × 12,50 = 50.00, the last with its own ICMS and freight.
        switch (n % 3) {
        case 0:
            lista.append(item(codigo, QStringLiteral("PARAFUSO SEXTAVADO 1/4"), QStringLiteral("7318.15.00"),
                              QString(), QStringLiteral("102"), QStringLiteral("100"),
                              QStringLiteral("0,35")));
            break;
        case 1:
            lista.append(item(codigo, QStringLiteral("TINTA ACRILICA 18L"), QStringLiteral("3209.10.10"),
                              QStringLiteral("24.001.00"), QStringLiteral("500"), QStringLiteral("2"),
                              QStringLiteral("289,90")));
            break;
        default: {
            ProdutoItem i =
                item(codigo, QStringLiteral("CHAVE DE FENDA 6\""), QStringLiteral("8205.40.00"), QString(),
                     QStringLiteral("900"), QStringLiteral("4"), QStringLiteral("12,50"));
            // The ICMS values agree: a base of 50.00 at 18.00 % gives 9.00, and the base equals
            // the item's 4 × 12.50.
            i.insert(QStringLiteral("icmsModBC"), QStringLiteral("3"));
            i.insert(QStringLiteral("vBCICMS"), QStringLiteral("50.00"));
            i.insert(QStringLiteral("pICMS"), QStringLiteral("18.00"));
            i.insert(QStringLiteral("vICMS"), QStringLiteral("9.00"));
            i.insert(QStringLiteral("vFrete"), QStringLiteral("5,00"));
            lista.append(i);
        }
        }
    }
    e.setProdutos(lista);
    // The freight total: what the items carry, and a charge of 10.00 the builder apportions over them.
    const auto numero = [](const ProdutoItem &i, const char *chave) {
        // value returns a copy, so replacing the comma leaves the item untouched; a missing key
        // reads as empty and converts to 0.
        return i.value(QLatin1String(chave)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    };
    // Example with three items: 10.00 plus the third item's 5.00 makes 15.00 of freight.
    double frete = 10.0;
    for (const ProdutoItem &i : lista)
        frete += numero(i, "vFrete");
    e.setTotaisFiscais(TotaisFiscaisNfe{.vFrete = frete});
    // The payment is freight plus each quantity times price. Example with three items: 15.00 +
    // 35.00 + 579.80 + 50.00 = 679.80, written with a dot and two decimals; with no items it is
    // 10.00.
    double total = frete;
    for (const ProdutoItem &i : lista)
        total += numero(i, "quantidade") * numero(i, "valor");
    e.setPagamentos({{{QStringLiteral("tPag"), QStringLiteral("15")},
                      {QStringLiteral("vPag"), QString::number(total, 'f', 2)}}});
    e.setTransporte(Transporte{.modFrete = QStringLiteral("0"),
                               .transpXNome = QStringLiteral("TRANSPORTES RAPIDO LTDA"),
                               .transpCNPJ = QStringLiteral("33444555000190"),
                               .qVol = QStringLiteral("3"),
                               .esp = QStringLiteral("CAIXA"),
                               .pesoL = QStringLiteral("12.5"),
                               .pesoB = QStringLiteral("13.75")});
    e.setInfCplMensagem(
        QStringLiteral("Pedido 4521. Destaque de IBS (0.1%) e CBS (0.9%) para fins de teste."));
}

QString notaResumida(const NotaResumida &n)
{
    // campo leaves out an element whose value is empty, so an empty vTroco adds nothing.
    const auto campo = [](const char *nome, const QString &valor) {
        return valor.isEmpty() ? QString() : QStringLiteral("<%1>%2</%1>").arg(QLatin1String(nome), valor);
    };
    QString pag;
    for (const QString &p : n.pagamentos) {
        // Each payment must be a text of the form tPag=vPag, since partes.at(1) needs the part
        // after '='.
        const QStringList partes = p.split(QLatin1Char('='));
        pag +=
            QStringLiteral("<detPag><tPag>%1</tPag><vPag>%2</vPag></detPag>").arg(partes.at(0), partes.at(1));
    }
    pag += campo("vTroco", n.vTroco);
    // A recipient group, with a fixed CPF, appears only when destinatario is set.
    const QString dest = n.destinatario.isEmpty()
                             ? QString()
                             : QStringLiteral("<dest><CPF>12345678909</CPF><xNome>%1</xNome>"
                                              "<indIEDest>9</indIEDest></dest>")
                                   .arg(n.destinatario);
    // %9 occurs three times and all take vNF, giving one item of quantity 1 priced at the total.
    // %10 and %11 are left for the second arg call, which fills them with the payments and the
    // optional supplementary group. The QR code is HTML-escaped because it becomes element text,
    // where a raw & would not be well-formed XML.
    const QString nfe =
        QStringLiteral(
            "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe%1\">"
            "<ide><cUF>35</cUF><natOp>VENDA</natOp><mod>%2</mod><serie>%3</serie><nNF>%4</nNF>"
            "<dhEmi>2026-01-05T10:00:00-03:00</dhEmi><tpImp>4</tpImp><tpAmb>2</tpAmb>"
            "<finNFe>%5</finNFe></ide>"
            "<emit><CNPJ>%6</CNPJ><xNome>%7</xNome><IE>111111111111</IE></emit>%8"
            "<det nItem=\"1\"><prod><cProd>1</cProd><xProd>ITEM</xProd><CFOP>5102</CFOP>"
            "<uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>%9</vUnCom><vProd>%9</vProd></prod></det>"
            "<total><ICMSTot><vNF>%9</vNF></ICMSTot></total><pag>%10</pag></infNFe>%11</NFe>")
            .arg(n.chave, n.mod, n.serie, n.nNF, n.finNFe, n.cnpj, n.emitente, dest, n.vNF)
            .arg(pag, n.qrCode.isEmpty() ? QString()
                                         : QStringLiteral("<infNFeSupl><qrCode>%1</qrCode></infNFeSupl>")
                                               .arg(n.qrCode.toHtmlEscaped()));
    // Without a protocol the bare NFe comes back; with one it is wrapped in nfeProc with a protNFe
    // holding the key, the protocol number and cStat 100.
    if (n.protocolo.isEmpty())
        return nfe;
    return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + nfe +
           QStringLiteral("<protNFe versao=\"4.00\"><infProt><chNFe>%1</chNFe>"
                          "<dhRecbto>2026-01-05T10:01:00-03:00</dhRecbto><nProt>%2</nProt><cStat>100</cStat>"
                          "</infProt></protNFe></nfeProc>")
               .arg(n.chave, n.protocolo);
}

} // namespace teste
