/*
 * Settings screen for the emitter and the certificate. It shows the emitter from NfeState
 * read-only and edits the service address, environment, CSC and token ids, certificate kind and
 * notes folder, saving them into both NfeState and NfceState. Working values live in page members
 * that redesenhar paints from, and redesenhar also reruns on every NfeState change. Fields are
 * loaded from the states only in primeiroQuadro and after a successful reload of the settings
 * file. Edits stay on the page until Save, except the certificate path and password, which go to
 * both states as soon as the password is confirmed. The coroutine actions check a QPointer after
 * each await, so nothing touches a page destroyed meanwhile.
 */
#include "modules/certificado_page.h"

#include "fiscal/erros.h"
#include "modules/formulario.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "modules/servico_manager.h"
#include "modules/zelvoconfig.h"
#include "plataforma/certificado_a1.h"
#include "plataforma/plataforma.h"
#include "ui/campos.h"
#include "ui/dialogos.h"
#include "ui/icones.h"
#include "ui/snack_bar.h"
#include "ui/tema.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shown for the company name and the IE whenever NfeState holds no value for them.
const QString faltaParametrizacao = QStringLiteral("*** Falta Arquivo Parametrização ***");

// A wrapping line of bold coloured text (in pixels when a size is given).
QLabel *rotuloDestacado(const QString &nome, const QColor &cor, int tamanho = 0)
{
    auto *rotulo = new QLabel;
    rotulo->setObjectName(nome);
    rotulo->setTextFormat(Qt::PlainText); // paths and file names, never markup
    rotulo->setWordWrap(true);
    QString estilo = QStringLiteral("color: %1; font-weight: bold;").arg(tema::css(cor));
    // A size of zero or less adds no font-size, so the label keeps its inherited size; 12 gives
    // "font-size: 12px".
    if (tamanho > 0)
        estilo += QStringLiteral(" font-size: %1px;").arg(tamanho);
    rotulo->setStyleSheet(estilo);
    return rotulo;
}

} // namespace

using formulario::linhaDupla;

// Every section title shares the same blue-grey colour and 15-pixel size.
QLabel *CertificadoPage::_sectionTitle(const QString &text)
{
    return tituloSecao(text, tema::cor::azulAcinzentado, 15);
}

