// The longest stall of the window's thread during each of the operator's actions, for a document of
// 10, 100 and 990 items: the real screens, offscreen, with the stand-in local service where they
// reach it. A timer ticks every millisecond on the window's thread while the action runs from its
// click to the result on screen; the figure is the longest gap between two ticks ("travamento_ms",
// the worst iteration).

#include "comum_bench.h"
#include "danfe_itens.h"
#include "modules/danfe_renderer_nfe_page.h"
#include "modules/danfe_renderer_page.h"
#include "modules/entrada_dados_nfe_page.h"
#include "modules/entrada_dados_page.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "modules/sefaz_transmitter_nfe_page.h"
#include "modules/tela_assinatura.h"
#include "modules/tela_transmissao.h"
#include "modules/xml_gerador_nfe_page.h"
#include "modules/xml_gerador_page.h"
#include "modules/xml_signer_nfe_page.h"
#include "modules/xml_validator_nfe_page.h"
#include "suporte/ambiente.h"
#include "suporte/arquivos.h"
#include "suporte/certificado_teste.h"
#include "suporte/documentos_exemplo.h"
#include "suporte/exportacao_txt.h"
#include "suporte/servico_processo.h"
#include "ui/dialogos.h"
#include "ui/lista_linhas.h"
#include "ui/navegacao.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

