/*
 * Reads, encrypts and decrypts the zelvoConfig.txt settings file under the installation's
 * configuration folder. loadSettings reads the file as strict UTF-8 and, when its trimmed text
 * begins with the encrypted prefix, decrypts it through CryptoService. It then splits the lines on
 * '|' and hands each trimmed key and value to _updateState, which applies a matching row of the
 * key table to both the NF-e and the NFC-e state. criptografarArquivo and descriptografarArquivo
 * read the same file, turn the whole text into the other form and replace the file in one write,
 * reporting the outcome as a Situacao.
 */
#include "modules/zelvoconfig.h"

#include "plataforma/gravacao.h"

#include "modules/cryptoservice.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "plataforma/caminhos.h"
#include "plataforma/instalacao.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <exception>
#include <iterator>

namespace zelvoconfig {

namespace {

// White space at both ends, a byte-order mark included.
QString aparar(const QString &texto)
{
    // The byte-order mark is not white space to QChar::isSpace, so it is tested separately; a mark
    // read from the file's start is trimmed here.
    const auto branco = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && branco(texto.at(inicio)))
        ++inicio;
    // The second loop stops at inicio, so an all-blank text gives an empty string; for example "
    // Empresa\t" gives "Empresa".
    while (fim > inicio && branco(texto.at(fim - 1)))
        --fim;
    return texto.mid(inicio, fim - inicio);
}

// The Base64 text of an encrypted file: what follows "KTQ:" once the blanks and a byte-order mark
// around the whole text are set aside (an editor may have added a line break at its end). Nothing
// for a plain file.
std::optional<QString> textoCifrado(const QString &texto)
{
    const QString aparado = aparar(texto);
    // The prefix is tested on the trimmed text, so blank lines before it still mark the file as
    // encrypted.
    if (!aparado.startsWith(prefixoCriptografado))
        return std::nullopt;
    return aparado.mid(prefixoCriptografado.size());
}

int inteiroOu(const QString &valor, int padrao)
{
    bool ok = false;
    // Parses in base 10 only; an empty value or one that is not an integer, such as "A3", gives
    // the default.
    const int n = valor.toInt(&ok, 10);
    return ok ? n : padrao;
}

using Aplicar = void (*)(DocumentoState &, const QString &);

// One row of the settings table: the key as written in the file and the function that stores its
// value in a state.
struct Chave
{
    const char16_t *nome;
    Aplicar aplicar;
};

// The keys in the order they are matched.
const Chave tabela[] = {
    {u"Empresa", [](DocumentoState &s, const QString &v) { s.emitXNome = v; }},
    {u"Empresa CNPJ", [](DocumentoState &s, const QString &v) { s.emitCNPJ = v; }},
    {u"Empresa\tIns.Estadual", [](DocumentoState &s, const QString &v) { s.emitIE = v; }},
    {u"Certificado Tipo", [](DocumentoState &s, const QString &v) { s.certificadoTipo = inteiroOu(v, 1); }},
    {u"Certificado A3 ID", [](DocumentoState &s, const QString &v) { s.certificadoA3ID = v; }},
    {u"Certificado Path", [](DocumentoState &s, const QString &v) { s.certificadoPath = v; }},
    {u"Certificado PWD", [](DocumentoState &s, const QString &v) { s.certificadoSenha = v; }},
    {u"Pasta Emissão Notas", [](DocumentoState &s, const QString &v) { s.notasFiscaisPath = v; }},
    {u"IP Vazev Arevodo", [](DocumentoState &s, const QString &v) { s.ipServer = v; }},
    {u"Porta Vazev Arevodo", [](DocumentoState &s, const QString &v) { s.portaServer = v; }},
    {u"Ambiente Emissão", [](DocumentoState &s, const QString &v) { s.tpAmb = inteiroOu(v, 2); }},
    {u"CSC Produção", [](DocumentoState &s, const QString &v) { s.csc = v; }},
    {u"ID Token Produção", [](DocumentoState &s, const QString &v) { s.idToken = v; }},
    {u"CSC Homologação", [](DocumentoState &s, const QString &v) { s.cscHomo = v; }},
    {u"ID Token Homologação", [](DocumentoState &s, const QString &v) { s.idTokenHomo = v; }},
};

// The whole file as strict UTF-8 (a leading byte-order mark is kept as a character); a failure
// when it cannot be opened or read or is not valid UTF-8.
Resultado<QString> lerTexto(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return Falha{arquivo.errorString()};
    const QByteArray bytes = arquivo.readAll();
    if (arquivo.error() != QFileDevice::NoError)
        return Falha{arquivo.errorString()};
    // ConvertInitialBom keeps a leading mark as U+FEFF, which aparar and textoCifrado then skip;
    // Stateless decodes the bytes as one complete text, so a sequence cut off at the end counts as
    // an error.
    QStringDecoder decodificador(QStringDecoder::Utf8,
                                 QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString texto = decodificador.decode(bytes);
    if (decodificador.hasError())
        return Falha{QStringLiteral("o conteúdo não é UTF-8 válido")};
    return texto;
}

// Reads the file; a read error is left to the debug console.
std::optional<QString> lerParaAcao(const QString &caminho)
{
    Resultado<QString> lido = lerTexto(caminho);
    if (lido)
        return std::move(lido).valor();
    qWarning().noquote() << QStringLiteral("Erro ao ler zelvoConfig.txt: ") + lido.erro();
    return std::nullopt;
}

// Replaces the file's content at once: on any failure the old content stays.
ResultadoAcao gravarParaAcao(const QString &caminho, const QString &texto, Situacao sucesso)
{
    // On failure the caller sees only ErroArquivo; the reason goes to the debug console.
    if (const Resultado<void> gravado = arquivos::gravarUtf8(caminho, texto); !gravado) {
        qWarning().noquote() << QStringLiteral("Erro ao gravar zelvoConfig.txt: ") + gravado.erro();
        return {Situacao::ErroArquivo, {}};
    }
    return {sucesso, {}};
}

} // namespace

QString caminhoArquivo(const Instalacao &instalacao)
{
    // For example, a base folder B gives B, zelvo, Aplicativos, windows, zelvoConfig.txt joined
    // one part at a time by caminhos::juntar.
    QString caminho = instalacao.pastaBaseConfiguracao;
    for (const char16_t *parte : {u"zelvo", u"Aplicativos", u"windows", u"zelvoConfig.txt"})
        caminho = caminhos::juntar(caminho, QString::fromUtf16(parte));
    return caminho;
}

void _updateState(const QString &chave, const QString &valor, NfeState &nfe, NfceState &nfce)
{
    // Keys are compared exactly and case-sensitively in table order; the first match sets the
    // field in both states, and an unknown key changes nothing.
    for (const Chave &c : tabela) {
        if (chave == QStringView(c.nome)) {
            c.aplicar(nfe, valor);
            c.aplicar(nfce, valor);
            return;
        }
    }
}

QCoro::Task<Resultado<void>> loadSettings(NfeState &nfe, NfceState &nfce, const Instalacao &instalacao)
{
    const QString caminho = caminhoArquivo(instalacao);
    // A missing file is not an error: the states keep their current values.
    if (!QFileInfo::exists(caminho))
        co_return Resultado<void>();
    const auto falhar = [](const QString &motivo) {
        qWarning().noquote() << QStringLiteral("Erro ao ler zelvoConfig.txt: ") + motivo;
        return Falha{QStringLiteral("zelvoConfig.txt: ") + motivo};
    };
    try {
        Resultado<QString> lido = lerTexto(caminho);
        if (!lido)
            co_return falhar(lido.erro());
        QString texto = std::move(lido).valor();
        // Decryption happens before any line is applied, so a file that cannot be decrypted leaves
        // both states untouched.
        if (const std::optional<QString> cifrado = textoCifrado(texto)) {
            const CryptoService cifra(instalacao);
            if (!cifra.disponivel())
                co_return falhar(QStringLiteral("o arquivo está criptografado e não pôde ser lido: ") +
                                 cifra.motivoIndisponivel());
            const std::optional<QString> claro = cifra.descriptografar(*cifrado);
            if (!claro)
                co_return falhar(QStringLiteral("o arquivo criptografado não pôde ser descriptografado com a "
                                                "cifra desta instalação; nada foi carregado"));
            texto = *claro;
        }
        // Lines are split on \n and a trailing \r is removed, so both LF and CRLF files work;
        // lines without '|' are skipped.
        const QStringList linhas = texto.split(QLatin1Char('\n'));
        for (QString linha : linhas) {
            if (linha.endsWith(QLatin1Char('\r')))
                linha.chop(1);
            if (!linha.contains(QLatin1Char('|')))
                continue;
            // A line containing '|' has at least two fields, so at(1) exists; fields past the
            // second are ignored, so " Empresa CNPJ | 123 | x" sets the CNPJ to "123".
            const QStringList campos = linha.split(QLatin1Char('|'));
            // A key repeated on a later line overwrites the earlier value.
            _updateState(aparar(campos.at(0)), aparar(campos.at(1)), nfe, nfce);
        }
        qDebug().noquote() << QStringLiteral("Configurações do QUELTA carregadas com sucesso.");
        co_return Resultado<void>();
    } catch (const std::exception &e) {
        co_return falhar(QString::fromUtf8(e.what()));
    } catch (...) {
        co_return falhar(QStringLiteral("erro desconhecido"));
    }
}

ResultadoAcao criptografarArquivo(const Instalacao &instalacao)
{
    const QString caminho = caminhoArquivo(instalacao);
    if (!QFileInfo::exists(caminho))
        return {Situacao::ArquivoAusente, {}};
    const auto texto = lerParaAcao(caminho);
    if (!texto)
        return {Situacao::ErroArquivo, {}};
    // The already-encrypted check comes before the cipher is built, so it is reported even where
    // the cipher is unavailable.
    if (textoCifrado(*texto))
        return {Situacao::JaCriptografado, {}};
    const CryptoService cifra(instalacao);
    if (!cifra.disponivel())
        return {Situacao::CifraIndisponivel, cifra.motivoIndisponivel()};
    // The text is encrypted exactly as read, surrounding blanks and a leading byte-order mark
    // included.
    const auto cifrado = cifra.encryptText(*texto);
    if (!cifrado)
        return {Situacao::ErroArquivo, {}};
    // The prefix is prepended to the cipher's output so that textoCifrado recognises the file on
    // the next load.
    return gravarParaAcao(caminho, prefixoCriptografado + *cifrado, Situacao::Criptografado);
}

ResultadoAcao descriptografarArquivo(const Instalacao &instalacao)
{
    const QString caminho = caminhoArquivo(instalacao);
    if (!QFileInfo::exists(caminho))
        return {Situacao::ArquivoAusente, {}};
    const auto texto = lerParaAcao(caminho);
    if (!texto)
        return {Situacao::ErroArquivo, {}};
    const std::optional<QString> cifrado = textoCifrado(*texto);
    // A file without the prefix is reported as already decrypted and is not written.
    if (!cifrado)
        return {Situacao::JaDescriptografado, {}};
    const CryptoService cifra(instalacao);
    if (!cifra.disponivel())
        return {Situacao::CifraIndisponivel, cifra.motivoIndisponivel()};
    const auto claro = cifra.descriptografar(*cifrado);
    // A text the cipher cannot decrypt leaves the file as it was.
    if (!claro)
        return {Situacao::FalhaDescriptografia, {}};
    return gravarParaAcao(caminho, *claro, Situacao::Descriptografado);
}

} // namespace zelvoconfig