CertificadoPage::CertificadoPage(Contexto &ctx, QWidget *parent)
    : Tela(ctx, QStringLiteral("Parâmetros Módulo"), parent)
{
    setObjectName(QStringLiteral("certificadoPage"));
    QVBoxLayout *coluna = colunaRolavel(16);

    // 1. The company of the settings file
    coluna->addWidget(_sectionTitle(QStringLiteral("Empresa Padrão (Emitente)")));
    m_razaoSocial = new CampoTexto(QStringLiteral("Razão Social"), QStringLiteral("razaoSocial"));
    m_cnpj = new CampoTexto(QStringLiteral("CNPJ"), QStringLiteral("cnpj"));
    m_ie = new CampoTexto(QStringLiteral("Inscrição Estadual (IE)"), QStringLiteral("inscricaoEstadual"));
    // These three mirror the emitter held in NfeState, and redesenhar overwrites them on every
    // state change, so they are not editable.
    for (CampoTexto *campo : {m_razaoSocial, m_cnpj, m_ie})
        campo->definirSomenteLeitura(true);
    coluna->addWidget(m_razaoSocial);
    coluna->addWidget(linhaDupla(m_cnpj, m_ie));

    // 2. File and service actions
    coluna->addWidget(divisor());
    auto *recarregar =
        criarBotao(QStringLiteral("RECARREGAR CONFIGURAÇÕES"), QStringLiteral("recarregarConfiguracoes"),
                   EstiloBotao::Contorno, Icone::Atualizar);
    auto *servico = criarBotao(QStringLiteral("Inicializar Vazev Arevodo"),
                               QStringLiteral("inicializarServico"), EstiloBotao::Contorno, Icone::Atualizar);
    auto *criptografar =
        criarBotao(QStringLiteral("CRIPTOGRAFAR ARQUIVO"), QStringLiteral("criptografarArquivo"),
                   EstiloBotao::Preenchido, Icone::Cadeado, tema::cor::laranjaProfundo);
    auto *descriptografar =
        criarBotao(QStringLiteral("DESCRIPTOGRAFAR ARQUIVO"), QStringLiteral("descriptografarArquivo"),
                   EstiloBotao::Preenchido, Icone::CadeadoAberto);
    for (QPushButton *b : {recarregar, servico, criptografar, descriptografar})
        coluna->addWidget(b);
    connect(recarregar, &QPushButton::clicked, this, [this] { _recarregarConfiguracoesDoArquivo(); });
    connect(servico, &QPushButton::clicked, this, [this] { _startMicroServico(); });
    connect(criptografar, &QPushButton::clicked, this, [this] { _protegerArquivo(); });
    connect(descriptografar, &QPushButton::clicked, this, [this] { _desprotegerArquivo(); });

    // 3. Certificate kind
    coluna->addWidget(divisor());
    // The values 1 for A1 and 2 for A3 are the certificadoTipo codes that redesenhar compares to
    // show one block or the other.
    m_tipo = new CampoSelecao(QStringLiteral("Certificado Tipo"), QStringLiteral("certificadoTipo"));
    m_tipo->adicionar(QStringLiteral("Certificado Tipo - A1 (Arquivo .pfx)"), 1);
    m_tipo->adicionar(QStringLiteral("Certificado Tipo - A3 (Cartão/Token)"), 2);
    coluna->addWidget(m_tipo);
    // A choice with no valid value falls back to 1, the A1 kind.
    connect(m_tipo, &CampoSelecao::valorEscolhido, this,
            [this](const QVariant &v) { escolherTipoCertificado(v.isValid() ? v.toInt() : 1); });

    // 4. A3: identifier and a reminder
    m_blocoA3 = new QWidget;
    // This block is visible only while the kind is 2.
    m_blocoA3->setObjectName(QStringLiteral("blocoA3"));
    auto *colunaA3 = new QVBoxLayout(m_blocoA3);
    colunaA3->setContentsMargins(0, 0, 0, 0);
    colunaA3->setSpacing(12);
    m_a3 = new CampoTexto(QStringLiteral("Certificado ID A3 (Serial ou Nome)"),
                          QStringLiteral("certificadoA3ID"));
    m_a3->definirDica(QStringLiteral("Ex: 0123456789 ou Nome da Empresa"));
    colunaA3->addWidget(m_a3);
    auto *aviso =
        new QLabel(QStringLiteral("ℹ️ Para certificados A3, certifique-se de que o Token/Cartão está "
                                  "inserido na máquina onde o Microserviço está rodando."));
    aviso->setObjectName(QStringLiteral("avisoA3"));
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 12px;")
                             .arg(tema::css(QColor(0x03, 0xA9, 0xF4, 45))));
    colunaA3->addWidget(aviso);
    coluna->addWidget(m_blocoA3);

    // 5. A1: file, what it holds and whether it is still valid
    m_blocoA1 = new QWidget;
    // This block is visible only while the kind is 1.
    m_blocoA1->setObjectName(QStringLiteral("blocoA1"));
    auto *colunaA1 = new QVBoxLayout(m_blocoA1);
    colunaA1->setContentsMargins(0, 0, 0, 0);
    colunaA1->setSpacing(8);
    auto *selecionar = criarBotao(QStringLiteral("Selecionar Certificado A1 (.pfx)"),
                                  QStringLiteral("selecionarCertificado"), EstiloBotao::Preenchido);
    connect(selecionar, &QPushButton::clicked, this, [this] { _selecionarCertificado(); });
    colunaA1->addWidget(selecionar);
    // Hidden until a certificate path is known, then shows "Arquivo: " followed by the path.
    m_arquivo = rotuloDestacado(QStringLiteral("arquivoCertificado"), tema::cor::verde, 12);
    colunaA1->addWidget(m_arquivo);
    m_caixaCertificado = new QWidget;
    m_caixaCertificado->setObjectName(QStringLiteral("caixaCertificado"));
    // A plain QWidget paints no stylesheet background without this attribute, so the grey box
    // would not appear.
    m_caixaCertificado->setAttribute(Qt::WA_StyledBackground);
    // The selector names the box by object name so the tint and rounding apply to the box alone
    // and are not inherited by its child labels.
    m_caixaCertificado->setStyleSheet(
        QStringLiteral("QWidget#caixaCertificado { background: %1; border-radius: 8px; }")
            .arg(tema::css(QColor(0x9E, 0x9E, 0x9E, 50))));
    auto *colunaCaixa = new QVBoxLayout(m_caixaCertificado);
    colunaCaixa->setContentsMargins(12, 12, 12, 12);
    colunaCaixa->setSpacing(6);
    auto *tituloCaixa = new QLabel(QStringLiteral("Dados do Certificado A1:"));
    tituloCaixa->setStyleSheet(QStringLiteral("font-weight: bold;"));
    colunaCaixa->addWidget(tituloCaixa);
    m_informacao = new QLabel;
    m_informacao->setObjectName(QStringLiteral("dadosCertificado"));
    m_informacao->setTextFormat(Qt::PlainText); // the certificate's names, never markup
    m_informacao->setWordWrap(true);
    m_informacao->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A fixed-width system font at 85 percent of its point size, which keeps the certificate
    // fields aligned.
    mono.setPointSizeF(mono.pointSizeF() * 0.85);
    m_informacao->setFont(mono);
    colunaCaixa->addWidget(m_informacao);
    // This row is visible only while m_expirado holds a value, which happens only after a
    // successful certificate read. It sits inside the box, so it also hides whenever the box does.
    m_linhaValidade = new QWidget;
    m_linhaValidade->setObjectName(QStringLiteral("linhaValidade"));
    auto *linhaValidade = new QHBoxLayout(m_linhaValidade);
    linhaValidade->setContentsMargins(0, 4, 0, 0);
    linhaValidade->setSpacing(6);
    linhaValidade->addStretch(1);
    m_iconeValidade = new QLabel;
    m_iconeValidade->setObjectName(QStringLiteral("iconeValidade"));
    linhaValidade->addWidget(m_iconeValidade);
    m_textoValidade = new QLabel;
    m_textoValidade->setObjectName(QStringLiteral("validadeCertificado"));
    linhaValidade->addWidget(m_textoValidade);
    linhaValidade->addStretch(1);
    colunaCaixa->addWidget(m_linhaValidade);
    colunaA1->addWidget(m_caixaCertificado);
    coluna->addWidget(m_blocoA1);

    // 6. Notes folder
    coluna->addWidget(divisor());
    auto *pasta = criarBotao(QStringLiteral("Pasta de Armazenamento das Notas"),
                             QStringLiteral("selecionarPastaNotas"), EstiloBotao::Preenchido);
    connect(pasta, &QPushButton::clicked, this, [this] { _selecionarNotasFiscaisPath(); });
    coluna->addWidget(pasta);
    // Hidden until a folder has been chosen.
    m_pastaSelecionada = rotuloDestacado(QStringLiteral("pastaSelecionada"), tema::cor::azul);
    coluna->addWidget(m_pastaSelecionada);

    // 7. Local service and environment
    coluna->addWidget(divisor());
    coluna->addWidget(_sectionTitle(QStringLiteral("Servidor de Sincronização XMLs (Vazev Arevodo)")));
    m_ip =
        new CampoTexto(QStringLiteral("IP Servidor (ex: http://192.168.0.10)"), QStringLiteral("ipServer"));
    m_porta = new CampoTexto(QStringLiteral("Porta"), QStringLiteral("portaServer"));
    coluna->addWidget(m_ip);
    coluna->addWidget(m_porta);
    m_ambienteCampo = new CampoSelecao(QStringLiteral("Ambiente"), QStringLiteral("ambiente"));
    m_ambienteCampo->adicionar(QStringLiteral("Produção"), 1);
    m_ambienteCampo->adicionar(QStringLiteral("Homologação"), 2);
    coluna->addWidget(m_ambienteCampo);
    connect(m_ambienteCampo, &CampoSelecao::valorEscolhido, this, [this](const QVariant &v) {
        // 1 is production and 2 homologation, and an invalid choice falls back to 1. The value
        // only reaches the states on Save.
        m_ambiente = v.isValid() ? v.toInt() : 1;
        redesenhar();
    });

    // 8. CSC and token ids
    coluna->addWidget(divisor());
    coluna->addWidget(_sectionTitle(QStringLiteral("Configurações CSC (NFe - NFC-e)")));
    m_csc = new CampoTexto(QStringLiteral("CSC Produção"), QStringLiteral("csc"));
    m_idToken = new CampoTexto(QStringLiteral("ID Token Produção"), QStringLiteral("idToken"));
    m_cscHomo = new CampoTexto(QStringLiteral("CSC Homologação"), QStringLiteral("cscHomo"));
    m_idTokenHomo = new CampoTexto(QStringLiteral("ID Token Homologação"), QStringLiteral("idTokenHomo"));
    // Only the two CSC values are masked; the token ids stay readable.
    mascararTexto(m_csc->linha());
    mascararTexto(m_cscHomo->linha());
    for (CampoTexto *campo : {m_csc, m_idToken, m_cscHomo, m_idTokenHomo})
        coluna->addWidget(campo);

    // 9. Save
    auto *salvar = criarBotao(QStringLiteral("SALVAR CONFIGURAÇÕES"), QStringLiteral("salvarConfiguracoes"),
                              EstiloBotao::Preenchido, Icone::Salvar);
    connect(salvar, &QPushButton::clicked, this, [this] { _salvarConfiguracoes(); });
    coluna->addWidget(salvar);
    coluna->addStretch(1);

    // Keeps the read-only emitter fields in step with the state. redesenhar does not write the
    // editable text fields, so whatever the operator has typed survives these repaints.
    connect(&m_ctx.nfe, &NfeState::changed, this, &CertificadoPage::redesenhar);
    // The first paint uses the members' initial values; the stored settings are copied in later by
    // primeiroQuadro.
    redesenhar();
}

