/*
 * Draws the A4 portrait DANFE of an NF-e as PDF bytes through Folha, using fixed bands measured in
 * millimetres. The first sheet carries the receipt stub, the header, the recipient, tax and
 * carrier blocks, the items table, and the ISSQN and additional-data blocks pinned to the bottom.
 * Later sheets repeat only the header and its two field rows above the items. DanfeNfe::paginar
 * must run before the sheet starts painting: it sizes the additional-data box, measures every item
 * row with the same linhaItem that later draws it, and shares the rows out over sheets. desenhar
 * then paints sheet by sheet, and the header reads the sheet count that paginar produced.
 */
#include "folha_danfe.h"
#include "formatos_danfe.h"
#include "layouts_danfe.h"

#include <QPageSize>
#include <vector>

namespace servico::danfe {
namespace {

// Geometry of the A4 portrait page, in millimetres.
constexpr qreal x0 = 5, largura = 200, topo = 5, base = 292;
constexpr qreal alturaCampo = 7;   // a labelled field
constexpr qreal alturaSecao = 3.6; // a section title above its fields
// The stub ends with a dashed cut line at 19.5 mm, which leaves 2.5 mm before the header.
constexpr qreal alturaCanhoto = 22;
// This is the height of the three header boxes, which are 80, 32 and 88 mm wide.
constexpr qreal alturaCabecalho = 32;
constexpr qreal alturaCabecalhoItens = 6.5;
// These are the bounds in mm for the additional-data box height; paginar fits the text between
// them.
constexpr qreal adicionaisMinimo = 25, adicionaisMaximo = 130;

// Each font is built once on first call and shared by all sheets.
const QFont &rotuloFonte()
{
    static const QFont f = fonte(5);
    return f;
}
const QFont &valorFonte()
{
    static const QFont f = fonte(7.5);
    return f;
}
const QFont &itemFonte()
{
    static const QFont f = fonte(6);
    return f;
}

const Qt::Alignment esquerda = Qt::AlignLeft;
const Qt::Alignment direita = Qt::AlignRight;
const Qt::Alignment centro = Qt::AlignHCenter;

// A field's value: a free text (a name, an address) may wrap inside its box; any other value
// stays on one line. Either is drawn smaller when it does not fit.
enum class Forma { Valor, Livre };

// One labelled field of a row.
struct Campo
{
    // Width in mm. In every row built in this file the widths add up to the 200 mm page width,
    // e.g. 67 + 67 + 66 for the emitter's registrations.
    qreal largura;
    QString rotulo, valor;
    Qt::Alignment alinhamento = esquerda;
    Forma forma = Forma::Valor;
};

// A column of the items table: its width, heading and alignment.
struct Coluna
{
    // The column widths add up to 200 mm. colunasItens lists as many columns as valoresItem
    // returns values, and linhaItem indexes the two together.
    qreal largura;
    QString titulo;
    Qt::Alignment alinhamento;
};

// CRT 1 or 4 switches the tax-situation heading from CST to CSOSN.
bool simplesNacional(const DocumentoDanfe &d)
{
    return d.crt == QLatin1String("1") || d.crt == QLatin1String("4");
}

std::vector<Coluna> colunasItens(const DocumentoDanfe &d)
{
    return {{15, QStringLiteral("CÓDIGO PRODUTO"), Qt::AlignLeft},
            {51, QStringLiteral("DESCRIÇÃO DO PRODUTO / SERVIÇO"), Qt::AlignLeft},
            {12, QStringLiteral("NCM/SH"), centro},
            {9, simplesNacional(d) ? QStringLiteral("O/CSOSN") : QStringLiteral("O/CST"), centro},
            {8, QStringLiteral("CFOP"), centro},
            {8, QStringLiteral("UN"), centro},
            {15, QStringLiteral("QUANT."), direita},
            {15, QStringLiteral("VALOR UNIT."), direita},
            {15, QStringLiteral("VALOR TOTAL"), direita},
            {14, QStringLiteral("B.CÁLC. ICMS"), direita},
            {12, QStringLiteral("VALOR ICMS"), direita},
            {11, QStringLiteral("VALOR IPI"), direita},
            {7.5, QStringLiteral("ALÍQ. ICMS"), direita},
            {7.5, QStringLiteral("ALÍQ. IPI"), direita}};
}

QStringList valoresItem(const Item &it)
{
    // Returns one text per column, in colunasItens' order. The fourth joins the origin with the
    // CSOSN when present, otherwise with the CST.
    return {it.cProd,
            it.xProd,
            it.ncm,
            it.origem + (it.csosn.isEmpty() ? it.cst : it.csosn),
            it.cfop,
            it.uCom,
            formatarQuantidade(it.qCom),
            formatarValorUnitario(it.vUnCom),
            formatarMoeda(it.vProd),
            formatarMoeda(it.vBC),
            formatarMoeda(it.vICMS),
            formatarMoeda(it.vIPI),
            formatarMoeda(it.pICMS),
            formatarMoeda(it.pIPI)};
}

// Returns the first non-empty of CNPJ and CPF, formatted; otherwise it returns `outro` as it
// stands, which is empty by default.
QString documentoDe(const QString &cnpj, const QString &cpf, const QString &outro = QString())
{
    if (!cnpj.isEmpty())
        return formatarCnpjCpf(cnpj);
    if (!cpf.isEmpty())
        return formatarCnpjCpf(cpf);
    return outro;
}

// Joins only the non-empty parts: "A", an empty part and "B" joined by " - " give "A - B". If
// every part is empty, the result is empty.
QString juntar(const QStringList &partes, const QString &separador)
{
    QStringList cheias;
    for (const QString &p : partes) {
        if (!p.isEmpty())
            cheias << p;
    }
    return cheias.join(separador);
}

// The class holds references to the document and the sheet, so both must outlive it. paginar fills
// the measured heights and page ranges, and desenhar reads them.
class DanfeNfe
{
public:
    DanfeNfe(const DocumentoDanfe &d, bool homologacao, Folha &folha)
        : m_d(d), m_homologacao(homologacao), m_folha(folha), m_colunas(colunasItens(d))
    {}

