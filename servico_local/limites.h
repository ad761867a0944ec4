#pragma once

#include <QtGlobal>

// Sizes that the service never goes beyond.
namespace servico {

// The body of one request. No document that came through the service is larger, so no document
// file it reads is either, and XML up to this size is parsed whole.
inline constexpr qint64 limiteCorpo = 32 * 1024 * 1024;
// The head of one request.
inline constexpr qsizetype limiteCabecalhos = 64 * 1024;
// An A1 certificate file: a PKCS#12 of a key, its certificate and a chain is a few kilobytes.
inline constexpr qint64 limiteCertificado = 1024 * 1024;
// The events of one envEvento lot, as the layout allows.
inline constexpr int maximoEventosPorLote = 20;

} // namespace servico
