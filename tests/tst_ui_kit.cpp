/*
 * Exercises the UI kit inside a running application: page navigation and the first-frame hook, the
 * snack bar queue, modal dialogs awaited through coroutines, form fields, the text view, the card
 * list, disabled buttons and the light and dark schemes. Most tests build an Ambiente, open
 * PaginaTeste pages on it, drive them with QTest mouse and key events and read the outcome back
 * through the environment's accessors. The scheme is application-wide state, so the data-driven
 * scheme tests switch back to light at their end. The look is checked by grabbing widgets into
 * images and counting dark pixels or pixels near the primary colour.
 */
#include "modules/tela.h"
#include "suporte/ambiente.h"
#include "suporte/widgets_teste.h"
#include "ui/campos.h"
#include "ui/dialogos.h"
#include "ui/lista_linhas.h"
#include "ui/snack_bar.h"
#include "ui/tema.h"
#include "ui/visor_texto.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A page with one button and a counter, to see whether input reaches it.
class PaginaTeste : public Tela
{
public:
    // The title given to Tela is what the app bar shows, as navegacaoAbreEFecha checks.
    explicit PaginaTeste(Contexto &ctx) : Tela(ctx, QStringLiteral("Página de teste"))
    {
        // The column is kept public so that a test can put its own widgets on the page, as
        // listaMostraAteDezEntradas does with a drop-down.
        coluna = colunaRolavel();
        botao = new QPushButton(QStringLiteral("Clique"));
        botao->setObjectName(QStringLiteral("clique"));
        coluna->addWidget(botao);
        // Each click that reaches the button raises cliques, so a count that stays at 0 shows that
        // a dialog above the page swallowed the input.
        connect(botao, &QPushButton::clicked, this, [this] { ++cliques; });
    }
    QVBoxLayout *coluna = nullptr;
    QPushButton *botao = nullptr;
    int cliques = 0;
    // Raised only by primeiroQuadro, so it counts how many times Tela called that hook.
    int quadros = 0;

protected:
    // The tests expect exactly one call after the first show, and no further call when the page is
    // hidden and shown again.
    void primeiroQuadro() override { ++quadros; }
};

// Looks for the snack bar host anywhere under the window. A window without a host reads the same
// as one whose host shows nothing: an empty string.
QString textoSnackVisivel(QWidget *janela)
{
    auto *host = janela->findChild<SnackBarHost *>();
    return host ? host->textoAtual() : QString();
}

} // namespace

class TstUiKit : public QObject
{
    Q_OBJECT
private slots:
    void navegacaoAbreEFecha()
    {
        Ambiente amb;
        auto *primeira = amb.abrir<PaginaTeste>();
        // A QPointer, because this page is deleted after it is closed and a raw pointer would be
        // left dangling.
        QPointer<PaginaTeste> segunda = amb.abrir<PaginaTeste>();
        QCOMPARE(amb.janela.navegacao().profundidade(), 2);
        QCOMPARE(amb.paginaAtual(), segunda.data());
        QCOMPARE(segunda->appBar()->titulo(), QStringLiteral("Página de teste"));

        // The back arrow pops the top page off the navigation stack, so the first page is current
        // again.
        QTest::mouseClick(segunda->appBar()->botaoVoltar(), Qt::LeftButton);
        QCOMPARE(amb.paginaAtual(), primeira);
        // The deletion happens only after the click returns, so it is polled with QTRY instead of
        // checked at once.
        QTRY_VERIFY(segunda.isNull()); // deleted once closed
        // Across being covered by the second page and uncovered again, the first page counts one
        // first frame, no more.
        QTRY_COMPARE(primeira->quadros, 1);
    }

    void primeiroQuadroUmaVez()
    {
        Ambiente amb;
        auto *pagina = amb.abrir<PaginaTeste>();
        QTRY_COMPARE(pagina->quadros, 1);
        pagina->hide();
        pagina->show();
        // Gives the event loop time, so a second first-frame call, if one were made, would show up
        // in the count.
        QTest::qWait(20);
        QCOMPARE(pagina->quadros, 1);
    }

