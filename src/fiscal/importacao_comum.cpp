/*
 * Shared import helpers: number-to-text rules, the NCM check, the item limit, the cNF of a number,
 * numbering with noted CSC settings, the document folder, the already-transmitted guard for
 * imports that end in editing, and file reading, decoding and writing. An import notes its
 * configuration with ConfiguracaoAnotada::de before clearing the state, then passes that noted
 * copy to aplicarNumeracao. guardaDaEdicao builds the key of the sale as if emitted now and checks
 * that key's file in the folder from pastaDaImportacao. lerArquivo feeds textoXmlRobusto, and
 * gravarDocumento writes through arquivos::gravarUtf8.
 */
#include "fiscal/importacao_comum.h"

#include "fiscal/erros.h"
#include "fiscal/guarda_transmitido.h"
#include "fiscal/regras.h"
#include "fiscal/xml_nfce.h"
#include "fiscal/xml_nfe.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "plataforma/caminhos.h"
#include "plataforma/gravacao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace fiscal {

// Scientific to_chars gives the shortest round-trip digits, which are then laid out again. For
// 1234.5, "1.2345e+03" gives digits "12345" and exponent 3, and the last branch writes "1234" +
// "." + "5".
QString _textoCurto(double valor)
{
    if (std::isnan(valor))
        return QStringLiteral("NaN");
    if (std::isinf(valor))
        return valor < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    if (valor == 0)
        return QStringLiteral("0.0");
    // The shortest digits that read back as the number, and the power of ten of the first one.
    char cientifico[64];
    const double absoluto = std::fabs(valor);
    const char *fim =
        std::to_chars(cientifico, cientifico + sizeof cientifico, absoluto, std::chars_format::scientific)
            .ptr;
    const char *e = std::find(static_cast<const char *>(cientifico), fim, 'e');
    char digitos[32];
    int n = 0;
    for (const char *p = cientifico; p < e; ++p) {
        if (*p != '.')
            digitos[n++] = *p;
    }
    int expoente = 0;
    // from_chars rejects a leading '+', so it is skipped, while a '-' is kept so negative
    // exponents parse.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), fim, expoente);

    char texto[400];
    int t = 0;
    if (valor < 0)
        texto[t++] = '-';
    // Outside [1e-6, 1e21) the digits get exponent form: 1.5e21 becomes "1.5e+21", and 1e-7 has
    // one digit, so no point, giving "1e-7".
    if (absoluto < 1e-6 || absoluto >= 1e21) {
        texto[t++] = digitos[0];
        if (n > 1) {
            texto[t++] = '.';
            for (int i = 1; i < n; ++i)
                texto[t++] = digitos[i];
        }
        texto[t++] = 'e';
        texto[t++] = expoente < 0 ? '-' : '+';
        t = int(std::to_chars(texto + t, texto + sizeof texto, std::abs(expoente)).ptr - texto);
    } else if (expoente < 0) {
        texto[t++] = '0';
        texto[t++] = '.';
        for (int i = 0; i < -expoente - 1; ++i)
            texto[t++] = '0';
        for (int i = 0; i < n; ++i)
            texto[t++] = digitos[i];
    } else {
        // Digits beyond those to_chars gave are padded with '0'. With no fractional digit left,
        // ".0" is written: 2 becomes "2.0", and 1e20 becomes "1" plus twenty zeros plus ".0".
        for (int i = 0; i <= expoente; ++i)
            texto[t++] = i < n ? digitos[i] : '0';
        texto[t++] = '.';
        if (n <= expoente + 1)
            texto[t++] = '0';
        for (int i = expoente + 1; i < n; ++i)
            texto[t++] = digitos[i];
    }
    return QString::fromLatin1(texto, t);
}

QString _textoDuasCasas(double valor)
{
    // NaN, the infinities and magnitudes of 1e21 or more take _textoCurto's form instead of two
    // fixed decimals.
    if (!std::isfinite(valor) || std::fabs(valor) >= 1e21)
        return _textoCurto(valor);
    return _fixo(valor, 2);
}

bool _isNcmValido(const QString &ncm)
{
    // Characters are counted, not checked for digits: "1234 5678" counts 8 and passes, and
    // "1234567" fails.
    qsizetype restantes = 0;
    for (const QChar c : ncm) {
        if (!c.isSpace() && c.category() != QChar::Other_Control)
            ++restantes;
    }
    return restantes == 8;
}

void exigirLimiteDeItens(qsizetype itens)
{
    if (itens > maximoDeItens)
        throw ErroAplicacao(QStringLiteral("O arquivo traz %1 itens; um documento tem no máximo %2 itens.")
                                .arg(itens)
                                .arg(maximoDeItens));
}

QString cNFDoNumero(const QString &numero)
{
    // leftJustified pads but never truncates, hence the left(8). "1234567890" gives "12345678901"
    // and then "12345678".
    return (numero.leftJustified(7, QLatin1Char('0')) + QLatin1Char('1')).left(8);
}

