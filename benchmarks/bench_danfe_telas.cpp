// A page change on the DANFE screens showing a 990-item document.
#include "comum_bench.h"
#include "danfe_itens.h"
#include "modules/danfe_renderer_nfe_page.h"
#include "modules/danfe_renderer_page.h"
#include "suporte/ambiente.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

namespace {

// The fixture whose first item carries `kb` kilobytes of additional product information, which the
// screens do not show: 990 copies make a document of that many megabytes.
QString comInformacaoLonga(QString xml, int kb)
{
    if (kb > 0)
        xml.insert(xml.indexOf(QLatin1String("</det>")), QStringLiteral("<infAdProd>") +
                                                             QString(kb * 1024, QLatin1Char('x')) +
                                                             QStringLiteral("</infAdProd>"));
    return xml;
}

// Forward and back in turn, each change drawn on screen before the next; the argument is the
// kilobytes of additional information of each item.
template <class Tela>
void trocarPagina(benchmark::State &estado, DocumentoState &(*documento)(Ambiente &), const char *arquivo)
{
    Ambiente amb;
    const QString xml =
        documentoComItens(comInformacaoLonga(fixtureBench(arquivo), int(estado.range(0))), 990, 7);
    documento(amb).xmlAssinado = xml;
    Tela *tela = amb.abrir<Tela>();
    QCoreApplication::processEvents();
    if constexpr (requires { tela->lendo(); }) {
        if (!QTest::qWaitFor([tela] { return !tela->lendo(); }, 60000))
            return estado.SkipWithError("the document was not read");
    }
    bool avancar = true;
    for (auto _ : estado) {
        auto *botao = tela->template findChild<QToolButton *>(avancar ? QStringLiteral("proximaPagina")
                                                                      : QStringLiteral("paginaAnterior"));
        if (!botao) {
            estado.SkipWithError("sem paginador");
            return;
        }
        botao->click();
        QCoreApplication::processEvents();
        tela->repaint();
        avancar = !avancar;
    }
    estado.counters["bytes_xml"] = double(xml.toUtf8().size());
}

DocumentoState &nfce(Ambiente &amb)
{
    return amb.nfce;
}
DocumentoState &nfe(Ambiente &amb)
{
    return amb.nfe;
}

void paginaNfce(benchmark::State &estado)
{
    trocarPagina<DanfeRendererPage>(estado, nfce, "tela_nfce_assinada.xml");
}
void paginaNfe(benchmark::State &estado)
{
    trocarPagina<DanfeRendererNfePage>(estado, nfe, "tela_nfe_autorizada.xml");
}

} // namespace

BENCHMARK(paginaNfce)->Arg(0)->Arg(19)->Unit(benchmark::kMillisecond);
BENCHMARK(paginaNfe)->Arg(0)->Arg(19)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return executarBenchmarks<QApplication>(argc, argv);
}
