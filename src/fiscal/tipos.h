#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// Maps that travel between the states, the builders, the screens and the local service.
// They are plain text-to-text maps so that every reader and writer names its keys as the
// document layout does ("codigo", "tPag", "refNFe", ...).
using ProdutoItem = QMap<QString, QString>;
using PagamentoItem = QMap<QString, QString>;
using NotaReferenciada = QMap<QString, QString>;
using DadosXmlBloqueado = QMap<QString, QString>;
using RetornoTransmissao = QMap<QString, QString>;

// Numbers summed over items ("vBC", "vICMS" / "vProd", "vICMS", "vIBS", "vCBS", "vNF").
using TotaisIcmsItens = QMap<QString, double>;
using TotaisCalculados = QMap<QString, double>;

// Outcome of a signing call: "sucesso"; on success "xmlAssinado" (which the reply may lack) and
// "caminhoGravado"; on failure "mensagem".
struct ResultadoAssinatura
{
    bool sucesso = false;
    std::optional<QString> xmlAssinado;
    QString caminhoGravado;
    QString mensagem;
};