    void snackBarsEmFilaComDuracao()
    {
        Ambiente amb;
        auto *pagina = amb.abrir<PaginaTeste>();
        // Both durations are 150 ms, so the whole queue plays out well within the default QTRY
        // timeout.
        mostrarSnackBar(pagina, QStringLiteral("✅ primeiro"), {.duracaoMs = 150});
        mostrarSnackBar(pagina, QStringLiteral("❌ segundo"),
                        {.fundo = tema::cor::vermelho, .duracaoMs = 150});
        // Only the first message is on screen. The second waits in the queue, yet amb.snackBars()
        // already lists both in the order they were asked for.
        QCOMPARE(textoSnackVisivel(&amb.janela), QStringLiteral("✅ primeiro"));
        QCOMPARE(amb.snackBars(), QStringList({QStringLiteral("✅ primeiro"), QStringLiteral("❌ segundo")}));
        QTRY_COMPARE(textoSnackVisivel(&amb.janela), QStringLiteral("❌ segundo"));
        // Once the second message's time runs out and nothing else is queued, the host shows
        // nothing.
        QTRY_COMPARE(textoSnackVisivel(&amb.janela), QString());
    }

    void snackBarComAcaoFechaNaHora()
    {
        Ambiente amb;
        auto *pagina = amb.abrir<PaginaTeste>();
        int acionada = 0;
        mostrarSnackBar(pagina, QStringLiteral("mensagem"),
                        {.duracaoMs = 60000, .acaoTexto = QStringLiteral("OK"), .acao = [&] { ++acionada; }});
        auto *acao = amb.janela.findChild<QPushButton *>(QStringLiteral("snackBarAcao"));
        QVERIFY(acao && acao->isVisible());
        QCOMPARE(acao->text(), QStringLiteral("OK"));
        QTest::mouseClick(acao, Qt::LeftButton);
        QCOMPARE(acionada, 1);
        // A tap on the action runs the callback once and removes the bar at once, without waiting
        // for its time to run out.
        QCOMPARE(textoSnackVisivel(&amb.janela), QString());
    }

    void snackBarSobreviveAoFecharDaTela()
    {
        Ambiente amb;
        amb.abrir<PaginaTeste>();
        auto *pagina = amb.abrir<PaginaTeste>();
        mostrarSnackBar(pagina, QStringLiteral("salvo"), {.duracaoMs = 60000});
        // The snack bar outlives the page that asked for it: the host sits on the window, and the
        // short wait lets the closing finish before the check.
        pagina->fechar();
        QTest::qWait(10);
        QCOMPARE(textoSnackVisivel(&amb.janela), QStringLiteral("salvo"));
    }

