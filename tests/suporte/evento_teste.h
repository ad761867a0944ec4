#pragma once

#include <QString>

// The cancellation event as the cancellation screens build it, for the stand-in's tests.
namespace teste {

// `cnpj`: the author's; the emitter of the fixtures by default.
QString
eventoCancelamento(const QString &chave, const QString &protocolo,
                   const QString &justificativa = QStringLiteral("Venda cancelada a pedido do cliente"),
                   const QString &cnpj = QStringLiteral("11222333000181"));

} // namespace teste
