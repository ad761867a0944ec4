#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

// Errors of the program and how they read on screen. An error the program raises with a message
// of its own (`ErroAplicacao`) reads "Exception: " and the message; an error raised as a bare
// message text (`ErroTexto`) reads as the message alone; any other error (of the platform or a
// library) reads as its own text.
class ErroAplicacao : public std::runtime_error {
public:
    explicit ErroAplicacao(const QString &mensagem)
        : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem) {}
    const QString &mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

class ErroTexto : public std::runtime_error {
public:
    explicit ErroTexto(const QString &mensagem)
        : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem) {}
    const QString &mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

// The text that follows a prefix such as "Erro: " when the error is shown.
inline QString textoDoErro(const std::exception &erro)
{
    if (const auto *app = dynamic_cast<const ErroAplicacao *>(&erro))
        return QStringLiteral("Exception: ") + app->mensagem();
    if (const auto *texto = dynamic_cast<const ErroTexto *>(&erro))
        return texto->mensagem();
    return QString::fromUtf8(erro.what());
}