void CertificadoPage::primeiroQuadro()
{
    // Copies the stored settings into the fields and the page members.
    _sincronizarInterfaceComStates();
}

// Only the emitter fields are read from the state. Kind, path, certificate data, validity, folder
// and environment come from page members, and each section's visibility follows whether its
// optional holds a value.
void CertificadoPage::redesenhar()
{
    const NfeState &nfe = m_ctx.nfe;
    m_razaoSocial->definirTexto(nfe.emitXNome.value_or(faltaParametrizacao));
    // A fixed placeholder CNPJ is shown when the state has none.
    m_cnpj->definirTexto(nfe.emitCNPJ.value_or(QStringLiteral("99.999.999/9999-99")));
    m_ie->definirTexto(nfe.emitIE.value_or(faltaParametrizacao));

    m_tipo->definirValor(m_tipoCertificado);
    m_blocoA3->setVisible(m_tipoCertificado == 2);
    m_blocoA1->setVisible(m_tipoCertificado == 1);

    m_arquivo->setVisible(m_caminhoCertificado.has_value());
    m_arquivo->setText(QStringLiteral("Arquivo: ") + m_caminhoCertificado.value_or(QString()));
    m_caixaCertificado->setVisible(m_informacaoCertificado.has_value());
    m_informacao->setText(m_informacaoCertificado.value_or(QString()));
    m_linhaValidade->setVisible(m_expirado.has_value());
    if (m_expirado) {
        // A true value means expired, shown with a red error icon; false is shown green with a
        // success icon.
        const QColor cor = *m_expirado ? tema::cor::vermelho : tema::cor::verde;
        m_iconeValidade->setPixmap(pixmapIcone(*m_expirado ? Icone::Erro : Icone::Sucesso, cor, 20));
        m_textoValidade->setText(*m_expirado ? QStringLiteral("❌ CERTIFICADO EXPIRADO")
                                             : QStringLiteral("✔️ CERTIFICADO VÁLIDO"));
        m_textoValidade->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(tema::css(cor)));
    }

    m_pastaSelecionada->setVisible(m_pastaNotas.has_value());
    // The path goes on its own line under the caption.
    m_pastaSelecionada->setText(QStringLiteral("Pasta selecionada:\n") + m_pastaNotas.value_or(QString()));
    m_ambienteCampo->definirValor(m_ambiente);
}