    void dialogoBloqueiaEntradaERetornaBotao()
    {
        Ambiente amb;
        auto *pagina = amb.abrir<PaginaTeste>();
        // The second argument false makes a dialog that a tap outside it does not close, as the
        // veil check below relies on.
        auto *dialogo = new DialogoMaterial(pagina, false);
        dialogo->definirTitulo(QStringLiteral("Título"));
        dialogo->conteudo()->addWidget(linhaDialogo(QStringLiteral("Texto"), true));
        dialogo->adicionarBotao(QStringLiteral("Cancelar"), 0);
        QPushButton *confirmar =
            dialogo->adicionarBotao(QStringLiteral("Confirmar"), 7, DialogoMaterial::Estilo::Preenchido);
        // -99 is a sentinel meaning the coroutine has not resumed yet. No button is given that
        // value.
        int resultado = -99;
        // The lambda is invoked on the spot. Its coroutine runs up to the co_await, which leaves
        // the dialog open, and writes the chosen code into resultado when it resumes. resultado is
        // captured by reference, so it must live until the dialog closes.
        [](DialogoMaterial *d, int &r) -> QCoro::Task<> { r = co_await abrirDialogo(d); }(dialogo, resultado);
        QCOMPARE(amb.dialogoAberto(), dialogo);

        // Clicks and keys meant for the page below do nothing while the dialog is open.
        QTest::mouseClick(pagina->botao, Qt::LeftButton);
        pagina->botao->setFocus();
        QTest::keyClick(pagina->botao, Qt::Key_Space);
        QCOMPARE(pagina->cliques, 0);
        // A tap on the veil does not close a dialog that does not allow it.
        QTest::mouseClick(dialogo, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(resultado, -99);

        QTest::mouseClick(confirmar, Qt::LeftButton);
        // The result is the code given to adicionarBotao for that button, 7 here, not the button's
        // position.
        QCOMPARE(resultado, 7);
        // The dialog leaves the window after the click has been handled, so its removal is polled.
        // Only then does the page below take input again.
        QTRY_VERIFY(amb.dialogoAberto() == nullptr);
        QTest::mouseClick(pagina->botao, Qt::LeftButton);
        QCOMPARE(pagina->cliques, 1);
    }

    void dialogoDispensavelFechaAoTocarFora()
    {
        Ambiente amb;
        auto *pagina = amb.abrir<PaginaTeste>();
        // With true, a tap outside the card closes the dialog, and abrirDialogo yields
        // DialogoMaterial::Dispensado.
        auto *dialogo = new DialogoMaterial(pagina, true);
        dialogo->adicionarBotao(QStringLiteral("OK"), 1);
        int resultado = -99;
        [](DialogoMaterial *d, int &r) -> QCoro::Task<> { r = co_await abrirDialogo(d); }(dialogo, resultado);
        QTest::mouseClick(dialogo, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(resultado, int(DialogoMaterial::Dispensado));
    }

    void dialogoSobreDialogo()
    {
        Ambiente amb;
        auto *pagina = amb.abrir<PaginaTeste>();
        auto *baixo = new DialogoMaterial(pagina, false);
        QPushButton *botaoBaixo = baixo->adicionarBotao(QStringLiteral("Baixo"), 1);
        int rBaixo = -99;
        [](DialogoMaterial *d, int &r) -> QCoro::Task<> { r = co_await abrirDialogo(d); }(baixo, rBaixo);
        auto *cima = new DialogoMaterial(pagina, false);
        QPushButton *botaoCima = cima->adicionarBotao(QStringLiteral("Cima"), 2);
        int rCima = -99;
        [](DialogoMaterial *d, int &r) -> QCoro::Task<> { r = co_await abrirDialogo(d); }(cima, rCima);
        // The dialog opened last is the one on top and the one the environment reports as open.
        QCOMPARE(amb.dialogoAberto(), cima);
        QTest::mouseClick(botaoBaixo, Qt::LeftButton);
        // The lower dialog's button ignores clicks while a dialog lies above it.
        QCOMPARE(rBaixo, -99);
        QTest::mouseClick(botaoCima, Qt::LeftButton);
        QCOMPARE(rCima, 2);
        QTest::mouseClick(botaoBaixo, Qt::LeftButton);
        // Once the upper dialog has closed, the lower one answers its own button and its coroutine
        // resumes with 1.
        QCOMPARE(rBaixo, 1);
    }

    void campoObrigatorio()
    {
        CampoTexto campo(QStringLiteral("Nome"), QStringLiteral("nome"));
        campo.definirObrigatorio(true);
        QVERIFY(!campo.validar());
        QCOMPARE(campo.mensagemErro(), QStringLiteral("Obrigatório"));
        // Text made only of spaces still fails a required field, so the content is trimmed before
        // it is checked.
        campo.definirTexto(QStringLiteral("   "));
        QVERIFY(!campo.validar());
        campo.definirTexto(QStringLiteral("Fulano"));
        QVERIFY(campo.validar());
        QCOMPARE(campo.mensagemErro(), QString());
        // The second constructor argument becomes the object name of the line edit inside, which
        // lets tests find the field by name.
        QCOMPARE(campo.linha()->objectName(), QStringLiteral("nome"));

        CampoSelecao selecao(QStringLiteral("Ambiente"), QStringLiteral("ambiente"));
        selecao.adicionar(QStringLiteral("Produção"), 1);
        selecao.adicionar(QStringLiteral("Homologação"), 2);
        selecao.definirValor(2);
        QCOMPARE(selecao.valor().toInt(), 2);
        // Asking for a value that was never added leaves the field with no selection, so valor()
        // returns an invalid QVariant instead of keeping 2.
        selecao.definirValor(3);
        QVERIFY(!selecao.valor().isValid());
    }

    // The text view wraps by drawing only: its lines, put back together, are the text; a selection
    // and what Ctrl+C copies are the exact characters, for a single line of a megabyte too.
    void visorDeTexto_data()
    {
        QTest::addColumn<QString>("texto");
        QString umaLinha;
        // Each pass appends one det element of about sixty characters. The loop stops at the first
        // size of at least 1,000,000 UTF-16 units, with no line break anywhere.
        for (int i = 0; umaLinha.size() < 1000000; ++i)
            umaLinha += QStringLiteral("<det nItem=\"%1\"><prod><xProd>ITEM ÇÃO</xProd></prod></det>").arg(i);
        QTest::newRow("one line of a megabyte") << QStringLiteral("<?xml version=\"1.0\"?>") + umaLinha;
        // The 37 x's put the emoji, a surrogate pair, near the middle of a line, and the 300 y's
        // make that line wrap, so a line start could land inside the pair.
        QTest::newRow("line breaks and a character outside the BMP")
            << QStringLiteral("<a>\n\n") + QString(37, u'x') + QStringLiteral("\U0001F600") +
                   QString(300, u'y') + QStringLiteral("\r\n</a>\n");
        // Even empty text must give at least one line start, since the test reads linhas.first().
        QTest::newRow("empty") << QString();
    }
    void visorDeTexto()
    {
        QFETCH(QString, texto);
        VisorTexto visor;
        visor.resize(400, 250);
        visor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&visor));
        // The text is set after the view is shown, so wrapping uses the real viewport width.
        visor.definirTexto(texto);
        QCOMPARE(visor.texto(), texto);

        // Each drawn line is a piece of the text; together, with the line breaks between them, the text.
        const QList<qsizetype> &linhas = visor.iniciosDasLinhas();
        QCOMPARE(linhas.first(), 0);
        for (qsizetype i = 1; i < linhas.size(); ++i) {
            // Line starts strictly increase and never pass the end of the text, so the lines cover
            // the text in order without overlap.
            QVERIFY(linhas.at(i) > linhas.at(i - 1) && linhas.at(i) <= texto.size());
            // A start on a low surrogate would split a character in two across lines.
            QVERIFY2(linhas.at(i) == texto.size() || !texto.at(linhas.at(i)).isLowSurrogate(),
                     "a character cut in two");
        }
        if (texto.size() > 100000)
            QVERIFY(linhas.size() > texto.size() / 200); // wrapped, not one line

        visor.setFocus();
        QTest::keySequence(&visor, QKeySequence::SelectAll);
        QCOMPARE(visor.textoSelecionado(), texto);
        // The clipboard is cleared first, so a stale text left over from another row cannot pass
        // the comparison.
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(&visor, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), texto);