    // Measures the variable parts and shares the items out over the pages.
    void paginar()
    {
        // The box is 3.5 mm taller than the text at 128 mm wide, kept within 25 to 130 mm. It is
        // set before the loop because fimItens(0) depends on it.
        m_alturaAdicionais =
            qBound(adicionaisMinimo, 3.5 + m_folha.alturaParagrafo(128, textoAdicional(), fonte(6)),
                   adicionaisMaximo);
        m_alturas.clear();
        // Heights come from running linhaItem at y 0 before the sheet paints, so nothing is drawn
        // here.
        for (const Item &it : m_d.itens)
            m_alturas.push_back(linhaItem(0, valoresItem(it)));

        m_paginas.clear();
        size_t i = 0;
        // A do-while is used so that a note without items still gets one sheet.
        do {
            const size_t pagina = m_paginas.size();
            // On the first sheet, with the minimum 25 mm box and no ISSQN, rows have 263.4 - 149.9
            // = 113.5 mm; later sheets have 292 - 61.1 = 230.9 mm. With 5 mm rows, the first sheet
            // takes 22 rows, because the 23rd would reach 115 mm.
            const qreal disponivel = fimItens(pagina) - inicioItens(pagina);
            const size_t primeiro = i;
            qreal usada = 0;
            while (i < m_alturas.size()) {
                // A row taller than the room left goes to the next sheet; a sheet after the first
                // takes at least one row, which `linhaItem` keeps within its height.
                if (usada + m_alturas[i] > disponivel && !(i == primeiro && pagina > 0))
                    break;
                usada += m_alturas[i];
                ++i;
            }
            // Each sheet stores its rows as [primeiro, i). On the first sheet this range is empty
            // when its first row does not fit.
            m_paginas.emplace_back(primeiro, i);
        } while (i < m_alturas.size());
    }

