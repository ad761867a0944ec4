#pragma once

#include "suporte/arquivos.h"
#include "suporte/widgets_teste.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Small readers of what the DANFE screens show, for their tests.

// A committed fixture as UTF-8 text.
inline QString textoFixture(const QString &nome)
{
    return QString::fromUtf8(teste::ler(teste::dados(nome)));
}

using teste::existe;
using teste::rotulo;

// Texts that a document may carry to pass for markup: a heading that forges a paid total, and a
// picture taken from a local file.
inline const QString tituloForjado = QStringLiteral("<h1>VALOR TOTAL R$ 1,00 - PAGO</h1>");
inline QString imagemLocal(const QString &png)
{
    return QStringLiteral("<img src=\"") + QUrl::fromLocalFile(png).toString() + QStringLiteral("\">");
}

// The text as an XML element's content.
inline QString escapado(QString t)
{
    return t.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

// The document with each `de` text replaced by the escaped `para` text.
inline QString forjar(QString xml, const QList<QPair<QString, QString>> &trocas)
{
    for (const auto &[de, para] : trocas) {
        if (!xml.contains(de))
            qFatal("texto ausente da fixture: %s", qPrintable(de));
        xml.replace(de, escapado(para));
    }
    return xml;
}

// Every label of the screen that shows a text shows it as plain text, never as markup (the title
// of the app bar, a fixed text, aside).
inline void verificarTextoSimples(QWidget *tela)
{
    int comTexto = 0;
    for (QLabel *l : tela->findChildren<QLabel *>()) {
        if (l->text().isEmpty() || l->objectName() == QLatin1String("tituloPagina"))
            continue;
        ++comTexto;
        QVERIFY2(l->textFormat() == Qt::PlainText,
                 qPrintable(l->objectName() + QStringLiteral(": ") + l->text()));
    }
    QVERIFY(comTexto > 10);
}

// The screens are checked on a clock away from Brasília's, so that a time shown in another zone
// would show.
inline void verificarFusoDiferente()
{
    QVERIFY2(QDateTime::currentDateTime().offsetFromUtc() != -3 * 3600,
             "o teste precisa de um fuso horário diferente de -03:00 (TZ)");
}

#ifdef Q_OS_UNIX
// A named pipe that delivers `conteudo` only once `liberar` is set (or after 20 s), as a file on a
// slow disk or share would: whoever reads it waits until then.
class ArquivoLento
{
public:
    ArquivoLento(const QString &caminho, const QByteArray &conteudo) : m_caminho(caminho)
    {
        if (mkfifo(QFile::encodeName(caminho).constData(), 0600) != 0)
            qFatal("mkfifo falhou: %s", qPrintable(caminho));
        m_escritor = std::thread([this, conteudo] {
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!liberar && std::chrono::steady_clock::now() < limite)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Waits for a reader, without blocking, until the limit.
            int fd = -1;
            while (fd < 0 && std::chrono::steady_clock::now() < limite + std::chrono::seconds(5)) {
                fd = ::open(QFile::encodeName(m_caminho).constData(), O_WRONLY | O_NONBLOCK);
                if (fd < 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (fd < 0)
                return;
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            qsizetype escrito = 0;
            while (escrito < conteudo.size()) {
                const ssize_t n =
                    ::write(fd, conteudo.constData() + escrito, size_t(conteudo.size() - escrito));
                if (n <= 0)
                    break;
                escrito += n;
            }
            ::close(fd);
        });
    }
    ~ArquivoLento()
    {
        liberar = true;
        m_escritor.join();
    }
    std::atomic<bool> liberar{false};

private:
    QString m_caminho;
    std::thread m_escritor;
};
#endif
