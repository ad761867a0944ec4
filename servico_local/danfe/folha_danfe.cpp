#include "folha_danfe.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QTextLayout>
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

} // namespace

QFont fonte(qreal pontos, bool negrito)
{
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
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

void Folha::linha(const QRectF &caixaMm, const QString &texto, const QFont &f, Qt::Alignment alinhamento,
                  const QColor &cor)
{
    if (!desenhando() || texto.isEmpty())
        return;
    QString umaLinha = texto;
    umaLinha.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QRectF caixa = u(caixaMm);
    const QString cortado = QFontMetricsF(f, &m_escritor).elidedText(umaLinha, Qt::ElideRight, caixa.width());
    m_pintor.setFont(f);
    m_pintor.setPen(cor);
    m_pintor.drawText(caixa, int(alinhamento) | Qt::TextSingleLine, cortado);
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

qreal Folha::dispor(qreal xMm, qreal yMm, qreal larguraMm, const QString &texto, const QFont &f,
                    Qt::Alignment alinhamento, qreal alturaMaximaMm, const QColor &cor, bool desenhar)
{
    if (texto.isEmpty())
        return 0;
    QTextLayout layout(textoParaLayout(texto), f, &m_escritor);
    QTextOption opcao(alinhamento);
    opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opcao);
    const qreal limite = alturaMaximaMm > 0 ? u(alturaMaximaMm) : std::numeric_limits<qreal>::max();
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
