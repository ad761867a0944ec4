#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <thread>

#ifdef Q_OS_UNIX
// A named pipe that stands for a file on a slow disk or share: whoever opens it waits in the read
// until the content is let through, then gets the whole content and its end. Every reader that
// opens it, one after the other, is served so; the one that reads it n-th gets the content once
// `liberarLeitura(n)` (or `liberar`) lets it through, and after 20 s in any case.
class ArquivoLento
{
public:
    ArquivoLento(const QString &caminho, const QByteArray &conteudo);
    ~ArquivoLento();
    ArquivoLento(const ArquivoLento &) = delete;
    ArquivoLento &operator=(const ArquivoLento &) = delete;

    // Lets every reader through, those to come included.
    std::atomic<bool> liberar{false};
    // Lets the first `n` readers through.
    void liberarLeitura(int n) { m_liberadas = n; }
    // How many readers have opened the file so far (the last one may still be waiting).
    int leitores() const { return m_leitores; }

private:
    void servir();
    bool abertoPorUmLeitor() const;

    const QString m_caminho;
    const QByteArray m_conteudo;
    std::atomic<int> m_liberadas{0};
    std::atomic<int> m_leitores{0};
    std::atomic<bool> m_fim{false};
    std::thread m_escritor;
};
#endif
