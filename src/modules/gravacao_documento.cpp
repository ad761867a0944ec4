#include "modules/gravacao_documento.h"

#include "fiscal/guarda_transmitido.h"
#include "modules/documento_state.h"
#include "plataforma/caminhos.h"
#include "plataforma/gravacao.h"
#include "plataforma/plataforma.h"
#include "modules/dialogo_xml_bloqueado.h"


GravacaoDocumento gravarDocumentoProtegido(Pagina *pagina, const QString &caminho, const QString &xml)
{
    GravacaoDocumento r;
    r.caminho = caminhos::resolverSemCaixa(caminho);
    if (const std::optional<DadosXmlBloqueado> dados = fiscal::_verificarSeXmlJaTransmitido(r.caminho)) {
        r.bloqueado = true;
        _exibirPopupXmlBloqueado(pagina, *dados, RetornoXmlBloqueado::ParaMenu);
        return r;
    }
    if (const std::optional<QString> falha = arquivos::gravarUtf8(r.caminho, xml))
        r.erro = *falha;
    return r;
}

QCoro::Task<std::optional<QString>> pastaDasNotas(Plataforma &plataforma, QWidget *pai,
                                                  DocumentoState &estado)
{
    // A copy: QCoro's promise moves from a non-const value that is co_returned.
    std::optional<QString> pasta = estado.notasFiscaisPath;
    if (pasta && !pasta->isEmpty())
        co_return pasta;
    pasta = co_await plataforma.escolherPasta(pai);
    if (pasta)
        estado.setnotasFiscaisPath(*pasta);
    co_return pasta;
}
