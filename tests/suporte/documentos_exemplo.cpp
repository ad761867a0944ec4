#include "suporte/documentos_exemplo.h"

#include "modules/nfce_state.h"
#include "modules/nfe_state.h"

namespace teste {

namespace {

void preencherEmitente(DocumentoState &e)
{
    e.setEmitente(QStringLiteral("11.222.333/0001-81"), QStringLiteral("123.456.789.110"),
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
    e.setConsumidor(QStringLiteral("Comercial Andrade & Filhos Ltda"), QStringLiteral("22.333.444/0001-05"),
                    QStringLiteral("987.654.321.000"), QStringLiteral("1"));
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
    e.setTpAmb(1);
    QList<ProdutoItem> lista;
    for (int n = 0; n < itens; ++n) {
        const QString codigo = QString::number(n + 1).rightJustified(4, QLatin1Char('0'));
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
        return i.value(QLatin1String(chave)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    };
    double frete = 10.0;
    for (const ProdutoItem &i : lista)
        frete += numero(i, "vFrete");
    e.setTotaisFiscais(TotaisFiscaisNfe{.vFrete = frete});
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

} // namespace teste
