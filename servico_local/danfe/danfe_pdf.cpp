#include "danfe/danfe_pdf.h"

namespace servico {

ResultadoDanfe gerarDanfePdf(const QString &, int, int)
{
    return {QByteArray(), QStringLiteral("DANFE indisponível")};
}

} // namespace servico
