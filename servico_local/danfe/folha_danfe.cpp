#include "folha_danfe.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>
#include <limits>
#include <memory>
#include <zint.h>

namespace servico::danfe {
namespace {

// Device units per inch of the writer: fine enough for text metrics and thin rules.
constexpr int resolucao = 720;

// Line breaks of the XML's text as QTextLayout understands them; other controls as blanks.
QString textoParaLayout(QString texto)
{
    texto.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
    for (QChar &c : texto) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QChar::LineSeparator;
        else if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return texto;
}

QString emUmaLinha(QString texto)
{
    return texto.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
}

// The smallest size a fitted text is drawn at. Only a text far longer than any field of the
// layout allows gets there; what still does not fit then is left out.
constexpr qreal menorPontos = 1;

QFont comTamanho(const QFont &f, qreal pontos)
{
    QFont r(f);
    r.setPointSizeF(qMax(menorPontos, pontos));
    return r;
}

} // namespace

QFont fonte(qreal pontos, bool negrito)
{
    QFont f;
    f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                   QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

static QIODevice *abertoParaEscrita(QBuffer &saida)
{
    saida.open(QIODevice::WriteOnly);
    return &saida;
}

Folha::Folha(const QString &titulo) : m_saida(&m_pdf), m_escritor(abertoParaEscrita(m_saida))
{
    m_escritor.setResolution(resolucao);
    m_escritor.setTitle(titulo);
    m_escritor.setCreator(QStringLiteral("Serviço local - DANFE"));
    m_escritor.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

Folha::~Folha()
{
    if (m_pintor.isActive())
        m_pintor.end();
}

bool Folha::iniciar()
{
    return m_pintor.begin(&m_escritor);
}

void Folha::novaPagina()
{
    m_escritor.newPage();
}

QByteArray Folha::terminar()
{
    if (!m_pintor.isActive() || !m_pintor.end())
        return {};
    m_saida.close();
    return m_pdf;
}

qreal Folha::u(qreal mm) const
{
    return mm * resolucao / 25.4;
}

QRectF Folha::u(const QRectF &mm) const
{
    return {u(mm.x()), u(mm.y()), u(mm.width()), u(mm.height())};
}

qreal Folha::alturaLinha(const QFont &f) const
{
    return QFontMetricsF(f, &m_escritor).height() / u(1);
}

qreal Folha::larguraLinha(const QString &texto, const QFont &f) const
{
    return QFontMetricsF(f, &m_escritor).horizontalAdvance(emUmaLinha(texto)) / u(1);
}

QFont Folha::naLargura(const QString &texto, const QFont &f, qreal larguraMm) const
{
    const QString umaLinha = emUmaLinha(texto);
    // A little room for rounding, so the last glyph never touches the box's edge.
    const qreal largura = u(larguraMm) * 0.995;
    QFont r = f;
    qreal ocupada = QFontMetricsF(r, &m_escritor).horizontalAdvance(umaLinha);
    // The width grows with the size in proportion (no hinting), so this settles in a step or two.
    for (int i = 0; i < 8 && ocupada > largura && r.pointSizeF() > menorPontos; ++i) {
        r = comTamanho(r, r.pointSizeF() * largura / ocupada);
        ocupada = QFontMetricsF(r, &m_escritor).horizontalAdvance(umaLinha);
    }
    return r;
}

void Folha::linha(const QRectF &caixaMm, const QString &texto, const QFont &f, Qt::Alignment alinhamento,
                  const QColor &cor)
{
    if (!desenhando() || texto.isEmpty())
        return;
    m_pintor.setFont(naLargura(texto, f, caixaMm.width()));
    m_pintor.setPen(cor);
    m_pintor.drawText(u(caixaMm), int(alinhamento) | Qt::TextSingleLine | Qt::TextDontClip,
                      emUmaLinha(texto));
}

void Folha::textoLivre(const QRectF &caixaMm, const QString &texto, const QFont &f, Qt::Alignment alinhamento)
{
    if (!desenhando() || texto.isEmpty())
        return;
    const QFont ajuste = ajustada(texto, f, u(caixaMm.width()), u(caixaMm.height()));
    const qreal altura = alturaDisposta(texto, ajuste, u(caixaMm.width())) / u(1);
    dispor(caixaMm.x(), caixaMm.y() + qMax(0.0, (caixaMm.height() - altura) / 2), caixaMm.width(), texto,
           ajuste, alinhamento, caixaMm.height(), Qt::black, true);
}

qreal Folha::paragrafo(qreal xMm, qreal yMm, qreal larguraMm, const QString &texto, const QFont &f,
                       Qt::Alignment alinhamento, qreal alturaMaximaMm, const QColor &cor)
{
    return dispor(xMm, yMm, larguraMm, texto, f, alinhamento, alturaMaximaMm, cor, desenhando());
}

qreal Folha::alturaParagrafo(qreal larguraMm, const QString &texto, const QFont &f)
{
    return dispor(0, 0, larguraMm, texto, f, Qt::AlignLeft, 0, Qt::black, false);
}

qreal Folha::alturaDisposta(const QString &texto, const QFont &f, qreal largura, qreal limite)
{
    const QString disposto = textoParaLayout(texto);
    QTextLayout layout(disposto, f, &m_escritor);
    QTextOption opcao;
    opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opcao);
    qreal altura = 0;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(largura);
        altura += l.height();
        if (altura > limite) {
            // Taller than the limit already: the rest is not laid out, and the whole height is
            // taken in proportion to the share of the text laid out so far.
            const qsizetype dispostos = l.textStart() + l.textLength();
            if (dispostos > 0 && dispostos < disposto.size())
                altura *= qreal(disposto.size()) / qreal(dispostos);
            break;
        }
    }
    layout.endLayout();
    return altura;
}

QFont Folha::ajustada(const QString &texto, const QFont &f, qreal largura, qreal alturaMaxima)
{
    if (alturaMaxima <= 0)
        return f;
    // A size that does not fit is found out as soon as the text passes the height: only the sizes
    // that fit are laid out whole.
    qreal altura = alturaDisposta(texto, f, largura, alturaMaxima);
    if (altura <= alturaMaxima)
        return f;
    const auto cabeCom = [&](qreal pontos) {
        altura = alturaDisposta(texto, comTamanho(f, pontos), largura, alturaMaxima);
        return altura <= alturaMaxima;
    };
    qreal cabe = 0;                 // the largest size known to fit
    qreal naoCabe = f.pointSizeF(); // the smallest size known not to
    // On one line, when the box is tall enough for one: the size follows from the width.
    if (!texto.contains(QLatin1Char('\n'))) {
        const qreal umaLinha = naLargura(texto, f, largura / u(1)).pointSizeF();
        if (cabeCom(umaLinha))
            cabe = umaLinha;
    }
    // Wrapped, the height grows about as the square of the size: step down until a size fits...
    qreal tamanho = naoCabe * qMin(0.97, std::sqrt(alturaMaxima / altura));
    for (int i = 0; i < 40 && tamanho > cabe; ++i) {
        if (cabeCom(tamanho)) {
            cabe = tamanho;
            break;
        }
        naoCabe = tamanho;
        if (tamanho <= menorPontos)
            break;
        tamanho = qMax(menorPontos, tamanho * qMin(0.97, std::sqrt(alturaMaxima / altura)));
    }
    // ...then close in on the largest size between it and the smallest that did not fit.
    for (int i = 0; i < 5 && cabe > 0; ++i) {
        const qreal meio = (cabe + naoCabe) / 2;
        (cabeCom(meio) ? cabe : naoCabe) = meio;
    }
    return comTamanho(f, cabe > 0 ? cabe : menorPontos);
}

qreal Folha::dispor(qreal xMm, qreal yMm, qreal larguraMm, const QString &texto, const QFont &f,
                    Qt::Alignment alinhamento, qreal alturaMaximaMm, const QColor &cor, bool desenhar)
{
    if (texto.isEmpty())
        return 0;
    const qreal limite = alturaMaximaMm > 0 ? u(alturaMaximaMm) : std::numeric_limits<qreal>::max();
    const QFont ajuste = ajustada(texto, f, u(larguraMm), alturaMaximaMm > 0 ? limite : 0);
    QTextLayout layout(textoParaLayout(texto), ajuste, &m_escritor);
    QTextOption opcao(alinhamento);
    opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opcao);
    qreal altura = 0;
    int cabem = 0;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(u(larguraMm));
        l.setPosition(QPointF(0, altura));
        if (altura + l.height() > limite)
            break;
        altura += l.height();
        ++cabem;
    }
    layout.endLayout();
    if (desenhar) {
        m_pintor.setPen(cor);
        for (int i = 0; i < cabem; ++i)
            layout.lineAt(i).draw(&m_pintor, QPointF(u(xMm), u(yMm)));
    }
    return altura / u(1);
}

