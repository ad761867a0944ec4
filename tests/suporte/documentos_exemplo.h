#pragma once

#include "plataforma/instalacao.h"

#include <QString>
#include <QStringList>

class NfceState;
class NfeState;

// States filled as an operator fills them for a realistic sale, for the builder, validator and
// schema tests.
namespace teste {

// Fallback values of an installation, each unlike the filled-in data so that a test sees where a
// value came from.
Instalacao instalacaoDosDocumentos();

// An NFC-e in homologation: emitter, a consumer with CPF and address, two items (one with CEST and
// CSOSN 500), one payment and the additional information.
void preencherNfce(NfceState &estado);

// An NF-e in production: emitter, a company recipient with address and IE, `itens` items (CSOSN
// 102, 500 and 900 in turn), freight (each CSOSN 900 item's own, and a total of those and 10.00 more),
// one payment of the whole, carrier and volumes.
void preencherNfe(NfeState &estado, int itens = 3);

// What a document says of its sale, for the screens that show or check a document: numbering,
// emitter, total, payments ("tPag=vPag", in order), change, consumer, protocol and QR-code text.
// Unset texts leave their element out.
struct NotaResumida
{
    QString mod = QStringLiteral("65");
    QString chave = QStringLiteral("35260111222333000181650010000001231102030405");
    QString nNF = QStringLiteral("123");
    QString serie = QStringLiteral("1");
    QString finNFe = QStringLiteral("1");
    QString emitente = QStringLiteral("LOJA DO DOCUMENTO LTDA");
    QString cnpj = QStringLiteral("11222333000181");
    QString vNF = QStringLiteral("49.80");
    QStringList pagamentos{QStringLiteral("01=49.80")};
    QString vTroco;
    QString destinatario; // dest/xNome with a CPF; empty: no dest
    QString protocolo;    // an nfeProc with this nProt around the NFe; empty: the NFe alone
    QString qrCode;
};
QString notaResumida(const NotaResumida &nota);

} // namespace teste