// Switching to A1 clears the certificate data box, and switching to A3 clears the validity row. So
// going A1, then A3, then A1 leaves both cleared, and the box stays hidden until a certificate is
// read again, while the file label remains.
void CertificadoPage::escolherTipoCertificado(int tipo)
{
    m_tipoCertificado = tipo;
    if (tipo == 1)
        m_informacaoCertificado.reset();
    if (tipo == 2)
        m_expirado.reset();
    redesenhar();
}

// Unset text settings become empty fields. The certificate path and notes folder are copied as
// optionals, so an unset one hides its label. The certificate data and validity are not re-read
// here.
void CertificadoPage::_sincronizarInterfaceComStates()
{
    const NfeState &nfe = m_ctx.nfe;
    m_ip->definirTexto(nfe.ipServer.value_or(QString()));
    m_porta->definirTexto(nfe.portaServer.value_or(QString()));
    m_ambiente = nfe.tpAmb;
    m_csc->definirTexto(nfe.csc.value_or(QString()));
    m_idToken->definirTexto(nfe.idToken.value_or(QString()));
    m_cscHomo->definirTexto(nfe.cscHomo.value_or(QString()));
    m_idTokenHomo->definirTexto(nfe.idTokenHomo.value_or(QString()));
    m_tipoCertificado = nfe.certificadoTipo;
    m_a3->definirTexto(nfe.certificadoA3ID.value_or(QString()));
    m_caminhoCertificado = nfe.certificadoPath;
    m_pastaNotas = nfe.notasFiscaisPath;
    redesenhar();
}

