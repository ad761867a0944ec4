#pragma once

#include "plataforma/resultado.h"

#include <QString>
#include <qcoro/qcorotask.h>

class NfeState;
class NfceState;
struct Instalacao;

// The settings file "zelvoConfig.txt" that another program of the installation writes: lines of
// "|"-separated fields (key, value), plain or stored whole as "KTQ:" and the Base64 of its
// ciphertext. The program reads it into both document states and, on request, encrypts or
// decrypts it in place; it never writes settings into it.
namespace zelvoconfig {

// The text that marks an encrypted file. Blanks and a byte-order mark around the whole text do not
// count: a file whose text, without them, begins with it is encrypted.
inline const QString prefixoCriptografado = QStringLiteral("KTQ:");

// The file's full path: the installation's base folder, then zelvo, Aplicativos, windows and
// zelvoConfig.txt, joined with the native separator. The same path serves the load and both
// actions.
QString caminhoArquivo(const Instalacao &instalacao);

// Reads the file into both states, storing straight into their fields without notifying. A
// missing file is skipped silently. An unreadable or non-UTF-8 file ends the load, and an
// encrypted file that does not decrypt sets nothing: both are reported on the debug console and
// answered as a failure that says why. Never throws.
QCoro::Task<Resultado<void>> loadSettings(NfeState &nfe, NfceState &nfce, const Instalacao &instalacao);

// Applies one key and value to both states as the key table says; an unknown key does nothing.
void _updateState(const QString &chave, const QString &valor, NfeState &nfe, NfceState &nfce);

// What an in-place encrypt or decrypt did.
enum class Situacao {
    ArquivoAusente,       // nothing done, nothing to say
    ErroArquivo,          // read or write failed; reported on the debug console only
    JaCriptografado,      // encrypt refused
    JaDescriptografado,   // decrypt refused
    CifraIndisponivel,    // the installation lacks the cipher texts; file unchanged
    FalhaDescriptografia, // the stored text does not decrypt; file unchanged
    Criptografado,
    Descriptografado,
};

struct ResultadoAcao
{
    Situacao situacao;
    QString detalhe; // why the cipher is unavailable
};

// Rewrites a plain file as "KTQ:" and the ciphertext of its whole text.
ResultadoAcao criptografarArquivo(const Instalacao &instalacao);
// Rewrites an encrypted file with its plain text.
ResultadoAcao descriptografarArquivo(const Instalacao &instalacao);

} // namespace zelvoconfig
