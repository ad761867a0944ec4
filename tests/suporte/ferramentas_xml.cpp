/*
 * Runs xmlsec1 and xmllint on XML text written to a temporary file and reports whether the tool
 * succeeded, together with everything it printed.
 */
#include "suporte/ferramentas_xml.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

namespace teste {

namespace {

ResultadoFerramenta rodar(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    // stderr is merged into the same channel so that the tool's error messages reach saida.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    ResultadoFerramenta r;
    // waitForFinished also returns false when the program could not start, so a missing tool ends
    // here with ok false.
    if (!p.waitForFinished(60000)) {
        r.saida = programa + QStringLiteral(" não terminou: ") + p.errorString();
        return r;
    }
    r.saida = QString::fromUtf8(p.readAll());
    // A crash or a nonzero exit code counts as failure.
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

} // namespace

ResultadoFerramenta verificarAssinatura(const QString &xml, const QString &certificadoPem,
                                        const QString &elemento)
{
    // The temporary file exists until the function returns, which is after rodar has waited for
    // the tool.
    QTemporaryFile arquivo(QDir::tempPath() + QStringLiteral("/assinado-XXXXXX.xml"));
    arquivo.open();
    arquivo.write(xml.toUtf8());
    arquivo.close();
    // --id-attr:Id makes the Id attribute of that NF-e element an ID, so the signature's reference
    // to it can be resolved.
    return rodar(QStringLiteral("xmlsec1"),
                 {QStringLiteral("--verify"), QStringLiteral("--pubkey-cert-pem"), certificadoPem,
                  QStringLiteral("--id-attr:Id"),
                  QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + elemento, arquivo.fileName()});
}

ResultadoFerramenta validarSchema(const QString &xml, const QString &arquivoXsd)
{
    QTemporaryFile arquivo(QDir::tempPath() + QStringLiteral("/documento-XXXXXX.xml"));
    arquivo.open();
    arquivo.write(xml.toUtf8());
    arquivo.close();
    return rodar(QStringLiteral("xmllint"),
                 {QStringLiteral("--noout"), QStringLiteral("--schema"), arquivoXsd, arquivo.fileName()});
}

} // namespace teste
