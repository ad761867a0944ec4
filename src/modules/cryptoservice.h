#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct Instalacao;

// The text cipher of the encrypted settings file: AES-256 in counter mode over the UTF-8 bytes of
// the text padded by PKCS#7, written in Base64. The key is the UTF-8 bytes of the installation's
// 32-character key text; the initial counter block is the UTF-8 bytes of its 15-character counter
// text followed by one zero byte. Nothing of the cipher is built into the program: an installation
// without those texts (or with texts of another length) can neither encrypt nor decrypt.
class CryptoService
{
public:
    explicit CryptoService(const Instalacao &instalacao);

    // What a failed decryption yields.
    static inline const QString erroDescriptografia = QStringLiteral("ERRO_DESCRIPTOGRAFIA");

    // Whether the installation gives both cipher texts with their lengths.
    bool disponivel() const { return m_disponivel; }
    // Why the cipher is not available (empty when it is).
    QString motivoIndisponivel() const { return m_motivo; }

    // The Base64 ciphertext of the text; nothing when the cipher is not available.
    std::optional<QString> encryptText(const QString &texto) const;
    // The plain text of a Base64 ciphertext, or `erroDescriptografia` when the text is not valid
    // Base64, the data is not correctly padded or the cipher is not available. Bytes that are not
    // valid UTF-8 become replacement characters. Never throws.
    QString decryptText(const QString &base64) const;
    // The same, with nothing in place of the error text.
    std::optional<QString> descriptografar(const QString &base64) const;

private:
    std::optional<QByteArray> aplicarCtr(const QByteArray &entrada) const;

    QByteArray m_chave;
    QByteArray m_contador;
    bool m_disponivel = false;
    QString m_motivo;
};
