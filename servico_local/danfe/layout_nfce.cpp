/*
 * Lays out the consumer receipt (DANFE NFC-e) on an 80 mm roll and returns it as PDF bytes of one
 * or more pages. montarBlocos turns the document into an ordered list of Bloco functions. Each
 * block both measures one band of the receipt and, once the sheet is painting, draws it.
 * desenharNfce first runs every block at y 0 before starting the sheet, to learn the heights. It
 * then groups consecutive blocks into pages no taller than a PDF allows, sizes each page exactly
 * to its content, and runs the blocks again at their running y.
 */
#include "folha_danfe.h"
#include "formatos_danfe.h"
#include "layouts_danfe.h"

#include <QPageSize>
#include <functional>
#include <vector>

namespace servico::danfe {
namespace {

constexpr qreal larguraPapel = 80; // mm
constexpr qreal margem = 3;        // mm at the sides, the top and the bottom
// The printable width is 80 - 2 × 3 = 74 mm, and every block spans from margem to margem +
// largura.
constexpr qreal largura = larguraPapel - 2 * margem;
constexpr qreal alturaMaximaPagina = 5000; // a PDF page is at most 5080 mm tall
// qrCode centres this square, so with a 74 mm width it starts at 3 + (74 - 38) / 2 = 21 mm from
// the paper edge.
constexpr qreal ladoQrCode = 38;

// One block of the receipt: draws itself at `y` (when the sheet is painting) and returns its
// height, so the same code measures the receipt and then draws it.
using Bloco = std::function<qreal(Folha &, qreal y)>;

// Each font is built once on first call and then shared by every block, so the measuring and
// drawing passes use the same objects.
const QFont &normal()
{
    static const QFont f = fonte(7);
    return f;
}
const QFont &negrito()
{
    static const QFont f = fonte(7, true);
    return f;
}
const QFont &pequena()
{
    static const QFont f = fonte(6);
    return f;
}

// The dashed rule sits 1 mm below y inside a 2 mm band, which leaves a 1 mm gap on either side of
// it.
Bloco separador()
{
    return [](Folha &folha, qreal y) {
        folha.tracar({margem, y + 1}, {margem + largura, y + 1}, 0.2, Qt::DashLine);
        return qreal(2);
    };
}

// A free text (a name, an address, a message) wraps over as many lines as it needs; a value
// that identifies or totals the document stays on one line, drawn smaller when it is wider.
enum class Forma { Livre, Valor };

// One line or paragraph of a centred block; a Texto whose text is empty is skipped and adds no
// height.
struct Texto
{
    QString texto;
    QFont fonte;
    Forma forma = Forma::Livre;
};

// Centred texts, one under the other.
Bloco centralizado(std::vector<Texto> textos)
{
    return [textos = std::move(textos)](Folha &folha, qreal y) {
        qreal altura = 0;
        for (const Texto &t : textos) {
            if (t.texto.isEmpty())
                continue;
            // Free text wraps and adds whatever height its paragraph took; a Valor text always
            // adds exactly one line height.
            if (t.forma == Forma::Livre) {
                altura += folha.paragrafo(margem, y + altura, largura, t.texto, t.fonte, Qt::AlignHCenter);
            } else {
                const qreal h = folha.alturaLinha(t.fonte);
                folha.linha(QRectF(margem, y + altura, largura, h), t.texto, t.fonte, Qt::AlignCenter);
                altura += h;
            }
        }
        return altura;
    };
}

// Label on the left, wrapping when long, and the value on the right on one line, level with the
// label's last line.
Bloco rotuloValor(const QString &rotulo, const QString &valor, const QFont &f)
{
    // The value's width is measured first and capped at 60 % of the 74 mm line, and the label
    // wraps in what is left less a 1.5 mm gap. For a value 20 mm wide, the label gets 74 - 20 -
    // 1.5 = 52.5 mm. The value is drawn right-aligned in the right 60 % (x 32.6 to 77 mm) on the
    // label's last line. The block is as tall as the label or one line, whichever is more.
    return [rotulo, valor, f](Folha &folha, qreal y) {
        const qreal h = folha.alturaLinha(f);
        const qreal larguraValor = qMin(largura * 0.6, folha.larguraLinha(valor, f));
        const qreal altura = qMax(h, folha.paragrafo(margem, y, largura - larguraValor - 1.5, rotulo, f));
        folha.linha(QRectF(margem + largura * 0.4, y + altura - h, largura * 0.6, h), valor, f,
                    Qt::AlignRight | Qt::AlignVCenter);
        return altura;
    };
}

// Returns true only when the text parses as a number other than zero, so "0.00", empty text and
// unparsable text all count as zero.
bool diferenteDeZero(const QString &valor)
{
    bool ok = false;
    const double v = valor.toDouble(&ok);
    return ok && v != 0;
}

// Street, number and complement are joined with commas, then the non-empty street, district, city
// and state with " - ", and the formatted CEP goes last. For example, "Rua A", "10", no
// complement, "Centro", "Cidade", "SP" give "Rua A, 10 - Centro - Cidade - SP", then " - CEP " and
// the CEP. Empty parts leave no doubled separators.
QString enderecoEmUmaLinha(const Endereco &e)
{
    QStringList partes;
    QString rua = e.xLgr;
    if (!e.nro.isEmpty())
        rua += (rua.isEmpty() ? QString() : QStringLiteral(", ")) + e.nro;
    if (!e.xCpl.isEmpty())
        rua += (rua.isEmpty() ? QString() : QStringLiteral(", ")) + e.xCpl;
    for (const QString &parte : {rua, e.xBairro, e.xMun, e.UF}) {
        if (!parte.isEmpty())
            partes << parte;
    }
    QString texto = partes.join(QStringLiteral(" - "));
    if (!e.CEP.isEmpty())
        texto += QStringLiteral(" - CEP ") + formatarCep(e.CEP);
    return texto;
}

// Columns of an item: code and description on the first line, figures on the second. The code
// column holds a GTIN of 14 digits.
constexpr qreal colCodigo = 21;
// A code is drawn smaller, down to this share of the size, to stay on one line; a longer one wraps.
constexpr qreal menorCodigo = 0.8;
// These are the second-line columns as offsets from margem in mm: quantity 14–31, unit 32–40, unit
// price 40–57 and total 57–74. The total column therefore ends exactly at the printable width.
constexpr qreal xQtde = 14, wQtde = 17, xUn = 32, wUn = 8, xUnit = 40, wUnit = 17, xTotal = 57, wTotal = 17;

// The heading mirrors item's two lines: code and description first, then the four figure columns.
// Its height is both lines plus a 0.5 mm gap.
Bloco cabecalhoItens()
{
    return [](Folha &folha, qreal y) {
        const QFont f = fonte(6.5, true);
        const qreal h = folha.alturaLinha(f);
        folha.linha(QRectF(margem, y, colCodigo, h), QStringLiteral("CÓDIGO"), f);
        folha.linha(QRectF(margem + colCodigo, y, largura - colCodigo, h), QStringLiteral("DESCRIÇÃO"), f);
        const qreal y2 = y + h;
        const auto direita = Qt::AlignRight | Qt::AlignVCenter;
        folha.linha(QRectF(margem + xQtde, y2, wQtde, h), QStringLiteral("QTDE"), f, direita);
        folha.linha(QRectF(margem + xUn, y2, wUn, h), QStringLiteral("UN"), f, Qt::AlignCenter);
        folha.linha(QRectF(margem + xUnit, y2, wUnit, h), QStringLiteral("VL UNIT"), f, direita);
        folha.linha(QRectF(margem + xTotal, y2, wTotal, h), QStringLiteral("VL TOTAL"), f, direita);
        return 2 * h + 0.5;
    };
}

Bloco item(const Item &it)
{
    // The item is captured by reference, so the document must outlive the returned block;
    // desenharNfce keeps it alive through both passes.
    return [&it](Folha &folha, qreal y) {
        const QFont &f = normal();
        const qreal h = folha.alturaLinha(f);
        // Each text is kept within a quarter of a page, so that an item always fits one.
        const qreal maxima = alturaMaximaPagina / 4;
        // naLargura gives the font the code would need to fit colCodigo - 1 mm. With the 7 pt
        // font, the code stays on one line when that font is at least 5.6 pt; otherwise it wraps
        // as a paragraph of up to a quarter page.
        const bool codigoNumaLinha =
            folha.naLargura(it.cProd, f, colCodigo - 1).pointSizeF() >= menorCodigo * f.pointSizeF();
        if (codigoNumaLinha)
            folha.linha(QRectF(margem, y, colCodigo - 1, h), it.cProd, f);
        const qreal hCodigo =
            codigoNumaLinha ? h
                            : folha.paragrafo(margem, y, colCodigo - 1, it.cProd, f, Qt::AlignLeft, maxima);
        const qreal hDescricao =
            folha.paragrafo(margem + colCodigo, y, largura - colCodigo, it.xProd, f, Qt::AlignLeft, maxima);
        // The figures line starts below the taller of code and description, and never less than
        // one line down. The returned height adds that figures line and a 0.6 mm gap.
        const qreal y2 = y + qMax(h, qMax(hCodigo, hDescricao));
        const auto direita = Qt::AlignRight | Qt::AlignVCenter;
        folha.linha(QRectF(margem + xQtde, y2, wQtde, h), formatarQuantidade(it.qCom), f, direita);
        folha.linha(QRectF(margem + xUn, y2, wUn, h), it.uCom, f, Qt::AlignCenter);
        folha.linha(QRectF(margem + xUnit, y2, wUnit, h), formatarValorUnitario(it.vUnCom), f, direita);
        folha.linha(QRectF(margem + xTotal, y2, wTotal, h), formatarMoeda(it.vProd), negrito(), direita);
        return y2 - y + h + 0.6;
    };
}

Bloco qrCode(const QString &texto)
{
    // The block is the label, a 1.5 mm gap, the 38 mm square centred horizontally, and another 1.5
    // mm below; the returned height counts all four. The symbol is built from the text's UTF-8
    // bytes.
    return [texto](Folha &folha, qreal y) {
        const qreal hRotulo =
            folha.paragrafo(margem, y, largura, QStringLiteral("Consulta via leitor de QR Code"), negrito(),
                            Qt::AlignHCenter);
        const QRectF area(margem + (largura - ladoQrCode) / 2, y + hRotulo + 1.5, ladoQrCode, ladoQrCode);
        folha.simbolo(Simbolo::QrCode, texto.toUtf8(), area);
        return hRotulo + 1.5 + ladoQrCode + 1.5;
    };
}

// Blocks are built in print order: emitter, title, items, totals and payments, fiscal message with
// the key, consumer, identification, QR code and complementary information. Separators are blocks
// of their own, so they are measured and paged like the rest.
std::vector<Bloco> montarBlocos(const DocumentoDanfe &d, bool homologacao)
{
    std::vector<Bloco> blocos;
    const Participante &e = d.emitente;

    // Emitter.
    QString documentoEmitente = QStringLiteral("CNPJ: ") + formatarCnpjCpf(e.cnpj.isEmpty() ? e.cpf : e.cnpj);
    if (!e.ie.isEmpty())
        documentoEmitente += QStringLiteral("  IE: ") + e.ie;
    QString endereco = enderecoEmUmaLinha(e.endereco);
    if (!e.endereco.fone.isEmpty())
        endereco += QStringLiteral(" - Fone: ") + formatarFone(e.endereco.fone);
    blocos.push_back(centralizado(
        {{e.nome, fonte(8, true)}, {documentoEmitente, normal(), Forma::Valor}, {endereco, normal()}}));
    blocos.push_back(separador());
    blocos.push_back(centralizado(
        {{QStringLiteral("DANFE NFC-e - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"),
          negrito()}}));
    blocos.push_back(separador());

    // Items.
    blocos.push_back(cabecalhoItens());
    for (const Item &it : d.itens)
        blocos.push_back(item(it));
    blocos.push_back(separador());

    // Totals and payments.
    const auto &tot = d.icmsTot;
    blocos.push_back(
        rotuloValor(QStringLiteral("QTD. TOTAL DE ITENS"), QString::number(d.itens.size()), normal()));
    blocos.push_back(
        rotuloValor(QStringLiteral("VALOR TOTAL R$"), formatarMoeda(tot.value("vProd")), normal()));
    const std::pair<const char *, QString> ajustes[] = {{"vDesc", QStringLiteral("DESCONTO R$")},
                                                        {"vFrete", QStringLiteral("FRETE R$")},
                                                        {"vSeg", QStringLiteral("SEGURO R$")},
                                                        {"vOutro", QStringLiteral("OUTRAS DESPESAS R$")}};
    // Discount, freight, insurance and other charges are listed in this order, each only when its
    // total parses to a non-zero value.
    for (const auto &[campo, rotulo] : ajustes) {
        const QString valor = tot.value(QString::fromLatin1(campo));
        if (diferenteDeZero(valor))
            blocos.push_back(rotuloValor(rotulo, formatarMoeda(valor), normal()));
    }
    blocos.push_back(
        rotuloValor(QStringLiteral("VALOR A PAGAR R$"), formatarMoeda(tot.value("vNF")), negrito()));
    blocos.push_back(
        rotuloValor(QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), negrito()));
    for (const Pagamento &p : d.pagamentos)
        blocos.push_back(rotuloValor(descricaoPagamento(p.tPag, p.xPag), formatarMoeda(p.vPag), normal()));
    // The change line appears whenever the tag has text, even when that text is zero.
    if (!d.vTroco.isEmpty())
        blocos.push_back(rotuloValor(QStringLiteral("TROCO R$"), formatarMoeda(d.vTroco), normal()));
    blocos.push_back(separador());