    void desenhar()
    {
        // desenhar must follow paginar; a new sheet is started before every sheet but the first.
        for (size_t p = 0; p < m_paginas.size(); ++p) {
            if (p > 0)
                m_folha.novaPagina();
            desenharPagina(p);
        }
    }

private:
    // The stub occupies the top 22 mm of the first sheet only.
    qreal inicioCabecalho(size_t pagina) const { return pagina == 0 ? topo + alturaCanhoto : topo; }
    // This is the top of the first item row: the header and two field rows, then on the first
    // sheet the three titled blocks, then the items title and heading. That gives 149.9 mm on the
    // first sheet and 61.1 mm on later ones.
    qreal inicioItens(size_t pagina) const
    {
        qreal y = inicioCabecalho(pagina) + alturaCabecalho + 2 * alturaCampo;
        if (pagina == 0)
            y += 3 * alturaSecao + 8 * alturaCampo; // recipient (3 rows), taxes (2), carrier (3)
        return y + alturaSecao + alturaCabecalhoItens;
    }
    // Later sheets run the items down to the bottom edge. The first sheet stops above the
    // additional-data box and its title, and also above the ISSQN block when present. With the 25
    // mm box that is 263.4 mm, or 252.8 mm with ISSQN.
    qreal fimItens(size_t pagina) const
    {
        if (pagina > 0)
            return base;
        qreal fim = base - alturaSecao - m_alturaAdicionais;
        if (m_d.issqnTot)
            fim -= alturaSecao + alturaCampo;
        return fim;
    }

    // The tax authority's text comes first, then the taxpayer's, one per line; the same text sizes
    // the box in paginar and fills it in adicionais.
    QString textoAdicional() const { return juntar({m_d.infAdFisco, m_d.infCpl}, QStringLiteral("\n")); }

    void desenharPagina(size_t pagina)
    {
        // The fixed bands are drawn in the order and sizes inicioItens assumes, so changing one
        // means changing the other.
        qreal y = topo;
        if (pagina == 0) {
            canhoto(y);
            y += alturaCanhoto;
        }
        cabecalho(y, pagina);
        y += alturaCabecalho;
        y = linhaCampos(y, {{112, QStringLiteral("NATUREZA DA OPERAÇÃO"), m_d.natOp, esquerda, Forma::Livre},
                            {88, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocolo(), centro}});
        const Participante &e = m_d.emitente;
        y = linhaCampos(y, {{67, QStringLiteral("INSCRIÇÃO ESTADUAL"), e.ie},
                            {67, QStringLiteral("INSCRIÇÃO ESTADUAL DO SUBST. TRIBUT."), e.iest},
                            {66, QStringLiteral("CNPJ / CPF"), documentoDe(e.cnpj, e.cpf)}});
        if (pagina == 0) {
            y = destinatario(y);
            y = impostos(y);
            y = transporte(y);
        }
        itens(y, pagina);
        if (pagina == 0) {
            // The bottom blocks start at fimItens(0), not after the last row. They therefore sit
            // in the same place whatever the number of items and end exactly at the 292 mm base
            // (263.4 + 3.6 + 25).
            y = fimItens(0);
            if (m_d.issqnTot)
                y = issqn(y);
            adicionais(y);
        }
    }

    QString protocolo() const
    {
        // Without a protocol the field is left empty; otherwise the protocol number is joined with
        // the formatted reception time.
        if (m_d.nProt.isEmpty())
            return {};
        return juntar({m_d.nProt, formatarDataHora(m_d.dhRecbto)}, QStringLiteral(" - "));
    }

    // A row of labelled fields; returns the y below it.
    qreal linhaCampos(qreal y, const std::vector<Campo> &campos, qreal altura = alturaCampo, qreal x = x0,
                      const QFont &fonteValor = valorFonte())
    {
        // Each field is a box with its label in a 2.2 mm strip at the top and its value in the
        // space below. Free text goes through textoLivre, any other value through linha, centred
        // vertically. Fields are placed left to right starting at x.
        for (const Campo &c : campos) {
            const QRectF r(x, y, c.largura, altura);
            m_folha.caixa(r);
            m_folha.linha(QRectF(x + 0.6, y + 0.3, c.largura - 1.2, 2.2), c.rotulo, rotuloFonte());
            const QRectF caixaValor(x + 0.8, y + 2.6, c.largura - 1.6, altura - 2.8);
            if (c.forma == Forma::Livre)
                m_folha.textoLivre(caixaValor, c.valor, fonteValor, c.alinhamento);
            else
                m_folha.linha(caixaValor, c.valor, fonteValor, c.alinhamento | Qt::AlignVCenter);
            x += c.largura;
        }
        return y + altura;
    }

