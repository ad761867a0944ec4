#pragma once

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

// A Material-style modal dialog: a veil over the whole window and a card in its middle. While
// it is open nothing below it takes mouse or keyboard input. It closes with a result (the
// button's code, or `Dispensado` when the veil is tapped and the dialog allows it) and is then
// deleted.
class DialogoMaterial : public QWidget
{
    Q_OBJECT
public:
    enum Resultado { Dispensado = -1 };
    enum class Estilo { Texto, Preenchido, Contorno };

    // `sobre`: any widget of the window it covers.
    explicit DialogoMaterial(QWidget *sobre, bool fecharAoTocarFora = true);
    ~DialogoMaterial() override;

    void definirTitulo(const QString &texto, const QIcon &iconeTitulo = QIcon());
    QLabel *rotuloTitulo() const { return m_titulo; }
    // The content column of the card.
    QVBoxLayout *conteudo() const { return m_conteudo; }
    // A button at the card's foot; pressing it closes the dialog with `resultado`.
    QPushButton *adicionarBotao(const QString &texto, int resultado, Estilo estilo = Estilo::Texto);
    void definirLarguraMaxima(int largura) { m_larguraMaxima = largura; }

    void abrir();
    void concluir(int resultado);
    bool concluido() const { return m_concluido; }

signals:
    void finalizado(int resultado);

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ajustarGeometria();
    bool pertence(QObject *obj) const;

    QWidget *m_janela = nullptr;
    QWidget *m_cartao = nullptr;
    QLabel *m_titulo = nullptr;
    QVBoxLayout *m_conteudo = nullptr;
    QHBoxLayout *m_botoes = nullptr;
    QPointer<QWidget> m_focoAnterior;
    bool m_fecharAoTocarFora = true;
    bool m_concluido = false;
    int m_larguraMaxima = 560;
};

// Opens the dialog and waits for its result without a nested event loop. The dialog is deleted
// later, so the caller may still read its fields right after the wait (through a QPointer).
QCoro::Task<int> abrirDialogo(DialogoMaterial *dialogo);

// A bold or plain line of text for a dialog's content, shown as plain text (never read as markup).
QLabel *linhaDialogo(const QString &texto, bool negrito = false);
