#include "comum.h"
#include "fiscal/erros.h"
#include "fiscal/importacao_txt.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "plataforma/instalacao.h"

// The four readers of the TXT export on the bytes of any file, read as Latin-1. A short line or an
// incomplete CSC pair ends the reading with an error of the program; nothing else may escape.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    fuzz::garantirAplicacao();
    const QString texto = QString::fromLatin1(fuzz::bytes(dados, tamanho));
    const QString arquivo = QStringLiteral("/nao/existe/venda.txt");
    for (const auto fim : {fiscal::FimImportacao::Editar, fiscal::FimImportacao::ValidarXml}) {
        NfceState nfce;
        NfeState nfe;
        for (DocumentoState *s :
             {static_cast<DocumentoState *>(&nfce), static_cast<DocumentoState *>(&nfe)}) {
            s->emitCNPJ = QStringLiteral("11222333000181");
            s->csc = s->idToken = QStringLiteral("1");
        }
        try {
            fiscal::importarTxt(nfce, texto, arquivo, fim, Instalacao());
        } catch (const ErroAplicacao &) {
        }
        try {
            fiscal::importarTxt(nfe, texto, arquivo, fim, Instalacao());
        } catch (const ErroAplicacao &) {
        }
    }
    return 0;
}
