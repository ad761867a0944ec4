#include "suporte/arquivo_lento.h"

#ifdef Q_OS_UNIX
#include <QFile>

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Relogio = std::chrono::steady_clock;

void pausa()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void escreverTudo(int fd, const QByteArray &conteudo)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    qsizetype escrito = 0;
    while (escrito < conteudo.size()) {
        const ssize_t n = ::write(fd, conteudo.constData() + escrito, size_t(conteudo.size() - escrito));
        if (n <= 0)
            break;
        escrito += n;
    }
    ::close(fd);
}

} // namespace

ArquivoLento::ArquivoLento(const QString &caminho, const QByteArray &conteudo)
    : m_caminho(caminho), m_conteudo(conteudo)
{
    if (mkfifo(QFile::encodeName(caminho).constData(), 0600) != 0)
        qFatal("mkfifo falhou: %s", qPrintable(caminho));
    m_escritor = std::thread([this] { servir(); });
}

ArquivoLento::~ArquivoLento()
{
    liberar = true;
    m_fim = true;
    m_escritor.join();
}

void ArquivoLento::servir()
{
    const QByteArray nome = QFile::encodeName(m_caminho);
    while (!m_fim) {
        // Opening to write without waiting succeeds once a reader has the pipe open.
        const int fd = ::open(nome.constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {
            pausa();
            continue;
        }
        const int este = ++m_leitores;
        const auto limite = Relogio::now() + std::chrono::seconds(20);
        while (!liberar && m_liberadas < este && Relogio::now() < limite)
            pausa();
        escreverTudo(fd, m_conteudo);
        // The next opening must find a new reader, not the one that is still closing.
        while (!m_fim && abertoPorUmLeitor())
            pausa();
    }
    // A reader that came at the last moment is not left waiting.
    if (const int fd = ::open(nome.constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
        escreverTudo(fd, m_conteudo);
}

bool ArquivoLento::abertoPorUmLeitor() const
{
#ifdef Q_OS_LINUX
    struct stat fifo
    {
    };
    if (::stat(QFile::encodeName(m_caminho).constData(), &fifo) != 0)
        return false;
    // The readers are threads of this process: one of its descriptors is the pipe.
    DIR *pasta = ::opendir("/proc/self/fd");
    if (!pasta)
        return false;
    bool aberto = false;
    while (const dirent *d = ::readdir(pasta)) {
        struct stat alvo
        {
        };
        const std::string link = std::string("/proc/self/fd/") + d->d_name;
        if (d->d_name[0] != '.' && ::stat(link.c_str(), &alvo) == 0 && alvo.st_dev == fifo.st_dev &&
            alvo.st_ino == fifo.st_ino)
            aberto = true;
    }
    ::closedir(pasta);
    return aberto;
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return false;
#endif
}
#endif