QCoro::Task<> CertificadoPage::_recarregarConfiguracoesDoArquivo()
{
    // The references below point into the context, and self tells whether the page still exists
    // once the load resumes.
    QPointer<CertificadoPage> self(this);
    NfeState &nfe = m_ctx.nfe;
    NfceState &nfce = m_ctx.nfce;
    const Instalacao &instalacao = m_ctx.instalacao;
    try {
        // loadSettings fills both states from the settings file of the installation.
        const Resultado<void> carregado = co_await zelvoconfig::loadSettings(nfe, nfce, instalacao);
        if (!self)
            co_return;
        // A failed result and a thrown exception both end in the same red four-second message. The
        // fields are reloaded only on success.
        if (!carregado) {
            mostrarSnackBar(this, QStringLiteral("❌ Erro ao carregar: ") + carregado.erro(),
                            {.fundo = tema::cor::vermelho, .duracaoMs = 4000});
            co_return;
        }
        _sincronizarInterfaceComStates();
        mostrarSnackBar(this, QStringLiteral("✅ Configurações recarregadas com sucesso!"),
                        {.fundo = tema::cor::azulAcinzentado, .duracaoMs = 4000});
    } catch (const std::exception &e) {
        // The exception message is shown only if the page still exists.
        if (self)
            mostrarSnackBar(this, QStringLiteral("❌ Erro ao carregar: ") + textoDoErro(e),
                            {.fundo = tema::cor::vermelho, .duracaoMs = 4000});
    }
}