void Folha::caixa(const QRectF &mm, qreal espessuraMm)
{
    if (!desenhando())
        return;
    m_pintor.setPen(QPen(Qt::black, u(espessuraMm)));
    m_pintor.setBrush(Qt::NoBrush);
    m_pintor.drawRect(u(mm));
}

void Folha::tracar(const QPointF &deMm, const QPointF &ateMm, qreal espessuraMm, Qt::PenStyle estilo,
                   const QColor &cor)
{
    if (!desenhando())
        return;
    m_pintor.setPen(QPen(cor, u(espessuraMm), estilo));
    m_pintor.drawLine(QPointF(u(deMm.x()), u(deMm.y())), QPointF(u(ateMm.x()), u(ateMm.y())));
}

void Folha::preencher(const QRectF &mm, const QColor &cor)
{
    if (desenhando())
        m_pintor.fillRect(u(mm), cor);
}

bool Folha::simbolo(Simbolo tipo, const QByteArray &dados, const QRectF &mm)
{
    if (dados.isEmpty())
        return false;
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> s(ZBarcode_Create(), &ZBarcode_Delete);
    if (!s)
        return false;
    if (tipo == Simbolo::QrCode) {
        s->symbology = BARCODE_QRCODE;
        s->option_1 = 2; // error correction level M
    } else {
        s->symbology = BARCODE_CODE128; // all digits: zint encodes them in character set C
        s->height = 50;
    }
    s->show_hrt = 0;
    s->input_mode = DATA_MODE;
    const int r = ZBarcode_Encode_and_Buffer_Vector(
        s.get(), reinterpret_cast<const unsigned char *>(dados.constData()), int(dados.size()), 0);
    if (r >= ZINT_ERROR || !s->vector || s->vector->width <= 0 || s->vector->height <= 0)
        return false;
    if (!desenhando())
        return true;

    QRectF alvo = mm;
    if (tipo == Simbolo::QrCode) {
        const qreal lado = qMin(mm.width(), mm.height());
        alvo = QRectF(mm.center().x() - lado / 2, mm.center().y() - lado / 2, lado, lado);
    }
    const QRectF destino = u(alvo);
    const qreal sx = destino.width() / s->vector->width, sy = destino.height() / s->vector->height;
    // One path for all modules, so a viewer leaves no seams between neighbouring ones.
    QPainterPath modulos;
    modulos.setFillRule(Qt::WindingFill);
    for (const zint_vector_rect *ret = s->vector->rectangles; ret; ret = ret->next) {
        if (ret->colour == -1 || ret->colour == 7) // foreground or black
            modulos.addRect(destino.x() + ret->x * sx, destino.y() + ret->y * sy, ret->width * sx,
                            ret->height * sy);
    }
    m_pintor.fillPath(modulos, Qt::black);
    return true;
}

} // namespace servico::danfe
