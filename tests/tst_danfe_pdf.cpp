// The DANFE renderer of the local service: the PDF it returns, read back with Qt Pdf (pages,
// sizes, text) and its symbols decoded by zbarimg from a rendered page.
#include "danfe_itens.h"
#include "danfe_pdf.h"
#include "documento_danfe.h"
#include "formatos_danfe.h"
#include "suporte/texto_pdf.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

// Millimetres to points: a point is 1/72 inch and an inch is 25.4 mm, so this is about 2.835.
// Dividing a page size in points by it gives millimetres; for example, 595 pt / 2.835 ≈ 209.9 mm,
// the width of A4.
constexpr qreal pontosPorMm = 72.0 / 25.4;

// The Code 128 symbol on the NF-e fixture's page must decode to exactly this text.
// simbolosDecodificaveis prefixes it with "CODE-128:" and compares it with one zbarimg output
// line.
const QString chaveNfe = QStringLiteral("35240511222333000181550010000045671123456780");
// The QR code on the NFC-e fixture's receipt must decode to exactly this text. Any change in the
// payload the renderer encodes makes the "QR-Code:" line from zbarimg differ, and the test fails.
const QString qrCodeNfce = QStringLiteral(
    "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx?chNFe="
    "35240511222333000181650010000001231123456788&nVersao=100&tpAmb=2&cDest=12345678909&dhEmi="
    "323032342d30352d30315431303a31353a33302d30333a3030&vNF=96.02&vICMS=0.00&digVal=HASHXML&cIdToken=000001&"
    "cHashQRCode=5F0B2C7A9D1E3F4A6B8C0D2E4F6A8B0C1D3E5F70");

