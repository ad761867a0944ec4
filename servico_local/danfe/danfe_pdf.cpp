#include "danfe_pdf.h"

#include "documento_danfe.h"
#include "layouts_danfe.h"

#include <QGuiApplication>

namespace servico {

ResultadoDanfe gerarDanfePdf(const QString &xml, int tpImp, int tpAmb)
{
    // Text and fonts need the graphical application object; without it Qt would abort.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {.erro = QStringLiteral("O DANFE precisa de uma QGuiApplication para desenhar o PDF.")};

    const danfe::LeituraDanfe leitura = danfe::lerDocumentoDanfe(xml);
    if (!leitura.documento)
        return {.erro = leitura.erro, .documentoRecusado = true};
    const danfe::DocumentoDanfe &documento = *leitura.documento;

    // A document of homologation is marked even when the request says production: printing it
    // as a valid document would be wrong.
    const bool homologacao = tpAmb == 2 || documento.tpAmb == QLatin1String("2");

    // The model decides the layout; tpImp 1 and 2 both give the A4 portrait DANFE of the NF-e.
    (void)tpImp;
    const QByteArray pdf = documento.modelo == QLatin1String("65")
                               ? danfe::desenharNfce(documento, homologacao)
                               : danfe::desenharNfe(documento, homologacao);
    if (pdf.isEmpty())
        return {.erro = QStringLiteral("Não foi possível desenhar o PDF do DANFE.")};
    return {.pdf = pdf};
}

} // namespace servico
