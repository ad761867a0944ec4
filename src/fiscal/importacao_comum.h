#pragma once

#include "fiscal/tipos.h"

#include <QString>
#include <optional>

class DocumentoState;
class NfceState;
class NfeState;
struct Instalacao;

// Rules that the TXT and CF-e SAT imports share: how a number becomes the short text of an item,
// the NCM check, the numeric code of a number, the numbering with the CSC of the environment, where
// the document file of an import goes and how it is written.
namespace fiscal {

// How an import ends: in the entry form, where the operator completes the document, or in its XML
// written as the document file and validated.
enum class FimImportacao { Editar, ValidarXml };

// The shortest decimal text that reads back as the same number, always with a point and at least
// one decimal (2 gives "2.0", 1.5 gives "1.5"); a number other than 0 below one millionth, and one
// of 10 to the power 21 or more, in exponent form ("1e-7", "1.5e+21").
QString _textoCurto(double valor);

// The number with exactly two decimals (10 gives "10.00"); one of 10 to the power 21 or more in
// exponent form, as `_textoCurto` writes it.
QString _textoDuasCasas(double valor);

// An NCM passes when, without its white space and control characters, it is exactly 8 characters long.
bool _isNcmValido(const QString &ncm);

// The most items a document holds: the layout numbers them from 1 to 990.
inline constexpr qsizetype maximoDeItens = 990;
// Stops an import whose file holds more items than a document can (ErroAplicacao naming the limit).
void exigirLimiteDeItens(qsizetype itens);

// The description of a payment of the form 99 ("Outros") that the imported file does not name.
inline const QString descricaoDePagamentoOutros = QStringLiteral("Outros meios de pagamento");

// The numeric code of a document number: the number filled on the right with "0" up to seven
// characters, then "1", cut to its first eight characters ("123" gives "12300001").
QString cNFDoNumero(const QString &numero);

// The environment and the four CSC settings of a state, noted before an import clears it.
struct ConfiguracaoAnotada
{
    int tpAmb = 1;
    std::optional<QString> csc, idToken, cscHomo, idTokenHomo;

    static ConfiguracaoAnotada de(const DocumentoState &estado);
};

// What an environment other than 1 or 2 does to the numbering: nothing (TXT) or the homologation
// pair with that environment (CF-e SAT).
enum class OutroAmbiente { NadaGuarda, ComoHomologacao };

// Stores number, series, cNF and the noted CSC pair of the noted environment with
// setDocSegurancaProd or setDocSegurancaHomo. Throws ErroAplicacao when the pair is incomplete.
void aplicarNumeracao(DocumentoState &estado, const QString &numero, const QString &serie, const QString &cNF,
                      const ConfiguracaoAnotada &anotada, OutroAmbiente outro);

// The folder of an import's document file: the notes folder when it is set and not empty, else the
// folder that holds the imported file.
QString pastaDaImportacao(const DocumentoState &estado, const QString &arquivoImportado);

// An import that ends in editing: the already-transmitted guard's report on the document file that
// the entry form will write the imported sale into, the file named by the key its builder gives the
// sale emitted now (identificarNfce, identificarNfe), in the folder of the import's document files.
// Nothing when that file is not authorised, or when the sale makes no key yet (the form names the
// field when it saves).
std::optional<DadosXmlBloqueado> guardaDaEdicao(const NfceState &estado, const QString &arquivoImportado,
                                                const Instalacao &instalacao);
std::optional<DadosXmlBloqueado> guardaDaEdicao(const NfeState &estado, const QString &arquivoImportado,
                                                const Instalacao &instalacao);

// All bytes of a file. Throws ErroTexto when it cannot be read.
QByteArray lerArquivo(const QString &arquivo);

// Reads an XML file: strict UTF-8 without one leading byte-order mark, else Latin-1 (each byte one
// character, a mark kept); a sequence cut off at the end is no UTF-8 either. Throws ErroTexto when
// the file cannot be read.
QString _readXmlTextRobust(const QString &arquivo);
// The text of an XML file's bytes by the same rule.
QString textoXmlRobusto(const QByteArray &bytes);

// Writes the text as UTF-8, replacing the file only once the whole text is on disk. With
// `criarPasta` a missing folder is created with its parents. Throws ErroTexto on failure.
void gravarDocumento(const QString &caminho, const QString &xml, bool criarPasta);

} // namespace fiscal
