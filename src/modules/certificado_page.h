#pragma once

#include "modules/tela.h"

#include <optional>
#include <qcoro/qcorotask.h>

class CampoSelecao;
class CampoTexto;
class QLabel;

// "Parâmetros Módulo": the company read from the settings file, reload of that file, start of the
// local service, in-place encryption of the file, the certificate (A1 file with its password or
// A3 identifier), the notes folder, the local service's address and port, the environment and
// the CSC and token values. Saving copies the values into both document states, in memory only.
// The screen shows the NF-e state's copy of the settings.
class CertificadoPage : public Tela
{
    Q_OBJECT
public:
    explicit CertificadoPage(Contexto &ctx, QWidget *parent = nullptr);

    // Fills the screen from the NF-e state (the certificate information and the expired flag stay).
    void _sincronizarInterfaceComStates();
    QCoro::Task<> _recarregarConfiguracoesDoArquivo();
    QCoro::Task<> _startMicroServico();
    void _protegerArquivo();
    void _desprotegerArquivo();
    QCoro::Task<> _selecionarCertificado();
    QCoro::Task<> _solicitarSenha(QString path);
    // Reads the A1 file synchronously and shows what it holds; it only informs.
    void _validarCertificado(const QString &path, const QString &password);
    QCoro::Task<> _selecionarNotasFiscaisPath();
    void _salvarConfiguracoes();
    // The screen's message: a floating dark blue-grey snack bar for 3 seconds with "OK".
    void _mostrarMensagem(const QString &text);
    static QLabel *_sectionTitle(const QString &text);

protected:
    void primeiroQuadro() override;

private:
    // Brings every widget in line with the working state; the company fields are read from the
    // NF-e state each time.
    void redesenhar();
    void escolherTipoCertificado(int tipo);

    // Working state
    int m_tipoCertificado = 1;
    std::optional<QString> m_caminhoCertificado;
    std::optional<QString> m_informacaoCertificado;
    std::optional<bool> m_expirado;
    std::optional<QString> m_pastaNotas;
    int m_ambiente = 1;

    CampoTexto *m_razaoSocial = nullptr;
    CampoTexto *m_cnpj = nullptr;
    CampoTexto *m_ie = nullptr;
    CampoSelecao *m_tipo = nullptr;
    QWidget *m_blocoA3 = nullptr;
    CampoTexto *m_a3 = nullptr;
    QWidget *m_blocoA1 = nullptr;
    QLabel *m_arquivo = nullptr;
    QWidget *m_caixaCertificado = nullptr;
    QLabel *m_informacao = nullptr;
    QWidget *m_linhaValidade = nullptr;
    QLabel *m_iconeValidade = nullptr;
    QLabel *m_textoValidade = nullptr;
    QLabel *m_pastaSelecionada = nullptr;
    CampoTexto *m_ip = nullptr;
    CampoTexto *m_porta = nullptr;
    CampoSelecao *m_ambienteCampo = nullptr;
    CampoTexto *m_csc = nullptr;
    CampoTexto *m_idToken = nullptr;
    CampoTexto *m_cscHomo = nullptr;
    CampoTexto *m_idTokenHomo = nullptr;
};
