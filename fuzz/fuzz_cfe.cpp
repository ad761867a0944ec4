#include "comum.h"
#include "fiscal/erros.h"
#include "fiscal/importacao_cfe.h"
#include "modules/nfce_state.h"

// The CF-e SAT reading on any text: a text that is not XML or lacks a required element ends the
// reading with an error of the program; nothing else may escape.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    fuzz::garantirAplicacao();
    const fiscal::ConfiguracaoAnotada anotada{1, QStringLiteral("C"), QStringLiteral("1"), {}, {}};
    for (const auto fim : {fiscal::FimImportacao::Editar, fiscal::FimImportacao::ValidarXml}) {
        try {
            const fiscal::LeituraCfe cfe(fuzz::textoUtf8(dados, tamanho));
            if (!cfe.ehCfe())
                return 0;
            NfceState estado;
            (void)cfe.itensComNcmInvalido();
            cfe.preencher(estado, anotada, fim);
            (void)cfe.informacaoComplementar();
        } catch (const ErroAplicacao &) {
        }
    }
    return 0;
}
