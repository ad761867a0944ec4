/*
 * Checks the encryption service built from an installation's key and counter texts: texts
 * round-trip, and the Base64 ciphertext equals AES-256-CTR of the PKCS#7-padded UTF-8 bytes as the
 * openssl command computes it. Malformed, tampered or foreign ciphertexts must decrypt to the
 * error marker. The helpers build expected ciphertexts outside the service, so the service is
 * compared with an independent implementation rather than with itself. A service whose
 * installation lacks a usable key or counter must report itself unavailable, warn on each call and
 * neither encrypt nor decrypt. The openssl program must be on the path; without it the whole run
 * stops.
 */
#include "modules/cryptoservice.h"
#include "plataforma/instalacao.h"
#include "suporte/instalacao_teste.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// PKCS#7 as the layout states it: always 1 to 16 bytes, each holding the count.
QByteArray comPreenchimento(QByteArray dados)
{
    // The count is 16 minus the remainder, so a length already on a block boundary gains a whole
    // block: 16 bytes gain 16 bytes of 0x10, while 3 bytes gain 13 bytes of 0x0D.
    const int n = 16 - int(dados.size() % 16);
    dados.append(n, char(n));
    return dados;
}

// AES-256-CTR of the installation's texts computed by the openssl command, independently of the
// program: key = the key text's bytes, initial counter = the counter text's bytes and a zero byte.
QByteArray ctrPeloOpenssl(const Instalacao &inst, const QByteArray &dados)
{
    QProcess openssl;
    // With -nosalt, -K and -iv in hex, openssl uses these bytes directly instead of deriving them
    // from a password; the appended zero byte completes the initial counter block, so that block's
    // last byte starts at zero.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("enc"), QStringLiteral("-aes-256-ctr"), QStringLiteral("-nosalt"),
                   QStringLiteral("-K"), QString::fromLatin1(inst.cifraChave->toUtf8().toHex()),
                   QStringLiteral("-iv"),
                   QString::fromLatin1((inst.cifraContador->toUtf8() + QByteArray(1, '\0')).toHex())});
    // waitForStarted fails when the program cannot be launched, and qFatal then ends the whole
    // test run, not just this test.
    if (!openssl.waitForStarted())
        qFatal("o comando openssl não está disponível");
    openssl.write(dados);
    // Closing the write channel ends openssl's input, so it can finish the stream and exit.
    openssl.closeWriteChannel();
    openssl.waitForFinished();
    if (openssl.exitCode() != 0)
        qFatal("openssl enc falhou: %s", openssl.readAllStandardError().constData());
    return openssl.readAllStandardOutput();
}

// A ciphertext of `texto` with one byte of its decoded form changed by XOR.
QString alterarByte(const CryptoService &c, const QString &texto, int indiceDoFim, int mascara)
{
    // Decoding the service's own Base64 gives the raw ciphertext; in CTR mode flipping a
    // ciphertext bit flips the same plaintext bit, so the mask lands on the chosen padding byte.
    QByteArray bruto = QByteArray::fromBase64(c.encryptText(texto)->toLatin1());
    // indiceDoFim 0 is the last byte, 1 the byte before it.
    bruto[bruto.size() - 1 - indiceDoFim] = char(bruto.at(bruto.size() - 1 - indiceDoFim) ^ mascara);
    return QString::fromLatin1(bruto.toBase64());
}

} // namespace

