#include "suporte/certificado_teste.h"

#include <QDir>
#include <QProcess>
#include <QUuid>
#include <QtDebug>

namespace teste {

namespace {

bool rodarOpenssl(const QStringList &argumentos)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), argumentos);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << "openssl falhou:" << argumentos.value(0) << p.readAllStandardError();
        return false;
    }
    return true;
}

} // namespace

CertificadoTeste criarCertificado(const QString &pasta, const QString &nome)
{
    CertificadoTeste c;
    const QDir dir(pasta);
    const QString chave = dir.filePath(nome + QStringLiteral(".key.pem"));
    c.pem = dir.filePath(nome + QStringLiteral(".pem"));
    c.pfx = dir.filePath(nome + QStringLiteral(".pfx"));
    c.senha = QUuid::createUuid().toString(QUuid::Id128).left(16);
    c.ok = rodarOpenssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                         chave, QStringLiteral("-out"), c.pem, QStringLiteral("-days"), QStringLiteral("3"),
                         QStringLiteral("-subj"), QStringLiteral("/CN=EMPRESA TESTE LTDA:11222333000181")}) &&
           rodarOpenssl({QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), chave,
                         QStringLiteral("-in"), c.pem, QStringLiteral("-out"), c.pfx,
                         QStringLiteral("-passout"), QStringLiteral("pass:") + c.senha});
    QFile::remove(chave);
    return c;
}

} // namespace teste
