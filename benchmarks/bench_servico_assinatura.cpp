// Signing time of the stand-in local service for an NF-e of 990 items (the layout's maximum):
// opening the A1 certificate, parsing, the enveloped signature and writing the signed text. And
// writing a parsed document back as text for documents far above any real NF-e (tens of MB), whose
// time must grow with the size, not with its square: growing the text by exact sizes was quadratic
// wherever realloc copies, as under AddressSanitizer, where 10 MB took over a minute.
#include "comum_bench.h"
#include "servico.h"
#include "suporte/certificado_teste.h"
#include "suporte/pedidos_servico.h"
#include "suporte/servico_processo.h"
#include "xml.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

QTemporaryDir *g_pasta = nullptr;
teste::CertificadoTeste g_certificado;

// The NF-e of the fixtures with its first item repeated as items 1 to `itens`.
QString nfeComItens(int itens)
{
    QFile f(QStringLiteral(EMISSOR_DADOS_TESTE_PADRAO "/nfe_homologacao.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QString xml = QString::fromUtf8(f.readAll());
    const qsizetype inicio = xml.indexOf(QLatin1String("<det nItem=\"1\">"));
    const qsizetype fimPrimeiro = xml.indexOf(QLatin1String("</det>"), inicio) + 6;
    const qsizetype fimUltimo = xml.lastIndexOf(QLatin1String("</det>")) + 6;
    const QString item = xml.mid(inicio, fimPrimeiro - inicio);
    QString dets;
    for (int i = 1; i <= itens; ++i)
        dets += QString(item).replace(QLatin1String("nItem=\"1\""), QStringLiteral("nItem=\"%1\"").arg(i));
    return xml.left(inicio) + dets + xml.mid(fimUltimo);
}

void BM_AssinaturaNfe(benchmark::State &estado)
{
    const int itens = int(estado.range(0));
    servico::Servico s(
        {0, ServicoLocalProcesso::pastaSchemas(), g_pasta->filePath(QStringLiteral("estado"))});
    const QJsonObject pedido{{QStringLiteral("xmlOriginal"), nfeComItens(itens)},
                             {QStringLiteral("certificadoTipo"), 1},
                             {QStringLiteral("caminhoCertificado"), g_certificado.pfx},
                             {QStringLiteral("senhaCertificado"), g_certificado.senha}};
    qint64 bytes = 0;
    for (auto _ : estado) {
        const servico::Resposta r = s.assinar(pedido, servico::Modelo::Nfe);
        if (r.status != 200) {
            estado.SkipWithError("a assinatura falhou");
            break;
        }
        bytes += r.corpo.value(QStringLiteral("xmlAssinado")).toString().size();
    }
    estado.SetBytesProcessed(bytes);
    estado.counters["itens"] = itens;
}
BENCHMARK(BM_AssinaturaNfe)->Arg(2)->Arg(990)->Unit(benchmark::kMillisecond);

void BM_EscreverXml(benchmark::State &estado)
{
    const int itens = int(estado.range(0));
    const servico::Resultado<servico::xml::Doc> lido = servico::xml::ler(nfeComItens(itens));
    if (!lido) {
        estado.SkipWithError("o documento não foi lido");
        return;
    }
    const servico::xml::Doc &doc = lido.valor();
    qint64 bytes = 0;
    for (auto _ : estado) {
        const QString texto = servico::xml::escrever(doc.get());
        bytes += texto.size();
        benchmark::DoNotOptimize(texto.constData());
    }
    estado.SetBytesProcessed(bytes);
    estado.counters["itens"] = itens;
}
// About 1 MB, 10 MB and 50 MB of text.
BENCHMARK(BM_EscreverXml)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The peak of the memory that a process held (VmHWM), in bytes; -1 when unknown.
qint64 picoDeMemoria(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linha : f.readAll().split('\n')) {
        if (linha.startsWith("VmHWM:"))
            return linha.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// The peak memory of the stand-in process while eight callers each send all but the last byte of
// a 31 MB body: what it holds across connections is bounded (64 MB in flight), so six are refused
// at their head and the peak stays near two bodies.
void BM_CorposEmCurso(benchmark::State &estado)
{
    for (auto _ : estado) {
        ServicoLocalProcesso servico(g_pasta->filePath(QStringLiteral("corpos")));
        if (!servico.iniciar()) {
            estado.SkipWithError("o serviço não iniciou");
            return;
        }
        const std::vector<teste::CorpoRetido> retidos =
            teste::reterCorpos(servico.porta(), 8, 31 * 1024 * 1024);
        int recusadas = 0;
        for (const teste::CorpoRetido &c : retidos)
            recusadas += c.respondeuNaCabeca ? 1 : 0;
        estado.counters["recusadas"] = recusadas;
        estado.counters["pico_MB"] = double(picoDeMemoria(servico.pid())) / (1024 * 1024);
    }
}
BENCHMARK(BM_CorposEmCurso)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir pasta;
    g_pasta = &pasta;
    g_certificado = teste::criarCertificado(pasta.path());
    if (!g_certificado.ok)
        return 1;
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    return rodarBenchmarks(argc, argv);
}
