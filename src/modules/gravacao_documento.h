#pragma once

#include "fiscal/guarda_transmitido.h"
#include "fiscal/tipos.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class DocumentoState;
class Pagina;
class Plataforma;
class QWidget;

// What became of a document file that a screen wrote.
struct GravacaoDocumento
{
    // The file holds an authorisation protocol: nothing was written and the dialog "Arquivo já
    // Transmitido" is open over the screen.
    bool bloqueado = false;
    // The path that was checked and written (an existing file of the same name in another letter
    // case is that file).
    QString caminho;
    // Why the write failed; empty when it succeeded or was blocked.
    QString erro;
};

// The already-transmitted check of an existing document file.
using VerificacaoTransmitido = std::function<std::optional<DadosXmlBloqueado>(const QString &caminho)>;

// Writes a document file unless it is an authorised one. The path is resolved without regard to
// case; when the guard (`verificar`, the already-transmitted check unless a test gives another)
// reports an authorised document, its dialog (whose button closes `pagina`) is shown and the file
// stays untouched; otherwise the text is written as UTF-8, replacing any earlier content at once
// (a failed write leaves the earlier file as it was).
GravacaoDocumento
gravarDocumentoProtegido(Pagina *pagina, const QString &caminho, const QString &xml,
                         const VerificacaoTransmitido &verificar = fiscal::_verificarSeXmlJaTransmitido);

// The already-transmitted check of a document file, run in a worker so that the window's thread
// does not wait on the disk.
QCoro::Task<std::optional<DadosXmlBloqueado>> verificarTransmitidoNoTrabalho(QString caminho);

// The notes folder of the state; when it has none, the folder picker's choice, which the state then
// keeps (in memory). Nothing when the operator cancels the picker.
QCoro::Task<std::optional<QString>> pastaDasNotas(Plataforma &plataforma, QWidget *pai,
                                                  DocumentoState &estado);

// The file-open dialog for one XML file, opening in the state's notes folder; nothing when the
// operator cancels.
QCoro::Task<std::optional<QString>> escolherXmlNasNotas(Plataforma &plataforma, QWidget *pai,
                                                        const DocumentoState &estado);
