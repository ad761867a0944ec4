#pragma once

#include "modules/danfe_renderer_nfe_page.h"
#include "modules/danfe_renderer_page.h"
#include "suporte/ambiente.h"
#include "suporte/arquivo_lento.h"
#include "suporte/arquivos.h"
#include "suporte/widgets_teste.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

// Small readers of what the DANFE screens show, for their tests.

// A committed fixture as UTF-8 text.
inline QString textoFixture(const QString &nome)
{
    return QString::fromUtf8(teste::ler(teste::dados(nome)));
}

using teste::existe;
using teste::rotulo;

// The NF-e DANFE screen opened over the window, once it shows the document of the state (which it
// reads in a worker).
inline DanfeRendererNfePage *abrirDanfeNfe(Ambiente &amb)
{
    auto *tela = amb.abrir<DanfeRendererNfePage>();
    if (!QTest::qWaitFor([tela] { return !tela->lendo(); }, 10000))
        qFatal("a tela do DANFE NF-e não leu o documento");
    return tela;
}

// The NFC-e DANFE screen opened over the window, once it shows the texts of the state (which it
// reads in a worker).
inline DanfeRendererPage *abrirDanfeNfce(Ambiente &amb)
{
    auto *tela = amb.abrir<DanfeRendererPage>();
    if (!QTest::qWaitFor([tela] { return !tela->lendo(); }, 10000))
        qFatal("a tela do DANFE NFC-e não leu o documento");
    return tela;
}

// Texts that a document may carry to pass for markup: a heading that forges a paid total, and a
// picture taken from a local file.
inline const QString tituloForjado = QStringLiteral("<h1>VALOR TOTAL R$ 1,00 - PAGO</h1>");
inline QString imagemLocal(const QString &png)
{
    return QStringLiteral("<img src=\"") + QUrl::fromLocalFile(png).toString() + QStringLiteral("\">");
}

// The text as an XML element's content.
inline QString escapado(QString t)
{
    return t.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

// The document with each `de` text replaced by the escaped `para` text.
inline QString forjar(QString xml, const QList<QPair<QString, QString>> &trocas)
{
    for (const auto &[de, para] : trocas) {
        if (!xml.contains(de))
            qFatal("texto ausente da fixture: %s", qPrintable(de));
        xml.replace(de, escapado(para));
    }
    return xml;
}

// Every label of the screen that shows a text shows it as plain text, never as markup (the title
// of the app bar, a fixed text, aside).
inline void verificarTextoSimples(QWidget *tela)
{
    int comTexto = 0;
    for (QLabel *l : tela->findChildren<QLabel *>()) {
        if (l->text().isEmpty() || l->objectName() == QLatin1String("tituloPagina"))
            continue;
        ++comTexto;
        QVERIFY2(l->textFormat() == Qt::PlainText,
                 qPrintable(l->objectName() + QStringLiteral(": ") + l->text()));
    }
    QVERIFY(comTexto > 10);
}

// The screens are checked on a clock away from Brasília's, so that a time shown in another zone
// would show.
inline void verificarFusoDiferente()
{
    QVERIFY2(QDateTime::currentDateTime().offsetFromUtc() != -3 * 3600,
             "o teste precisa de um fuso horário diferente de -03:00 (TZ)");
}