// Loads a fixture as UTF-8 from the directory named by EMISSOR_DADOS_TESTE. If the variable is
// unset, the path becomes "/" plus the name. A file that can't be opened stops the whole process
// with qFatal; it does not fail a single data row.
QString fixture(const QString &nome)
{
    QFile f(qEnvironmentVariable("EMISSOR_DADOS_TESTE") + QLatin1Char('/') + nome);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture ausente: %s", qPrintable(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

// The PDF read back from a file, as a viewer would open it.
struct PdfLido
{
    // Holds the written PDF and every PNG rendered from it, and removes them all when the PdfLido
    // is destroyed. Paths returned by pngDaPagina are usable only while this object lives.
    QTemporaryDir pasta;
    // Declared after pasta, so it is destroyed first: the document is released before the
    // directory and its file are deleted.
    std::unique_ptr<QPdfDocument> documento = std::make_unique<QPdfDocument>();

    // Writes the bytes to a real file and loads that file. The PDF is therefore read the same way
    // a viewer opening it from disk would read it. If the write fails, load sees a missing or
    // empty file, and tests that check status() against Ready catch that.
    explicit PdfLido(const QByteArray &bytes)
    {
        QFile f(pasta.filePath(QStringLiteral("danfe.pdf")));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        // Closing flushes the bytes to disk before QPdfDocument opens the same path; without this,
        // load could read a truncated file.
        f.close();
        documento->load(f.fileName());
    }
    int paginas() const { return documento->pageCount(); }
    // The page's text with every run of white space as one blank.
    QString texto(int pagina) const { return documento->getAllText(pagina).text().simplified(); }
    // Joins the simplified text of each page with one blank, so a phrase that crosses a page break
    // still reads as one run. conteudo, marcaDeHomologacao and others search this string with
    // contains().
    QString todoTexto() const
    {
        QStringList textos;
        for (int p = 0; p < paginas(); ++p)
            textos << texto(p);
        return textos.join(QLatin1Char(' '));
    }
    // Renders one page to a PNG inside pasta and returns its path. The size goes points →
    // millimetres → pixels. For example, an A4 page of 595×842 pt at 8 px/mm becomes about
    // 1679×2376 pixels after toSize rounds.
    QString pngDaPagina(int pagina, qreal pixelsPorMm) const
    {
        const QSizeF pontos = documento->pagePointSize(pagina);
        const QSize tamanho((pontos / pontosPorMm * pixelsPorMm).toSize());
        // Pages render on a transparent ground: lay them on white paper.
        QImage imagem(tamanho, QImage::Format_RGB32);
        imagem.fill(Qt::white);
        // The temporary QPainter ends painting when the full expression ends, so the image is
        // complete before save() runs.
        QPainter(&imagem).drawImage(0, 0, documento->render(pagina, tamanho));
        const QString caminho = pasta.filePath(QStringLiteral("pagina%1.png").arg(pagina));
        imagem.save(caminho);
        return caminho;
    }
};

// Every symbol zbarimg finds in the image, as "TYPE:data" lines.
QStringList decodificar(const QString &png)
{
    // findExecutable searches PATH. When nothing is found, the run stops here instead of every
    // symbol test failing with an empty list.
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbarimg.isEmpty())
        qFatal("zbarimg não encontrado: instale zbar-tools (scripts/setup.sh)");
    QProcess processo;
    // With -q, zbarimg prints only decoded symbols, one "TYPE:data" line each; callers compare
    // whole lines.
    processo.start(zbarimg, {QStringLiteral("-q"), png});
    // Waits at most 30 seconds; whatever stdout holds by then is what gets read.
    processo.waitForFinished(30000);
    // SkipEmptyParts drops the empty piece after the final newline. An image with no symbol
    // therefore yields an empty list, which semQrCodeNaoHaSimbolo relies on.
    return QString::fromUtf8(processo.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The defaults tpImp 1 and tpAmb 1 serve most tests. tamanhoDaPagina passes the row's tpImp with
// tpAmb 2, and marcaDeHomologacao passes the requested environment.
servico::ResultadoDanfe gerar(const QString &xml, int tpImp = 1, int tpAmb = 1)
{
    return servico::gerarDanfePdf(xml, tpImp, tpAmb);
}

// The PDF of a fixture and what poppler reads in it, drawn and read once per run.
struct Lido
{
    // The raw bytes, kept for fonteDaExecucao, which inspects the fonts the PDF embeds.
    QByteArray pdf;
    QStringList linhas, linhasLayout; // pdftotext, and pdftotext -layout
    // Words with their page and box, as read by teste::palavrasDoPdf. textoEmColuna walks these by
    // position.
    std::vector<teste::Palavra> palavras;
};

// Renders each fixture once per process and keeps what poppler reads from it in a function-local
// map, however many data rows ask for it. The returned reference stays valid because inserting
// into std::map never moves existing entries. Tests that alter the XML call gerar directly
// instead. A renderer error here stops the run with qFatal.
const Lido &lidoDe(const QString &arquivo)
{
    static std::map<QString, Lido> lidos;
    auto achado = lidos.find(arquivo);
    if (achado == lidos.end()) {
        const servico::ResultadoDanfe r = gerar(fixture(arquivo));
        if (!r.erro.isEmpty())
            qFatal("%s: %s", qPrintable(arquivo), qPrintable(r.erro));
        // emplace returns an iterator-and-flag pair; .first points at the entry just stored.
        achado = lidos
                     .emplace(arquivo, Lido{r.pdf, teste::linhasDoPdf(r.pdf), teste::linhasDoPdf(r.pdf, true),
                                            teste::palavrasDoPdf(r.pdf)})
                     .first;
    }
    return achado->second;
}

// Takes the text by value and works on that copy. NFKC folds compatibility characters into their
// plain forms, then every run of white space is removed. For example, "1.234, 56\n" becomes
// "1.234,56", so texts compare equal however the sheet broke or spaced them.
QString semBrancos(QString texto)
{
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    // Compatibility forms too: the "fi" a font draws as one glyph reads back as U+FB01.
    return texto.normalized(QString::NormalizationForm_KC).remove(brancos);
}

// Whether the text reads down a column of the sheet: from a word where it starts, along its
// line while the next words go on with it, then from the word of a line below that starts at
// the same left edge (a left-aligned text wrapped in a table cell, beside other cells).
bool textoEmColuna(const std::vector<teste::Palavra> &palavras, const QString &texto)
{
    const QString alvo = semBrancos(texto);
    // A word continues the text when its whitespace-free form is the next piece of alvo after the
    // characters already matched. For example, with alvo "RUADASFLORES" and lido "RUA", the word
    // "DAS" fits because mid(3) is "DASFLORES". A null word, meaning no neighbour was found, never
    // continues.
    const auto continua = [&](const QString &lido, const teste::Palavra *p) {
        return p && alvo.mid(lido.size()).startsWith(semBrancos(p->texto));
    };
    // Each word that begins alvo is tried as a starting point. The first walk that rebuilds alvo
    // whole returns true.
    for (const teste::Palavra &inicio : palavras) {
        if (!continua(QString(), &inicio))
            continue;
        QString lido = semBrancos(inicio.texto);
        const teste::Palavra *atual = &inicio, *inicioDaLinha = &inicio;
        // A greedy walk without backtracking. Each step adds one word: the nearest one to the
        // right or the nearest one below. The walk stops when lido reaches alvo's length or when
        // neither neighbour fits.
        while (lido.size() < alvo.size()) {
            const teste::Palavra *aoLado = nullptr, *abaixo = nullptr;
            // The height of the line's first word sets every tolerance. A word on the same line
            // has its top within half a height. The next line starts more than half a height and
            // less than three heights below.
            const qreal h = inicioDaLinha->caixa.height();
            for (const teste::Palavra &p : palavras) {
                if (p.pagina != inicio.pagina)
                    continue;
                // A right-hand neighbour is on the same page and about the same top. Its left edge
                // is no earlier than the current word's right edge, with 0.5 pt of overlap
                // allowed. Of all such words, the nearest by left edge wins.
                if (qAbs(p.caixa.top() - atual->caixa.top()) < h / 2 &&
                    p.caixa.left() > atual->caixa.right() - 0.5 &&
                    (!aoLado || p.caixa.left() < aoLado->caixa.left()))
                    aoLado = &p;
                // A word below must start within 2 units of the starting word's left edge, which
                // keeps the walk inside one column. It must lie below the current line's first
                // word within the vertical window, and the closest one wins.
                if (qAbs(p.caixa.left() - inicio.caixa.left()) < 2 &&
                    p.caixa.top() > inicioDaLinha->caixa.top() + h / 2 &&
                    p.caixa.top() < inicioDaLinha->caixa.top() + 3 * h &&
                    (!abaixo || p.caixa.top() < abaixo->caixa.top()))
                    abaixo = &p;
            }
            // Going right is preferred. Only when the right-hand word does not fit does the walk
            // drop to the line below. That word becomes inicioDaLinha, so the next downward step
            // is measured from it.
            if (continua(lido, aoLado)) {
                atual = aoLado;
            } else if (continua(lido, abaixo)) {
                atual = inicioDaLinha = abaixo;
            } else {
                break;
            }
            lido += semBrancos(atual->texto);
        }
        // Equality holds only when the walk consumed alvo exactly; a walk that stopped short falls
        // through to the next starting word.
        if (lido == alvo)
            return true;
    }
    return false;
}

// Whether the text is on the sheet whole, wrapped or not: read in one run (a centred text, or
// one of a single column) or down a column of a table.
bool textoNaFolha(const Lido &lido, const QString &texto)
{
    // Tries the cheap check first: all poppler lines run together without white space, which finds
    // text read in one run. Only when that fails does it walk the words down a table column.
    return semBrancos(lido.linhas.join(QString())).contains(semBrancos(texto)) ||
           textoEmColuna(lido.palavras, texto);
}

// Sets every single-digit tpAmb element in the XML to the given value. This lets the environment
// written in the document differ from the one requested from the renderer.
QString comAmbiente(QString xml, int tpAmb)
{
    static const QRegularExpression ambiente(QStringLiteral("<tpAmb>\\d</tpAmb>"));
    return xml.replace(ambiente, QStringLiteral("<tpAmb>%1</tpAmb>").arg(tpAmb));
}

} // namespace

// Qt Test runs each private slot in turn. A slot ending in _data supplies the rows for the slot of
// the same name, which reads each row's columns with QFETCH.
class TstDanfePdf : public QObject
{
    Q_OBJECT

private slots:
    void tamanhoDaPagina_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<int>("tpImp");
        QTest::addColumn<qreal>("larguraMm");
        QTest::addColumn<qreal>("alturaMm"); // 0: grows with the content

        // tpImp 4 asks for a receipt 80 mm wide whose height follows its content; 0 in the height
        // column selects the range check below.
        QTest::newRow("NFC-e: bobina de 80 mm") << "danfe_nfce_autorizada.xml" << 4 << 80.0 << 0.0;
        QTest::newRow("NF-e: A4 retrato") << "danfe_nfe_autorizada.xml" << 1 << 210.0 << 297.0;
        QTest::newRow("NF-e com tpImp 2: também A4 retrato")
            << "danfe_nfe_autorizada.xml" << 2 << 210.0 << 297.0;
        QTest::newRow("lote enviNFe: A4") << "danfe_nfe_lote.xml" << 1 << 210.0 << 297.0;
    }
    // Renders with the row's tpImp and environment 2, and checks the output is a PDF. It must load
    // in Qt Pdf as exactly one page of the expected size.
    void tamanhoDaPagina()
    {
        QFETCH(QString, arquivo);
        QFETCH(int, tpImp);
        QFETCH(qreal, larguraMm);
        QFETCH(qreal, alturaMm);

        const servico::ResultadoDanfe r = gerar(fixture(arquivo), tpImp, 2);
        QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
        QVERIFY(r.pdf.startsWith("%PDF-"));
        const PdfLido pdf(r.pdf);
        QCOMPARE(pdf.documento->status(), QPdfDocument::Status::Ready);
        QCOMPARE(pdf.paginas(), 1);
        // Converts points to millimetres. The 0.5 mm tolerance absorbs whole-point page sizes; for
        // example, A4 at 595×842 pt reads as about 209.9×297.0 mm.
        const QSizeF tamanho = pdf.documento->pagePointSize(0) / pontosPorMm;
        QVERIFY2(qAbs(tamanho.width() - larguraMm) < 0.5, qPrintable(QString::number(tamanho.width())));
        if (alturaMm > 0)
            QVERIFY2(qAbs(tamanho.height() - alturaMm) < 0.5, qPrintable(QString::number(tamanho.height())));
        else // a receipt: taller than wide, and no taller than its few items need
            QVERIFY2(tamanho.height() > 100 && tamanho.height() < 400,
                     qPrintable(QString::number(tamanho.height())));
    }

    // Each row names a fixture and a text that must appear in Qt Pdf's extraction of all pages.
    // Because the match is a plain contains() on simplified text, a row's phrase must come out in
    // one run, in that order, with single blanks.
    void conteudo_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("esperado");

        const QString nfce = QStringLiteral("danfe_nfce_autorizada.xml");
        QTest::newRow("nfce: título")
            << nfce << "DANFE NFC-e - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica";
        QTest::newRow("nfce: emitente") << nfce << "MERCADO BOM PRECO LTDA";
        QTest::newRow("nfce: CNPJ do emitente") << nfce << "CNPJ: 11.222.333/0001-81";
        QTest::newRow("nfce: endereço do emitente")
            << nfce << "RUA DAS FLORES, 123 - CENTRO - SAO PAULO - SP";
        // The key printed in groups of four digits, the grouping that agruparChave produces in
        // formatos.
        QTest::newRow("nfce: chave em grupos")
            << nfce << "3524 0511 2223 3300 0181 6500 1000 0001 2311 2345 6788";
        QTest::newRow("nfce: consulta pela chave") << nfce << "Consulte pela Chave de Acesso em";
        QTest::newRow("nfce: urlChave") << nfce << "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
        QTest::newRow("nfce: item 1") << nfce << "ARROZ TIPO 1 5KG";
        QTest::newRow("nfce: item 2 acentuado") << nfce << "FEIJÃO CARIOCA 1KG";
        QTest::newRow("nfce: item 3 acentuado") << nfce << "CAFÉ TORRADO E MOÍDO 500G";
        // The quantity keeps four decimal places, as the "quantidade" row in formatos shows for
        // whole numbers.
        QTest::newRow("nfce: quantidade com 4 casas") << nfce << "2,0000";
        QTest::newRow("nfce: unidade do item 3") << nfce << "PCT";
        QTest::newRow("nfce: valor unitário") << nfce << "25,90";
        QTest::newRow("nfce: total do item") << nfce << "51,80";
        QTest::newRow("nfce: quantidade de itens") << nfce << "QTD. TOTAL DE ITENS 3";
        QTest::newRow("nfce: valor a pagar") << nfce << "VALOR A PAGAR R$ 96,02";
        QTest::newRow("nfce: forma PIX") << nfce << "Pagamento Instantâneo (PIX) 46,02";
        QTest::newRow("nfce: forma dinheiro") << nfce << "Dinheiro 60,00";
        QTest::newRow("nfce: troco") << nfce << "TROCO R$ 10,00";
        QTest::newRow("nfce: consumidor") << nfce << "CONSUMIDOR - CPF 123.456.789-09 - MARIA DA SILVA";
        QTest::newRow("nfce: número, série e emissão")
            << nfce << "NFC-e nº 000.000.123 Série 001 01/05/2024 10:15:30";
        QTest::newRow("nfce: protocolo") << nfce << "Protocolo de Autorização: 135240000012345";
        QTest::newRow("nfce: data de autorização") << nfce << "Data de Autorização: 01/05/2024 10:15:31";
        QTest::newRow("nfce: informações complementares")
            << nfce << "Obrigado pela preferência. Volte sempre!";

        const QString nfe = QStringLiteral("danfe_nfe_autorizada.xml");
        QTest::newRow("nfe: canhoto") << nfe << "RECEBEMOS DE FERRAGENS MODELO LTDA OS PRODUTOS";
        QTest::newRow("nfe: canhoto, valor") << nfe << "VALOR TOTAL: R$ 1.234,56";
        QTest::newRow("nfe: DANFE") << nfe << "DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA";
        QTest::newRow("nfe: saída") << nfe << "1 - SAÍDA";
        QTest::newRow("nfe: número") << nfe << "Nº 000.004.567";
        QTest::newRow("nfe: série") << nfe << "SÉRIE 001";
        QTest::newRow("nfe: folha") << nfe << "FOLHA 1/1";
        QTest::newRow("nfe: chave em grupos")
            << nfe << "3524 0511 2223 3300 0181 5500 1000 0045 6711 2345 6780";
        QTest::newRow("nfe: protocolo e data") << nfe << "135240000067890 - 02/05/2024 14:20:05";
        QTest::newRow("nfe: natureza") << nfe << "VENDA DE MERCADORIA";
        QTest::newRow("nfe: IE do emitente") << nfe << "123456789012";
        QTest::newRow("nfe: destinatário") << nfe << "COMERCIAL EXEMPLO LTDA";
        QTest::newRow("nfe: CNPJ do destinatário") << nfe << "33.444.555/0001-66";
        QTest::newRow("nfe: endereço do destinatário") << nfe << "AVENIDA PAULISTA, 1000";
        QTest::newRow("nfe: CEP do destinatário") << nfe << "01310-100";
        QTest::newRow("nfe: hora da saída") << nfe << "16:45:00";
        QTest::newRow("nfe: base do ICMS") << nfe << "379,56";
        QTest::newRow("nfe: valor do ICMS") << nfe << "68,32";
        QTest::newRow("nfe: total com milhar") << nfe << "1.234,56";
        QTest::newRow("nfe: transportadora") << nfe << "TRANSPORTES RAPIDOS LTDA";
        QTest::newRow("nfe: CNPJ da transportadora") << nfe << "44.555.666/0001-77";
        QTest::newRow("nfe: modalidade do frete") << nfe << "0 - Remetente";
        QTest::newRow("nfe: espécie") << nfe << "CAIXA";
        QTest::newRow("nfe: peso bruto") << nfe << "13,250";
        QTest::newRow("nfe: peso líquido") << nfe << "12,500";
        QTest::newRow("nfe: item 1") << nfe << "PARAFUSO SEXTAVADO M8 X 40 ZINCADO";
        // A whole table row read in column order. This checks that the code, the classification
        // values, the unit, the quantity, the unit price and the total come out side by side in
        // this sequence.
        QTest::newRow("nfe: item 2, CSOSN 900")
            << nfe << "ARRUELA LISA 8MM 73182200 0900 5102 PC 1.200,0000 0,3163 379,56";
        QTest::newRow("nfe: item 3") << nfe << "CHAVE COMBINADA 13MM";
        QTest::newRow("nfe: cabeçalho CSOSN do Simples") << nfe << "O/CSOSN";
        QTest::newRow("nfe: informações complementares")
            << nfe << "DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL";

        const QString lote = QStringLiteral("danfe_nfe_lote.xml");
        QTest::newRow("lote: natureza da NF-e do lote") << lote << "REMESSA PARA CONSERTO";
        QTest::newRow("lote: item") << lote << "FURADEIRA DE IMPACTO 650W";
        QTest::newRow("lote: chave") << lote << "3524 0511 2223 3300 0181 5500 1000 0045 6811 2345 6787";
    }
    // Renders each row afresh and reads it with Qt Pdf instead of the poppler text that lidoDe
    // caches. On failure, the whole extracted text is printed.
    void conteudo()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, esperado);
        const servico::ResultadoDanfe r = gerar(fixture(arquivo));
        QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
        const QString texto = PdfLido(r.pdf).todoTexto();
        QVERIFY2(texto.contains(esperado), qPrintable(texto));
    }

    // The DANFE is drawn with the fonts this run offers: setup's metric-compatible Arial, or
    // DejaVu alone as on a bare machine (CTest runs the class once with each fontconfig).
    void fonteDaExecucao_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::newRow("NF-e") << "danfe_nfe_autorizada.xml";
        QTest::newRow("NFC-e") << "danfe_nfce_autorizada.xml";
    }
    // Skipped when teste::familiaDaExecucao returns nothing. Otherwise it passes only when
    // teste::fontesDeOutraFamilia finds nothing in the cached PDF; what it found is printed on
    // failure.
    void fonteDaExecucao()
    {
        QFETCH(QString, arquivo);
        const QString familia = teste::familiaDaExecucao();
        if (familia.isEmpty())
            QSKIP("EMISSOR_FONTE_DANFE não definida: a execução não escolheu as fontes");
        const QStringList outras = teste::fontesDeOutraFamilia(lidoDe(arquivo).pdf, familia);
        QVERIFY2(outras.isEmpty(), qPrintable(outras.join(QLatin1Char(' '))));
    }

    // Values that identify or total the document are never cut: each stands whole on one line
    // of the sheet, whatever the width of the font.
    void valoresInteiros_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("valor");
        // Adds one row per value, named "fixture: value", with both as data columns, so a failing
        // value is named in the report.
        const auto linhas = [](const char *arquivo, const QStringList &valores) {
            for (const QString &v : valores)
                QTest::addRow("%s: %s", arquivo, qPrintable(v)) << QString::fromLatin1(arquivo) << v;
        };
        linhas("danfe_nfe_autorizada.xml", {"3524 0511 2223 3300 0181 5500 1000 0045 6711 2345 6780",
                                            "135240000067890 - 02/05/2024 14:20:05",
                                            "11.222.333/0001-81",
                                            "123456789012",
                                            "33.444.555/0001-66",
                                            "987654321098",
                                            "44.555.666/0001-77",
                                            "111222333444",
                                            "Nº 000.004.567",
                                            "SÉRIE 001",
                                            "FOLHA 1/1",
                                            "02/05/2024",
                                            "16:45:00",
                                            "01310-100",
                                            "(11) 3333-4444",
                                            "1.234,56",
                                            "379,56",
                                            "68,32",
                                            "455,00",
                                            "45,50",
                                            "10,0000",
                                            "1.200,0000",
                                            "0,3163",
                                            "400,00",
                                            "100,00",
                                            "13,250",
                                            "12,500"});
        // A fixture whose fields are filled to great length with wide letters and long numbers.
        // These values must each still fit on one printed line.
        linhas("danfe_nfe_valores_largos.xml", {"3524 0599 8887 7700 0166 5599 9999 9999 9911 2345 6780",
                                                "135249999999999 - 28/12/2024 23:59:59",
                                                "99.888.777/0001-66",
                                                "99888777666555",
                                                "88777666555444",
                                                "88.777.666/0001-55",
                                                "77666555444333",
                                                "77.666.555/0001-44",
                                                "66555444333222",
                                                "Nº 999.999.999",
                                                "SÉRIE 999",
                                                "28/12/2024",
                                                "29/12/2024",
                                                "23:59:58",
                                                "09999-888",
                                                "08888-777",
                                                "(11) 98888-7777",
                                                "(11) 97777-6666",
                                                "WMW9M99",
                                                "99999999999999999999",
                                                "4 - Próprio Destinatário",
                                                "999999999999999",
                                                "WMW-9999999999-MMW",
                                                "999.999.999.999,999",
                                                "888.888.888.888,888",
                                                "84682000",
                                                "MWMWMW",
                                                "88.888.888.888,8888",
                                                "8.888.888.888,8888888888",
                                                "8.888.888.888.888,88",
                                                "7.777.777.777.777,77",
                                                "6.666.666.666.666,66",
                                                "18,89",
                                                "15,89",
                                                "2.222.222.222.222,22",
                                                "1.111.111.111.111,11",
                                                "9.696.969.696.969,96",
                                                "3.333.333.333.333,33",
                                                "5.555.555.555.555,55",
                                                "9.999.999.999.999,99",
                                                "9.898.989.898.989,98",
                                                "9.797.979.797.979,97",
                                                "9.595.959.595.959,95",
                                                "4.444.444.444.444,44",
                                                "9.393.939.393.939,93",
                                                "9.494.949.494.949,94"});
        linhas("danfe_nfce_autorizada.xml", {"3524 0511 2223 3300 0181 6500 1000 0001 2311 2345 6788",
                                             "11.222.333/0001-81",
                                             "123456789012",
                                             "123.456.789-09",
                                             "000.000.123",
                                             "01/05/2024 10:15:30",
                                             "135240000012345",
                                             "01/05/2024 10:15:31",
                                             "01001-000",
                                             "96,02",
                                             "46,02",
                                             "60,00",
                                             "10,00",
                                             "51,80",
                                             "25,90",
                                             "2,0000",
                                             "25,47",
                                             "8,49",
                                             "18,75",
                                             "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"});
        linhas("danfe_nfce_valores_largos.xml", {"3524 0599 8887 7700 0166 6599 9999 9999 9911 2345 6780",
                                                 "99.888.777/0001-66",
                                                 "99888777666555",
                                                 "88.777.666/0001-55",
                                                 "999.999.999",
                                                 "28/12/2024 23:58:59",
                                                 "135249999999999",
                                                 "28/12/2024 23:59:59",
                                                 "09999-888",
                                                 "08888-777",
                                                 "78910001001034",
                                                 "7891000100103",
                                                 "MWMWMW",
                                                 "88.888.888.888,8888",
                                                 "8.888.888.888,8888888888",
                                                 "8.888.888.888.888,88",
                                                 "8.888.888.888.913,35",
                                                 "9.999.999.999.999,99",
                                                 "9.898.989.898.989,98",
                                                 "9.797.979.797.979,97",
                                                 "9.595.959.595.959,95",
                                                 "9.494.949.494.949,94"});
    }
    // Reads the cached poppler lines, and teste::algumaLinhaTem decides whether one line holds the
    // value. On failure, every line is dumped, so a value split across lines shows where it broke.
    void valoresInteiros()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, valor);
        const QStringList &linhas = lidoDe(arquivo).linhas;
        QVERIFY2(teste::algumaLinhaTem(linhas, valor), qPrintable(linhas.join(QLatin1Char('\n'))));
    }

    // Free texts (names, addresses, descriptions) may wrap or be drawn smaller, but the whole text
    // is on the sheet.
    void textosLivresInteiros_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("texto");
        // Row names keep only the first 30 characters of each text, so long addresses still give
        // short, readable row names.
        const auto linhas = [](const char *arquivo, const QStringList &textos) {
            for (const QString &t : textos)
                QTest::addRow("%s: %s", arquivo, qPrintable(t.left(30))) << QString::fromLatin1(arquivo) << t;
        };
        linhas("danfe_nfe_valores_largos.xml",
               {"VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS MW LTDA",
                "WMW DISTRIBUIDORA DE MAQUINAS E MATERIAIS DE CONSTRUCAO LTDA",
                "AVENIDA MARGINAL DO RIO WMW SENTIDO MUNICIPIO DE OSASCO LADO B, 99999, GALPAO W 88 MODULO M "
                "77 BLOCO WMW",
                "JARDIM WMW MEMORIAL DA AMERICA MMW", "SAO JOSE DO RIO WMW MWM DAS MONTANHAS",
                "MMW COMERCIO ATACADISTA DE FERRAGENS E FERRAMENTAS WMW LTDA",
                "RODOVIA MMW PREFEITO WALDEMAR MARTINS MOURA KM 99 SENTIDO WMW, 88888, ARMAZEM WMW 99",
                "DISTRITO INDUSTRIAL MMW WMW", "SANTANA DO MMW WMW DE MOGI",
                "WMW TRANSPORTES E LOGISTICA RODOVIARIA INTERESTADUAL MMW LTDA",
                "RUA DOS CAMINHOES PESADOS WMW MMW, 99999 - GALPAO W", "SAO BERNARDO DO CAMPO WMW",
                "CAIXAS DE MADEIRA WMW", "MARCA WMW MMW", "WMW-99887766554433-MM",
                "MAQUINA WMW DE SOLDA MIG MAG 500 A TRIFASICA COM CARRINHO"});
        linhas("danfe_nfce_valores_largos.xml",
               {"WMW SUPERMERCADOS E COMERCIO DE ALIMENTOS MMW WMW MMW LTDA",
                "AVENIDA MARGINAL DO RIO WMW SENTIDO MUNICIPIO DE OSASCO LADO B, 99999",
                "MMW COMERCIO ATACADISTA DE FERRAGENS E FERRAMENTAS WMW LTDA",
                "RODOVIA MMW PREFEITO WALDEMAR MARTINS MOURA KM 99 SENTIDO WMW, 88888",
                "VALE WMW DA REDE DE SUPERMERCADOS MMW PARCELADO EM VEZES WMW",
                "Programa de fidelidade, Cashback, Crédito Virtual"});
    }
    // Passes when textoNaFolha finds the text either in one run or down a table column. On
    // failure, it prints the -layout lines, which keep the columns where they stand on the sheet.
    void textosLivresInteiros()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, texto);
        QVERIFY2(textoNaFolha(lidoDe(arquivo), texto),
                 qPrintable(lidoDe(arquivo).linhasLayout.join(QLatin1Char('\n'))));
    }

    // Complementary information as long as the XML allows is drawn smaller, never cut short.
    void informacoesComplementaresLongasInteiras()
    {
        // Appends numbered fragments until the text reaches at least 4900 characters. Because the
        // numbers differ, a fragment that is dropped or repeated changes the whitespace-free
        // string compared below. trimmed() then removes the final blank.
        QString texto;
        for (int i = 1; texto.size() < 4900; ++i)
            texto += QStringLiteral("TRECHO %1 DAS INFORMAÇÕES COMPLEMENTARES DO DOCUMENTO. ").arg(i);
        texto = texto.trimmed();
        QString xml = fixture(QStringLiteral("danfe_nfe_autorizada.xml"));
        // Without DotMatchesEverythingOption, "." does not cross a newline, so this replaces the
        // element only where infCpl is written on a single line.
        xml.replace(QRegularExpression(QStringLiteral("<infCpl>.*</infCpl>")),
                    QStringLiteral("<infCpl>%1</infCpl>").arg(texto));
        const servico::ResultadoDanfe r = gerar(xml);
        QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
        // Compares with all white space removed, so line wraps and a smaller font don't matter;
        // only the characters and their order do. On failure, the last 300 characters show where
        // the text stopped.
        const QString folha = semBrancos(teste::linhasDoPdf(r.pdf).join(QString()));
        QVERIFY2(folha.contains(semBrancos(texto)), qPrintable(folha.right(300)));
    }

    // The receipt's code column holds a GTIN of 13 or 14 digits on one line, beside the start of
    // the description.
    void codigoGtinNumaLinha_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("descricao");
        QTest::newRow("GTIN-14") << "78910001001034"
                                 << "ARROZ TIPO 1 5KG";
        QTest::newRow("GTIN-13") << "7891000100103"
                                 << "FEIJÃO CARIOCA 1KG";
    }
    void codigoGtinNumaLinha()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, descricao);
        const QStringList linhas = lidoDe(QStringLiteral("danfe_nfce_valores_largos.xml")).linhasLayout;
        // The pattern matches the code at the start of a layout line, after optional blanks,
        // followed by blanks and then the escaped description. The two-argument arg() fills %1 and
        // %2 in one pass, so a "%" inside the description is never substituted again.
        const QRegularExpression linha(
            QStringLiteral("^\\s*%1\\s+%2").arg(codigo, QRegularExpression::escape(descricao)));
        const bool numaLinha = std::any_of(linhas.cbegin(), linhas.cend(),
                                           [&](const QString &l) { return linha.match(l).hasMatch(); });
        QVERIFY2(numaLinha, qPrintable(linhas.join(QLatin1Char('\n'))));
    }

    // Each row pairs the environment written in the XML with the one requested. Across all rows,
    // the homologation mark is expected whenever either value is 2; only 1 and 1 leave the sheet
    // unmarked.
    void marcaDeHomologacao_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<int>("tpAmbDoXml");
        QTest::addColumn<int>("tpAmbPedido");
        QTest::addColumn<bool>("marcado");

        QTest::newRow("nfce homologação") << "danfe_nfce_autorizada.xml" << 2 << 2 << true;
        QTest::newRow("nfce produção") << "danfe_nfce_autorizada.xml" << 1 << 1 << false;
        QTest::newRow("nfce pedida em homologação") << "danfe_nfce_autorizada.xml" << 1 << 2 << true;
        QTest::newRow("nfce de homologação pedida em produção")
            << "danfe_nfce_autorizada.xml" << 2 << 1 << true;
        QTest::newRow("nfe produção") << "danfe_nfe_autorizada.xml" << 1 << 1 << false;
        QTest::newRow("nfe homologação") << "danfe_nfe_autorizada.xml" << 2 << 2 << true;
        QTest::newRow("nfe de homologação pedida em produção")
            << "danfe_nfe_autorizada.xml" << 2 << 1 << true;
    }
    void marcaDeHomologacao()
    {
        QFETCH(QString, arquivo);
        QFETCH(int, tpAmbDoXml);
        QFETCH(int, tpAmbPedido);
        QFETCH(bool, marcado);
        // Rewrites the fixture's environment and asks for tpImp 1 in the requested environment.
        // Both phrases must then appear together, or neither.
        const servico::ResultadoDanfe r = gerar(comAmbiente(fixture(arquivo), tpAmbDoXml), 1, tpAmbPedido);
        QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
        const QString texto = PdfLido(r.pdf).todoTexto();
        QCOMPARE(texto.contains(QStringLiteral("SEM VALOR FISCAL")), marcado);
        QCOMPARE(texto.contains(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO")), marcado);
    }

    void simbolosDecodificaveis_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("esperado");
        // zbarimg reports a symbol as its type and data joined by a colon, so the expected line is
        // built the same way.
        QTest::newRow("QR code da NFC-e") << "danfe_nfce_autorizada.xml"
                                          << "QR-Code:" + qrCodeNfce;
        QTest::newRow("Code 128 da chave da NF-e") << "danfe_nfe_autorizada.xml"
                                                   << "CODE-128:" + chaveNfe;
    }
    void simbolosDecodificaveis()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, esperado);
        const servico::ResultadoDanfe r = gerar(fixture(arquivo));
        QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
        const PdfLido pdf(r.pdf);
        // 8 pixels per millimetre: about 200 dpi, a common scanner setting.
        const QStringList lidos = decodificar(pdf.pngDaPagina(0, 8));
        // contains() needs one output line to be exactly the expected text; other symbols found on
        // the same page don't matter.
        QVERIFY2(lidos.contains(esperado), qPrintable(lidos.join(QLatin1Char('\n'))));
    }

    void semQrCodeNaoHaSimbolo()
    {
        QString xml = fixture(QStringLiteral("danfe_nfce_autorizada.xml"));
        // Here "." may cross newlines, so a qrCode element spread over several lines is removed
        // whole. The receipt must then carry no decodable symbol and no QR caption, yet still
        // print the grouped key.
        xml.remove(QRegularExpression(QStringLiteral("<qrCode>.*</qrCode>"),
                                      QRegularExpression::DotMatchesEverythingOption));
        const servico::ResultadoDanfe r = gerar(xml);
        QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
        const PdfLido pdf(r.pdf);
        // An empty list means zbarimg found no symbol of any type on the page, not just no QR
        // code.
        QVERIFY(decodificar(pdf.pngDaPagina(0, 8)).isEmpty());
        QVERIFY(!pdf.todoTexto().contains(QStringLiteral("Consulta via leitor de QR Code")));
        QVERIFY(pdf.todoTexto().contains(
            QStringLiteral("3524 0511 2223 3300 0181 6500 1000 0001 2311 2345 6788")));
    }

    void nfeLongaContinuaEmOutrasFolhas_data()
    {
        QTest::addColumn<int>("itens");
        QTest::newRow("60 itens") << 60;
        // 990 is the item count named in the refusal message checked by limitesDoLeiaute.
        QTest::newRow("990 itens") << 990;
    }
    void nfeLongaContinuaEmOutrasFolhas()
    {
        QFETCH(int, itens);
        // documentoComItens, from danfe_itens.h, builds from the fixture a document with this many
        // items. Their descriptions are the "PRODUTO nnn" texts searched below.
        const QString xml = documentoComItens(fixture(QStringLiteral("danfe_nfe_autorizada.xml")), itens, 7);
        // How long it takes is bench_danfe_pdf's to measure.
        const servico::ResultadoDanfe r = gerar(xml);
        QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));

        const PdfLido pdf(r.pdf);
        const int folhas = pdf.paginas();
        QVERIFY(folhas > 1);
        QString todos;
        for (int p = 0; p < folhas; ++p) {
            const QString texto = pdf.texto(p);
            // Every sheet repeats the heading with its number and the key.
            QVERIFY2(texto.contains(QStringLiteral("FOLHA %1/%2").arg(p + 1).arg(folhas)), qPrintable(texto));
            QVERIFY(texto.contains(QStringLiteral("3524 0511 2223 3300 0181 5500 1000 0045 6711 2345 6780")));
            // 595×842 points is A4, 210×297 mm, once toSize rounds the point size, so every
            // continuation sheet keeps the first sheet's size.
            QCOMPARE(pdf.documento->pagePointSize(p).toSize(), QSize(595, 842));
            // The blank keeps the last word of one sheet from running into the first word of the
            // next.
            todos += texto + QLatin1Char(' ');
        }
        // Every item printed once, in order, none lost between sheets.
        qsizetype anterior = -1;
        for (int i = 1; i <= itens; ++i) {
            // Pads the number to three digits: 7 gives "PRODUTO 007" and 60 gives "PRODUTO 060".
            // Up to 999, no description is then the start of another, so count() == 1 means
            // exactly that item.
            const QString descricao = QStringLiteral("PRODUTO %1").arg(i, 3, 10, QLatin1Char('0'));
            QCOMPARE(todos.count(descricao), 1);
            const qsizetype posicao = todos.indexOf(descricao);
            // Positions must rise strictly, so items come out in document order across sheets.
            QVERIFY2(posicao > anterior, qPrintable(descricao));
            anterior = posicao;
        }
    }

    void nfceLongaMantemOitentaMilimetros()
    {
        // 990 items make a receipt taller than a PDF page can be: it goes on in pages of 80 mm.
        const QString xml = documentoComItens(fixture(QStringLiteral("danfe_nfce_autorizada.xml")), 990);
        const servico::ResultadoDanfe r = gerar(xml);
        QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
        const PdfLido pdf(r.pdf);
        QVERIFY(pdf.paginas() > 1);
        for (int p = 0; p < pdf.paginas(); ++p) {
            // Each page must stay 80 mm wide, within 0.5 mm, and no taller than 5080 mm.
            const QSizeF mm = pdf.documento->pagePointSize(p) / pontosPorMm;
            QVERIFY(qAbs(mm.width() - 80) < 0.5);
            QVERIFY(mm.height() <= 5080);
        }
        const QString todos = pdf.todoTexto();
        // Samples the first, a middle and the last item; each must appear exactly once across all
        // pages.
        for (int i : {1, 500, 990})
            QCOMPARE(todos.count(QStringLiteral("PRODUTO %1").arg(i, 3, 10, QLatin1Char('0'))), 1);
        QVERIFY(todos.contains(QStringLiteral("QTD. TOTAL DE ITENS 990")));
    }

    void prefixoDeNamespaceNaoImporta()
    {
        const QString xml = fixture(QStringLiteral("danfe_nfe_autorizada.xml"));
        QString prefixado = xml;
        // Inserts "nfe:" after "<" or "</" when a letter follows. Every element name gets the
        // prefix, for example "</xProd>" becomes "</nfe:xProd>", while "<?xml" and "<!" are left
        // alone.
        prefixado.replace(QRegularExpression(QStringLiteral("<(/?)([A-Za-z])")),
                          QStringLiteral("<\\1nfe:\\2"));
        // Binds the former default namespace to the prefix, so every element stays in the same
        // namespace and only its written name changes.
        prefixado.replace(QStringLiteral("xmlns="), QStringLiteral("xmlns:nfe="));
        // Guards that the rewrite took place, so the comparison below is not between two identical
        // inputs.
        QVERIFY(prefixado.contains(QStringLiteral("<nfe:xProd>")));

        const servico::ResultadoDanfe comum = gerar(xml), comPrefixo = gerar(prefixado);
        QVERIFY2(comPrefixo.erro.isEmpty(), qPrintable(comPrefixo.erro));
        // The whole extracted text must match the unprefixed rendering exactly, so the prefix
        // changes nothing on the sheet.
        QCOMPARE(PdfLido(comPrefixo.pdf).todoTexto(), PdfLido(comum.pdf).todoTexto());
    }

    void entidadeExternaNaoELida()
    {
        // Writes a marker into a temporary file, declares an external entity pointing to it, and
        // puts a reference to it in place of an item's description. The rendered text must not
        // contain the marker.
        QTemporaryDir pasta;
        const QString segredo = pasta.filePath(QStringLiteral("segredo.txt"));
        QFile f(segredo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("CONTEUDO-DO-DISCO");
        f.close();
        QString xml = fixture(QStringLiteral("danfe_nfe_autorizada.xml"));
        // Only an XML declaration written exactly like this gets the DOCTYPE added.
        xml.replace(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
                    QStringLiteral(
                        "<?xml version=\"1.0\"?><!DOCTYPE nfeProc [<!ENTITY segredo SYSTEM \"file://%1\">]>")
                        .arg(segredo));
        xml.replace(QStringLiteral("ARRUELA LISA 8MM"), QStringLiteral("&segredo;"));

        const servico::ResultadoDanfe r = gerar(xml);
        QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
        const QString texto = PdfLido(r.pdf).todoTexto();
        QVERIFY(!texto.contains(QStringLiteral("CONTEUDO-DO-DISCO")));
        // The render still succeeds and the other items are printed; only the replaced description
        // is affected.
        QVERIFY(texto.contains(QStringLiteral("CHAVE COMBINADA 13MM")));
    }

    // Minimal documents that lack most fields. Each must still render without error as one
    // loadable page showing the given placeholder or label.
    void documentoIncompletoSaiEmBranco_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("NF-e só com o modelo") << "<NFe><infNFe><ide><mod>55</mod></ide></infNFe></NFe>"
                                              << "DANFE";
        QTest::newRow("NF-e com det sem prod")
            << "<NFe><infNFe><ide><mod>55</mod></ide><det nItem=\"1\"/><det "
               "nItem=\"2\"><imposto/></det></infNFe></NFe>"
            << "FOLHA 1/1";
        QTest::newRow("NFC-e só com o modelo") << "<NFe><infNFe><ide><mod>65</mod></ide></infNFe></NFe>"
                                               << "CONSUMIDOR NÃO IDENTIFICADO";
        QTest::newRow("NFC-e com dest vazio") << "<NFe><infNFe><ide><mod>65</mod></ide><dest/></infNFe></NFe>"
                                              << "CONSUMIDOR NÃO IDENTIFICADO";
        // Non-numeric values pass through as written. "1,5" stays "1,5" because a comma is not the
        // XML decimal separator, as in formatos' "moeda: vírgula" row.
        QTest::newRow("NFC-e com valores que não são números")
            << "<NFe><infNFe><ide><mod>65</mod><dhEmi>ontem</dhEmi></ide><det><prod><xProd>X</"
               "xProd><qCom>muito</qCom>"
               "</prod></det><total><ICMSTot><vNF>1,5</vNF></ICMSTot></total></infNFe></NFe>"
            << "VALOR A PAGAR R$ 1,5";
    }
    void documentoIncompletoSaiEmBranco()
    {
        QFETCH(QString, xml);
        QFETCH(QString, esperado);
        const servico::ResultadoDanfe r = gerar(xml);
        QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
        const PdfLido pdf(r.pdf);
        QCOMPARE(pdf.documento->status(), QPdfDocument::Status::Ready);
        QCOMPARE(pdf.paginas(), 1);
        QVERIFY2(pdf.todoTexto().contains(esperado), qPrintable(pdf.todoTexto()));
    }

    void textosEnormesFicamNaPagina_data()
    {
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<qreal>("larguraMm");
        QTest::newRow("NF-e") << "55" << 210.0;
        QTest::newRow("NFC-e") << "65" << 80.0;
    }
    void textosEnormesFicamNaPagina()
    {
        QFETCH(QString, modelo);
        QFETCH(qreal, larguraMm);
        // Twenty thousand letters serve as code, description and complementary information at
        // once. Every page must keep the model's width, and the second item must still be printed.
        const QString enorme(20000, QLatin1Char('A'));
        const QString xml =
            QStringLiteral("<NFe><infNFe><ide><mod>%1</mod></ide><det><prod><cProd>%2</cProd><xProd>%2"
                           "</xProd></prod></det><det><prod><xProd>SEGUINTE</xProd></prod></det>"
                           "<infAdic><infCpl>%2</infCpl></infAdic></infNFe></NFe>")
                .arg(modelo, enorme);
        const servico::ResultadoDanfe r = gerar(xml);
        QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
        const PdfLido pdf(r.pdf);
        QCOMPARE(pdf.documento->status(), QPdfDocument::Status::Ready);
        for (int p = 0; p < pdf.paginas(); ++p)
            QVERIFY(qAbs(pdf.documento->pagePointSize(p).width() / pontosPorMm - larguraMm) < 0.5);
        QVERIFY(pdf.todoTexto().contains(QStringLiteral("SEGUINTE")));
    }

    // What the layout allows bounds what is laid out: a text is read up to the longest text of the
    // layout (one long word of 400 kB in a name included), and a document with more items than the
    // layout allows is refused before anything is drawn.
    void limitesDoLeiaute()
    {
        // A single word of 400 KiB, 409600 characters, put in the issuer's name, an item and the
        // complementary information. It is parsed without drawing.
        const QString palavra(400 * 1024, QLatin1Char('W'));
        const QString longo =
            QStringLiteral("<NFe><infNFe><ide><mod>55</mod></ide><emit><xNome>%1</xNome></emit>"
                           "<det><prod><xProd>%1</xProd></prod></det><infAdic><infCpl>%1</infCpl></infAdic>"
                           "</infNFe></NFe>")
                .arg(palavra);
        const servico::danfe::LeituraDanfe lida = servico::danfe::lerDocumentoDanfe(longo);
        QVERIFY2(lida.documento, qPrintable(lida.erro));
        // The name must equal the first maiorTexto characters of the word: the text is cut to the
        // limit, not refused.
        QCOMPARE(lida.documento->emitente.nome, palavra.left(servico::danfe::maiorTexto));
        QCOMPARE(lida.documento->itens.at(0).xProd.size(), servico::danfe::maiorTexto);
        QCOMPARE(lida.documento->infCpl.size(), servico::danfe::maiorTexto);

        // Builds a minimal NF-e with n identical items.
        const auto comItens = [](int n) {
            return QStringLiteral("<NFe><infNFe><ide><mod>55</mod></ide>%1</infNFe></NFe>")
                .arg(QStringLiteral("<det><prod><xProd>ITEM</xProd></prod></det>").repeated(n));
        };
        // Exactly maximoItens items are all read.
        QCOMPARE(
            servico::danfe::lerDocumentoDanfe(comItens(servico::danfe::maximoItens)).documento->itens.size(),
            size_t(servico::danfe::maximoItens));
        // One item over the limit and a far larger count are both refused before drawing. The
        // result has no PDF, documentoRecusado is set, and the message names the limit.
        for (const int n : {servico::danfe::maximoItens + 1, 20000}) {
            const servico::ResultadoDanfe r = gerar(comItens(n));
            QVERIFY(r.pdf.isEmpty());
            QVERIFY(r.documentoRecusado);
            QVERIFY2(r.erro.contains(QStringLiteral("mais de 990 itens")), qPrintable(r.erro));
        }
    }

    // Each row is input that must give no PDF and an error containing the given fragment.
    void entradaRuimDaErroSemPdf_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("noErro");
        QTest::newRow("vazio") << ""
                               << "vazio";
        QTest::newRow("só brancos") << "  \n "
                                    << "vazio";
        QTest::newRow("texto que não é XML") << "isto não é um XML"
                                             << "XML inválido";
        QTest::newRow("XML truncado") << "<NFe><infNFe><ide><mod>55</mod>"
                                      << "XML inválido";
        // A processed-note wrapper without an NFe element inside it.
        QTest::newRow("sem NFe") << "<nfeProc><protNFe/></nfeProc>"
                                 << "NFe";
        QTest::newRow("modelo 57") << "<NFe><infNFe><ide><mod>57</mod></ide></infNFe></NFe>"
                                   << "57";
        QTest::newRow("sem modelo") << "<NFe><infNFe><ide/></infNFe></NFe>"
                                    << "Modelo";
        // An NFe with no infNFe reports the missing model, like an ide without mod.
        QTest::newRow("NFe sem infNFe") << "<NFe/>"
                                        << "Modelo";
    }
    void entradaRuimDaErroSemPdf()
    {
        QFETCH(QString, xml);
        QFETCH(QString, noErro);
        const servico::ResultadoDanfe r = gerar(xml);
        QVERIFY(r.pdf.isEmpty());
        QVERIFY2(r.erro.contains(noErro), qPrintable(r.erro));
    }

    void formatos_data()
    {
        QTest::addColumn<QString>("formato");
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("esperado");
        // A dot-decimal XML value becomes thousands grouped with "." and two decimals after ",":
        // 1234567.891 becomes 1.234.567,89.
        QTest::newRow("moeda com milhar") << "moeda"
                                          << "1234567.891"
                                          << "1.234.567,89";
        QTest::newRow("moeda inteira") << "moeda"
                                       << "96"
                                       << "96,00";
        QTest::newRow("moeda negativa") << "moeda"
                                        << "-12.5"
                                        << "-12,50";
        // -0.001 rounds to zero and is printed as 0,00, without a minus sign.
        QTest::newRow("moeda: zero negativo perde o sinal") << "moeda"
                                                            << "-0.001"
                                                            << "0,00";
        QTest::newRow("moeda: texto fica como está") << "moeda"
                                                     << "abc"
                                                     << "abc";
        // An input that is not an XML decimal comes back unchanged instead of being read as a
        // number.
        QTest::newRow("moeda: vírgula não é do XML") << "moeda"
                                                     << "1,5"
                                                     << "1,5";
        QTest::newRow("moeda vazia") << "moeda"
                                     << ""
                                     << "";
        QTest::newRow("quantidade") << "quantidade"
                                    << "1200"
                                    << "1.200,0000";
        QTest::newRow("unitário com 2 casas") << "unitario"
                                              << "45.5000"
                                              << "45,50";
        QTest::newRow("unitário com 4 casas") << "unitario"
                                              << "0.3163"
                                              << "0,3163";
        // Twenty-one significant digits, more than a double holds, must all come back. The unit
        // price keeps its ten decimal places here.
        QTest::newRow("unitário de 21 dígitos, sem perder nenhum") << "unitario"
                                                                   << "8888888888.8888888881"
                                                                   << "8.888.888.888,8888888881";
        QTest::newRow("moeda de 15 dígitos") << "moeda"
                                             << "9494949494949.94"
                                             << "9.494.949.494.949,94";
        QTest::newRow("moeda: meio centavo arredonda para cima") << "moeda"
                                                                 << "0.125"
                                                                 << "0,13";
        // Rounding 999.995 up carries into a new thousands group: 1.000,00.
        QTest::newRow("moeda: o arredondamento sobe a casa do milhar") << "moeda"
                                                                       << "999.995"
                                                                       << "1.000,00";
        // A negative half rounds away from zero: -2.675 becomes -2,68.
        QTest::newRow("moeda negativa arredondada") << "moeda"
                                                    << "-2.675"
                                                    << "-2,68";
        QTest::newRow("moeda sem parte inteira") << "moeda"
                                                 << ".5"
                                                 << "0,50";
        QTest::newRow("moeda com zeros à esquerda") << "moeda"
                                                    << "0001234.5"
                                                    << "1.234,50";
        QTest::newRow("unitário com 10 casas") << "unitario"
                                               << "0.1234567891"
                                               << "0,1234567891";
        QTest::newRow("data-hora com fuso") << "dataHora"
                                            << "2024-05-01T10:15:30-03:00"
                                            << "01/05/2024 10:15:30";
        // Times are shown as written, with no zone conversion: 13:15:30Z stays 13:15:30, and
        // 10:15:30-03:00 stays 10:15:30.
        QTest::newRow("data-hora em UTC") << "dataHora"
                                          << "2024-05-01T13:15:30Z"
                                          << "01/05/2024 13:15:30";
        QTest::newRow("data-hora sem fuso") << "dataHora"
                                            << "2024-05-01T10:15:30"
                                            << "01/05/2024 10:15:30";
        // A date that does not exist is returned exactly as given.
        QTest::newRow("data-hora impossível") << "dataHora"
                                              << "2024-02-30T10:15:30-03:00"
                                              << "2024-02-30T10:15:30-03:00";
        QTest::newRow("data-hora que não é data") << "dataHora"
                                                  << "ontem"
                                                  << "ontem";
        QTest::newRow("data") << "data"
                              << "2024-05-01T23:59:59-03:00"
                              << "01/05/2024";
        QTest::newRow("hora") << "hora"
                              << "2024-05-01T23:59:59-03:00"
                              << "23:59:59";
        // Groups of four from the left, with the remainder last: 123456789 becomes "1234 5678 9".
        QTest::newRow("chave com resto") << "chave"
                                         << "123456789"
                                         << "1234 5678 9";
        // Fourteen digits take the CNPJ mask and eleven the CPF mask; any other length, like the
        // 12 digits below, is left as it is.
        QTest::newRow("CNPJ") << "documento"
                              << "11222333000181"
                              << "11.222.333/0001-81";
        QTest::newRow("CPF") << "documento"
                             << "12345678909"
                             << "123.456.789-09";
        QTest::newRow("documento de 12 dígitos") << "documento"
                                                 << "123456789012"
                                                 << "123456789012";
        QTest::newRow("CEP") << "cep"
                             << "01310100"
                             << "01310-100";
        // The number is padded to nine digits in groups of three, so 4567 becomes 000.004.567. Ten
        // digits no longer fit and come back unchanged.
        QTest::newRow("número da nota") << "numero"
                                        << "4567"
                                        << "000.004.567";
        QTest::newRow("número longo demais") << "numero"
                                             << "1234567890"
                                             << "1234567890";
        QTest::newRow("série") << "serie"
                               << "1"
                               << "001";
        // Both arguments of descricaoPagamento travel as "code|description" and are split in
        // formatos().
        QTest::newRow("pagamento 99 com descrição") << "pagamento"
                                                    << "99|Vale da casa"
                                                    << "Vale da casa";
        QTest::newRow("pagamento desconhecido") << "pagamento"
                                                << "06|"
                                                << "Outros";
    }
    void formatos()
    {
        QFETCH(QString, formato);
        QFETCH(QString, entrada);
        QFETCH(QString, esperado);
        using namespace servico::danfe;
        // Maps each format name to its function. value() with a name not listed returns an empty
        // std::function, and calling it throws; every row uses a listed name.
        const QHash<QString, std::function<QString(const QString &)>> formatos{
            {"moeda", formatarMoeda},
            {"quantidade", formatarQuantidade},
            {"unitario", formatarValorUnitario},
            {"dataHora", formatarDataHora},
            {"data", formatarData},
            {"hora", formatarHora},
            {"chave", agruparChave},
            {"documento", formatarCnpjCpf},
            {"cep", formatarCep},
            {"numero", formatarNumeroNota},
            {"serie", formatarSerie},
            {"pagamento",
             [](const QString &t) { return descricaoPagamento(t.section('|', 0, 0), t.section('|', 1)); }},
        };
        QCOMPARE(formatos.value(formato)(entrada), esperado);
    }
};

QTEST_MAIN(TstDanfePdf)
#include "tst_danfe_pdf.moc"
