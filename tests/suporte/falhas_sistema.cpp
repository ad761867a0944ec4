// Faults of the operating system for a child process, loaded with LD_PRELOAD ahead of the C
// library. Each is off unless its environment variable is set:
//   FALHA_FSYNC_EM=PREFIXO   fsync() and fdatasync() of a file or folder whose path starts with
//                            PREFIXO fail with EIO, as on a disk that lost the write;
//   FALHA_FSYNC_TIPO=arquivo (or pasta) restricts that to regular files (or to folders);
//   MATAR_AO_RENOMEAR=NOME   a rename() onto a file named NOME ends the process with SIGKILL
//                            before it happens, as a crash at that very moment does.
// Plain C calls only: it runs inside whatever process loads it, before and after main().
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool falhaSincronizacao(int fd)
{
    const char *prefixo = std::getenv("FALHA_FSYNC_EM");
    if (!prefixo || !*prefixo)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char caminho[4096];
    const ssize_t n = ::readlink(link, caminho, sizeof caminho - 1);
    if (n < 0)
        return false;
    caminho[n] = '\0';
    if (std::strncmp(caminho, prefixo, std::strlen(prefixo)) != 0)
        return false;
    const char *tipo = std::getenv("FALHA_FSYNC_TIPO");
    if (!tipo || !*tipo)
        return true;
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    return std::strcmp(tipo, "pasta") == 0 ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

void matarSeFor(const char *novo)
{
    const char *nome = std::getenv("MATAR_AO_RENOMEAR");
    if (!nome || !*nome || !novo)
        return;
    const char *barra = std::strrchr(novo, '/');
    if (std::strcmp(barra ? barra + 1 : novo, nome) == 0)
        ::kill(::getpid(), SIGKILL);
}

template <typename F> F proxima(const char *nome)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nome));
}

int sincronizar(int (*real)(int), int fd)
{
    if (falhaSincronizacao(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

} // namespace

extern "C" {

int fsync(int fd)
{
    static const auto real = proxima<int (*)(int)>("fsync");
    return sincronizar(real, fd);
}

int fdatasync(int fd)
{
    static const auto real = proxima<int (*)(int)>("fdatasync");
    return sincronizar(real, fd);
}

int rename(const char *antigo, const char *novo)
{
    matarSeFor(novo);
    static const auto real = proxima<int (*)(const char *, const char *)>("rename");
    return real(antigo, novo);
}

int renameat(int pastaAntiga, const char *antigo, int pastaNova, const char *novo)
{
    matarSeFor(novo);
    static const auto real = proxima<int (*)(int, const char *, int, const char *)>("renameat");
    return real(pastaAntiga, antigo, pastaNova, novo);
}

int renameat2(int pastaAntiga, const char *antigo, int pastaNova, const char *novo, unsigned int flags)
{
    matarSeFor(novo);
    static const auto real =
        proxima<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    return real(pastaAntiga, antigo, pastaNova, novo, flags);
}

} // extern "C"