class TstCryptoService : public QObject
{
    Q_OBJECT
private slots:
    void idaEVoltaDevolveOTextoExato_data()
    {
        QTest::addColumn<QString>("texto");
        // An empty text still produces one block of pure padding, 16 bytes.
        QTest::newRow("vazio") << QString();
        // Exactly 16 bytes, so the padding adds a whole second block: 32 bytes.
        QTest::newRow("um bloco exato") << QStringLiteral("0123456789abcdef");
        QTest::newRow("acentos e CR LF")
            << QStringLiteral("Empresa|Padaria São João Ltda\r\nCSC Produção|ÁÉÍÓÚ çãõ\r\n"
                              "Empresa\tIns.Estadual|111.111.111.111\r\n");
        // These characters take more UTF-8 bytes than characters, which is why the size check
        // below counts bytes.
        QTest::newRow("emoji e BOM") << QStringLiteral("\uFEFF✅ ok ❌\n");
        // 5000 bytes: 5000 / 16 is 312, so 313 blocks, 5008 bytes of ciphertext.
        QTest::newRow("muitos blocos") << QString(5000, QLatin1Char('x'));
    }
    void idaEVoltaDevolveOTextoExato()
    {
        QFETCH(QString, texto);
        const CryptoService c(instalacaoDeTeste());
        QVERIFY(c.disponivel());
        const auto cifrado = c.encryptText(texto);
        QVERIFY(cifrado);
        const QByteArray bruto = QByteArray::fromBase64(cifrado->toLatin1());
        // At least one padding byte: the ciphertext is the next multiple of 16 above the text.
        QCOMPARE(bruto.size(), (texto.toUtf8().size() / 16 + 1) * 16);
        // Here decryptText returns the text itself, unlike the error marker of the failing cases.
        QCOMPARE(c.decryptText(*cifrado), texto);
    }

