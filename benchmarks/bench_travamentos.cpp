// The longest stall of the window's thread during each main action, for a document of 10, 100 and
// 990 items: the real screens, offscreen, with the stand-in local service. A timer ticks every
// millisecond on the window's thread while the action runs from its click to the result on
// screen; the figure is the longest gap between two ticks ("travamento_ms", the worst iteration).

#include "comum_bench.h"
#include "exportacao_nfe.h"
#include "modules/danfe_renderer_nfe_page.h"
#include "modules/nfe_state.h"
#include "modules/sefaz_transmitter_nfe_page.h"
#include "modules/tela_assinatura.h"
#include "modules/tela_transmissao.h"
#include "modules/xml_signer_nfe_page.h"
#include "modules/xml_validator_nfe_page.h"
#include "suporte/ambiente.h"
#include "suporte/arquivos.h"
#include "suporte/certificado_teste.h"
#include "suporte/servico_processo.h"
#include "ui/navegacao.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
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
        exportacao = exportacaoNfe(itens);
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
    const auto aberta = [&] { return tela && tela->isVisible(); };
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

#define ITENS Arg(10)->Arg(100)->Arg(990)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
BENCHMARK(importarTxt)->ITENS;
BENCHMARK(validarXml)->ITENS;
BENCHMARK(assinar)->ITENS;
BENCHMARK(transmitir)->ITENS;
BENCHMARK(abrirDanfe)->ITENS;
BENCHMARK(paginarDanfe)->ITENS;

} // namespace

int main(int argc, char **argv)
{
    return executarBenchmarks<QApplication>(argc, argv);
}