    // Fiscal message: environment, where to consult, the key.
    std::vector<Texto> mensagem;
    // The homologation warning, when present, heads the fiscal message in a slightly larger bold
    // font.
    if (homologacao)
        mensagem.push_back(
            {QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), fonte(7.5, true)});
    mensagem.push_back({QStringLiteral("Consulte pela Chave de Acesso em"), negrito()});
    mensagem.push_back({d.urlChave, normal(), Forma::Valor});
    mensagem.push_back({agruparChave(d.chave), fonte(7, true), Forma::Valor});
    blocos.push_back(centralizado(std::move(mensagem)));
    blocos.push_back(separador());

    // Consumer.
    std::vector<Texto> consumidor;
    const auto &dest = d.destinatario;
    // The consumer's document is the first non-empty of CNPJ, CPF and foreign id, each with its
    // own prefix. Without a recipient it is empty.
    const QString documento =
        dest ? (!dest->cnpj.isEmpty()            ? QStringLiteral("CNPJ ") + formatarCnpjCpf(dest->cnpj)
                : !dest->cpf.isEmpty()           ? QStringLiteral("CPF ") + formatarCnpjCpf(dest->cpf)
                : !dest->idEstrangeiro.isEmpty() ? QStringLiteral("Id. Estrangeiro ") + dest->idEstrangeiro
                                                 : QString())
             : QString();
    // With no recipient, or a recipient that has neither a document nor a name, a single
    // not-identified line replaces the two consumer lines.
    if (!dest || (documento.isEmpty() && dest->nome.isEmpty())) {
        consumidor.push_back({QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), negrito()});
    } else {
        QStringList partes{QStringLiteral("CONSUMIDOR")};
        if (!documento.isEmpty())
            partes << documento;
        if (!dest->nome.isEmpty())
            partes << dest->nome;
        consumidor.push_back({partes.join(QStringLiteral(" - ")), negrito()});
        // An empty address gives an empty Texto, which centralizado skips.
        consumidor.push_back({enderecoEmUmaLinha(dest->endereco), normal()});
    }
    blocos.push_back(centralizado(std::move(consumidor)));
    blocos.push_back(separador());

    // Identification and authorisation.
    std::vector<Texto> identificacao{
        {QStringLiteral("NFC-e nº %1  Série %2  %3")
             .arg(formatarNumeroNota(d.nNF), formatarSerie(d.serie), formatarDataHora(d.dhEmi)),
         negrito(), Forma::Valor}};
    // The protocol number and authorisation time appear only once the note carries a protocol.
    if (!d.nProt.isEmpty()) {
        identificacao.push_back(
            {QStringLiteral("Protocolo de Autorização: ") + d.nProt, normal(), Forma::Valor});
        identificacao.push_back(
            {QStringLiteral("Data de Autorização: ") + formatarDataHora(d.dhRecbto), normal(), Forma::Valor});
    }
    blocos.push_back(centralizado(std::move(identificacao)));

    // The QR code block exists only when the document carries its text.
    if (!d.qrCode.isEmpty())
        blocos.push_back(qrCode(d.qrCode));

    // The tax authority's text comes before the taxpayer's, one per line. The paragraph is capped
    // at the page height less the label, so this block always fits on one page.
    if (!d.infCpl.isEmpty() || !d.infAdFisco.isEmpty()) {
        blocos.push_back(separador());
        QStringList textos;
        for (const QString &t : {d.infAdFisco, d.infCpl}) {
            if (!t.isEmpty())
                textos << t;
        }
        const QString texto = textos.join(QLatin1Char('\n'));
        blocos.push_back([texto](Folha &folha, qreal y) {
            const qreal hRotulo =
                folha.paragrafo(margem, y, largura, QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), negrito());
            return hRotulo + folha.paragrafo(margem, y + hRotulo, largura, texto, pequena(), Qt::AlignLeft,
                                             alturaMaximaPagina - 2 * margem - hRotulo);
        });
    }
    return blocos;
}

} // namespace

