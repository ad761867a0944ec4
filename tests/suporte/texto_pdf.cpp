/*
 * Reads a PDF given as bytes through poppler's command-line tools. Each public function goes
 * through saidaDaFerramenta, which writes the bytes to a temporary file, runs the tool and returns
 * its standard output. The caller then parses that text into lines, positioned words or font
 * names. A missing tool, a failed write, a time-out or a non-zero exit stops the whole run through
 * qFatal, not just the current case.
 */
#include "texto_pdf.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>
#include <algorithm>

namespace teste {
namespace {

// The standard output of a poppler tool run on the PDF written to a file: `opcoes`, the file,
// then `depois`.
QString saidaDaFerramenta(const QString &ferramenta, QStringList opcoes, const QByteArray &pdf,
                          const QStringList &depois = {})
{
    const QString programa = QStandardPaths::findExecutable(ferramenta);
    if (programa.isEmpty())
        qFatal("%s não encontrado: instale poppler-utils (scripts/setup.sh)", qPrintable(ferramenta));
    // QTemporaryDir removes the folder and the PDF in it when this function returns, which is
    // after the tool has finished with them.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("documento.pdf"));
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        qFatal("não foi possível gravar %s", qPrintable(arquivo));
    f.close();
    // The arguments go as options first, then the input file, then `depois` (pdftotext is given
    // "-" there).
    opcoes << arquivo << depois;
    QProcess processo;
    processo.start(programa, opcoes);
    // A tool still running after 60 seconds counts as failed; its standard error goes into the
    // fatal message.
    if (!processo.waitForFinished(60000) || processo.exitCode() != 0)
        qFatal("%s falhou: %s", qPrintable(ferramenta), processo.readAllStandardError().constData());
    return QString::fromUtf8(processo.readAllStandardOutput());
}

} // namespace

QStringList linhasDoPdf(const QByteArray &pdf, bool layout)
{
    QStringList argumentos{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (layout)
        argumentos << QStringLiteral("-layout");
    // "-" as the output file: the text comes on the standard output, pages apart by a form feed.
    QString texto = saidaDaFerramenta(QStringLiteral("pdftotext"), argumentos, pdf, {QStringLiteral("-")});
    // Form feeds become line breaks, so every page joins one flat list of lines and a page break
    // is just another line boundary.
    texto.replace(QLatin1Char('\f'), QLatin1Char('\n'));
    return texto.split(QLatin1Char('\n'));
}

std::vector<Palavra> palavrasDoPdf(const QByteArray &pdf)
{
    static const QRegularExpression palavra(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">(.*)</word>"));
    const QString html =
        saidaDaFerramenta(QStringLiteral("pdftotext"),
                          {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8")}, pdf,
                          {QStringLiteral("-")});
    std::vector<Palavra> palavras;
    // Starts at -1 so that the first <page> line brings it to 0; pages are numbered from 0.
    int pagina = -1;
    for (const QString &linha : html.split(QLatin1Char('\n'))) {
        if (linha.trimmed().startsWith(QLatin1String("<page ")))
            ++pagina;
        // Only the first word element on a line is read; lines without one are skipped.
        const QRegularExpressionMatch m = palavra.match(linha);
        if (!m.hasMatch())
            continue;
        QString texto = m.captured(5);
        // The &amp; escape is undone last, so an escaped "&amp;lt;" comes out as "&lt;" and not as
        // "<".
        texto.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        // The first pair becomes the rectangle's top-left corner and the second pair its
        // bottom-right corner.
        const QPointF de(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF ate(m.captured(3).toDouble(), m.captured(4).toDouble());
        palavras.push_back({pagina, QRectF(de, ate), texto});
    }
    return palavras;
}

QStringList fontesDoPdf(const QByteArray &pdf)
{
    const QStringList linhas =
        saidaDaFerramenta(QStringLiteral("pdffonts"), {}, pdf).split(QLatin1Char('\n'));
    QStringList nomes;
    // Two heading lines, then one font a line with its name first.
    for (qsizetype i = 2; i < linhas.size(); ++i) {
        // SectionSkipEmpty takes the first non-blank run as the name, even when the line starts
        // with spaces.
        const QString nome = linhas.at(i).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (!nome.isEmpty())
            nomes << nome;
    }
    return nomes;
}

bool algumaLinhaTem(const QStringList &linhas, const QString &valor)
{
    return std::any_of(linhas.cbegin(), linhas.cend(), [&](const QString &l) { return l.contains(valor); });
}

QString familiaDaExecucao()
{
    // An unset variable and an empty one both give an empty string.
    return qEnvironmentVariable("EMISSOR_FONTE_DANFE");
}

QStringList fontesDeOutraFamilia(const QByteArray &pdf, const QString &familia)
{
    // A subset may carry a six-letter tag before the name ("ABCDEF+DejaVuSans-Bold").
    const QRegularExpression daFamilia(
        QStringLiteral("^([A-Z]{6}\\+)?%1(-|$)").arg(QRegularExpression::escape(familia)));
    const QStringList fontes = fontesDoPdf(pdf);
    QStringList outras;
    for (const QString &f : fontes) {
        if (!daFamilia.match(f).hasMatch())
            outras << f;
    }
    // A PDF with no fonts at all gives a one-entry marker list instead of an empty one. A PDF with
    // fonts but none of the family puts every font in `outras`.
    return fontes.isEmpty() ? QStringList{QStringLiteral("(nenhuma fonte)")} : outras;
}

} // namespace teste
