#include "comum.h"
#include "fiscal/danfe_leitura.h"
#include "fiscal/erros.h"
#include "modules/nfce_state.h"

#include <QDateTime>

// What both DANFE screens read from a document: any XML text, loaded or signed, must give a
// screen's worth of values or nothing, never a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    fuzz::garantirAplicacao();
    const QString texto = fuzz::textoUtf8(dados, tamanho);

    const fiscal::danfe::DanfeNfe nfe = fiscal::danfe::lerDanfeNfe(texto);
    const int paginas = fiscal::danfe::contarPaginas(nfe.itens.size(), 9, 1);
    (void)fiscal::danfe::itensDaPagina(nfe.itens, paginas - 1, 9);
    (void)fiscal::danfe::desembrulharLote(texto);
    for (const auto onde : {fiscal::danfe::OndeModelo::Qualquer, fiscal::danfe::OndeModelo::Ide}) {
        try {
            (void)fiscal::danfe::lerModelo(texto, onde);
        } catch (const ErroTexto &) {
            // a text that does not parse is reported to the operator; nothing else may escape
        }
    }

    NfceState estado;
    estado.xmlAssinado = texto;
    estado.retornoXml = texto;
    const fiscal::danfe::PaginasConsulta consulta{};
    (void)fiscal::danfe::lerDanfeNfce(estado, consulta, QDateTime::fromSecsSinceEpoch(1767225600));
    return 0;
}