// Runs `acao` from the event loop, as a click runs, and turns the loop until `pronto` holds and
// the result has been drawn; gives the longest gap between two ticks of a 1 ms timer meanwhile, in
// milliseconds (a negative number when `pronto` never held).
double travamentoAte(const std::function<void()> &acao, const std::function<bool()> &pronto)
{
    QElapsedTimer relogio;
    relogio.start();
    const MedidorDeParada medidor;
    QTimer::singleShot(0, acao);
    while (!pronto()) {
        if (relogio.elapsed() > 120000)
            return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const qint64 depois = relogio.elapsed() + 30; // the result's frame
    while (relogio.elapsed() < depois)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return medidor.maiorMs();
}

void clicar(QObject *raiz, const char *nome)
{
    if (auto *b = raiz->findChild<QAbstractButton *>(QString::fromLatin1(nome)))
        b->click();
}

// Everything the actions need: the screens' environment with an installation that reaches the
// stand-in service, a test certificate, the NF-e state set up for homologation, and the TXT export
// of the document.
struct Bancada
{
    Ambiente amb;
    ServicoLocalProcesso servico{amb.pastaTemporaria.filePath(QStringLiteral("estado-servico"))};
    teste::CertificadoTeste certificado;
    QString pastaNotas;
    QString txt;
    QString exportacao;
    bool pronta = false;

    explicit Bancada(int itens)
    {
        certificado = teste::criarCertificado(amb.pastaTemporaria.path());
        if (!certificado.ok || !servico.iniciar())
            return;
        amb.instalacao.servicoPorta = servico.porta();
        pastaNotas = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        NfeState &e = amb.nfe;
        e.tpAmb = 2;
        e.csc = QStringLiteral("CSC-PRODUCAO");
        e.idToken = QStringLiteral("000001");
        e.cscHomo = QStringLiteral("CSC-HOMOLOGACAO");
        e.idTokenHomo = QStringLiteral("000002");
        e.notasFiscaisPath = pastaNotas;
        e.certificadoTipo = 1;
        e.certificadoPath = certificado.pfx;
        e.certificadoSenha = certificado.senha;
        e.ipServer = QStringLiteral("http://127.0.0.1");
        e.portaServer = QString::number(servico.porta());
        txt = amb.pastaTemporaria.filePath(QStringLiteral("venda.txt"));
        exportacao = teste::exportacaoNfe(itens);
        teste::escrever(txt, exportacao.toLatin1());
        pronta = true;
    }

    // The export under another document number (the service authorises a key once).
    void numerar(int numero)
    {
        QString texto = exportacao;
        texto.replace(QStringLiteral("|55|1|456|"), QStringLiteral("|55|1|%1|").arg(numero));
        teste::escrever(txt, texto.toLatin1());
    }

    QString arquivoDocumento() const
    {
        return QDir(pastaNotas)
            .filePath(QStringLiteral("NFe") + amb.nfe.chaveAcesso.value_or(QString()) +
                      QStringLiteral(".xml"));
    }

    // "Importar TXT / Validar XML" on the NF-e validation screen, once: the document is the
    // state's generated XML and its file.
    bool importar(XmlValidatorNfePage *tela)
    {
        amb.plataforma.proximoArquivo = txt;
        const qsizetype avisos = amb.snackBars().size();
        return travamentoAte([tela] { clicar(tela, "importarTxtValidarXml"); },
                             [&] { return amb.snackBars().size() > avisos; }) >= 0 &&
               tela->_xmlValido;
    }

    // The signing screen, opened and signed; closes it again.
    double assinar()
    {
        QPointer<TelaAssinatura> tela;
        const double t = travamentoAte(
            [&] {
                tela = new XmlSignerNfePage(amb.contexto());
                amb.janela.navegacao().abrir(tela);
            },
            [&] {
                auto *b = tela ? tela->findChild<QPushButton *>(QStringLiteral("transmitirSefaz")) : nullptr;
                return b && b->isEnabled();
            });
        if (tela)
            tela->fechar();
        return t;
    }
};

void importarTxt(benchmark::State &estado)
{
    Bancada b(int(estado.range(0)));
    if (!b.pronta)
        return estado.SkipWithError("the stand-in service or the certificate did not start");
    auto *tela = b.amb.abrir<XmlValidatorNfePage>();
    double pior = 0;
    for (auto _ : estado) {
        b.amb.plataforma.proximoArquivo = b.txt;
        const qsizetype avisos = b.amb.snackBars().size();
        pior = qMax(pior, travamentoAte([tela] { clicar(tela, "importarTxtValidarXml"); },
                                        [&] { return b.amb.snackBars().size() > avisos; }));
    }
    if (!tela->_xmlValido)
        estado.SkipWithError("the imported document is not valid");
    estado.counters["travamento_ms"] = pior;
}

void validarXml(benchmark::State &estado)
{
    Bancada b(int(estado.range(0)));
    if (!b.pronta)
        return estado.SkipWithError("the stand-in service or the certificate did not start");
    auto *tela = b.amb.abrir<XmlValidatorNfePage>();
    if (!b.importar(tela))
        return estado.SkipWithError("the import failed");
    const QString xml = b.arquivoDocumento();
    double pior = 0;
    for (auto _ : estado) {
        b.amb.plataforma.proximoArquivo = xml;
        tela->_xmlNormalizado.reset();
        pior = qMax(pior, travamentoAte([tela] { clicar(tela, "selecionarXml"); },
                                        [tela] { return tela->_xmlNormalizado.has_value(); }));
    }
    estado.counters["travamento_ms"] = pior;
}

void assinar(benchmark::State &estado)
{
    Bancada b(int(estado.range(0)));
    if (!b.pronta)
        return estado.SkipWithError("the stand-in service or the certificate did not start");
    auto *validacao = b.amb.abrir<XmlValidatorNfePage>();
    if (!b.importar(validacao))
        return estado.SkipWithError("the import failed");
    double pior = 0;
    for (auto _ : estado)
        pior = qMax(pior, b.assinar());
    estado.counters["travamento_ms"] = pior;
}

void transmitir(benchmark::State &estado)
{
    Bancada b(int(estado.range(0)));
    if (!b.pronta)
        return estado.SkipWithError("the stand-in service or the certificate did not start");
    auto *validacao = b.amb.abrir<XmlValidatorNfePage>();
    double pior = 0;
    int numero = 500;
    for (auto _ : estado) {
        // A new document each time, imported and signed outside the figure.
        estado.PauseTiming();
        b.numerar(++numero);
        const bool pronto = b.importar(validacao) && b.assinar() >= 0;
        estado.ResumeTiming();
        if (!pronto)
            return estado.SkipWithError("the import or the signing failed");
        QPointer<TelaTransmissao> tela;
        pior =
            qMax(pior, travamentoAte(
                           [&] {
                               tela = new SefazTransmitterNfePage(b.amb.contexto());
                               b.amb.janela.navegacao().abrir(tela);
                           },
                           [&] { return tela && !tela->transmitindo() && tela->resultado().has_value(); }));
        if (!tela || tela->resultado()->value(QStringLiteral("status")) != QLatin1String("100")) {
            const QByteArray motivo =
                tela ? tela->resultado()->value(QStringLiteral("motivo")).toUtf8() : QByteArray();
            return estado.SkipWithError(("the transmission was not authorised: " + motivo).constData());
        }
        tela->fechar();
    }
    estado.counters["travamento_ms"] = pior;
}

// The DANFE screen of the authorised document: opening it, then paging through its items.
void danfe(benchmark::State &estado, bool paginar)
{
    Bancada b(int(estado.range(0)));
    if (!b.pronta)
        return estado.SkipWithError("the stand-in service or the certificate did not start");
    auto *validacao = b.amb.abrir<XmlValidatorNfePage>();
    if (!b.importar(validacao) || b.assinar() < 0)
        return estado.SkipWithError("the import or the signing failed");
    QPointer<DanfeRendererNfePage> tela;
    const auto abrir = [&] {
        tela = new DanfeRendererNfePage(b.amb.contexto());
        b.amb.janela.navegacao().abrir(tela);
    };
    const auto aberta = [&] { return tela && tela->isVisible() && !tela->lendo(); };
    double pior = 0;
    if (paginar && travamentoAte(abrir, aberta) < 0)
        return estado.SkipWithError("the DANFE screen did not open");
    for (auto _ : estado) {
        if (!paginar) {
            pior = qMax(pior, travamentoAte(abrir, aberta));
            tela->fechar();
            continue;
        }
        const int antes = tela->paginaAtual();
        auto *proxima = tela->findChild<QAbstractButton *>(QStringLiteral("proximaPagina"));
        const char *botao = proxima && proxima->isEnabled() ? "proximaPagina" : "paginaAnterior";
        pior = qMax(pior, travamentoAte([&] { clicar(tela, botao); },
                                        [&] { return !tela || tela->paginaAtual() != antes; }));
    }
    estado.counters["travamento_ms"] = pior;
}

void abrirDanfe(benchmark::State &estado)
{
    danfe(estado, false);
}

void paginarDanfe(benchmark::State &estado)
{
    danfe(estado, true);
}

// The NFC-e of the tests with `itens` items (its two in turn under new codes) and one payment of
// the whole.
void preencherNfce(NfceState &e, int itens)
{
    teste::preencherNfce(e);
    e.cscHomo = QStringLiteral("CSC-HOMOLOGACAO");
    e.idTokenHomo = QStringLiteral("000002");
    const QList<ProdutoItem> modelo = e.produtos.value_or(QList<ProdutoItem>());
    QList<ProdutoItem> lista;
    double total = 0;
    for (int n = 0; n < itens; ++n) {
        ProdutoItem item = modelo.at(n % modelo.size());
        item.insert(QStringLiteral("codigo"), QString::number(n + 1));
        total += item.value(QStringLiteral("quantidade")).toDouble() *
                 item.value(QStringLiteral("valor")).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        lista.append(item);
    }
    e.setProdutos(lista);
    e.setPagamentos({{{QStringLiteral("tPag"), QStringLiteral("01")},
                      {QStringLiteral("vPag"), QString::number(total, 'f', 2)}}});
}

// A screen opened over the others; the figure runs from the tap that opens it to its contents on
// screen (`pronta`). Each iteration opens a new one and closes it again.
template <class Tela>
void abrirTela(benchmark::State &estado, Ambiente &amb, const std::function<bool(Tela *)> &pronta)
{
    amb.mostrarJanela();
    double pior = 0;
    for (auto _ : estado) {
        QPointer<Tela> tela;
        const double t = travamentoAte(
            [&] {
                tela = new Tela(amb.contexto());
                amb.janela.navegacao().abrir(tela);
            },
            [&] { return tela && tela->isVisible() && pronta(tela); });
        if (t < 0)
            return estado.SkipWithError("the screen did not show its contents");
        pior = qMax(pior, t);
        tela->fechar();
        QCoreApplication::processEvents();
    }
    estado.counters["travamento_ms"] = pior;
}

bool mostraOsItens(FormularioDocumento *tela, qsizetype itens)
{
    auto *lista = tela->findChild<ListaDeLinhas *>(QStringLiteral("listaProdutos"));
    return tela->produtos().size() == itens && lista && lista->quantidade() == itens;
}

void abrirFormularioNfe(benchmark::State &estado)
{
    Ambiente amb;
    const int itens = int(estado.range(0));
    teste::preencherNfe(amb.nfe, itens);
    abrirTela<EntradaDadosNfePage>(estado, amb,
                                   [itens](EntradaDadosNfePage *t) { return mostraOsItens(t, itens); });
}

void abrirFormularioNfce(benchmark::State &estado)
{
    Ambiente amb;
    const int itens = int(estado.range(0));
    preencherNfce(amb.nfce, itens);
    abrirTela<EntradaDadosPage>(estado, amb,
                                [itens](EntradaDadosPage *t) { return mostraOsItens(t, itens); });
}

void abrirGeradorNfe(benchmark::State &estado)
{
    Ambiente amb;
    teste::preencherNfe(amb.nfe, int(estado.range(0)));
    abrirTela<XmlGeradorNfePage>(estado, amb, [](XmlGeradorNfePage *t) { return !t->xml().isEmpty(); });
}

void abrirGeradorNfce(benchmark::State &estado)
{
    Ambiente amb;
    preencherNfce(amb.nfce, int(estado.range(0)));
    abrirTela<XmlGeradorPage>(estado, amb, [](XmlGeradorPage *t) { return !t->xml().isEmpty(); });
}

void abrirDanfeNfce(benchmark::State &estado)
{
    Ambiente amb;
    amb.nfce.xmlAssinado = documentoComItens(fixtureBench("tela_nfce_assinada.xml"), int(estado.range(0)), 7);
    abrirTela<DanfeRendererPage>(estado, amb, [](DanfeRendererPage *t) {
        return !t->lendo() && t->findChild<QWidget *>(QStringLiteral("paginaItens")) != nullptr;
    });
}

// Taps the icon of an action of an item's card as the operator does, once the page has scrolled to
// the card.
void tocarNoCartao(FormularioDocumento *tela, qsizetype indice, const QString &acao)
{
    auto *lista = tela->findChild<ListaDeLinhas *>(QStringLiteral("listaProdutos"));
    const QRect alvo = lista->retanguloDaAcao(indice, acao);
    for (QWidget *w = lista->parentWidget(); w; w = w->parentWidget()) {
        if (auto *rolagem = qobject_cast<QScrollArea *>(w)) {
            const QPoint centro = lista->viewport()->mapTo(rolagem->widget(), alvo.center());
            rolagem->ensureVisible(centro.x(), centro.y());
            break;
        }
    }
    QCoreApplication::processEvents();
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, Qt::NoModifier, alvo.center());
}

