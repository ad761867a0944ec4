#pragma once

// Helpers of the tests of both validation screens.

#include "fiscal/chave_acesso.h"
#include "modules/documento_state.h"
#include "modules/validacao_xml_page.h"
#include "suporte/ambiente.h"
#include "suporte/arquivos.h"
#include "suporte/widgets_teste.h"
#include "ui/dialogos.h"
#include "ui/visor_texto.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace teste {

// The state as the settings leave it before an import: emitter, environment, both CSC pairs and,
// when given, the notes folder.
inline void configurar(DocumentoState &s, const QString &notas, int ambiente = 1)
{
    s.emitCNPJ = QStringLiteral("11222333000181");
    s.emitXNome = QStringLiteral("LOJA DA CONFIGURACAO");
    s.tpAmb = ambiente;
    s.csc = QStringLiteral("CSC-PRODUCAO-123");
    s.idToken = QStringLiteral("000001");
    s.cscHomo = QStringLiteral("CSC-HOMOLOGACAO-456");
    s.idTokenHomo = QStringLiteral("000002");
    if (!notas.isEmpty())
        s.notasFiscaisPath = notas;
}

// The key of this month in São Paulo for the emitter CNPJ of `configurar`.
inline QString chaveDoMes(const QString &modelo, const QString &serie, const QString &nNF, const QString &cNF)
{
    return fiscal::montarChaveAcesso({QStringLiteral("11222333000181"), modelo, serie, nNF, cNF},
                                     QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).date());
}

// A fixture of the imports.
inline QString fixture(const QString &nome)
{
    return dados(QStringLiteral("importacao/") + nome);
}

// What the result area shows: the hint, or the banner.
inline QString resultado(QWidget *tela)
{
    auto *area = tela->findChild<QStackedWidget *>(QStringLiteral("areaResultado"));
    return area->currentIndex() == 0 ? rotulo(tela, "dicaValidacao") : rotulo(tela, "bannerResultado");
}

inline QString xmlMostrado(QWidget *tela)
{
    return textoDoVisor(tela, QStringLiteral("xmlNormalizado"));
}

// The texts of the buttons of the row on top, in their order, the hidden ones left out.
inline QStringList botoesVisiveis(QWidget *tela)
{
    QStringList textos;
    QWidget *linha = tela->findChild<QWidget *>(QStringLiteral("botoesValidacao"));
    for (int i = 0; i < linha->layout()->count(); ++i) {
        auto *b = qobject_cast<QPushButton *>(linha->layout()->itemAt(i)->widget());
        if (b && !b->isHidden())
            textos << b->text();
    }
    return textos;
}

// An authorised document (it holds nProt) at the path.
inline void escreverAutorizado(const QString &caminho)
{
    escrever(caminho, ler(dados(QStringLiteral("guarda/nfeProc_autorizado.xml"))));
}

inline QString tituloDoDialogo(DialogoMaterial *d)
{
    return d ? d->rotuloTitulo()->text() : QString();
}

inline QStringList linhasDaListaNcm(DialogoMaterial *d)
{
    QStringList r;
    auto *lista = d->findChild<QListWidget *>(QStringLiteral("listaNcm"));
    for (int i = 0; lista && i < lista->count(); ++i)
        r << lista->item(i)->text();
    return r;
}

inline void fecharDialogo(Ambiente &amb, const char *botaoDoDialogo)
{
    DialogoMaterial *d = amb.dialogoAberto();
    QVERIFY(d);
    QTest::mouseClick(botao(d, botaoDoDialogo), Qt::LeftButton);
    QTRY_VERIFY(amb.dialogoAberto() == nullptr);
}

} // namespace teste