QByteArray desenharNfce(const DocumentoDanfe &documento, bool homologacao)
{
    Folha folha(QStringLiteral("DANFE NFC-e ") + documento.chave);

    // Measure every block, then share them out over pages of the tallest height a page may have.
    const std::vector<Bloco> blocos = montarBlocos(documento, homologacao);
    std::vector<qreal> alturas;
    alturas.reserve(blocos.size());
    for (const Bloco &b : blocos)
        alturas.push_back(qMin(b(folha, 0), alturaMaximaPagina - 2 * margem));
    std::vector<std::pair<size_t, qreal>> paginas; // first block of each page, and its height
    qreal ocupada = 0;
    for (size_t i = 0; i < blocos.size(); ++i) {
        // Pages are filled greedily: a block opens a new page when it would push the used height
        // past 4994 mm, so with heights 3000 and 2500 the second block starts page two. The first
        // block always opens page one.
        if (paginas.empty() || ocupada + alturas[i] > alturaMaximaPagina - 2 * margem) {
            paginas.emplace_back(i, 0);
            ocupada = 0;
        }
        ocupada += alturas[i];
        paginas.back().second = ocupada;
    }

    // Each page is 80 mm wide and exactly its content plus 6 mm tall; ExactMatch keeps Qt from
    // snapping the size to a standard paper.
    const auto tamanho = [](qreal alturaConteudo) {
        return QPageSize(QSizeF(larguraPapel, alturaConteudo + 2 * margem), QPageSize::Millimeter,
                         QStringLiteral("Bobina 80 mm"), QPageSize::ExactMatch);
    };
    // The first page's size is set before iniciar and each later one just before novaPagina, so
    // every page takes its own height.
    folha.escritor().setPageSize(tamanho(paginas.front().second));
    // If the sheet cannot start, the result is an empty byte array.
    if (!folha.iniciar())
        return {};
    for (size_t p = 0; p < paginas.size(); ++p) {
        if (p > 0) {
            folha.escritor().setPageSize(tamanho(paginas[p].second));
            folha.novaPagina();
        }
        // Page p runs from its first block index up to the next page's first index, or to the end
        // for the last page.
        const size_t fim = p + 1 < paginas.size() ? paginas[p + 1].first : blocos.size();
        // In the drawing pass each page restarts at the top margin and advances by the heights
        // measured earlier.
        qreal y = margem;
        for (size_t i = paginas[p].first; i < fim; ++i) {
            blocos[i](folha, y);
            y += alturas[i];
        }
    }
    return folha.terminar();
}

} // namespace servico::danfe
