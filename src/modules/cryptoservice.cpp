/*
 * Holds the settings file's cipher key and counter, read from the installation, and checks their
 * lengths once at construction. Both public operations refuse to work unless that check passed,
 * and each refusal logs a warning naming m_motivo. encryptText pads the UTF-8 text to whole
 * 16-byte blocks and runs it through aplicarCtr. descriptografar validates the Base64, runs the
 * same aplicarCtr, then checks and strips the padding.
 */
#include "modules/cryptoservice.h"

#include "plataforma/instalacao.h"

#include <QDebug>
#include <QStringDecoder>
#include <memory>
#include <openssl/evp.h>

namespace {

// AES block size; the padding and the check on ciphertext length both work in units of it.
constexpr int tamanhoBloco = 16;
constexpr qsizetype tamanhoChave = 32;
// One byte short of a block: the zero byte appended in the constructor completes the 16-byte
// initial counter.
constexpr qsizetype tamanhoContador = 15;

struct LiberaContexto
{
    // Lets unique_ptr release the OpenSSL context on every return path of aplicarCtr, including
    // the early failures.
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

CryptoService::CryptoService(const Instalacao &instalacao)
{
    if (!instalacao.cifraChave || !instalacao.cifraContador) {
        m_motivo = QStringLiteral("a instalação não define os textos da cifra do arquivo de configurações "
                                  "(cifra/chave e cifra/contador)");
        return;
    }
    m_chave = instalacao.cifraChave->toUtf8();
    m_contador = instalacao.cifraContador->toUtf8();
    // Lengths are counted in UTF-8 bytes, so a text with non-ASCII characters reaches them with
    // fewer characters.
    if (m_chave.size() != tamanhoChave || m_contador.size() != tamanhoContador) {
        m_motivo = QStringLiteral("os textos da cifra da instalação devem ter %1 e %2 caracteres")
                       .arg(tamanhoChave)
                       .arg(tamanhoContador);
        m_chave.clear();
        m_contador.clear();
        return;
    }
    m_contador.append('\0');
    m_disponivel = true;
}

// Counter mode is its own inverse: the same keystream encrypts and decrypts.
std::optional<QByteArray> CryptoService::aplicarCtr(const QByteArray &entrada) const
{
    std::unique_ptr<EVP_CIPHER_CTX, LiberaContexto> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    const auto *chave = reinterpret_cast<const unsigned char *>(m_chave.constData());
    const auto *iv = reinterpret_cast<const unsigned char *>(m_contador.constData());
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, chave, iv) != 1)
        return std::nullopt;
    // Leaves room for one block beyond the input for OpenSSL's update and final calls. Counter
    // mode writes exactly the input length, and the truncate below drops the rest.
    QByteArray saida(entrada.size() + tamanhoBloco, Qt::Uninitialized);
    int escrito = 0;
    int final = 0;
    auto *destino = reinterpret_cast<unsigned char *>(saida.data());
    if (EVP_EncryptUpdate(ctx.get(), destino, &escrito,
                          reinterpret_cast<const unsigned char *>(entrada.constData()),
                          int(entrada.size())) != 1)
        return std::nullopt;
    if (EVP_EncryptFinal_ex(ctx.get(), destino + escrito, &final) != 1)
        return std::nullopt;
    saida.truncate(escrito + final);
    return saida;
}

std::optional<QString> CryptoService::encryptText(const QString &texto) const
{
    if (!m_disponivel) {
        qWarning().noquote() << QStringLiteral("CryptoService:") << m_motivo;
        return std::nullopt;
    }
    QByteArray dados = texto.toUtf8();
    // Always between 1 and 16. A 5-byte text gets 11 bytes of value 11, and a 16-byte text gets a
    // whole extra block of value 16. Decryption can therefore always read the count from the last
    // byte.
    const int preenchimento = tamanhoBloco - int(dados.size() % tamanhoBloco);
    dados.append(preenchimento, char(preenchimento));
    const auto cifrado = aplicarCtr(dados);
    if (!cifrado)
        return std::nullopt;
    return QString::fromLatin1(cifrado->toBase64());
}

QString CryptoService::decryptText(const QString &base64) const
{
    return descriptografar(base64).value_or(erroDescriptografia);
}

std::optional<QString> CryptoService::descriptografar(const QString &base64) const
{
    if (!m_disponivel) {
        qWarning().noquote() << QStringLiteral("CryptoService:") << m_motivo;
        return std::nullopt;
    }
    // Only the standard alphabet with its "=" padding, without white space.
    if (base64.size() % 4 != 0)
        return std::nullopt;
    for (const QChar c : base64) {
        const bool valido = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
                            c == QLatin1Char('/') || c == QLatin1Char('=');
        if (!valido)
            return std::nullopt;
    }
    const auto decodificado =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decodificado)
        return std::nullopt;
    const QByteArray &cifrado = *decodificado;
    // Encryption always yields at least one whole block and only whole blocks, so any other length
    // was not produced by encryptText.
    if (cifrado.isEmpty() || cifrado.size() % tamanhoBloco != 0)
        return std::nullopt;
    auto claro = aplicarCtr(cifrado);
    if (!claro)
        return std::nullopt;
    // The last byte gives the padding length. Every one of those trailing bytes must equal it,
    // otherwise the text is refused instead of being returned.
    const int preenchimento = static_cast<unsigned char>(claro->back());
    if (preenchimento < 1 || preenchimento > tamanhoBloco)
        return std::nullopt;
    for (qsizetype i = claro->size() - preenchimento; i < claro->size(); ++i) {
        if (static_cast<unsigned char>(claro->at(i)) != preenchimento)
            return std::nullopt;
    }
    claro->chop(preenchimento);
    // Lenient: invalid sequences become replacement characters; a leading byte-order mark stays.
    QStringDecoder decodificador(QStringDecoder::Utf8,
                                 QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return QString(decodificador.decode(*claro));
}