// Asks ServicoManager to make sure the service is running, then reports the outcome or the error
// text, if the page still exists.
QCoro::Task<> CertificadoPage::_startMicroServico()
{
    QPointer<CertificadoPage> self(this);
    const Resultado<void> ativo =
        co_await ServicoManager::garantirServicoAtivo(m_ctx.instalacao, m_ctx.processos);
    if (!self)
        co_return;
    if (ativo)
        mostrarSnackBar(this, QStringLiteral("✅ Vazev Arevodo Ativado!"),
                        {.fundo = tema::cor::azulAcinzentado, .duracaoMs = 4000});
    else
        mostrarSnackBar(this, QStringLiteral("❌ Erro ao Iniciar o Vazev Arevodo: ") + ativo.erro(),
                        {.fundo = tema::cor::vermelho, .duracaoMs = 4000});
}

namespace {

// What the operator is told after an in-place encrypt or decrypt; nothing for a missing file or
// a read or write error (those reach the debug console only).
QString mensagemDaAcao(const zelvoconfig::ResultadoAcao &r)
{
    using zelvoconfig::Situacao;
    // ArquivoAusente and ErroArquivo fall through to the empty string, which the callers take as
    // "show nothing".
    switch (r.situacao) {
    case Situacao::Criptografado:
        return QStringLiteral("Arquivo Criptografado com Sucesso!");
    case Situacao::Descriptografado:
        return QStringLiteral("Arquivo Descriptografado com Sucesso!");
    case Situacao::JaCriptografado:
        return QStringLiteral("ℹ️ O arquivo já encontra-se Criptografado.");
    case Situacao::JaDescriptografado:
        return QStringLiteral("ℹ️ O arquivo já está Descriptografado.");
    case Situacao::FalhaDescriptografia:
        return QStringLiteral("❌ Não foi possível descriptografar o arquivo (chave diferente ou conteúdo "
                              "danificado). O arquivo não foi alterado.");
    case Situacao::CifraIndisponivel:
        // r.detalhe carries the reason the cipher is unavailable, placed between the fixed texts.
        return QStringLiteral("❌ Criptografia indisponível: ") + r.detalhe +
               QStringLiteral(". O arquivo não foi alterado.");
    case Situacao::ArquivoAusente:
    case Situacao::ErroArquivo:
        break;
    }
    return {};
}

} // namespace

void CertificadoPage::_protegerArquivo()
{
    // Runs synchronously, encrypting the installation's settings file in place; a snack bar
    // appears only for the cases that have a message.
    const QString mensagem = mensagemDaAcao(zelvoconfig::criptografarArquivo(m_ctx.instalacao));
    if (!mensagem.isEmpty())
        _mostrarMensagem(mensagem);
}

void CertificadoPage::_desprotegerArquivo()
{
    const QString mensagem = mensagemDaAcao(zelvoconfig::descriptografarArquivo(m_ctx.instalacao));
    if (!mensagem.isEmpty())
        _mostrarMensagem(mensagem);
}

// Opens a picker for files of the pfx kind. A cancelled or empty choice leaves everything as it
// was.
QCoro::Task<> CertificadoPage::_selecionarCertificado()
{
    QPointer<CertificadoPage> self(this);
    const std::optional<QString> arquivo =
        co_await m_ctx.plataforma.escolherArquivo(this, QStringLiteral("pfx"), QString());
    if (!self || !arquivo || arquivo->isEmpty())
        co_return;
    // The path is stored and shown before the password is asked, so the file label stays even if
    // the dialog is then cancelled.
    m_caminhoCertificado = *arquivo;
    redesenhar();
    co_await _solicitarSenha(*arquivo);
}