ConfiguracaoAnotada ConfiguracaoAnotada::de(const DocumentoState &estado)
{
    return {estado.tpAmb, estado.csc, estado.idToken, estado.cscHomo, estado.idTokenHomo};
}

void aplicarNumeracao(DocumentoState &estado, const QString &numero, const QString &serie, const QString &cNF,
                      const ConfiguracaoAnotada &anotada, OutroAmbiente outro)
{
    // Environment 1 uses the production pair. Environment 2, or any other environment under
    // ComoHomologacao, uses the homologation pair and stores the noted tpAmb. Any other case under
    // NadaGuarda stores nothing.
    if (anotada.tpAmb == 1) {
        if (!anotada.csc || !anotada.idToken)
            throw ErroAplicacao(QStringLiteral("CSC ou ID do token de produção não configurado."));
        estado.setDocSegurancaProd(numero, serie, cNF, anotada.csc, anotada.idToken, 1);
    } else if (anotada.tpAmb == 2 || outro == OutroAmbiente::ComoHomologacao) {
        if (!anotada.cscHomo || !anotada.idTokenHomo)
            throw ErroAplicacao(QStringLiteral("CSC ou ID do token de homologação não configurado."));
        estado.setDocSegurancaHomo(numero, serie, cNF, anotada.cscHomo, anotada.idTokenHomo, anotada.tpAmb);
    }
}

QString pastaDaImportacao(const DocumentoState &estado, const QString &arquivoImportado)
{
    if (estado.notasFiscaisPath && !estado.notasFiscaisPath->isEmpty())
        return *estado.notasFiscaisPath;
    return QDir::toNativeSeparators(QFileInfo(arquivoImportado).absolutePath());
}

namespace {

template <class Estado>
std::optional<DadosXmlBloqueado>
guardaDoArquivoDaEntrada(const Estado &estado, const QString &arquivoImportado, const Instalacao &instalacao)
{
    QString chave;
    // The key builders throw when the sale lacks a field the key needs. That case yields no report
    // instead of stopping the import.
    try {
        const QString agora = _formatDhEmiSp(QDateTime::currentDateTime());
        // The builder is chosen at compile time: NFC-e states use identificarNfce, and NF-e states
        // use identificarNfe with the entry-data variant.
        if constexpr (std::is_same_v<Estado, NfceState>)
            chave = identificarNfce(estado, agora, instalacao).chave;
        else
            chave = identificarNfe(estado, agora, instalacao, VarianteNfe::entradaDados()).chave;
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return _verificarSeXmlJaTransmitido(caminhos::resolverSemCaixa(
        caminhos::arquivoDocumento(pastaDaImportacao(estado, arquivoImportado), chave)));
}

} // namespace

std::optional<DadosXmlBloqueado> guardaDaEdicao(const NfceState &estado, const QString &arquivoImportado,
                                                const Instalacao &instalacao)
{
    return guardaDoArquivoDaEntrada(estado, arquivoImportado, instalacao);
}

std::optional<DadosXmlBloqueado> guardaDaEdicao(const NfeState &estado, const QString &arquivoImportado,
                                                const Instalacao &instalacao)
{
    return guardaDoArquivoDaEntrada(estado, arquivoImportado, instalacao);
}

QByteArray lerArquivo(const QString &arquivo)
{
    QFile f(arquivo);
    // Both an open failure and an error during reading stop with the file name and Qt's error
    // text.
    if (!f.open(QIODevice::ReadOnly))
        throw ErroTexto(QStringLiteral("Não foi possível ler %1: %2").arg(arquivo, f.errorString()));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw ErroTexto(QStringLiteral("Não foi possível ler %1: %2").arg(arquivo, f.errorString()));
    return bytes;
}

QString _readXmlTextRobust(const QString &arquivo)
{
    return textoXmlRobusto(lerArquivo(arquivo));
}

QString textoXmlRobusto(const QByteArray &bytes)
{
    // Stateless: a sequence cut off at the end is an error, not a rest kept for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString texto = utf8(bytes);
    // One invalid or cut-off sequence anywhere makes the whole file Latin-1, so a UTF-8 byte-order
    // mark then stays as three characters.
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    // With ConvertInitialBom the decoder keeps a leading mark as U+FEFF, so only that first one is
    // removed here.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return texto;
}

void gravarDocumento(const QString &caminho, const QString &xml, bool criarPasta)
{
    const QString pasta = QFileInfo(caminho).absolutePath();
    // mkpath also succeeds when the folder already exists, so only a real creation failure stops
    // the write.
    if (criarPasta && !QDir().mkpath(pasta))
        throw ErroTexto(
            QStringLiteral("Não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(pasta)));
    // The write's own error text follows the fixed prefix in the thrown message.
    if (const Resultado<void> gravado = arquivos::gravarUtf8(caminho, xml); !gravado)
        throw ErroTexto(QStringLiteral("Não foi possível gravar ") + gravado.erro());
}

} // namespace fiscal
