#pragma once

#include <QString>
#include <type_traits>
#include <utility>
#include <variant>

// Why an operation failed, in words fit to be shown after a prefix of the caller.
struct Falha
{
    QString motivo;
};

// What an operation that can fail gives back: its value, or the failure and why. Built from a value
// (or, for `Resultado<void>`, empty) on success and from a `Falha` otherwise:
//
//     Resultado<QString> ler(...) { ...; if (!ok) return Falha{motivo}; return texto; }
//     if (const auto lido = ler(...); !lido) mostrar(lido.erro()); else usar(lido.valor());
template <class T> class [[nodiscard]] Resultado
{
public:
    using Valor = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    Resultado() requires std::is_void_v<T> {}
    Resultado(Valor valor) : m_estado(std::in_place_index<0>, std::move(valor)) {}
    Resultado(Falha falha) : m_estado(std::in_place_index<1>, std::move(falha)) {}

    bool ok() const { return m_estado.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only on success.
    const Valor &valor() const & { return std::get<0>(m_estado); }
    Valor valor() && { return std::get<0>(std::move(m_estado)); }

    // Why it failed; only on failure.
    const QString &erro() const { return std::get<1>(m_estado).motivo; }

private:
    std::variant<Valor, Falha> m_estado;
};
