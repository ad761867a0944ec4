#pragma once

#include <QString>
#include <type_traits>
#include <utility>
#include <variant>

namespace servico {

// Why an operation failed, in words for the operator.
struct Falha
{
    QString motivo;
};

// What an operation that can fail gives back: its value, or the failure and why. Built from a value
// (or, for `Resultado<void>`, empty) on success and from a failure otherwise. The failure is a
// `Falha` unless the caller must know more than why; any failure type has a `motivo`.
template <class T, class F = Falha> class [[nodiscard]] Resultado
{
public:
    using Valor = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    Resultado() requires std::is_void_v<T> {}
    Resultado(Valor valor) : m_estado(std::in_place_index<0>, std::move(valor)) {}
    Resultado(F falha) : m_estado(std::in_place_index<1>, std::move(falha)) {}

    bool ok() const { return m_estado.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only on success.
    const Valor &valor() const & { return std::get<0>(m_estado); }
    Valor valor() && { return std::get<0>(std::move(m_estado)); }

    // The failure, and why; only on failure.
    const F &falha() const { return std::get<1>(m_estado); }
    const QString &erro() const { return falha().motivo; }

private:
    std::variant<Valor, F> m_estado;
};

} // namespace servico
