/*
 * Draws every icon with QPainter strokes and fills on a 24-unit grid; pixmapIcone scales the grid
 * to the requested pixel size. icone() chooses between two kinds of QIcon. For a colour equal to
 * one of three scheme colours, it returns an icon backed by MotorIconeDoEsquema, which reads the
 * scheme colour again at every render and so follows light/dark changes. Any other colour is baked
 * into fixed pixmaps at four sizes. The disabled look of the scheme-backed icons comes from the
 * application style.
 */
#include "ui/icones.h"

#include "ui/tema.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace {

// Draws in a 24 x 24 design grid, as the Material icons are drawn.
void desenhar(QPainter &p, Icone qual, const QColor &cor)
{
    // The pen is 2 grid units wide: 2 px at 24 px and about 1.33 px at 16 px. Round caps and joins
    // keep open ends rounded, and drawPoint with this pen makes a round dot. Shapes that need a
    // fill set the brush themselves within their case.
    QPen traco(cor, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(traco);
    p.setBrush(Qt::NoBrush);
    switch (qual) {
    case Icone::Voltar:
        p.drawLine(QPointF(20, 12), QPointF(4.5, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 5.5), QPointF(4.5, 12), QPointF(11, 18.5)}));
        break;
    case Icone::Avancar:
        p.drawLine(QPointF(4, 12), QPointF(19.5, 12));
        p.drawPolyline(QPolygonF({QPointF(13, 5.5), QPointF(19.5, 12), QPointF(13, 18.5)}));
        break;
    case Icone::Cadeado:
    case Icone::CadeadoAberto: {
        // The lock body is filled without a pen, so its outline does not grow by the stroke width.
        // The stroke pen comes back for the shackle.
        p.setBrush(cor);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
        p.setPen(traco);
        p.setBrush(Qt::NoBrush);
        QPainterPath arco;
        // The arc runs from the left (180°) clockwise over the top to the right side at (16, 7.5).
        // The closed lock continues down to the body at y = 10; the open one stops there, leaving
        // a gap above the body.
        if (qual == Icone::Cadeado) {
            arco.moveTo(8, 10);
            arco.lineTo(8, 7.5);
            arco.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
            arco.lineTo(16, 10);
        } else {
            arco.moveTo(8, 10);
            arco.lineTo(8, 7.5);
            arco.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        }
        p.drawPath(arco);
        break;
    }
    case Icone::Atualizar:
    case Icone::Restaurar: {
        const bool horario = qual == Icone::Atualizar;
        QPainterPath arco;
        // Both variants use a circle of radius 7 centred at (12, 12) and sweep 300°, leaving a 60°
        // gap at the top. Refresh starts at 60° and turns clockwise; restore starts at 120° and
        // turns the other way.
        arco.arcMoveTo(QRectF(5, 5, 14, 14), horario ? 60 : 120);
        arco.arcTo(QRectF(5, 5, 14, 14), horario ? 60 : 120, horario ? -300 : 300);
        p.drawPath(arco);
        // The arrowhead sits at the arc's start. At 60°, 12 + 7·cos 60° = 15.5 and 12 − 7·sin 60°
        // ≈ 5.9.
        const QPointF ponta = horario ? QPointF(15.5, 5.9) : QPointF(8.5, 5.9);
        p.setBrush(cor);
        p.setPen(Qt::NoPen);
        // d = −1 mirrors the triangle's x offsets for the counter-clockwise variant.
        const qreal d = horario ? 1 : -1;
        p.drawPolygon(QPolygonF(
            {ponta + QPointF(-3.5 * d, -3), ponta + QPointF(3 * d, 0.5), ponta + QPointF(-2 * d, 4)}));
        break;
    }
    case Icone::Salvar: {
        QPainterPath corpo;
        corpo.moveTo(4, 4);
        corpo.lineTo(17, 4);
        corpo.lineTo(20, 7);
        corpo.lineTo(20, 20);
        corpo.lineTo(4, 20);
        corpo.closeSubpath();
        p.drawPath(corpo);
        p.drawRect(QRectF(7.5, 4, 8, 5));
        p.drawEllipse(QPointF(12, 15), 2.3, 2.3);
        break;
    }
    case Icone::Copiar:
        p.drawRoundedRect(QRectF(8.5, 7.5, 11, 13), 1.5, 1.5);
        p.drawPolyline(QPolygonF({QPointF(5, 16.5), QPointF(5, 3.5), QPointF(15, 3.5)}));
        break;
    case Icone::Erro:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.drawPoint(QPointF(12, 16.8));
        break;
    case Icone::Sucesso:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF({QPointF(7.8, 12.3), QPointF(10.8, 15.2), QPointF(16.3, 9.2)}));
        break;
    case Icone::Info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        p.drawPoint(QPointF(12, 7.3));
        break;
    case Icone::Pasta: {
        QPainterPath pasta;
        pasta.moveTo(3, 6);
        pasta.lineTo(9, 6);
        pasta.lineTo(11, 8);
        pasta.lineTo(21, 8);
        pasta.lineTo(21, 19);
        pasta.lineTo(3, 19);
        pasta.closeSubpath();
        p.drawPath(pasta);
        break;
    }
    case Icone::Impressora:
        p.drawRect(QRectF(7, 3.5, 10, 5));
        p.drawRoundedRect(QRectF(3.5, 8.5, 17, 8), 1.5, 1.5);
        p.drawRect(QRectF(7, 13.5, 10, 7));
        break;
    case Icone::Enviar: {
        QPainterPath aviao;
        aviao.moveTo(3, 20);
        aviao.lineTo(21, 12);
        aviao.lineTo(3, 4);
        aviao.lineTo(3, 10);
        aviao.lineTo(15, 12);
        aviao.lineTo(3, 14);
        aviao.closeSubpath();
        // The plane is both filled and stroked. The vertices at (3, 10), (15, 12) and (3, 14) form
        // the notch in its tail.
        p.setBrush(cor);
        p.drawPath(aviao);
        break;
    }
    case Icone::Adicionar:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Icone::Remover:
        p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
        p.drawPolyline(QPolygonF({QPointF(9.5, 6.5), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(14.5, 6.5)}));
        p.drawPolyline(
            QPolygonF({QPointF(6.5, 6.5), QPointF(7.5, 20), QPointF(16.5, 20), QPointF(17.5, 6.5)}));
        break;
    case Icone::Editar: {
        QPainterPath lapis;
        lapis.moveTo(4, 20);
        lapis.lineTo(5, 15.5);
        lapis.lineTo(15.5, 5);
        lapis.lineTo(19, 8.5);
        lapis.lineTo(8.5, 19);
        lapis.closeSubpath();
        p.drawPath(lapis);
        break;
    }
    case Icone::Arquivo: {
        QPainterPath folha;
        folha.moveTo(6, 3);
        folha.lineTo(14, 3);
        folha.lineTo(19, 8);
        folha.lineTo(19, 21);
        folha.lineTo(6, 21);
        folha.closeSubpath();
        p.drawPath(folha);
        p.drawLine(QPointF(9, 13), QPointF(16, 13));
        p.drawLine(QPointF(9, 17), QPointF(16, 17));
        break;
    }
    case Icone::Escudo:
    case Icone::EscudoRiscado: {
        QPainterPath escudo;
        escudo.moveTo(12, 2.5);
        escudo.lineTo(19.5, 5.5);
        escudo.lineTo(19.5, 11);
        escudo.cubicTo(19.5, 16, 16.5, 19.5, 12, 21.5);
        escudo.cubicTo(7.5, 19.5, 4.5, 16, 4.5, 11);
        escudo.lineTo(4.5, 5.5);
        escudo.closeSubpath();
        p.drawPath(escudo);
        if (qual == Icone::EscudoRiscado) {
            p.drawLine(QPointF(9, 9), QPointF(15, 15));
            p.drawLine(QPointF(15, 9), QPointF(9, 15));
        }
        break;
    }
    case Icone::Checklist:
        p.drawPolyline(QPolygonF({QPointF(3.5, 7), QPointF(5.5, 9), QPointF(9, 5)}));
        p.drawPolyline(QPolygonF({QPointF(3.5, 16), QPointF(5.5, 18), QPointF(9, 14)}));
        p.drawLine(QPointF(12, 7.5), QPointF(20.5, 7.5));
        p.drawLine(QPointF(12, 16.5), QPointF(20.5, 16.5));
        break;
    case Icone::Martelo: {
        // save/restore confines the −45° rotation about (12, 10) to the head and handle. The base
        // line at y = 21 is then drawn level.
        p.save();
        p.translate(12, 10);
        p.rotate(-45);
        p.setBrush(cor);
        p.drawRoundedRect(QRectF(-6, -3, 12, 6), 1, 1);
        p.drawLine(QPointF(0, 3), QPointF(0, 12));
        p.restore();
        p.drawLine(QPointF(4, 21), QPointF(14, 21));
        break;
    }
    case Icone::Fechar:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Icone::Aviso: {
        QPainterPath triangulo;
        triangulo.moveTo(12, 3);
        triangulo.lineTo(21.5, 20);
        triangulo.lineTo(2.5, 20);
        triangulo.closeSubpath();
        p.drawPath(triangulo);
        p.drawLine(QPointF(12, 9), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17));
        break;
    }
    case Icone::AdicionarCartao:
        p.drawPolyline(QPolygonF(
            {QPointF(14, 19), QPointF(3.5, 19), QPointF(3.5, 5), QPointF(20.5, 5), QPointF(20.5, 12)}));
        p.drawLine(QPointF(3.5, 9), QPointF(20.5, 9));
        p.drawLine(QPointF(19, 14.5), QPointF(19, 21.5));
        p.drawLine(QPointF(15.5, 18), QPointF(22.5, 18));
        break;
    case Icone::Link:
    case Icone::AdicionarLink: {
        // Link's right loop ends at x = 22. AdicionarLink ends it at 17, which frees the lower
        // right for the plus sign centred at (20.5, 18.5).
        const qreal fim = qual == Icone::Link ? 22 : 17;
        p.drawRoundedRect(QRectF(2, 8, 10, 8), 4, 4);
        p.drawRoundedRect(QRectF(fim - 10, 8, 10, 8), 4, 4);
        p.drawLine(QPointF(8, 12), QPointF(fim - 6, 12));
        if (qual == Icone::AdicionarLink) {
            p.drawLine(QPointF(20.5, 15), QPointF(20.5, 22));
            p.drawLine(QPointF(17, 18.5), QPointF(24, 18.5));
        }
        break;
    }
    case Icone::Caminhao:
        p.drawRect(QRectF(2.5, 6, 12, 10));
        p.drawPolyline(QPolygonF(
            {QPointF(14.5, 9), QPointF(18.5, 9), QPointF(21.5, 12.5), QPointF(21.5, 16), QPointF(14.5, 16)}));
        p.drawEllipse(QPointF(7, 17.5), 2, 2);
        p.drawEllipse(QPointF(17.5, 17.5), 2, 2);
        break;
    case Icone::AbrirArquivo: {
        QPainterPath folha;
        folha.moveTo(11, 21);
        folha.lineTo(5, 21);
        folha.lineTo(5, 3);
        folha.lineTo(13, 3);
        folha.lineTo(19, 9);
        folha.lineTo(19, 13);
        p.drawPath(folha);
        p.drawPolyline(QPolygonF({QPointF(13, 3), QPointF(13, 9), QPointF(19, 9)}));
        p.drawLine(QPointF(14, 20), QPointF(20, 14));
        p.drawPolyline(QPolygonF({QPointF(15.5, 14), QPointF(20, 14), QPointF(20, 18.5)}));
        break;
    }
    case Icone::Pdf: {
        p.drawRoundedRect(QRectF(4, 3, 16, 18), 1.5, 1.5);
        QFont fonte = p.font();
        // The font size is in grid units, so it scales with the painter: 7 units give 14 px on a
        // 48 px icon. The text takes the pen's colour.
        fonte.setPixelSize(7);
        fonte.setBold(true);
        p.setFont(fonte);
        p.drawText(QRectF(4, 8, 16, 8), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    case Icone::Upload:
        p.drawLine(QPointF(12, 16), QPointF(12, 4.5));
        p.drawPolyline(QPolygonF({QPointF(7, 9.5), QPointF(12, 4.5), QPointF(17, 9.5)}));
        p.drawPolyline(
            QPolygonF({QPointF(4.5, 15), QPointF(4.5, 19.5), QPointF(19.5, 19.5), QPointF(19.5, 15)}));
        break;
    case Icone::Scanner:
        p.drawPolyline(QPolygonF({QPointF(3.5, 8), QPointF(3.5, 3.5), QPointF(8, 3.5)}));
        p.drawPolyline(QPolygonF({QPointF(16, 3.5), QPointF(20.5, 3.5), QPointF(20.5, 8)}));
        p.drawPolyline(QPolygonF({QPointF(3.5, 16), QPointF(3.5, 20.5), QPointF(8, 20.5)}));
        p.drawPolyline(QPolygonF({QPointF(16, 20.5), QPointF(20.5, 20.5), QPointF(20.5, 16)}));
        p.drawLine(QPointF(3.5, 12), QPointF(20.5, 12));
        break;
    }
}

} // namespace

