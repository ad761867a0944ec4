#pragma once

#include "menu/menu_principal.h"
#include "modules/documento_state.h"
#include "suporte/ambiente.h"
#include "suporte/widgets_teste.h"
#include "ui/dialogos.h"
#include "ui/lista_linhas.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

// Driving a form the way an operator does: typing into its fields, choosing drop-down entries with
// the keyboard, pressing its buttons, and reading back what it shows.
namespace teste {

inline void digitar(QObject *raiz, const QString &nome, const QString &valor)
{
    QLineEdit *linha = filho<QLineEdit>(raiz, nome);
    linha->setFocus();
    linha->selectAll();
    QTest::keyClick(linha, Qt::Key_Delete);
    // Key clicks carry Latin-1 letters only; an accented letter goes as the text of its key event.
    for (const QChar c : valor) {
        if (c.unicode() < 0x80)
            QTest::keyClick(linha, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, linha, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The entry's text shown by the drop-down (empty when none is shown).
inline QString escolhido(QObject *raiz, const QString &nome)
{
    return filho<QComboBox>(raiz, nome)->currentText();
}

// Moves the drop-down to the entry with the arrow keys, as an operator does.
inline void escolher(QObject *raiz, const QString &nome, const QString &entrada)
{
    auto *combo = filho<QComboBox>(raiz, nome);
    const int alvo = combo->findText(entrada);
    QVERIFY2(alvo >= 0, qPrintable(entrada));
    combo->setFocus();
    for (int i = 0; i <= combo->count() && combo->currentIndex() != alvo; ++i)
        QTest::keyClick(combo, combo->currentIndex() < alvo ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(combo->currentIndex(), alvo);
}

// Texts of the labels of a list line (title, lines, highlighted line), in order.
inline QStringList textosDaLinha(QWidget *raiz, const QString &nome)
{
    QStringList r;
    for (QLabel *l : filho<QWidget>(raiz, nome)->findChildren<QLabel *>())
        r.append(l->text());
    return r;
}

// The texts of a card of a long list (title, lines, highlighted line), in order, as it draws them;
// empty when the list has no such card.
inline QStringList textosDoCartao(QWidget *raiz, const QString &lista, qsizetype indice)
{
    auto *l = filho<ListaDeLinhas>(raiz, lista);
    if (indice < 0 || indice >= l->quantidade())
        return {};
    return l->linha(indice).textos();
}

// Taps the icon of the named action of a card of a long list, as an operator does: the page
// scrolls to the card, then the click lands on the icon.
inline void acionarCartao(QWidget *raiz, const QString &lista, qsizetype indice, const QString &acao)
{
    auto *l = filho<ListaDeLinhas>(raiz, lista);
    const QRect alvo = l->retanguloDaAcao(indice, acao);
    QVERIFY2(!alvo.isEmpty(), qPrintable(QStringLiteral("%1 do cartão %2").arg(acao).arg(indice)));
    for (QWidget *w = l->parentWidget(); w; w = w->parentWidget()) {
        if (auto *rolagem = qobject_cast<QScrollArea *>(w)) {
            if (rolagem->widget()) {
                const QPoint centro = l->viewport()->mapTo(rolagem->widget(), alvo.center());
                rolagem->ensureVisible(centro.x(), centro.y());
            }
            break;
        }
    }
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, alvo.center());
}

// The main menu, and over it the screen that its entry `item` ("menuItem2", ...) opens, after the
// screen's first frame.
template <class Tela> Tela *abrirPeloMenu(Ambiente &amb, const QString &item)
{
    auto *menu = amb.abrir<MenuPrincipal>(MenuPrincipal::entradasPadrao());
    QTest::mouseClick(filho<QPushButton>(menu, item), Qt::LeftButton);
    auto *tela = qobject_cast<Tela *>(amb.paginaAtual());
    if (!tela)
        qFatal("a entrada %s não abriu a tela esperada", qPrintable(item));
    QTest::qWait(10);
    return tela;
}

// The settings a start-up leaves in a state: emitter, certificate, environment with CSC and token
// for both environments, the local service. Stored directly, as the settings loader does.
inline void configurar(DocumentoState &s, int tpAmb, const std::optional<QString> &pastaNotas = std::nullopt)
{
    s.emitXNome = QStringLiteral("PADARIA BOM GOSTO LTDA");
    s.emitCNPJ = QStringLiteral("11.222.333/0001-81");
    s.emitIE = QStringLiteral("111.111.111.111");
    s.certificadoTipo = 1;
    s.certificadoPath = QStringLiteral("C:\\certificados\\empresa.pfx");
    s.tpAmb = tpAmb;
    s.csc = QStringLiteral("CSC-PRODUCAO-0001");
    s.idToken = QStringLiteral("000001");
    s.cscHomo = QStringLiteral("CSC-HOMOLOGA-0002");
    s.idTokenHomo = QStringLiteral("000002");
    s.ipServer = QStringLiteral("http://127.0.0.1");
    s.portaServer = QStringLiteral("5000");
    s.notasFiscaisPath = pastaNotas;
}

// A number, a series and one item in the state, which the form shows when it opens: what every
// document needs, for the tests of the form's other sections.
inline void documentoMinimo(DocumentoState &s)
{
    s.nNF = QStringLiteral("1");
    s.serie = QStringLiteral("1");
    s.produtos = QList<ProdutoItem>{{{QStringLiteral("codigo"), QStringLiteral("1")},
                                     {QStringLiteral("descricao"), QStringLiteral("PAO DE QUEIJO")},
                                     {QStringLiteral("ncm"), QStringLiteral("19059090")},
                                     {QStringLiteral("cfop"), QStringLiteral("5102")},
                                     {QStringLiteral("unidade"), QStringLiteral("UN")},
                                     {QStringLiteral("quantidade"), QStringLiteral("1")},
                                     {QStringLiteral("valor"), QStringLiteral("10.00")},
                                     {QStringLiteral("csosn"), QStringLiteral("102")}}};
}

// Answers the dialog on top with the given texts in its fields (by objectName) and presses the
// button with objectName `botao`.
inline void responderDialogoEm(const JanelaPrincipal &janela, const QMap<QString, QString> &campos,
                               const QString &botao = QStringLiteral("confirmarDialogo"))
{
    QTRY_VERIFY(dialogoAbertoEm(janela));
    DialogoMaterial *d = dialogoAbertoEm(janela);
    for (auto it = campos.cbegin(); it != campos.cend(); ++it)
        digitar(d, it.key(), it.value());
    QTest::mouseClick(filho<QPushButton>(d, botao), Qt::LeftButton);
    QTRY_VERIFY(!dialogoAbertoEm(janela));
}

inline void responderDialogo(Ambiente &amb, const QMap<QString, QString> &campos,
                             const QString &botao = QStringLiteral("confirmarDialogo"))
{
    responderDialogoEm(amb.janela, campos, botao);
}

} // namespace teste
