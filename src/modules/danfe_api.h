#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorotask.h>

class DocumentoState;
class QNetworkAccessManager;

// The local service's DANFE call: the document XML goes in, the PDF comes back as Base64.

// The request body's values: the document XML, the DANFE format, the environment and the path
// of the document file.
struct PedidoDanfe
{
    QString xml;
    int tpImp = 1;
    int tpAmb = 1;
    QString path;
};

// How long the service may take to render before the call counts as failed.
inline constexpr std::chrono::milliseconds tempoLimiteDanfe{120000};

// The file to print: the loaded one (`caminhoXml`) when set, otherwise the document file of the
// access key `chave` in the notes folder `pastaNotas`, or in `pastaSemNotas` when there is none.
// Looks at the disk (a name in another case on a case-sensitive file system).
QString caminhoDocumentoDanfe(const QString &caminhoXml, const QString &pastaNotas, const QString &chave,
                              const QString &pastaSemNotas);

// The text of the file at `caminho` when it exists and reads as UTF-8 (after a transmission it
// holds the authorised XML), otherwise `xmlExibido`.
QString xmlParaImpressao(const QString &caminho, const QString &xmlExibido);

// {"xml", "tpImp", "tpAmb", "path"} in this order, as UTF-8 JSON.
QByteArray corpoRequisicaoDanfe(const PedidoDanfe &pedido);

// The state's service address, ":", its port and the DANFE path. Raises ErroTexto when a setting
// is unset or the address is not a usable http(s) address.
QUrl enderecoDanfe(const DocumentoState &estado);

// POSTs the body and returns the decoded PDF. A status other than 200 raises
// ErroAplicacao(`prefixoStatus` + the reply body); every other failure (no connection, time-out,
// a body that is not a JSON object with "pdfBase64" text in valid Base64) raises ErroTexto.
// `tempoLimite` counts from the start until the whole reply is in.
QCoro::Task<QByteArray> solicitarPdfDanfe(QNetworkAccessManager &rede, QUrl endereco, QByteArray corpo,
                                          QString prefixoStatus,
                                          std::chrono::milliseconds tempoLimite = tempoLimiteDanfe);
