#pragma once

#include "suporte/certificado_teste.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QTcpSocket>
#include <memory>
#include <vector>

// The bodies of the stand-in's signing and transmission requests as the application's clients
// send them, for tests that call the service in-process with a certificate made at test time.
namespace teste {

// The homologation CSC, its token id and the NFC-e consultation addresses that the requests carry.
inline const QString cscHomologacao = QStringLiteral("CSC-HOMOLOGACAO-TESTE-0001");
inline const QString idTokenHomologacao = QStringLiteral("000002");
inline const QString urlQrCodeHomologacao = QStringLiteral(
    "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx");
inline const QString urlConsultaHomologacao =
    QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");

// The moment the in-process tests of the stand-in set its clock to: a minute after the emission of
// the NFC-e fixture, and of the NF-e fixture's, so that both are received in time.
inline const QDateTime recebimentoDasFixtures =
    QDateTime::fromString(QStringLiteral("2025-06-10T14:30:00-03:00"), Qt::ISODate);

// The document with the key (Id and cDV) that its own fields make: cUF, the year and month of
// dhEmi, the emitter's CNPJ or CPF, mod, serie, nNF, tpEmis and cNF.
QString comChaveDosCampos(const QString &xml);

// The document as if issued now: dhEmi the present moment in São Paulo time, and the year and month
// of its key and the key's check digit (Id and cDV) to match. For an NFC-e sent to a stand-in that
// receives it now.
QString emitidoAgora(const QString &xml);

// Signs `xml` (an NFC-e also gets its QR code) for the file `caminhoArquivo`.
QJsonObject pedidoAssinatura(const QString &xml, const CertificadoTeste &certificado,
                             const QString &caminhoArquivo);
// Sends the signed document to be authorised in `tpAmb` and written to `caminho`.
QJsonObject pedidoTransmissao(const QString &xmlAssinado, const QString &caminho,
                              const CertificadoTeste &certificado, int tpAmb = 2,
                              const QString &csc = cscHomologacao);

// Connections that each sent the head of a transmission with a body of `tamanho` bytes and then all
// of the body but its last byte, unless the service answered at the head (`respondeuNaCabeca`).
struct CorpoRetido
{
    std::unique_ptr<QTcpSocket> conexao;
    bool respondeuNaCabeca = false;
};
// `quantos` such connections to the service on `porta`, opened one after the other; a connection
// that could not be made is left out.
std::vector<CorpoRetido> reterCorpos(quint16 porta, int quantos, qint64 tamanho);

} // namespace teste
