#pragma once

#include "resultado.h"

#include <QByteArray>
#include <QString>

namespace servico {

// Why a file was not written.
struct FalhaGravacao
{
    QString motivo;
    // The new content did replace the file, but the folder that holds its name could not be synced:
    // a power cut may still bring the old file back.
    bool substituido = false;
};

// Writes `bytes` into `caminho`, replacing the file only once every byte is on disk (written,
// flushed and synced before the rename), then syncs the folder. Unless `substituido`, the old file
// stays exactly as it was on any failure.
Resultado<void, FalhaGravacao> gravarArquivo(const QString &caminho, const QByteArray &bytes);

struct Leitura
{
    enum class Situacao {
        Lido,     // `bytes` holds the whole file
        Ausente,  // nothing by that name
        Ilegivel, // something is there, but not a regular file of at most the limit that could be read
    };
    Situacao situacao = Situacao::Ausente;
    QByteArray bytes;
};

// Reads the regular file `caminho` of at most `limite` bytes. It neither follows a symbolic link
// at the end of the path nor waits on another kind of file (a FIFO, a device).
Leitura lerArquivo(const QString &caminho, qint64 limite);

} // namespace servico
