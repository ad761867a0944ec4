#include "ui/blocos_tela.h"

#include "ui/tema.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

QLabel *rotuloTexto(const QString &objectName, const QString &texto, const QString &estilo)
{
    auto *rotulo = new QLabel(texto);
    rotulo->setObjectName(objectName);
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setWordWrap(true);
    if (!estilo.isEmpty())
        rotulo->setStyleSheet(estilo);
    return rotulo;
}

QLabel *rotuloSelecionavel(const QString &objectName, const QString &texto, const QString &estilo)
{
    QLabel *rotulo = rotuloTexto(objectName, texto, estilo);
    rotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return rotulo;
}

QProgressBar *indicadorProgresso(QWidget *parent)
{
    auto *barra = new QProgressBar(parent);
    barra->setObjectName(QStringLiteral("indicadorProgresso"));
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedSize(220, 6);
    return barra;
}

QFrame *caixaTingida(const QString &objectName, const QColor &cor, int opacidadeFundo, int raio)
{
    auto *caixa = new QFrame;
    caixa->setObjectName(objectName);
    QColor fundo = cor;
    fundo.setAlpha(opacidadeFundo);
    caixa->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(objectName, tema::css(fundo), tema::css(cor))
            .arg(raio));
    return caixa;
}

QString estiloTexto(const QColor &cor, bool negrito, int pixels)
{
    QString estilo = QStringLiteral("color: %1;").arg(tema::css(cor));
    if (negrito)
        estilo += QStringLiteral(" font-weight: bold;");
    if (pixels > 0)
        estilo += QStringLiteral(" font-size: %1px;").arg(pixels);
    return estilo;
}

QWidget *linhaDupla(QWidget *esquerda, QWidget *direita)
{
    auto *linha = new QWidget;
    auto *h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(esquerda, 1);
    h->addWidget(direita, 1);
    return linha;
}
