#include "modules/certificado_page.h"
#include "modules/entrada_dados_nfe_page.h"
#include "suporte/ambiente.h"
#include "suporte/widgets_teste.h"
#include "ui/tema.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

using namespace teste;

namespace {

// One notch of the mouse wheel, towards the operator (the page goes down), over the middle of the
// widget, delivered as the window delivers it: first to the widget under the pointer.
void rolar(QWidget *w)
{
    const QPointF centro = QRectF(w->rect()).center();
    QWheelEvent evento(centro, w->mapToGlobal(centro), QPoint(), QPoint(0, -120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &evento);
}

QScrollBar *barraDaPagina(QWidget *pagina)
{
    return filho<QScrollArea>(pagina, QStringLiteral("rolagem"))->verticalScrollBar();
}

// Brings the combo into the visible part of the page, with room left to scroll further down.
void mostrarNaPagina(QWidget *pagina, QWidget *campo)
{
    auto *area = filho<QScrollArea>(pagina, QStringLiteral("rolagem"));
    area->ensureWidgetVisible(campo);
    QVERIFY2(area->verticalScrollBar()->value() < area->verticalScrollBar()->maximum(),
             "the page must have room to scroll below the field");
}

// A page of the look kit with a tall column holding a drop-down, a spin box and a slider.
struct PaginaDeControles
{
    QScrollArea area;
    QComboBox *combo = new QComboBox;
    QSpinBox *spin = new QSpinBox;
    QSlider *slider = new QSlider(Qt::Horizontal);

    PaginaDeControles()
    {
        auto *conteudo = new QWidget;
        auto *coluna = new QVBoxLayout(conteudo);
        combo->addItems({QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("três")});
        combo->setCurrentIndex(1);
        spin->setRange(0, 10);
        spin->setValue(5);
        slider->setRange(0, 10);
        slider->setValue(5);
        coluna->addWidget(combo);
        coluna->addWidget(spin);
        coluna->addWidget(slider);
        coluna->addSpacing(2000);
        area.setWidget(conteudo);
        area.setWidgetResizable(true);
        area.resize(300, 300);
        area.show();
    }
    QWidget *controle(const QString &qual) const
    {
        return qual == QLatin1String("combo")  ? static_cast<QWidget *>(combo)
               : qual == QLatin1String("spin") ? static_cast<QWidget *>(spin)
                                               : static_cast<QWidget *>(slider);
    }
    int valor(const QString &qual) const
    {
        return qual == QLatin1String("combo")  ? combo->currentIndex()
               : qual == QLatin1String("spin") ? spin->value()
                                               : slider->value();
    }
};

} // namespace

class TstRegraRoda : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The look as start-up sets it up, the operating system's setting read through the seam.
        tema::iniciar(*qobject_cast<QApplication *>(QCoreApplication::instance()), [] { return false; });
    }

    // The settings page: the wheel over an unfocused drop-down scrolls the page and leaves the choice.
    void paginaDeParametros_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("escolha");
        QTest::newRow("Ambiente") << QStringLiteral("ambiente") << QStringLiteral("Homologação");
        QTest::newRow("Certificado Tipo")
            << QStringLiteral("certificadoTipo") << QStringLiteral("Certificado Tipo - A1 (Arquivo .pfx)");
    }
    void paginaDeParametros()
    {
        QFETCH(QString, campo);
        QFETCH(QString, escolha);
        Ambiente amb;
        amb.nfe.tpAmb = 2;
        auto *pagina = amb.abrir<CertificadoPage>();
        auto *combo = filho<QComboBox>(pagina, campo);
        QTRY_COMPARE(combo->currentText(), escolha);
        mostrarNaPagina(pagina, combo);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!combo->hasFocus());
        const int antes = barraDaPagina(pagina)->value();

        rolar(combo);
        QCOMPARE(combo->currentText(), escolha);
        QVERIFY(barraDaPagina(pagina)->value() > antes);
        QCOMPARE(amb.nfe.tpAmb, 2);
    }

    void formularioDeEntrada_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::newRow("finNFe") << QStringLiteral("finNFe");
        QTest::newRow("tpNF") << QStringLiteral("tpNF");
        QTest::newRow("crt") << QStringLiteral("crt");
    }
    void formularioDeEntrada()
    {
        QFETCH(QString, campo);
        Ambiente amb;
        auto *pagina = amb.abrir<EntradaDadosNfePage>();
        auto *combo = filho<QComboBox>(pagina, campo);
        QTRY_VERIFY(combo->isVisible());
        mostrarNaPagina(pagina, combo);
        if (QTest::currentTestFailed())
            return;
        const int escolhido = combo->currentIndex();
        const int antes = barraDaPagina(pagina)->value();

        rolar(combo);
        QCOMPARE(combo->currentIndex(), escolhido);
        QVERIFY(barraDaPagina(pagina)->value() > antes);
    }

    // Drop-downs, spin boxes and sliders alike; with the keyboard focus the wheel changes them as
    // before, and the wheel alone does not give them the focus.
    void controlesDeValor_data()
    {
        QTest::addColumn<QString>("qual");
        QTest::newRow("drop-down") << QStringLiteral("combo");
        QTest::newRow("spin box") << QStringLiteral("spin");
        QTest::newRow("slider") << QStringLiteral("slider");
    }
    void controlesDeValor()
    {
        QFETCH(QString, qual);
        PaginaDeControles pagina;
        QVERIFY(QTest::qWaitForWindowExposed(&pagina.area));
        QWidget *controle = pagina.controle(qual);
        const int inicial = pagina.valor(qual);
        QVERIFY(!(controle->focusPolicy() & Qt::WheelFocus & ~Qt::StrongFocus));
        if (QWidget *comFoco = QApplication::focusWidget())
            comFoco->clearFocus();
        QVERIFY(!controle->hasFocus());

        rolar(controle);
        QCOMPARE(pagina.valor(qual), inicial);
        QVERIFY(pagina.area.verticalScrollBar()->value() > 0);
        QVERIFY(!controle->hasFocus());

        pagina.area.verticalScrollBar()->setValue(0);
        pagina.area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&pagina.area));
        controle->setFocus();
        QTRY_VERIFY(controle->hasFocus());
        rolar(controle);
        QVERIFY(pagina.valor(qual) != inicial);
        QCOMPARE(pagina.area.verticalScrollBar()->value(), 0);
    }
};

QTEST_MAIN(TstRegraRoda)
#include "tst_regra_roda.moc"
