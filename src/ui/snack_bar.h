#pragma once

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

struct OpcoesSnackBar
{
    QColor fundo;               // the default dark snack-bar colour when not set
    int duracaoMs = 4000;       // how long it stays
    QString acaoTexto;          // an action button at the end ("OK"); none when empty
    std::function<void()> acao; // what the action does before the snack bar closes
    QIcon icone;                // a leading icon
};

// Floating snack bars at the bottom of a window, one at a time in the order they were asked
// for, each for its duration (an action closes it at once). They belong to the window, not to a
// screen, so a message shown just before a screen closes stays visible over the screen below.
class SnackBarHost : public QWidget
{
    Q_OBJECT
public:
    // The host of the window `qualquer` belongs to, created on first use.
    static SnackBarHost *de(QWidget *qualquer);

    void mostrar(const QString &texto, const OpcoesSnackBar &opcoes);
    // The text on screen now (empty when none).
    QString textoAtual() const;
    // Every text shown or waiting, in order: what the operator has been told.
    const QStringList &historico() const { return m_historico; }
    // Closes the current snack bar; the next one, if any, follows.
    void fecharAtual();

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    explicit SnackBarHost(QWidget *janela);
    void exibirProximo();
    void reposicionar();

    struct Pedido
    {
        QString texto;
        OpcoesSnackBar opcoes;
    };
    QQueue<Pedido> m_fila;
    QStringList m_historico;
    QWidget *m_cartao = nullptr;
    QLabel *m_texto = nullptr;
    QLabel *m_icone = nullptr;
    QPushButton *m_acao = nullptr;
    QTimer *m_timer = nullptr;
    std::function<void()> m_acaoAtual;
    bool m_visivel = false;
};

// Shows a snack bar over the window of `tela`.
void mostrarSnackBar(QWidget *tela, const QString &texto, const OpcoesSnackBar &opcoes = {});
