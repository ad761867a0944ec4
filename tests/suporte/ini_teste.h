#pragma once

#include "suporte/arquivos.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

// Installation INI files for the tests of the two INI readers.
namespace teste {

// An INI file with the given content in a folder of its own, removed with it.
class IniTemporario
{
public:
    explicit IniTemporario(const QByteArray &conteudo) { escrever(m_arquivo, conteudo); }
    const QString &caminho() const { return m_arquivo; }
    QString pasta() const { return m_pasta.path(); }

private:
    QTemporaryDir m_pasta;
    QString m_arquivo = m_pasta.filePath(QStringLiteral("instalacao.ini"));
};

// The Windows example of the README, read from the README itself.
inline QByteArray exemploDoReadme()
{
    return blocoDoReadme(QStringLiteral("The installation file")).toUtf8();
}

// The comments an installer writes into an installation INI file, as rows of a data-driven test
// with the columns "conteudo" (the file), "chave" ("secao/chave") and "esperado" (its value): a ";"
// after a blank starts a comment on a section or key line too; elsewhere it is part of the value, and
// so is a "#" after the start of the line. Both INI readers, the application's and the stand-in's,
// read them alike.
inline void linhasComComentarios()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("seção com comentário")
        << QByteArray("[emitente]   ; fallbacks\ncnpj = 1\n") << "emitente/cnpj"
        << "1";
    QTest::newRow("valor com comentário")
        << QByteArray("[emitente]\ncnpj = 11222333000181 ; o da matriz\n") << "emitente/cnpj"
        << "11222333000181";
    QTest::newRow("comentário depois de tabulação")
        << QByteArray("[emitente]\nie = 123\t; isento\n") << "emitente/ie"
        << "123";
    QTest::newRow("só o comentário") << QByteArray("[emitente]\ncep = ; sem CEP\n") << "emitente/cep"
                                     << "";
    QTest::newRow("porta com comentário")
        << QByteArray("[servicoLocal]\nporta = 5001 ; outra porta\n") << "servicoLocal/porta"
        << "5001";
    QTest::newRow("ponto e vírgula sem branco antes")
        << QByteArray("[cifra]\nchave = abc;def\n") << "cifra/chave"
        << "abc;def";
    QTest::newRow("cerquilha no valor") << QByteArray("[cifra]\ncontador = loja #2\n") << "cifra/contador"
                                        << "loja #2";
    QTest::newRow("linha de comentário entre chaves")
        << QByteArray("[emitente]\n  ; comentário\ncnpj = 9\n") << "emitente/cnpj"
        << "9";
    QTest::newRow("CR LF") << QByteArray("[sefaz] ; x\r\nqrCodeNfce = https://exemplo/qr ; y\r\n")
                           << "sefaz/qrCodeNfce"
                           << "https://exemplo/qr";
}

} // namespace teste
