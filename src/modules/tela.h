#pragma once

#include "modules/contexto.h"
#include "ui/pagina.h"

// Base of the application's screens: a page of the look kit that is also handed the context
// (document states, platform, installation, navigation) it was opened with.
class Tela : public Pagina
{
    Q_OBJECT
public:
    Tela(Contexto &ctx, const QString &titulo, QWidget *parent = nullptr, bool comVoltar = true)
        : Pagina(ctx.navegacao, titulo, parent, comVoltar), m_ctx(ctx)
    {}

protected:
    Contexto &m_ctx;
};
