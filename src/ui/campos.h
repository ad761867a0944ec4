#pragma once

#include "ui/icones.h"

#include <QColor>
#include <QVariant>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QComboBox;
class QFrame;
class QPushButton;

// Shared building blocks of the forms.

// A section title in bold (blue-grey, 15 points unless told otherwise).
QLabel *tituloSecao(const QString &texto, const QColor &cor = QColor(0x60, 0x7D, 0x8B), int pontos = 15);

// A thin horizontal divider.
QFrame *divisor();

enum class EstiloBotao { Preenchido, Contorno, Texto };

// A button with an optional icon; `objectName` lets tests find it.
QPushButton *criarBotao(const QString &texto, const QString &objectName,
                        EstiloBotao estilo = EstiloBotao::Preenchido,
                        std::optional<Icone> iconeBotao = std::nullopt, const QColor &corFundo = QColor());

// Shows each character of the field as "•".
void mascararTexto(QLineEdit *linha);

// A labelled single-line text field. The line edit carries the given objectName.
class CampoTexto : public QWidget
{
    Q_OBJECT
public:
    CampoTexto(const QString &rotulo, const QString &objectName, QWidget *parent = nullptr);

    QLineEdit *linha() const { return m_linha; }
    QString texto() const;
    void definirTexto(const QString &texto);
    void definirDica(const QString &dica);
    void definirSomenteLeitura(bool somenteLeitura);
    void definirOculto(bool oculto); // shows each character as a mask character
    // A required field reads "Obrigatório" under it while its trimmed text is empty; the rule
    // never stops a save.
    void definirObrigatorio(bool obrigatorio);
    // Shows the required-field message when it applies; true when the field is filled.
    bool validar();
    QString rotulo() const;
    QString mensagemErro() const;

signals:
    void textoAlterado(const QString &texto);

private:
    QLabel *m_rotulo = nullptr;
    QLineEdit *m_linha = nullptr;
    QLabel *m_erro = nullptr;
    bool m_obrigatorio = false;
};

// A labelled drop-down whose entries carry values.
class CampoSelecao : public QWidget
{
    Q_OBJECT
public:
    CampoSelecao(const QString &rotulo, const QString &objectName, QWidget *parent = nullptr);

    QComboBox *combo() const { return m_combo; }
    void adicionar(const QString &texto, const QVariant &valor);
    QVariant valor() const;
    // Selects the entry with this value; none selected when no entry has it.
    void definirValor(const QVariant &valor);
    QString rotulo() const;

signals:
    void valorEscolhido(const QVariant &valor);

private:
    QLabel *m_rotulo = nullptr;
    QComboBox *m_combo = nullptr;
};
