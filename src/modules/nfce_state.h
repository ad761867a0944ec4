#pragma once

#include "modules/documento_state.h"

// The fields of the NFC-e state that the NF-e has not.
struct DadosNfce
{
    // The NFC-e QR-code consultation text.
    std::optional<QString> qrCode;

    // Where the QR-code text begins: the SEFAZ-SP QR-code page, a value of the installation that
    // start-up hands over. Not part of the document.
    QString urlBaseQrCode;

    bool operator==(const DadosNfce &) const = default;
    bool mesmosValores(const DadosNfce &outra) const { return *this == outra; }
};

// The current NFC-e (model 65) of the run and the settings its issue needs.
class NfceState : public DocumentoState, public DadosNfce
{
    Q_OBJECT
public:
    explicit NfceState(QObject *parent = nullptr) : DocumentoState(parent) {}

    std::unique_ptr<DocumentoState> copia() const override;
    bool mesmosCampos(const DocumentoState &outra) const override;
    void assumir(const DocumentoState &copia) override;

    // Keeps the document's discount, freight, other expenses and insurance.
    void setTotaisOpcionais(std::optional<double> desconto, std::optional<double> frete,
                            std::optional<double> outrasDespesas = std::nullopt,
                            std::optional<double> seguro = std::nullopt);
    // The imported note total (0 when absent); the second number is ignored.
    void setTotaisFiscais(std::optional<double> totalNota, double /*ignorado*/ = 0)
    {
        guardar(vNF, totalNota.value_or(0));
    }

    // Clears the current document before an import or a new entry; the settings, the emitter,
    // the technician, the cancellation fields and cNF stay.
    void resetParaNovaImportacao();

    // Computes the QR-code text with the production CSC and token (whatever the environment),
    // stores it in `qrCode` and notifies; without key, CSC or token it changes nothing.
    void gerarQrCode(double vNF, double vICMS, const std::optional<QString> &dhEmiParam = std::nullopt);

    QString modelo() const override { return QStringLiteral("65"); }

protected:
    QString justificativaPadrao() const override
    {
        return QStringLiteral("ERRO NO PREENCHIMENTO DOS CAMPOS DA NFC-e (NOTA FISCAL)");
    }
};
