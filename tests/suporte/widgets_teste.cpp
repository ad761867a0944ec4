#include "suporte/widgets_teste.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace teste {

namespace {

template <class T> T *achar(QWidget *raiz, const QString &nome)
{
    T *w = raiz->findChild<T *>(nome);
    if (!w)
        qFatal("widget %s não encontrado", qPrintable(nome));
    return w;
}

} // namespace

QLabel *rotulo(QWidget *raiz, const QString &nome)
{
    return achar<QLabel>(raiz, nome);
}

QString texto(QWidget *raiz, const QString &nome)
{
    QLabel *l = rotulo(raiz, nome);
    return l->toolTip().isEmpty() ? l->text() : l->toolTip();
}

QPushButton *botao(QWidget *raiz, const QString &nome)
{
    return achar<QPushButton>(raiz, nome);
}

void clicar(QWidget *raiz, const QString &nome)
{
    auto *b = achar<QAbstractButton>(raiz, nome);
    QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(nome));
    QTest::mouseClick(b, Qt::LeftButton);
}

bool visivel(QWidget *raiz, const QString &nome)
{
    return achar<QWidget>(raiz, nome)->isVisibleTo(raiz);
}

} // namespace teste