    // The ciphertext is AES-256-CTR of the padded UTF-8 bytes, as an independent implementation
    // computes it; 5000 bytes take the counter over its lowest byte.
    void confereComOComandoOpenssl_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::newRow("curto") << QStringLiteral("Ambiente Emissão|2");
        // With 8 padding bytes, 5008 bytes make 313 blocks, more than the 256 values of the
        // counter's last byte, so the carry into the next byte is exercised.
        QTest::newRow("contador passa do último byte") << QString(5000, QLatin1Char('z'));
    }
    void confereComOComandoOpenssl()
    {
        QFETCH(QString, texto);
        const Instalacao inst = instalacaoDeTeste();
        // The expected value comes only from the installation texts, the padding helper and
        // openssl, never from the service.
        const QByteArray esperado = ctrPeloOpenssl(inst, comPreenchimento(texto.toUtf8())).toBase64();
        QCOMPARE(CryptoService(inst).encryptText(texto)->toLatin1(), esperado);
    }

    void bytesQueNaoSaoUtf8ViramSubstituicao_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("texto");
        // 0xC3 starts a two-byte UTF-8 sequence but is followed by an ASCII byte, so the decoder
        // must emit U+FFFD and keep the rest.
        QTest::newRow("no meio") << QByteArray("\xC3(ok") << QStringLiteral("\uFFFD(ok");
        // The lead byte is the last byte before the padding, so its sequence is cut short.
        QTest::newRow("sequência cortada no fim") << QByteArray("ok\xC3") << QStringLiteral("ok\uFFFD");
    }
    void bytesQueNaoSaoUtf8ViramSubstituicao()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, texto);
        const Instalacao inst = instalacaoDeTeste();
        // openssl encrypts the raw bytes because encryptText takes a QString, whose UTF-8 form
        // cannot hold them.
        const QByteArray cifrado = ctrPeloOpenssl(inst, comPreenchimento(bytes));
        QCOMPARE(CryptoService(inst).decryptText(QString::fromLatin1(cifrado.toBase64())), texto);
    }

    void textoQueNaoDecifraDaErro_data()
    {
        const CryptoService c(instalacaoDeTeste());
        const QString valido = *c.encryptText(QStringLiteral("abc")); // 3 bytes: 13 padding bytes
        Instalacao outra = instalacaoDeTeste();
        // A different key of the same length, so its ciphertext decrypts under this service's key
        // to bytes that must be rejected.
        outra.cifraChave = QStringLiteral("ffffffff-0000-1111-2222-33333333");
        QTest::addColumn<QString>("texto");
        QTest::newRow("não é Base64") << QStringLiteral("isto não é base64!");
        QTest::newRow("vazio") << QString();
        // Four Base64 characters give three bytes, not a whole block.
        QTest::newRow("tamanho fora de bloco") << QStringLiteral("QUJD");
        // A line break inside the Base64 must make decoding fail rather than be skipped.
        QTest::newRow("quebra de linha no meio") << valido.left(8) + QLatin1Char('\n') + valido.mid(8);
        // "abc" gives 16 bytes, whose Base64 ends in "="; without that padding the text must be
        // rejected.
        QTest::newRow("sem o preenchimento =") << QString(valido).remove(QLatin1Char('='));
        // Each of the 13 padding bytes is 0x0D; XOR with 0x0D turns the last into 0, a count no
        // valid padding has.
        QTest::newRow("último byte zero") << alterarByte(c, QStringLiteral("abc"), 0, 0x0D);
        // 0x0D XOR (0x0D XOR 0x11) leaves 0x11, that is 17, more than one block can hold.
        QTest::newRow("último byte 17") << alterarByte(c, QStringLiteral("abc"), 0, 0x0D ^ 0x11);
        // The second-to-last byte becomes 0x0C while the last still says 13, so the padding bytes
        // disagree.
        QTest::newRow("preenchimento desigual") << alterarByte(c, QStringLiteral("abc"), 1, 0x01);
        QTest::newRow("outra chave") << *CryptoService(outra).encryptText(QStringLiteral("Empresa|X\n"));
    }
    void textoQueNaoDecifraDaErro()
    {
        QFETCH(QString, texto);
        const CryptoService c(instalacaoDeTeste());
        // Both entry points fail: decryptText returns the marker text and descriptografar an empty
        // result.
        QCOMPARE(c.decryptText(texto), QStringLiteral("ERRO_DESCRIPTOGRAFIA"));
        QVERIFY(!c.descriptografar(texto));
    }

    void semOsTextosDaInstalacaoNadaCifra_data()
    {
        QTest::addColumn<std::optional<QString>>("chave");
        QTest::addColumn<std::optional<QString>>("contador");
        const Instalacao base = instalacaoDeTeste();
        // Each row breaks one of the two texts: absent, one character short, one character long,
        // or the right character count with one UTF-8 byte too many.
        QTest::newRow("sem chave") << std::optional<QString>() << base.cifraContador;
        QTest::newRow("sem contador") << base.cifraChave << std::optional<QString>();
        QTest::newRow("chave de 31") << std::optional<QString>(base.cifraChave->left(31))
                                     << base.cifraContador;
        QTest::newRow("contador de 16")
            << base.cifraChave << std::optional<QString>(*base.cifraContador + u'x');
        // 32 characters but 33 UTF-8 bytes.
        QTest::newRow("chave com acento")
            << std::optional<QString>(base.cifraChave->left(31) + u'é') << base.cifraContador;
    }
    void semOsTextosDaInstalacaoNadaCifra()
    {
        QFETCH(std::optional<QString>, chave);
        QFETCH(std::optional<QString>, contador);
        Instalacao inst = instalacaoDeTeste();
        // The valid ciphertext is made before the texts are broken, so the later decrypt shows an
        // unavailable service rejects even good input.
        const QString cifradoValido = *CryptoService(inst).encryptText(QStringLiteral("Empresa|X"));
        inst.cifraChave = chave;
        inst.cifraContador = contador;
        const CryptoService c(inst);
        QVERIFY(!c.disponivel());
        QVERIFY(!c.motivoIndisponivel().isEmpty());
        // QTest fails the test if an expected message never arrives, so each call must emit its
        // own warning starting with "CryptoService:".
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^CryptoService:")));
        QVERIFY(!c.encryptText(QStringLiteral("Empresa|X")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^CryptoService:")));
        // Decryption reports the same marker as for a bad ciphertext.
        QCOMPARE(c.decryptText(cifradoValido), QStringLiteral("ERRO_DESCRIPTOGRAFIA"));
    }
};

// The service needs no GUI, so a QCoreApplication-based main is enough.
QTEST_GUILESS_MAIN(TstCryptoService)
#include "tst_cryptoservice.moc"