        // A drag with the mouse over the lines in sight selects what lies between the two points.
        if (linhas.size() > 3) {
            const QPoint de(visor.viewport()->width() / 3, 10);
            const QPoint ate(visor.viewport()->width() / 2, 50);
            QTest::mousePress(visor.viewport(), Qt::LeftButton, {}, de);
            QTest::mouseMove(visor.viewport(), ate);
            // A move event that reports the left button as held, so the view treats the motion as
            // a drag and extends the selection.
            QMouseEvent arrasto(QEvent::MouseMove, QPointF(ate), visor.viewport()->mapToGlobal(QPointF(ate)),
                                Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(visor.viewport(), &arrasto);
            QTest::mouseRelease(visor.viewport(), Qt::LeftButton, {}, ate);
            // posicaoEm maps a viewport point to a text offset. The selection runs from the press
            // offset up to, but not including, the release offset.
            const qsizetype inicio = visor.posicaoEm(de);
            const qsizetype fim = visor.posicaoEm(ate);
            QVERIFY(fim > inicio);
            QCOMPARE(visor.inicioSelecao(), inicio);
            QCOMPARE(visor.fimSelecao(), fim);
            QCOMPARE(visor.textoSelecionado(), texto.mid(inicio, fim - inicio));
            // The press at a third of the width falls after the first line's start, and the
            // release lies past the second line's start, so the selection crosses a wrap.
            QVERIFY(inicio > linhas.at(0) && fim > linhas.at(1));
        }
    }

