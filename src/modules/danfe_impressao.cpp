#include "modules/danfe_impressao.h"

#include "fiscal/erros.h"
#include "fiscal/identificacao.h"
#include "modules/contexto.h"
#include "modules/documento_state.h"
#include "plataforma/plataforma.h"
#include "ui/dialogos.h"
#include "ui/progresso.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

QCoro::Task<std::optional<QString>> gerarEImprimirDanfe(QWidget *tela, Contexto &ctx,
                                                        const DocumentoState &estado,
                                                        ImpressaoDanfe impressao, QString prefixoStatus)
{
    QPointer<QWidget> self(tela);
    QPointer<DialogoMaterial> progresso;
    const auto fecharProgresso = [&progresso] {
        if (progresso && !progresso->concluido())
            progresso->concluir(0);
    };
    std::optional<QString> falha;
    try {
        // The indicator covers the screen from the start: no second print begins while the file
        // is read.
        progresso = abrirProgresso(tela);
        // The disk is looked at in a worker; the future is named before the wait (g++ 12 destroys
        // a lambda written inside a co_await expression twice).
        QFuture<PedidoDanfe> leitura =
            QtConcurrent::run([impressao, pastaNotas = estado.notasFiscaisPath.value_or(QString()),
                               chaveDoEstado = estado.chaveAcesso.value_or(QString()),
                               pastaSemNotas = ctx.plataforma.pastaDocumentos()] {
                // The file of the document shown, by the key its Id carries.
                const QString chave = fiscal::chaveDoXml(impressao.xmlExibido).value_or(chaveDoEstado);
                PedidoDanfe pedido;
                pedido.path = caminhoDocumentoDanfe(impressao.caminhoXml, pastaNotas, chave, pastaSemNotas);
                pedido.xml = xmlParaImpressao(pedido.path, impressao.xmlExibido);
                pedido.tpImp = impressao.tpImp;
                pedido.tpAmb = impressao.tpAmb;
                return pedido;
            });
        const PedidoDanfe pedido = co_await leitura;
        const QUrl endereco = enderecoDanfe(estado);
        const QByteArray pdf =
            co_await solicitarPdfDanfe(ctx.rede, endereco, corpoRequisicaoDanfe(pedido), prefixoStatus);
        fecharProgresso();
        if (!self)
            co_return std::nullopt;
        // Once the operator confirms, the indicator covers the screen again until the job is
        // handed to the system.
        Plataforma::AvisoEspera espera{[&progresso, self] {
                                           if (self)
                                               progresso = abrirProgresso(self.data());
                                       },
                                       fecharProgresso};
        const Plataforma::ResultadoImpressao resultado =
            co_await ctx.plataforma.imprimirPdf(tela, pdf, QStringLiteral("Document"), std::move(espera));
        if (resultado.resultado == Plataforma::Impressao::Falhou)
            throw ErroTexto(resultado.erro);
    } catch (const std::exception &e) {
        falha = textoDoErro(e);
    }
    fecharProgresso();
    if (!self)
        co_return std::nullopt;
    co_return falha;
}
