#include "modules/danfe_impressao.h"

#include "fiscal/erros.h"
#include "plataforma/plataforma.h"
#include "modules/contexto.h"
#include "ui/dialogos.h"
#include "ui/progresso.h"

#include <QPointer>

PedidoDanfe montarPedidoDanfe(Contexto &ctx, const DocumentoState &estado, const QString &caminhoXml,
                              const QString &xmlExibido, int tpImp, int tpAmb)
{
    PedidoDanfe pedido;
    pedido.path = caminhoDocumentoDanfe(caminhoXml, estado, ctx.plataforma.pastaDocumentos());
    pedido.xml = xmlParaImpressao(pedido.path, xmlExibido);
    pedido.tpImp = tpImp;
    pedido.tpAmb = tpAmb;
    return pedido;
}

QCoro::Task<std::optional<QString>> gerarEImprimirDanfe(QWidget *tela, Contexto &ctx,
                                                        const DocumentoState &estado, PedidoDanfe pedido,
                                                        QString prefixoStatus)
{
    QPointer<QWidget> self(tela);
    QPointer<DialogoMaterial> progresso;
    const auto fecharProgresso = [&progresso] {
        if (progresso && !progresso->concluido())
            progresso->concluir(0);
    };
    std::optional<QString> falha;
    try {
        const QUrl endereco = enderecoDanfe(estado);
        progresso = abrirProgresso(tela);
        const QByteArray pdf =
            co_await solicitarPdfDanfe(ctx.rede, endereco, corpoRequisicaoDanfe(pedido), prefixoStatus);
        fecharProgresso();
        if (!self)
            co_return std::nullopt;
        const Plataforma::ResultadoImpressao impressao =
            co_await ctx.plataforma.imprimirPdf(tela, pdf, QStringLiteral("Document"));
        if (impressao.resultado == Plataforma::Impressao::Falhou)
            throw ErroTexto(impressao.erro);
    } catch (const std::exception &e) {
        falha = textoDoErro(e);
    }
    fecharProgresso();
    if (!self)
        co_return std::nullopt;
    co_return falha;
}