// The entry form open on a document of `itens` items.
template <class Tela> Tela *abrirFormulario(Ambiente &amb, qsizetype itens)
{
    auto *tela = amb.abrir<Tela>();
    QElapsedTimer relogio;
    relogio.start();
    while (!mostraOsItens(tela, itens) && relogio.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return mostraOsItens(tela, itens) ? tela : nullptr;
}

// Deleting the card in the middle of the list.
template <class Tela> void excluirItem(benchmark::State &estado, Ambiente &amb)
{
    Tela *tela = abrirFormulario<Tela>(amb, estado.range(0));
    if (!tela)
        return estado.SkipWithError("the form did not show the items");
    double pior = 0;
    for (auto _ : estado) {
        const qsizetype antes = tela->produtos().size();
        pior = qMax(pior,
                    travamentoAte([&] { tocarNoCartao(tela, antes / 2, QStringLiteral("excluirProduto")); },
                                  [&] { return mostraOsItens(tela, antes - 1); }));
    }
    estado.counters["travamento_ms"] = pior;
}

void excluirItemNfe(benchmark::State &estado)
{
    Ambiente amb;
    teste::preencherNfe(amb.nfe, int(estado.range(0)));
    excluirItem<EntradaDadosNfePage>(estado, amb);
}

void excluirItemNfce(benchmark::State &estado)
{
    Ambiente amb;
    preencherNfce(amb.nfce, int(estado.range(0)));
    excluirItem<EntradaDadosPage>(estado, amb);
}

// The item dialog from its opening tap to its confirmation drawn in the list: the larger of the two
// stalls.
double dialogoDoItem(Ambiente &amb, const std::function<void()> &abrir, const std::function<bool()> &feito)
{
    const double aberto = travamentoAte(abrir, [&] { return amb.dialogoAberto() != nullptr; });
    if (aberto < 0)
        return -1;
    DialogoMaterial *dialogo = amb.dialogoAberto();
    auto *confirmar = dialogo->findChild<QPushButton *>(QStringLiteral("confirmarDialogo"));
    const double confirmado =
        travamentoAte([confirmar] { confirmar->click(); }, [&] { return !amb.dialogoAberto() && feito(); });
    return confirmado < 0 ? -1 : qMax(aberto, confirmado);
}

// "Adicionar produto" on a form that holds one item fewer than the argument (the list ends at
// 990); an item over the argument is taken out before the next iteration.
void adicionarItemNfe(benchmark::State &estado)
{
    Ambiente amb;
    const int itens = int(estado.range(0));
    teste::preencherNfe(amb.nfe, itens - 1);
    auto *tela = abrirFormulario<EntradaDadosNfePage>(amb, itens - 1);
    if (!tela)
        return estado.SkipWithError("the form did not show the items");
    double pior = 0;
    for (auto _ : estado) {
        if (tela->produtos().size() >= itens) {
            tocarNoCartao(tela, 0, QStringLiteral("excluirProduto"));
            QCoreApplication::processEvents();
        }
        const qsizetype antes = tela->produtos().size();
        const double t = dialogoDoItem(
            amb, [tela] { tela->findChild<QPushButton *>(QStringLiteral("adicionarProduto"))->click(); },
            [&] { return mostraOsItens(tela, antes + 1); });
        if (t < 0)
            return estado.SkipWithError("the item was not added");
        pior = qMax(pior, t);
    }
    estado.counters["travamento_ms"] = pior;
}

// "Alterar produto" on the card in the middle, confirmed as it stands.
void alterarItemNfe(benchmark::State &estado)
{
    Ambiente amb;
    const int itens = int(estado.range(0));
    teste::preencherNfe(amb.nfe, itens);
    auto *tela = abrirFormulario<EntradaDadosNfePage>(amb, itens);
    if (!tela)
        return estado.SkipWithError("the form did not show the items");
    double pior = 0;
    for (auto _ : estado) {
        const double t = dialogoDoItem(
            amb, [tela, itens] { tocarNoCartao(tela, itens / 2, QStringLiteral("alterarProduto")); },
            [&] { return mostraOsItens(tela, itens); });
        if (t < 0)
            return estado.SkipWithError("the item was not changed");
        pior = qMax(pior, t);
    }
    estado.counters["travamento_ms"] = pior;
}

#define ITENS                                                                                                \
    Arg(10)->Arg(100)->Arg(990)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iteracoes(3))
BENCHMARK(importarTxt)->ITENS;
BENCHMARK(validarXml)->ITENS;
BENCHMARK(assinar)->ITENS;
BENCHMARK(transmitir)->ITENS;
BENCHMARK(abrirDanfe)->ITENS;
BENCHMARK(paginarDanfe)->ITENS;
BENCHMARK(abrirDanfeNfce)->ITENS;
BENCHMARK(abrirFormularioNfe)->ITENS;
BENCHMARK(abrirFormularioNfce)->ITENS;
BENCHMARK(excluirItemNfe)->ITENS;
BENCHMARK(excluirItemNfce)->ITENS;
BENCHMARK(adicionarItemNfe)->ITENS;
BENCHMARK(alterarItemNfe)->ITENS;
BENCHMARK(abrirGeradorNfe)->ITENS;
BENCHMARK(abrirGeradorNfce)->ITENS;

} // namespace

int main(int argc, char **argv)
{
    return executarBenchmarks<QApplication>(argc, argv);
}