    // Every character of a line indented with tabs is in sight: the view wraps such a line within
    // its width as the tabs are drawn, in the monospace font of the screens that show XML and in the
    // application's own. Nothing is drawn in the view's right margin, where a line running past the
    // width would be cut.
    void visorDeTextoComTabulacoes_data()
    {
        QTest::addColumn<QFont>("fonte");
        QTest::newRow("monoespaçada") << QFontDatabase::systemFont(QFontDatabase::FixedFont);
        QTest::newRow("da aplicação") << QApplication::font();
    }
    void visorDeTextoComTabulacoes()
    {
        QFETCH(QFont, fonte);
        QString texto;
        // Level n gets n tabs and 20 + 9n W's. The eighth line, with 7 tabs and 83 W's, is wide
        // enough to wrap at 420 px in either font.
        for (int nivel = 0; nivel < 8; ++nivel)
            texto += QString(nivel, u'\t') + QStringLiteral("<linha>") + QString(20 + 9 * nivel, u'W') +
                     QStringLiteral(" FIM DA LINHA</linha>\n");
        VisorTexto visor;
        visor.setFont(fonte);
        visor.resize(420, 600);
        // White background and black text let ink be told apart by a gray level below 128.
        visor.definirCores(Qt::white, Qt::black);
        visor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&visor));
        visor.definirTexto(texto);
        // More than eight line starts for eight text lines means at least one of them wrapped.
        QTRY_VERIFY(visor.iniciosDasLinhas().size() > 8); // the longer lines wrap

        const QImage imagem = visor.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Counts the dark pixels in columns x0 up to x1, over the full height of the image.
        const auto tinta = [&](int x0, int x1) {
            int pontos = 0;
            for (int y = 0; y < imagem.height(); ++y)
                for (int x = x0; x < x1; ++x)
                    pontos += qGray(imagem.pixel(x, y)) < 128;
            return pontos;
        };
        const int margem = 4;
        QVERIFY(tinta(0, imagem.width()) > 0);
        // The rightmost 4 columns must hold no ink. A line drawn past the width, which the view
        // would cut, would leave pixels there.
        QCOMPARE(tinta(imagem.width() - margem, imagem.width()), 0);
        // The line breaks are only drawn: the text and what Ctrl+C copies are the characters given.
        visor.setFocus();
        QTest::keySequence(&visor, QKeySequence::SelectAll);
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(&visor, QKeySequence::Copy);
        // The wraps added for drawing do not reach the copied text, so the tabs and line breaks
        // come back exactly as they were given.
        QCOMPARE(QGuiApplication::clipboard()->text(), texto);
    }

    // A drop-down's list shows all its entries up to ten, whole; beyond ten it scrolls.
    // A long list of cards inside a scrolling page: as tall as its cards, drawn as it is given, and
    // a tap on an icon names the card and the action; a change touches only the cards that changed.
    void listaDeLinhas()
    {
        QScrollArea pagina;
        // With a resizable widget, the list takes its full content height and the scroll area does
        // the scrolling.
        pagina.setWidgetResizable(true);
        auto *coluna = new QWidget;
        auto *v = new QVBoxLayout(coluna);
        // Two actions, each with an icon, a colour, a label (empty for the second) and a name. The
        // action index in the signal follows this order: alterar is 0 and excluir is 1.
        auto *lista = new ListaDeLinhas(
            {{Icone::Editar, tema::cor::azul, QStringLiteral("Alterar"), QStringLiteral("alterar")},
             {Icone::Remover, tema::cor::vermelho, QString(), QStringLiteral("excluir")}});
        v->addWidget(lista);
        v->addStretch(1);
        pagina.setWidget(coluna);
        pagina.resize(400, 300);
        pagina.show();
        QList<ListaDeLinhas::Linha> linhas;
        // Each card has a title, one entry holding two lines and a closing text, so it is at least
        // four text lines tall, as the next check expects.
        for (int i = 0; i < 990; ++i)
            linhas.append(
                {QStringLiteral("Item %1").arg(i + 1), {QStringLiteral("a\nb")}, QStringLiteral("fim")});
        lista->definirLinhas(linhas);
        QCOMPARE(lista->quantidade(), 990);
        QVERIFY(lista->height() > 990 * 4 * lista->fontMetrics().height());
        const int altura = lista->height();

        // The last card, scrolled into sight, answers its own icons.
        QSignalSpy acionadas(lista, &ListaDeLinhas::acionada);
        const QRect excluir = lista->retanguloDaAcao(989, QStringLiteral("excluir"));
        const QRect alterar = lista->retanguloDaAcao(989, QStringLiteral("alterar"));
        QVERIFY(!excluir.isEmpty() && !alterar.isEmpty() && alterar.right() < excluir.left());
        // A row past the end, 990 here, yields an empty rectangle instead of a wrong card's.
        QVERIFY(lista->retanguloDaAcao(990, QStringLiteral("excluir")).isEmpty());
        // The rectangles are in the list viewport's coordinates, so the centre is mapped into
        // coluna, the scrolled widget, before ensureVisible.
        pagina.ensureVisible(excluir.center().x(), lista->viewport()->mapTo(coluna, excluir.center()).y());
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, Qt::NoModifier, excluir.center());
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, Qt::NoModifier, alterar.center());
        // Beside the icons nothing happens.
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, Qt::NoModifier,
                          excluir.center() - QPoint(150, 0));
        QCOMPARE(acionadas.size(), 2);
        // The first argument is the row, as a qsizetype, and the second is the index of the
        // action.
        QCOMPARE(acionadas.at(0).at(0).value<qsizetype>(), 989);
        QCOMPARE(acionadas.at(0).at(1).toInt(), 1);
        QCOMPARE(acionadas.at(1).at(1).toInt(), 0);

        // One card changed and the last one gone: the others stay as they were.
        QSignalSpy mudancas(lista->model(), &QAbstractItemModel::dataChanged);
        linhas[500].titulo = QStringLiteral("Alterado");
        linhas.removeLast();
        // The new list differs from the old one in row 500's title and in a missing last row.
        lista->definirLinhas(linhas);
        QCOMPARE(lista->quantidade(), 989);
        QCOMPARE(lista->linha(500).titulo, QStringLiteral("Alterado"));
        QCOMPARE(lista->linha(501).titulo, QStringLiteral("Item 502"));
        // Exactly one dataChanged, covering row 500 alone: unchanged rows are not reported again,
        // and the removed row is not reported through dataChanged.
        QCOMPARE(mudancas.size(), 1);
        QCOMPARE(mudancas.at(0).at(0).value<QModelIndex>().row(), 500);
        QCOMPARE(mudancas.at(0).at(1).value<QModelIndex>().row(), 500);
        // Losing one card shrinks the list by one card's height. If the height were 99,000, each
        // card would be 100 and the new height 98,900.
        QCOMPARE(lista->height(), altura - altura / 990);
    }

    void listaMostraAteDezEntradas_data()
    {
        QTest::addColumn<bool>("escuro");
        QTest::addColumn<int>("entradas");
        QTest::addColumn<int>("inteiras");
        for (const bool escuro : {false, true}) {
            const char *esquema = escuro ? "escuro" : "claro";
            QTest::addRow("%s, 2 entradas", esquema) << escuro << 2 << 2;
            QTest::addRow("%s, 10 entradas", esquema) << escuro << 10 << 10;
            // Fourteen entries still show only ten whole, and the rest are reached by scrolling.
            QTest::addRow("%s, 14 entradas", esquema) << escuro << 14 << 10;
        }
    }
    void listaMostraAteDezEntradas()
    {
        QFETCH(bool, escuro);
        QFETCH(int, entradas);
        QFETCH(int, inteiras);
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        // The scheme is applied before the field is built, so the drop-down and its list take that
        // scheme's look.
        tema::aplicar(*app, escuro);
        Ambiente amb;
        auto *pagina = amb.abrir<PaginaTeste>();
        auto *campo = new CampoSelecao(QStringLiteral("Forma de pagamento"), QStringLiteral("forma"));
        for (int i = 1; i <= entradas; ++i)
            campo->adicionar(QStringLiteral("%1 - Entrada de número %1").arg(i), i);
        // Selects the middle entry, such as 8 of 14, so the check does not rest on the first entry
        // being selected.
        campo->definirValor(entradas / 2 + 1);
        pagina->coluna->addWidget(campo);
        // The field only appears once the page has laid it out, so its visibility is polled.
        QTRY_VERIFY(campo->combo()->isVisible());
        QCOMPARE(teste::entradasInteirasNaLista(campo->combo()), inteiras);
        // Puts back the light scheme, so later tests do not start in dark.
        tema::aplicar(*app, false);
    }

    // A disabled button looks disabled in both schemes, the outlined and the text buttons too: it is
    // drawn otherwise than the enabled one and nowhere in the primary colour that marks an enabled
    // button.
    void botaoDesabilitadoPareceDesabilitado_data()
    {
        QTest::addColumn<bool>("escuro");
        QTest::addColumn<int>("estilo");
        for (const bool escuro : {false, true}) {
            const char *esquema = escuro ? "escuro" : "claro";
            // Styles go in as int so the data table can hold them, and are cast back to
            // EstiloBotao in the test.
            QTest::addRow("%s, contorno", esquema) << escuro << int(EstiloBotao::Contorno);
            QTest::addRow("%s, texto", esquema) << escuro << int(EstiloBotao::Texto);
            QTest::addRow("%s, preenchido", esquema) << escuro << int(EstiloBotao::Preenchido);
        }
    }
    void botaoDesabilitadoPareceDesabilitado()
    {
        QFETCH(bool, escuro);
        QFETCH(int, estilo);
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        tema::aplicar(*app, escuro);
        QWidget janela;
        auto *coluna = new QVBoxLayout(&janela);
        QPushButton *ativo = criarBotao(QStringLiteral("Salvar XML"), QStringLiteral("salvarXml"),
                                        EstiloBotao(estilo), Icone::Salvar);
        QPushButton *inativo = criarBotao(QStringLiteral("Salvar XML"), QStringLiteral("salvarXmlInativo"),
                                          EstiloBotao(estilo), Icone::Salvar);
        inativo->setEnabled(false);
        coluna->addWidget(ativo);
        coluna->addWidget(inativo);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        // Read after tema::aplicar, so this is the primary colour of the scheme under test.
        const QColor primaria = tema::esquema().primaria;
        const auto naCorPrimaria = [&primaria](QPushButton *botao) {
            const QImage imagem = botao->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int pontos = 0;
            for (int y = 0; y < imagem.height(); ++y)
                for (int x = 0; x < imagem.width(); ++x) {
                    const QColor c(imagem.pixel(x, y));
                    // A pixel counts when its red, green and blue differences from the primary add
                    // up to less than 60. For a primary of (100, 50, 200), the pixel (110, 40,
                    // 205) gives 10 + 10 + 5 = 25 and counts.
                    pontos += qAbs(c.red() - primaria.red()) + qAbs(c.green() - primaria.green()) +
                                  qAbs(c.blue() - primaria.blue()) <
                              60;
                }
            return pontos;
        };
        // The enabled button must show some primary colour, over 20 pixels, so that the zero below
        // means something.
        QVERIFY(naCorPrimaria(ativo) > 20);
        QCOMPARE(naCorPrimaria(inativo), 0);
        // Besides lacking the primary colour, the disabled button must be drawn differently from
        // the enabled one at all.
        QVERIFY(ativo->grab().toImage() != inativo->grab().toImage());
        tema::aplicar(*app, false);
    }

    // The look follows the operating system's light or dark setting while the program runs: on the
    // platform's theme change and, without one, at the next check of the setting. What is already on
    // screen in the scheme's colours follows too.
    void temaSegueOSistema()
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        bool escuro = false;
        // The lambda stands for the system setting. The test flips escuro and lets the theme code
        // read it again.
        tema::iniciar(*app, [&escuro] { return escuro; });
        QVERIFY(!tema::esquema().escuro);
        Ambiente amb;
        auto *pagina = amb.abrir<PaginaTeste>();
        // The section title takes its colour from the scheme, and it must follow the scheme after
        // a switch.
        QLabel *titulo = tituloSecao(QStringLiteral("Seção"), tema::esquema().sobreSuperficie);
        titulo->setParent(pagina->corpo());
        titulo->show();
        QVERIFY(QTest::qWaitForWindowExposed(&amb.janela));
        // Takes the highest lightness among nearly opaque pixels of the back icon at 24 px, so
        // faint anti-aliased edges do not count.
        const auto claridadeDoIcone = [pagina] {
            const QImage imagem = pagina->appBar()->botaoVoltar()->icon().pixmap(24).toImage();
            int maior = 0;
            for (int y = 0; y < imagem.height(); ++y)
                for (int x = 0; x < imagem.width(); ++x)
                    if (qAlpha(imagem.pixel(x, y)) > 200)
                        maior = qMax(maior, QColor(imagem.pixel(x, y)).lightness());
            return maior;
        };
        QVERIFY(titulo->palette().color(titulo->foregroundRole()).lightness() < 100);
        QVERIFY(claridadeDoIcone() < 100);

        escuro = true;
        QEvent mudanca(QEvent::ThemeChange);
        // Sending ThemeChange to the application stands for the platform announcing a change of
        // setting.
        QApplication::sendEvent(app, &mudanca);
        QTRY_VERIFY(tema::esquema().escuro);
        // Besides the scheme flag, the application palette itself must turn dark.
        QVERIFY(app->palette().color(QPalette::Window).lightness() < 60);
        QTRY_VERIFY(titulo->palette().color(titulo->foregroundRole()).lightness() > 150);
        QVERIFY(claridadeDoIcone() > 150);

        // No event this time: the setting is checked again within a few seconds.
        escuro = false;
        // No event is sent this time, so the change can only be found by the periodic re-read. The
        // 6-second timeout leaves room for it.
        QTRY_VERIFY_WITH_TIMEOUT(!tema::esquema().escuro, 6000);
        QTRY_VERIFY(titulo->palette().color(titulo->foregroundRole()).lightness() < 100);
        QVERIFY(claridadeDoIcone() < 100);
    }

    void temasClaroEEscuro()
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        // Dark gives a window lightness under 60, light gives one over 200.
        tema::aplicar(*app, true);
        QVERIFY(tema::esquema().escuro);
        QVERIFY(app->palette().color(QPalette::Window).lightness() < 60);
        tema::aplicar(*app, false);
        QVERIFY(!tema::esquema().escuro);
        QVERIFY(app->palette().color(QPalette::Window).lightness() > 200);
    }
};

// QTEST_MAIN builds the QApplication that the tests reach through qobject_cast on
// QCoreApplication::instance().
QTEST_MAIN(TstUiKit)
#include "tst_ui_kit.moc"
