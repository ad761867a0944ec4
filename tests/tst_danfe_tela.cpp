// The opening of a document file on the DANFE screens: the file dialog in the notes folder, the
// reading in a worker, and nothing handed back to a screen that was closed meanwhile.
#include "modules/danfe_tela.h"
#include "modules/nfce_state.h"
#include "suporte/plataforma_falsa.h"

#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QWidget>
#include <QtTest>
#include <atomic>
#include <memory>

namespace {

template <class Carga> using Escolha = std::optional<XmlEscolhido<Carga>>;

// Keeps what the call handed back once it ends (the test goes on while it waits).
template <class Carga>
QCoro::Task<> guardarEm(std::optional<Escolha<Carga>> *destino, QCoro::Task<Escolha<Carga>> chamada)
{
    *destino = co_await std::move(chamada);
}

// What the reader of the tests makes of a file: its path and the thread it ran on.
struct Leitura
{
    QString caminho;
    QThread *thread = nullptr;
};

} // namespace

class TstDanfeTela : public QObject
{
    Q_OBJECT
private slots:
    void arquivoLidoNumTrabalho()
    {
        PlataformaFalsa plataforma;
        plataforma.proximoArquivo = QStringLiteral("/notas/NFe1.xml");
        NfceState estado;
        estado.notasFiscaisPath = QStringLiteral("/notas");
        QWidget tela;
        const auto ler = [](const QString &caminho) { return Leitura{caminho, QThread::currentThread()}; };
        std::optional<Escolha<Leitura>> resultado;
        guardarEm(&resultado, escolherELerXml(&tela, plataforma, estado, ler));
        QTRY_VERIFY(resultado.has_value());
        QVERIFY(resultado->has_value());
        QCOMPARE((*resultado)->caminho, QStringLiteral("/notas/NFe1.xml"));
        QCOMPARE((*resultado)->carga.caminho, QStringLiteral("/notas/NFe1.xml"));
        QVERIFY((*resultado)->carga.thread);
        QVERIFY((*resultado)->carga.thread != QThread::currentThread());
        QCOMPARE(plataforma.extensoesPedidas, QStringList{QStringLiteral("xml")});
        QCOMPARE(plataforma.pastasDosArquivos, QStringList{QStringLiteral("/notas")});
    }

    void semArquivoNadaELido()
    {
        PlataformaFalsa plataforma;
        NfceState estado;
        QWidget tela;
        int leituras = 0;
        const auto ler = [&leituras](const QString &) { return ++leituras; };
        std::optional<Escolha<int>> resultado;
        guardarEm(&resultado, escolherELerXml(&tela, plataforma, estado, ler));
        QTRY_VERIFY(resultado.has_value());
        QVERIFY(!resultado->has_value());
        QCOMPARE(leituras, 0);
        QCOMPARE(plataforma.extensoesPedidas.size(), 1);
    }

    // A screen closed while its file is read gets nothing back.
    void telaFechadaDuranteALeitura()
    {
        PlataformaFalsa plataforma;
        plataforma.proximoArquivo = QStringLiteral("/notas/NFe1.xml");
        NfceState estado;
        auto *tela = new QWidget;
        QPointer<QWidget> vigia(tela);
        const auto comecou = std::make_shared<std::atomic<bool>>(false);
        const auto liberar = std::make_shared<QSemaphore>();
        const auto ler = [comecou, liberar](const QString &caminho) {
            *comecou = true;
            liberar->acquire();
            return caminho;
        };
        std::optional<Escolha<QString>> resultado;
        guardarEm(&resultado, escolherELerXml(tela, plataforma, estado, ler));
        QTRY_VERIFY(comecou->load());
        delete tela;
        QVERIFY(vigia.isNull());
        liberar->release();
        QTRY_VERIFY(resultado.has_value());
        QVERIFY(!resultado->has_value());
    }
};

QTEST_MAIN(TstDanfeTela)
#include "tst_danfe_tela.moc"