QPixmap pixmapIcone(Icone qual, const QColor &cor, int tamanho)
{
    QPixmap pixmap(tamanho, tamanho);
    // The pixmap starts transparent, so only the strokes carry colour.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale maps the 24-unit grid onto the pixmap. For 16 px the factor is 16/24 ≈ 0.67.
    p.scale(tamanho / 24.0, tamanho / 24.0);
    desenhar(p, qual, cor);
    return pixmap;
}

namespace {

using CorDoEsquema = QColor tema::Esquema::*;

// An icon in a colour of the scheme, drawn when it is shown with that colour of the scheme as it
// is then: it follows a change between the light and the dark look.
class MotorIconeDoEsquema : public QIconEngine
{
public:
    // The engine stores a pointer to a member of tema::Esquema, not a colour. The colour is looked
    // up from tema::esquema() on each pixmap() call.
    MotorIconeDoEsquema(Icone qual, CorDoEsquema cor) : m_qual(qual), m_cor(cor) {}
    void paint(QPainter *pintor, const QRect &area, QIcon::Mode modo, QIcon::State estado) override
    {
        // The pixmap is drawn stretched to `area`.
        pintor->drawPixmap(area, pixmap(area.size(), modo, estado));
    }
    QPixmap pixmap(const QSize &tamanho, QIcon::Mode modo, QIcon::State) override
    {
        // The icon is square, sized by the smaller side: a 32 × 24 request draws 24 px. The state
        // argument is ignored.
        const QPixmap desenho =
            pixmapIcone(m_qual, tema::esquema().*m_cor, qMin(tamanho.width(), tamanho.height()));
        // For Disabled, the drawn pixmap is greyed by the application style, using the application
        // palette.
        if (modo != QIcon::Disabled)
            return desenho;
        QStyleOption opcao;
        opcao.palette = QGuiApplication::palette();
        return QApplication::style()->generatedIconPixmap(modo, desenho, &opcao);
    }
    // A clone keeps the same scheme role, so copies of the QIcon also follow the scheme.
    QIconEngine *clone() const override { return new MotorIconeDoEsquema(m_qual, m_cor); }

private:
    Icone m_qual;
    CorDoEsquema m_cor;
};

} // namespace

QIcon icone(Icone qual, const QColor &cor)
{
    // The match is by value against the scheme's current colours. Any colour equal to one of these
    // three is tied to that role, and the first role listed wins if two are equal.
    for (const CorDoEsquema papel :
         {&tema::Esquema::sobreSuperficie, &tema::Esquema::primaria, &tema::Esquema::sobrePrimaria}) {
        if (cor == tema::esquema().*papel)
            return QIcon(new MotorIconeDoEsquema(qual, papel));
    }
    QIcon resultado;
    // For any other colour, four fixed sizes are baked; QIcon chooses among them for the size it
    // is asked to render.
    for (const int tamanho : {16, 24, 32, 48})
        resultado.addPixmap(pixmapIcone(qual, cor, tamanho));
    return resultado;
}