    qreal secao(qreal y, const QString &titulo)
    {
        // The section title is bold 6 pt over a 3.6 mm band, without a box.
        m_folha.linha(QRectF(x0, y + 0.4, largura, alturaSecao - 0.4), titulo, fonte(6, true),
                      Qt::AlignLeft | Qt::AlignVCenter);
        return y + alturaSecao;
    }

    void canhoto(qreal y)
    {
        // The recipient part joins name, street and city, skipping the empty ones; without a
        // recipient it is left empty.
        const QString texto =
            QStringLiteral(
                "RECEBEMOS DE %1 OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA INDICADA "
                "AO LADO. EMISSÃO: %2 VALOR TOTAL: R$ %3 DESTINATÁRIO: %4")
                .arg(m_d.emitente.nome, formatarData(m_d.dhEmi), formatarMoeda(m_d.icmsTot.value("vNF")),
                     m_d.destinatario
                         ? juntar({m_d.destinatario->nome, enderecoRua(m_d.destinatario->endereco),
                                   m_d.destinatario->endereco.xMun},
                                  QStringLiteral(" - "))
                         : QString());
        m_folha.caixa(QRectF(x0, y, 160, 8.5));
        // The receipt text is capped at 7.4 mm so it stays inside its 8.5 mm box; below it sit the
        // date and signature fields, 40 + 120 mm wide.
        m_folha.paragrafo(x0 + 0.8, y + 0.6, 158.4, texto, fonte(5.5), Qt::AlignLeft, 7.4);
        linhaCampos(y + 8.5,
                    {{40, QStringLiteral("DATA DE RECEBIMENTO"), {}},
                     {120, QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), {}}},
                    8.5);
        // The number and series box on the right is 40 × 17 mm, so it spans both rows of the stub.
        const QRectF numero(x0 + 160, y, 40, 17);
        m_folha.caixa(numero);
        m_folha.linha(QRectF(numero.x(), y + 1, 40, 5), QStringLiteral("NF-e"), fonte(11, true),
                      Qt::AlignCenter);
        m_folha.linha(QRectF(numero.x(), y + 7, 40, 4), QStringLiteral("Nº ") + formatarNumeroNota(m_d.nNF),
                      fonte(8, true), Qt::AlignCenter);
        m_folha.linha(QRectF(numero.x(), y + 11.5, 40, 4),
                      QStringLiteral("SÉRIE ") + formatarSerie(m_d.serie), fonte(8, true), Qt::AlignCenter);
        m_folha.tracar({x0, y + 19.5}, {x0 + largura, y + 19.5}, 0.2, Qt::DashLine);
    }

    static QString enderecoRua(const Endereco &e)
    {
        return juntar({e.xLgr, e.nro, e.xCpl}, QStringLiteral(", "));
    }

