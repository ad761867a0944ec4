#pragma once

#include <QString>
#include <optional>

// The values of one installation, read from its INI file: fallbacks of the document builders,
// the folder of the settings file, how the local service is reached and started, the public
// SEFAZ-SP addresses and the texts of the settings-file cipher. Nothing here is compiled in
// beyond harmless defaults; secrets are absent unless the file gives them.
struct Instalacao
{
    // Fallbacks of the builders and prefills of the entry forms
    QString emitenteCnpj;
    QString emitenteIe;
    QString emitenteCep;
    QString respTecCnpj;
    QString respTecEmail;
    QString respTecFone;

    // Base folder below which "zelvo\Aplicativos\windows\zelvoConfig.txt" lives.
    QString pastaBaseConfiguracao;

    // Local service: where its fixed calls go, and how its launcher is started.
    QString servicoHost = QStringLiteral("127.0.0.1");
    int servicoPorta = 5000;
    QString servicoHostScript; // "wscript.exe" on Windows, "/bin/sh" elsewhere
    QString servicoLauncher;   // full path of the launcher script
    QString servicoPasta;      // working folder of the launcher

    // Public SEFAZ addresses
    QString urlQrCodeNfce;                 // QR-code text base (path /nfce/qrcode)
    QString urlConsultaQrCodeNfceProducao; // /NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx
    QString urlConsultaQrCodeNfceHomologacao;
    QString urlConsultaNfceProducao; // /consulta
    QString urlConsultaNfceHomologacao;
    QString urlConsultaNfeProducao; // /consulta
    QString urlConsultaNfeHomologacao;
    QString urlPortalNfeProducao; // /portal/consultaRecaptcha.aspx
    QString urlPortalNfeHomologacao;

    // Settings-file cipher: 32-character key text and 15-character initial counter text.
    std::optional<QString> cifraChave;
    std::optional<QString> cifraContador;

    // Where the values came from (empty when no file was found).
    QString arquivo;

    // "http://host:port" of the local service's fixed calls.
    QString urlServicoLocal() const;

    // Reads the file; relative paths in it are taken from the file's folder.
    static Instalacao carregar(const QString &arquivoIni);

    // The file named by EMISSOR_INSTALACAO, else "instalacao.ini" beside the executable; without
    // either, the defaults above.
    static Instalacao doAmbiente();
};