// The path is taken by value so the coroutine owns its own copy across the dialog's await.
QCoro::Task<> CertificadoPage::_solicitarSenha(QString path)
{
    QPointer<CertificadoPage> self(this);
    auto *dialogo = new DialogoMaterial(this, true);
    dialogo->definirTitulo(QStringLiteral("Senha do Certificado"));
    auto *campo = new QLineEdit;
    campo->setObjectName(QStringLiteral("senhaCertificado"));
    campo->setAccessibleName(QStringLiteral("Senha do Certificado"));
    mascararTexto(campo);
    dialogo->conteudo()->addWidget(campo);
    // Cancel returns 0 and Confirm 1. Any result other than 1, including closing the dialog, stops
    // here and stores nothing.
    dialogo->adicionarBotao(QStringLiteral("Cancelar"), 0);
    dialogo->adicionarBotao(QStringLiteral("Confirmar"), 1, DialogoMaterial::Estilo::Preenchido);
    // The field may be gone by the time the await returns, so it is checked through this pointer
    // before its text is read.
    QPointer<QLineEdit> campoSenha(campo);
    const int resultado = co_await abrirDialogo(dialogo);
    if (!self || resultado != 1 || !campoSenha)
        co_return;
    // The password is trimmed, and a blank one stops without touching either state.
    const QString senha = campoSenha->text().trimmed();
    if (senha.isEmpty())
        co_return;
    // Both states get the path and password at once, without waiting for Save, and then the file
    // is read with them.
    m_ctx.nfe.setCertificado(path, senha);
    m_ctx.nfce.setCertificado(path, senha);
    _validarCertificado(path, senha);
}

// A good read fills the box with the certificate's data and sets the expired flag. A failed read
// puts the error text in the box and clears the flag, which hides the validity row while the box
// stays visible.
void CertificadoPage::_validarCertificado(const QString &path, const QString &password)
{
    const Resultado<CertificadoA1> leitura = certificado_a1::ler(path, password);
    if (leitura) {
        m_informacaoCertificado = leitura.valor().informacao;
        m_expirado = leitura.valor().expirado;
    } else {
        m_informacaoCertificado = leitura.erro();
        m_expirado.reset();
    }
    redesenhar();
}

// Cancelling the folder picker keeps the previously chosen folder.
QCoro::Task<> CertificadoPage::_selecionarNotasFiscaisPath()
{
    QPointer<CertificadoPage> self(this);
    const std::optional<QString> pasta = co_await m_ctx.plataforma.escolherPasta(this);
    if (!self || !pasta)
        co_return;
    m_pastaNotas = *pasta;
    redesenhar();
}

void CertificadoPage::_salvarConfiguracoes()
{
    const QString ip = m_ip->texto().trimmed();
    const QString porta = m_porta->texto().trimmed();
    // Blank IP or port after trimming stops the save, so neither state is written.
    if (ip.isEmpty() || porta.isEmpty()) {
        mostrarSnackBar(this, QStringLiteral("❌ IP e Porta Servidor são obrigatórios"), {.duracaoMs = 4000});
        return;
    }
    // The same values go to both states through their shared DocumentoState interface.
    const auto gravar = [&](DocumentoState &s) {
        s.setipServer(ip);
        s.setportaServer(porta);
        s.setTpAmb(m_ambiente);
        s.setCSC(m_csc->texto().trimmed());
        s.setIdToken(m_idToken->texto().trimmed());
        s.setCSCHomo(m_cscHomo->texto().trimmed());
        s.setIdTokenHomo(m_idTokenHomo->texto().trimmed());
        s.setCertificadoTipo(m_tipoCertificado);
        s.setCertificadoA3ID(m_a3->texto().trimmed());
        // The certificate path and notes folder are written only when set, so saving with none
        // chosen leaves the stored ones untouched.
        if (m_caminhoCertificado)
            s.setCertificadoPath(*m_caminhoCertificado);
        if (m_pastaNotas)
            s.setnotasFiscaisPath(*m_pastaNotas);
    };
    gravar(m_ctx.nfe);
    gravar(m_ctx.nfce);
    mostrarSnackBar(this, QStringLiteral("✅ Configurações Fiscais Salvas (NFe e NFC-e)"),
                    {.duracaoMs = 4000});
}

void CertificadoPage::_mostrarMensagem(const QString &text)
{
    // General notices: dark blue-grey background, three seconds, with an OK action.
    mostrarSnackBar(
        this, text,
        {.fundo = tema::cor::azulAcinzentadoEscuro, .duracaoMs = 3000, .acaoTexto = QStringLiteral("OK")});
}
