#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>

// The fuzzer's bytes as Qt types, and one application object for code that asks for one.
namespace fuzz {

inline QByteArray bytes(const uint8_t *dados, size_t tamanho)
{
    return QByteArray(reinterpret_cast<const char *>(dados), static_cast<qsizetype>(tamanho));
}

inline QString textoUtf8(const uint8_t *dados, size_t tamanho)
{
    return QString::fromUtf8(bytes(dados, tamanho));
}

inline void garantirAplicacao()
{
    static int argc = 1;
    static char nome[] = "fuzz";
    static char *argv[] = {nome, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

} // namespace fuzz