    void cabecalho(qreal y, size_t pagina)
    {
        // Emitter.
        const Participante &e = m_d.emitente;
        // The header has three boxes side by side, 80 + 32 + 88 = 200 mm, all 32 mm tall.
        const QRectF emitente(x0, y, 80, alturaCabecalho);
        m_folha.caixa(emitente);
        m_folha.linha(QRectF(x0 + 0.6, y + 0.3, 78, 2.2), QStringLiteral("IDENTIFICAÇÃO DO EMITENTE"),
                      rotuloFonte());
        qreal yy = y + 3.5;
        // The name wraps within 8.5 mm, and the address then gets whatever height is left, down to
        // 0.5 mm above the box bottom.
        yy += m_folha.paragrafo(x0 + 1.5, yy, 77, e.nome, fonte(9, true), Qt::AlignHCenter, 8.5) + 1;
        const Endereco &end = e.endereco;
        // The address lines are street; district and CEP; city and state; phone. Each line and
        // each part is dropped when empty.
        const QString endereco =
            juntar({enderecoRua(end),
                    juntar({end.xBairro,
                            end.CEP.isEmpty() ? QString() : QStringLiteral("CEP ") + formatarCep(end.CEP)},
                           QStringLiteral(" - ")),
                    juntar({end.xMun, end.UF}, QStringLiteral(" - ")),
                    end.fone.isEmpty() ? QString() : QStringLiteral("Fone: ") + formatarFone(end.fone)},
                   QStringLiteral("\n"));
        m_folha.paragrafo(x0 + 1.5, yy, 77, endereco, fonte(6.5), Qt::AlignHCenter,
                          y + alturaCabecalho - yy - 0.5);

        // DANFE, direction, number, series and sheet.
        const qreal xd = x0 + 80;
        m_folha.caixa(QRectF(xd, y, 32, alturaCabecalho));
        m_folha.linha(QRectF(xd, y + 0.8, 32, 5), QStringLiteral("DANFE"), fonte(12, true), Qt::AlignCenter);
        m_folha.paragrafo(xd + 1, y + 6, 30, QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA"),
                          fonte(5.5), Qt::AlignHCenter);
        m_folha.linha(QRectF(xd + 2, y + 12.2, 20, 3), QStringLiteral("0 - ENTRADA"), fonte(6.5));
        m_folha.linha(QRectF(xd + 2, y + 15.2, 20, 3), QStringLiteral("1 - SAÍDA"), fonte(6.5));
        const QRectF tipo(xd + 23, y + 12, 6, 6);
        m_folha.caixa(tipo);
        // tpNF is printed as it stands in the small box beside the entry and exit legends.
        m_folha.linha(tipo, m_d.tpNF, fonte(10, true), Qt::AlignCenter);
        m_folha.linha(QRectF(xd, y + 19.3, 32, 3.6), QStringLiteral("Nº ") + formatarNumeroNota(m_d.nNF),
                      fonte(8, true), Qt::AlignCenter);
        m_folha.linha(QRectF(xd, y + 22.9, 32, 3.6), QStringLiteral("SÉRIE ") + formatarSerie(m_d.serie),
                      fonte(8, true), Qt::AlignCenter);
        // The sheet count comes from m_paginas, which is why paginar has to run first.
        m_folha.linha(QRectF(xd, y + 26.9, 32, 3.6),
                      QStringLiteral("FOLHA %1/%2").arg(pagina + 1).arg(m_paginas.size()), fonte(7, true),
                      Qt::AlignCenter);

        // Bar code and access key.
        const qreal xc = x0 + 112;
        m_folha.caixa(QRectF(xc, y, 88, alturaCabecalho));
        // The key goes into the Code 128 symbol as Latin-1 bytes. Below it, the grouped key fills
        // a field 0.5 mm taller than usual, in 8 pt bold.
        m_folha.simbolo(Simbolo::Codigo128, m_d.chave.toLatin1(), QRectF(xc + 5, y + 1.5, 78, 12));
        linhaCampos(y + 14.5, {{88, QStringLiteral("CHAVE DE ACESSO"), agruparChave(m_d.chave), centro}},
                    alturaCampo + 0.5, xc, fonte(8, true));
        m_folha.paragrafo(xc + 2, y + 23.5, 84,
                          QStringLiteral("Consulta de autenticidade no portal nacional da NF-e "
                                         "www.nfe.fazenda.gov.br/portal ou no site da Sefaz Autorizadora"),
                          fonte(6.5), Qt::AlignHCenter);
    }

