#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

// Errors the program raises for a screen to show, each with the text it reads as on screen (after
// the screen's own prefix such as "Erro: "). An error of the platform or of a library reads as its
// own text. A routine whose caller decides what to do with a failure returns a `Resultado` instead
// (plataforma/resultado.h).
class ErroDoPrograma : public std::runtime_error
{
public:
    // The message it was raised with; also what what() gives, as UTF-8.
    const QString &mensagem() const { return m_mensagem; }
    // How it reads on screen.
    const QString &texto() const { return m_texto; }

protected:
    ErroDoPrograma(const QString &prefixo, const QString &mensagem)
        : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem), m_texto(prefixo + mensagem)
    {}

private:
    QString m_mensagem;
    QString m_texto;
};

// An error with a message of the program's own: reads "Exception: " and the message.
class ErroAplicacao final : public ErroDoPrograma
{
public:
    explicit ErroAplicacao(const QString &mensagem) : ErroDoPrograma(QStringLiteral("Exception: "), mensagem)
    {}
};

// An error raised as a bare message text: reads as the message alone.
class ErroTexto final : public ErroDoPrograma
{
public:
    explicit ErroTexto(const QString &mensagem) : ErroDoPrograma(QString(), mensagem) {}
};

// The text that follows a prefix such as "Erro: " when the error is shown.
inline QString textoDoErro(const std::exception &erro)
{
    if (const auto *proprio = dynamic_cast<const ErroDoPrograma *>(&erro))
        return proprio->texto();
    return QString::fromUtf8(erro.what());
}
