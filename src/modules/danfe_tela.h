#pragma once

#include "modules/gravacao_documento.h"

#include <QCoroFuture>
#include <QPointer>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

class DocumentoState;
class Plataforma;
class QLabel;
class QWidget;

// What both DANFE screens show and do about the document beyond the look of the card
// (modules/danfe_comum.h) and the print (modules/danfe_impressao.h): the environment badge and the
// opening of a document file through "CARREGAR XML".
namespace danfe_ui {

// "HOMOLOGAÇÃO" in red on light red when `homologacao`, else "PRODUÇÃO" in green on light green.
QLabel *seloAmbiente(bool homologacao);

} // namespace danfe_ui

// A document file picked on a DANFE screen and the screen's reading of it.
template <class Carga> struct XmlEscolhido
{
    QString caminho;
    Carga carga;
};

// Asks for one XML file in the notes folder of `estado` and reads it with `ler` (the file's path
// to the screen's reading of it), in a worker: the screen works meanwhile. Nothing when the
// operator picked no file or when `tela` was closed meanwhile.
template <class Leitor, class Carga = std::invoke_result_t<const Leitor &, const QString &>>
QCoro::Task<std::optional<XmlEscolhido<Carga>>> escolherELerXml(QWidget *tela, Plataforma &plataforma,
                                                                const DocumentoState &estado, Leitor ler)
{
    QPointer<QWidget> self(tela);
    const std::optional<QString> arquivo = co_await escolherXmlNasNotas(plataforma, tela, estado);
    if (!self || !arquivo)
        co_return std::nullopt;
    // The future is named before the wait (g++ 12 destroys a lambda written inside a co_await
    // expression twice).
    QFuture<Carga> leitura =
        QtConcurrent::run([ler = std::move(ler), caminho = *arquivo] { return ler(caminho); });
    Carga carga = co_await leitura;
    if (!self)
        co_return std::nullopt;
    co_return XmlEscolhido<Carga>{*arquivo, std::move(carga)};
}
