/*
 * Shows the dialog that cancels an import of a document already authorised: an explanation, then
 * the recipient, CNPJ/CPF, protocol, emission date and total read from the given data, and one
 * button whose text depends on where the operator returns. A detached coroutine waits for the
 * dialog and, only for the menu variant, then closes the page.
 */
#include "modules/dialogo_xml_bloqueado.h"

#include "fiscal/guarda_transmitido.h"
#include "modules/tela.h"
#include "ui/campos.h"
#include "ui/dialogos.h"
#include "ui/icones.h"
#include "ui/tema.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Started by the dialog builder and never awaited there; the QPointer goes null if the page is
// destroyed while the dialog is open, so a page already gone is not touched.
QCoro::Task<> aguardarRetorno(DialogoMaterial *dialogo, QPointer<Pagina> pagina, RetornoXmlBloqueado retorno)
{
    co_await abrirDialogo(dialogo);
    if (retorno == RetornoXmlBloqueado::ParaMenu && pagina)
        pagina->fechar();
}

} // namespace

namespace dialogos_documento {

DialogoMaterial *_exibirPopupXmlBloqueado(Pagina *pagina, const DadosXmlBloqueado &dados,
                                          RetornoXmlBloqueado retorno)
{
    auto *dialogo = new DialogoMaterial(pagina, false);
    dialogo->setObjectName(QStringLiteral("dialogoXmlBloqueado"));
    dialogo->definirTitulo(QStringLiteral("Arquivo já Transmitido"),
                           icone(Icone::Cadeado, tema::cor::vermelho));
    QVBoxLayout *conteudo = dialogo->conteudo();
    conteudo->addWidget(linhaDialogo(
        QStringLiteral(
            "A importação foi cancelada para evitar a alteração de um XML já autorizado pela SEFAZ."),
        true));
    conteudo->addWidget(divisor());
    // The document's texts are shown as they stand (the dialog's lines are plain text).
    const auto linha = [&](const QString &rotulo, const QString &valor) {
        conteudo->addWidget(linhaDialogo(rotulo + valor));
    };
    linha(QStringLiteral("Destinatário: "), dados.value(QStringLiteral("nome")));
    linha(QStringLiteral("CNPJ/CPF: "), dados.value(QStringLiteral("documento")));
    linha(QStringLiteral("Protocolo: "), dados.value(QStringLiteral("protocolo")));
    // The date is reformatted before display; every other value appears exactly as stored in the
    // data.
    linha(QStringLiteral("Emissão: "), fiscal::formatarDataBr(dados.value(QStringLiteral("data"))));
    linha(QStringLiteral("Valor Total: R$ "), dados.value(QStringLiteral("total")));

    const QString textoBotao = retorno == RetornoXmlBloqueado::ParaMenu
                                   ? QStringLiteral("Retornar! Para Menu...")
                                   : QStringLiteral("Retornar! Para Nova Importação...");
    QPushButton *botao = dialogo->adicionarBotao(textoBotao, 0, DialogoMaterial::Estilo::Preenchido);
    botao->setObjectName(QStringLiteral("retornarXmlBloqueado"));
    // The task is started without waiting, so this returns with the dialog still open; the
    // coroutine holds its own copies of the page pointer and the variant.
    aguardarRetorno(dialogo, pagina, retorno);
    return dialogo;
}

} // namespace dialogos_documento