    qreal destinatario(qreal y)
    {
        y = secao(y, QStringLiteral("DESTINATÁRIO / REMETENTE"));
        // Without a recipient, a default-constructed Participante is used, so the three rows are
        // still drawn.
        const Participante vazio;
        const Participante &p = m_d.destinatario ? *m_d.destinatario : vazio;
        const Endereco &e = p.endereco;
        y = linhaCampos(
            y, {{118, QStringLiteral("NOME / RAZÃO SOCIAL"), p.nome, esquerda, Forma::Livre},
                {47, QStringLiteral("CNPJ / CPF"), documentoDe(p.cnpj, p.cpf, p.idEstrangeiro), centro},
                {35, QStringLiteral("DATA DA EMISSÃO"), formatarData(m_d.dhEmi), centro}});
        y = linhaCampos(y,
                        {{93, QStringLiteral("ENDEREÇO"), enderecoRua(e), esquerda, Forma::Livre},
                         {47, QStringLiteral("BAIRRO / DISTRITO"), e.xBairro, esquerda, Forma::Livre},
                         {25, QStringLiteral("CEP"), formatarCep(e.CEP), centro},
                         {35, QStringLiteral("DATA DA SAÍDA/ENTRADA"), formatarData(m_d.dhSaiEnt), centro}});
        return linhaCampos(
            y, {{73, QStringLiteral("MUNICÍPIO"), e.xMun, esquerda, Forma::Livre},
                {35, QStringLiteral("FONE / FAX"), formatarFone(e.fone), centro},
                {10, QStringLiteral("UF"), e.UF, centro},
                {47, QStringLiteral("INSCRIÇÃO ESTADUAL"), p.ie, centro},
                {35, QStringLiteral("HORA DA SAÍDA/ENTRADA"), formatarHora(m_d.dhSaiEnt), centro}});
    }

    qreal impostos(qreal y)
    {
        y = secao(y, QStringLiteral("CÁLCULO DO IMPOSTO"));
        // Each tax field is 25 mm wide and right-aligned, eight per row, so each row fills 200 mm.
        // Its value is read by tag name from the ICMS totals.
        const auto campo = [this](const QString &rotulo, const char *nome) {
            return Campo{25, rotulo, formatarMoeda(m_d.icmsTot.value(QString::fromLatin1(nome))), direita};
        };
        y = linhaCampos(y, {campo(QStringLiteral("BASE DE CÁLC. DO ICMS"), "vBC"),
                            campo(QStringLiteral("VALOR DO ICMS"), "vICMS"),
                            campo(QStringLiteral("BASE DE CÁLC. ICMS S.T."), "vBCST"),
                            campo(QStringLiteral("VALOR DO ICMS SUBST."), "vST"),
                            campo(QStringLiteral("V. IMP. IMPORTAÇÃO"), "vII"),
                            campo(QStringLiteral("V. ICMS UF REMET."), "vICMSUFRemet"),
                            campo(QStringLiteral("V. FCP UF DEST."), "vFCPUFDest"),
                            campo(QStringLiteral("V. TOTAL PRODUTOS"), "vProd")});
        return linhaCampos(y, {campo(QStringLiteral("VALOR DO FRETE"), "vFrete"),
                               campo(QStringLiteral("VALOR DO SEGURO"), "vSeg"),
                               campo(QStringLiteral("DESCONTO"), "vDesc"),
                               campo(QStringLiteral("OUTRAS DESPESAS"), "vOutro"),
                               campo(QStringLiteral("VALOR TOTAL IPI"), "vIPI"),
                               campo(QStringLiteral("V. ICMS UF DEST."), "vICMSUFDest"),
                               campo(QStringLiteral("V. TOT. TRIB."), "vTotTrib"),
                               campo(QStringLiteral("V. TOTAL DA NOTA"), "vNF")});
    }

