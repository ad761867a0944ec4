/*
 * Builds the XML generator screen: a monospace text viewer showing the built document, plus two
 * buttons that save it to the notes folder or copy it. construir runs the caller's builder once
 * and keeps the text together with the access key read from it. If the builder throws, construir
 * shows the error instead and disables both buttons. After the first frame, primeiroQuadro checks
 * the file a save would overwrite and opens the blocked dialog when that file is already
 * transmitted. Saving goes through pastaDasNotas and gravarDocumentoProtegido, so the same guard
 * runs again at write time.
 */
#include "modules/gerador_xml.h"

#include "fiscal/erros.h"
#include "fiscal/guarda_transmitido.h"
#include "fiscal/identificacao.h"
#include "modules/dialogo_xml_bloqueado.h"
#include "modules/documento_state.h"
#include "modules/gravacao_documento.h"
#include "plataforma/caminhos.h"
#include "plataforma/plataforma.h"
#include "ui/campos.h"
#include "ui/snack_bar.h"
#include "ui/tema.h"
#include "ui/visor_texto.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dialogos_documento;

TelaGeradorXml::TelaGeradorXml(Contexto &ctx, const QString &titulo, DocumentoState &estado, QWidget *parent)
    : Tela(ctx, titulo, parent), m_estado(estado)
{
    auto *coluna = new QVBoxLayout(corpo());
    coluna->setContentsMargins(16, 16, 16, 16);
    coluna->setSpacing(12);
    // A document of 990 items is a line of a million characters: the viewer lays out only what is
    // in sight.
    m_texto = new VisorTexto;
    m_texto->setObjectName(QStringLiteral("textoXml"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    m_texto->setFont(mono);
    m_texto->setStyleSheet(QStringLiteral("VisorTexto { border: 1px solid %1; border-radius: 4px; }")
                               .arg(tema::css(tema::esquema().contorno)));
    coluna->addWidget(m_texto, 1);

    auto *botoes = new QHBoxLayout;
    m_salvar = criarBotao(QStringLiteral("Salvar XML"), QStringLiteral("salvarXml"), EstiloBotao::Preenchido,
                          Icone::Salvar);
    m_copiar = criarBotao(QStringLiteral("Copiar"), QStringLiteral("copiarXml"), EstiloBotao::Preenchido,
                          Icone::Copiar);
    botoes->addStretch(1);
    botoes->addWidget(m_salvar);
    botoes->addStretch(1);
    botoes->addWidget(m_copiar);
    botoes->addStretch(1);
    coluna->addLayout(botoes);

    // The file is named after the key of the document shown, whatever the state holds by then.
    connect(m_salvar, &QPushButton::clicked, this, [this] { _salvarXmlLocal(m_xml, m_chave); });
    // Copies whatever m_xml holds at click time; after a failed build both buttons are disabled,
    // so the cleared text is never offered.
    connect(m_copiar, &QPushButton::clicked, this, [this] {
        m_ctx.plataforma.copiarTexto(m_xml);
        mostrarSnackBar(this, QStringLiteral("Conteúdo copiado para a área de transferência."));
    });
}

void TelaGeradorXml::construir(const std::function<QString()> &montar)
{
    try {
        m_xml = montar();
        // A document whose key cannot be read leaves m_chave empty; primeiroQuadro then skips its
        // check, and a save fails the 44-character test with "Chave de acesso inválida.".
        m_chave = fiscal::chaveDoXml(m_xml).value_or(QString());
        m_texto->definirTexto(m_xml);
    } catch (const std::exception &e) {
        // Clearing m_xml keeps xml() from returning text that was never shown; the error message
        // goes only to the viewer.
        m_xml.clear();
        m_texto->definirTexto(QStringLiteral("❌ Erro ao gerar XML: ") + textoDoErro(e));
        m_salvar->setEnabled(false);
        m_copiar->setEnabled(false);
    }
}

void TelaGeradorXml::primeiroQuadro()
{
    const std::optional<QString> pasta = m_estado.notasFiscaisPath;
    // Without a folder in the state or a key there is no file to check, so nothing is shown;
    // picking a folder is left to the save button.
    if (!pasta || pasta->isEmpty() || m_chave.isEmpty())
        return;
    // The path is resolved without regard to case, as gravarDocumentoProtegido resolves it, so an
    // existing file spelled in another letter case is the one checked.
    const QString arquivo =
        caminhos::resolverSemCaixa(caminhos::arquivoDocumento(*pasta, m_chave, QStringLiteral("NFe")));
    if (const std::optional<DadosXmlBloqueado> dados = fiscal::_verificarSeXmlJaTransmitido(arquivo))
        _exibirPopupXmlBloqueado(this, *dados, RetornoXmlBloqueado::ParaMenu);
}

QCoro::Task<> TelaGeradorXml::_salvarXmlLocal(QString xml, QString chave)
{
    // The folder picker may stay open while the screen is destroyed; self turns null then, and
    // both the return after the picker and the error snack bar test it before touching this.
    QPointer<TelaGeradorXml> self(this);
    DocumentoState &estado = m_estado;
    try {
        const std::optional<QString> pasta = co_await pastaDasNotas(m_ctx.plataforma, this, estado);
        if (!pasta || !self)
            co_return;
        // Only the length is tested: a key read as empty, or of any length other than 44, ends in
        // the error snack bar instead of naming a file.
        if (chave.size() != 44)
            throw ErroAplicacao(QStringLiteral("Chave de acesso inválida."));
        const GravacaoDocumento gravacao = gravarDocumentoProtegido(
            this, caminhos::arquivoDocumento(*pasta, chave, QStringLiteral("NFe")), xml);
        // A blocked write has already opened its dialog, so no success or error message follows.
        if (gravacao.bloqueado)
            co_return;
        if (!gravacao.erro.isEmpty())
            throw ErroTexto(gravacao.erro);
        mostrarSnackBar(this, QStringLiteral("✅ XML gravado em: ") + gravacao.caminho,
                        {.fundo = tema::cor::verde});
    } catch (const std::exception &e) {
        // When the screen is gone by the time the failure surfaces, the message is dropped.
        if (self)
            mostrarSnackBar(this, QStringLiteral("❌ Erro ao gravar XML: ") + textoDoErro(e),
                            {.fundo = tema::cor::vermelho});
    }
}
