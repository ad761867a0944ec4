#include "comum.h"
#include "fiscal/guarda_transmitido.h"

// The already-transmitted check on the bytes of any file, and the date format of its dialog.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    fuzz::garantirAplicacao();
    const QByteArray bytes = fuzz::bytes(dados, tamanho);
    if (const auto bloqueado = fiscal::dadosXmlTransmitido(bytes))
        (void)fiscal::formatarDataBr(bloqueado->value(QStringLiteral("data")));
    (void)fiscal::formatarDataBr(QString::fromUtf8(bytes.left(64)));
    return 0;
}