    qreal transporte(qreal y)
    {
        y = secao(y, QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
        const Transporte &t = m_d.transporte;
        y = linhaCampos(y, {{68, QStringLiteral("NOME / RAZÃO SOCIAL"), t.nome, esquerda, Forma::Livre},
                            {32, QStringLiteral("FRETE POR CONTA"), descricaoModalidadeFrete(t.modFrete)},
                            {20, QStringLiteral("CÓDIGO ANTT"), t.rntc, centro},
                            {22, QStringLiteral("PLACA DO VEÍCULO"), t.placa, centro},
                            {10, QStringLiteral("UF"), t.ufVeiculo, centro},
                            {48, QStringLiteral("CNPJ / CPF"), documentoDe(t.cnpj, t.cpf), centro}});
        y = linhaCampos(y, {{92, QStringLiteral("ENDEREÇO"), t.endereco, esquerda, Forma::Livre},
                            {50, QStringLiteral("MUNICÍPIO"), t.municipio, esquerda, Forma::Livre},
                            {10, QStringLiteral("UF"), t.UF, centro},
                            {48, QStringLiteral("INSCRIÇÃO ESTADUAL"), t.ie, centro}});
        const Volumes &v = t.volumes;
        // The gross and net weights are shown with three decimals.
        return linhaCampos(y, {{25, QStringLiteral("QUANTIDADE"), v.qVol, direita},
                               {35, QStringLiteral("ESPÉCIE"), v.esp, esquerda, Forma::Livre},
                               {35, QStringLiteral("MARCA"), v.marca, esquerda, Forma::Livre},
                               {35, QStringLiteral("NUMERAÇÃO"), v.nVol},
                               {35, QStringLiteral("PESO BRUTO"), formatarNumero(v.pesoB, 3), direita},
                               {35, QStringLiteral("PESO LÍQUIDO"), formatarNumero(v.pesoL, 3), direita}});
    }

    // One item row at y: the code and the description wrap, the figures stay on one line (drawn
    // smaller when they are wider than their column).
    // Returns its height; draws only while the sheet paints.
    qreal linhaItem(qreal y, const QStringList &valores)
    {
        // Only the code and description columns wrap; every other column gets one line of the 6 pt
        // font. The row is as tall as the tallest of these, plus 0.8 mm.
        const QFont &f = itemFonte();
        const qreal h = m_folha.alturaLinha(f);
        // This gives 230.9 - 1 = 229.9 mm. With the 0.8 mm added, a row is at most 230.7 mm, so it
        // fits the 230.9 mm of a later sheet.
        const qreal maxima = base - inicioItens(1) - 1; // a row never outgrows a continuation sheet
        qreal altura = h;
        qreal x = x0;
        for (size_t c = 0; c < m_colunas.size(); ++c) {
            const Coluna &col = m_colunas[c];
            const QString &valor = valores.at(qsizetype(c));
            if (c < 2)
                altura = qMax(altura, m_folha.paragrafo(x + 0.6, y + 0.4, col.largura - 1.2, valor, f,
                                                        Qt::AlignLeft, maxima));
            else
                m_folha.linha(QRectF(x + 0.4, y + 0.4, col.largura - 0.8, h), valor, f,
                              col.alinhamento | Qt::AlignVCenter);
            x += col.largura;
        }
        return altura + 0.8;
    }

    void itens(qreal y, size_t pagina)
    {
        y = secao(y, QStringLiteral("DADOS DO PRODUTO / SERVIÇO"));
        const qreal fim = fimItens(pagina);
        // The watermark is drawn first, inside the rows' area, so the frame, rules and rows are
        // painted over it.
        if (m_homologacao)
            marcaHomologacao(QRectF(x0, y + alturaCabecalhoItens, largura, fim - y - alturaCabecalhoItens));

        // Frame and headings.
        m_folha.caixa(QRectF(x0, y, largura, fim - y));
        m_folha.tracar({x0, y + alturaCabecalhoItens}, {x0 + largura, y + alturaCabecalhoItens});
        qreal x = x0;
        for (size_t c = 0; c < m_colunas.size(); ++c) {
            const Coluna &col = m_colunas[c];
            // Each heading is measured first so it can be centred vertically in the 6.5 mm band.
            const qreal hTitulo = m_folha.alturaParagrafo(col.largura - 0.8, col.titulo, rotuloFonte());
            m_folha.paragrafo(x + 0.4, y + (alturaCabecalhoItens - hTitulo) / 2, col.largura - 0.8,
                              col.titulo, rotuloFonte(), Qt::AlignHCenter);
            // The vertical rules run the whole table height down to fimItens, even below the last
            // row.
            if (c > 0)
                m_folha.tracar({x, y}, {x, fim}, 0.15);
            x += col.largura;
        }

        // Rows of this page, with a light rule between them.
        qreal yy = y + alturaCabecalhoItens;
        const auto [primeiro, fimPagina] = m_paginas[pagina];
        for (size_t i = primeiro; i < fimPagina; ++i) {
            linhaItem(yy, valoresItem(m_d.itens[i]));
            // The row advances by the height paginar measured for that item.
            yy += m_alturas[i];
            // The dotted rule goes between rows only, not after the last one.
            if (i + 1 < fimPagina)
                m_folha.tracar({x0, yy}, {x0 + largura, yy}, 0.1, Qt::DotLine, Qt::gray);
        }
    }

    void marcaHomologacao(const QRectF &area)
    {
        // Black at alpha 45 of 255 gives a light translucent grey. The large line sits in the 14
        // mm above the area's middle and the smaller one in the 8 mm below.
        const QColor cinza(0, 0, 0, 45);
        const qreal meio = area.center().y();
        m_folha.linha(QRectF(area.x(), meio - 14, area.width(), 14), QStringLiteral("SEM VALOR FISCAL"),
                      fonte(34, true), Qt::AlignCenter, cinza);
        m_folha.linha(QRectF(area.x(), meio, area.width(), 8),
                      QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"), fonte(16, true), Qt::AlignCenter,
                      cinza);
    }

    qreal issqn(qreal y)
    {
        y = secao(y, QStringLiteral("CÁLCULO DO ISSQN"));
        // issqnTot is dereferenced without a check, so issqn may only be called when the ISSQN
        // totals exist, as desenharPagina does.
        const auto &t = *m_d.issqnTot;
        return linhaCampos(
            y, {{50, QStringLiteral("INSCRIÇÃO MUNICIPAL"), m_d.emitente.im},
                {50, QStringLiteral("VALOR TOTAL DOS SERVIÇOS"), formatarMoeda(t.value("vServ")), direita},
                {50, QStringLiteral("BASE DE CÁLCULO DO ISSQN"), formatarMoeda(t.value("vBC")), direita},
                {50, QStringLiteral("VALOR DO ISSQN"), formatarMoeda(t.value("vISS")), direita}});
    }

    void adicionais(qreal y)
    {
        y = secao(y, QStringLiteral("DADOS ADICIONAIS"));
        // The 130 mm box holds the complementary text, clipped to the height paginar chose; an
        // empty 70 mm box beside it completes the 200 mm row.
        const QRectF info(x0, y, 130, m_alturaAdicionais);
        m_folha.caixa(info);
        m_folha.linha(QRectF(x0 + 0.6, y + 0.3, 128, 2.2), QStringLiteral("INFORMAÇÕES COMPLEMENTARES"),
                      rotuloFonte());
        m_folha.paragrafo(x0 + 1, y + 3, 128, textoAdicional(), fonte(6), Qt::AlignLeft,
                          m_alturaAdicionais - 3.5);
        m_folha.caixa(QRectF(x0 + 130, y, 70, m_alturaAdicionais));
        m_folha.linha(QRectF(x0 + 130.6, y + 0.3, 68, 2.2), QStringLiteral("RESERVADO AO FISCO"),
                      rotuloFonte());
    }

    const DocumentoDanfe &m_d;
    const bool m_homologacao;
    Folha &m_folha;
    const std::vector<Coluna> m_colunas;
    // m_alturaAdicionais starts at the minimum, and paginar recomputes it before any layout reads
    // it.
    qreal m_alturaAdicionais = adicionaisMinimo;
    std::vector<qreal> m_alturas;                     // height of each item row
    std::vector<std::pair<size_t, size_t>> m_paginas; // items [first, end) of each page
};

} // namespace

QByteArray desenharNfe(const DocumentoDanfe &documento, bool homologacao)
{
    Folha folha(QStringLiteral("DANFE NF-e ") + documento.chave);
    // Page size and orientation are set before iniciar so the first sheet is A4 portrait.
    folha.escritor().setPageSize(QPageSize(QPageSize::A4));
    folha.escritor().setPageOrientation(QPageLayout::Portrait);

    DanfeNfe danfe(documento, homologacao, folha);
    // paginar runs before iniciar so the measuring pass draws nothing; if the sheet then fails to
    // start, the result is an empty byte array.
    danfe.paginar();
    if (!folha.iniciar())
        return {};
    danfe.desenhar();
    return folha.terminar();
}

} // namespace servico::danfe
