#pragma once

#include <QString>

// The cancellation event as the cancellation screens build it, for the stand-in's tests.
namespace teste {

QString
eventoCancelamento(const QString &chave, const QString &protocolo,
                   const QString &justificativa = QStringLiteral("Venda cancelada a pedido do cliente"));

} // namespace teste
