#include "modules/sefaz_transmitter_nfe.h"

#include "plataforma/http.h"

#include <QtDebug>

QCoro::Task<RetornoTransmissao>
SefazTransmitterNfe::transmitir(QNetworkAccessManager &rede, QString xmlAssinado, int certificadoTipo,
                                QString certificadoA3ID, QString certificadoPath, QString senha, int tpAmb,
                                QString idToken, QString csc, QString caminhoXml, QString ipServer,
                                QString portaServer, std::chrono::milliseconds tempoLimite)
{
    qDebug().noquote() << QStringLiteral("Iniciando transmissão NFe para ambiente: ") +
                              QString::number(tpAmb);
    const QByteArray corpo = http::CorpoJson()
                                 .texto(QStringLiteral("xmlAssinado"), xmlAssinado)
                                 .numero(QStringLiteral("certificadoTipo"), certificadoTipo)
                                 .texto(QStringLiteral("certificadoA3ID"), certificadoA3ID)
                                 .texto(QStringLiteral("certificadoPath"), certificadoPath)
                                 .texto(QStringLiteral("senha"), senha)
                                 .numero(QStringLiteral("tpAmb"), tpAmb)
                                 .texto(QStringLiteral("idToken"), idToken)
                                 .texto(QStringLiteral("csc"), csc)
                                 .texto(QStringLiteral("caminhoXml"), caminhoXml)
                                 .bytes();
    co_return co_await transmissao_api::enviar(
        rede, ipServer + QLatin1Char(':') + portaServer + QStringLiteral("/api/TransmissaoNfe/enviarNFe"),
        corpo, tempoLimite);
}
