#pragma once

#include "suporte/arquivos.h"

#include <QLabel>
#include <QString>

// Small readers of what the DANFE screens show, for their tests.

// A committed fixture as UTF-8 text.
inline QString textoFixture(const QString &nome)
{
    return QString::fromUtf8(teste::ler(teste::dados(nome)));
}

// The text of the label of that objectName; a marker text when there is none.
inline QString rotulo(QWidget *pagina, const char *nome)
{
    auto *r = pagina->findChild<QLabel *>(QLatin1String(nome));
    return r ? r->text() : QStringLiteral("<sem %1>").arg(QLatin1String(nome));
}

inline bool existe(QWidget *pagina, const char *nome)
{
    return pagina->findChild<QWidget *>(QLatin1String(nome)) != nullptr;
}
