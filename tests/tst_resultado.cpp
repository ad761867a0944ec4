// The value-or-failure result of the application (plataforma/resultado.h) and the stand-in's own
// (servico_local/resultado.h): the two share no source, so each case runs on both.
#include "plataforma/resultado.h"
#include "resultado.h"

#include <QtTest>
#include <memory>

namespace {

// The failure of a write that did replace the file: more than why.
struct FalhaComSinal
{
    QString motivo;
    bool substituido = false;
};

template <template <class> class R, class F> void casoValorOuFalha()
{
    const R<int> valor = 42;
    QVERIFY(valor.ok());
    QVERIFY(bool(valor));
    QCOMPARE(valor.valor(), 42);

    const R<int> falha = F{QStringLiteral("sem número")};
    QVERIFY(!falha.ok());
    QVERIFY(!falha);
    QCOMPARE(falha.erro(), QStringLiteral("sem número"));
}

// A text value is a value, also when empty; only a failure is a failure.
template <template <class> class R, class F> void casoTextoNaoEFalha()
{
    const R<QString> vazio = QString();
    QVERIFY(vazio.ok());
    QVERIFY(vazio.valor().isEmpty());
    const R<QString> texto = QStringLiteral("motivo?");
    QCOMPARE(texto.valor(), QStringLiteral("motivo?"));
    const R<QString> falha = F{QString()};
    QVERIFY(!falha.ok());
    QVERIFY(falha.erro().isEmpty());
}

template <template <class> class R, class F> void casoSemValor()
{
    const R<void> feito;
    QVERIFY(feito.ok());
    const R<void> falhou = F{QStringLiteral("disco cheio")};
    QVERIFY(!falhou);
    QCOMPARE(falhou.erro(), QStringLiteral("disco cheio"));
    // A failure passes on unchanged, as a step hands its caller the failure of a step of its own.
    R<void> adiante;
    adiante = falhou;
    QCOMPARE(adiante.erro(), QStringLiteral("disco cheio"));
}

// A value that can only be moved (a parsed tree, a key) is taken out of the result whole.
template <template <class> class R, class F> void casoValorQueSoSeMove()
{
    R<std::unique_ptr<int>> r = std::make_unique<int>(7);
    QVERIFY(r.ok());
    QCOMPARE(*r.valor(), 7);
    const std::unique_ptr<int> tirado = std::move(r).valor();
    QVERIFY(tirado);
    QCOMPARE(*tirado, 7);
}

template <class T> using ResultadoServico = servico::Resultado<T>;

} // namespace

// Each case on both types; a helper's failed check fails the case.
#define NOS_DOIS(caso)                                                                                       \
    do {                                                                                                     \
        caso<Resultado, Falha>();                                                                            \
        if (!QTest::currentTestFailed())                                                                     \
            caso<ResultadoServico, servico::Falha>();                                                        \
    } while (false)

class TstResultado : public QObject
{
    Q_OBJECT
private slots:
    void valorOuFalha() { NOS_DOIS(casoValorOuFalha); }
    void textoNaoEFalha() { NOS_DOIS(casoTextoNaoEFalha); }
    void semValor() { NOS_DOIS(casoSemValor); }
    void valorQueSoSeMove() { NOS_DOIS(casoValorQueSoSeMove); }

    // The stand-in's failure may say more than why; its reason still reads as erro().
    void falhaQueDizMais()
    {
        const servico::Resultado<void, FalhaComSinal> r = FalhaComSinal{QStringLiteral("pasta"), true};
        QVERIFY(!r);
        QVERIFY(r.falha().substituido);
        QCOMPARE(r.erro(), QStringLiteral("pasta"));
        const servico::Resultado<int, FalhaComSinal> valor = 3;
        QCOMPARE(valor.valor(), 3);
    }
};

QTEST_GUILESS_MAIN(TstResultado)
#include "tst_resultado.moc"
