#pragma once

#include "fiscal/tipos.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The already-transmitted guard: a document file that holds an authorisation protocol must not be
// written over, signed or sent again.
namespace fiscal {

// Reads the file (its name resolved without regard to case) and, when its XML holds an `nProt`
// element anywhere, reports "nome" and "documento" of the recipient, "protocolo", "data" (dhEmi) and
// "total" (vNF) as written in it, each empty when missing. The file may be UTF-8 or UTF-16 (with or
// without a byte-order mark) or Latin-1: an authorised document blocks in any of them, also when
// other bytes follow its root element. A missing or unreadable file and text that is not XML report
// nothing. Never throws.
std::optional<DadosXmlBloqueado> _verificarSeXmlJaTransmitido(const QString &arquivo);

// The same check on the bytes of a file already read.
std::optional<DadosXmlBloqueado> dadosXmlTransmitido(QByteArray bytes);

// An ISO 8601 date-time as day/month/year hour:minute, the date and time as written before any
// offset (2026-01-05T09:07:03-03:00 is 05/01/2026 09:07); any other text as it stands.
QString formatarDataBr(const QString &texto);

} // namespace fiscal
