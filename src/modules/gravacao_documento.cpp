#include "modules/gravacao_documento.h"

#include "fiscal/erros.h"
#include "modules/dialogo_xml_bloqueado.h"
#include "modules/documento_state.h"
#include "plataforma/caminhos.h"
#include "plataforma/gravacao.h"
#include "plataforma/plataforma.h"

#include <QCoroFuture>
#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>

using namespace dialogos_documento;

namespace {

// The guard's check of an existing file. An error of the check itself does not stop the write: it
// goes to the debug console and the file counts as not transmitted.
std::optional<DadosXmlBloqueado> verificarExistente(const VerificacaoTransmitido &verificar,
                                                    const QString &caminho)
{
    const QString prefixo = QStringLiteral("Erro ao verificar arquivo existente: ");
    try {
        return verificar(caminho);
    } catch (const std::exception &e) {
        qDebug().noquote() << prefixo + textoDoErro(e);
    } catch (...) {
        qDebug().noquote() << prefixo + QStringLiteral("erro desconhecido");
    }
    return std::nullopt;
}

} // namespace

GravacaoDocumento gravarDocumentoProtegido(Pagina *pagina, const QString &caminho, const QString &xml,
                                           const VerificacaoTransmitido &verificar)
{
    GravacaoDocumento r;
    r.caminho = caminhos::resolverSemCaixa(caminho);
    if (const std::optional<DadosXmlBloqueado> dados = verificarExistente(verificar, r.caminho)) {
        r.bloqueado = true;
        _exibirPopupXmlBloqueado(pagina, *dados, RetornoXmlBloqueado::ParaMenu);
        return r;
    }
    if (const Resultado<void> gravado = arquivos::gravarUtf8(r.caminho, xml); !gravado)
        r.erro = gravado.erro();
    return r;
}

QCoro::Task<std::optional<DadosXmlBloqueado>> verificarTransmitidoNoTrabalho(QString caminho)
{
    // A named future: GCC 12 destroys a temporary of a co_await expression twice.
    auto trabalho = QtConcurrent::run([caminho] { return fiscal::_verificarSeXmlJaTransmitido(caminho); });
    co_return co_await trabalho;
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

QCoro::Task<std::optional<QString>> escolherXmlNasNotas(Plataforma &plataforma, QWidget *pai,
                                                        const DocumentoState &estado)
{
    const QString pasta = estado.notasFiscaisPath.value_or(QString());
    co_return co_await plataforma.escolherArquivo(pai, QStringLiteral("xml"), pasta);
}
