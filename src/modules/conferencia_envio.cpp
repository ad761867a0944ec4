/*
 * Checks a document's settings and its signed XML before it goes out. Each check returns an empty
 * result on success, or a Falha carrying the screen's text. certificado and tokenECsc only look at
 * whether values are filled in. pagamentos reads every amount as whole cents and compares
 * payments, total and change as integers.
 */
#include "modules/conferencia_envio.h"

#include "fiscal/regras.h"
#include "modules/documento_state.h"

namespace conferencia_envio {

namespace {

bool vazio(const std::optional<QString> &texto)
{
    // An absent value and an empty one both count as not informed.
    return !texto || texto->isEmpty();
}

} // namespace

Resultado<void> certificado(const ConfiguracaoDocumento &c)
{
    // The password is checked only after the path, so a setting missing both reports the path.
    if (c.certificadoTipo == 1) {
        if (vazio(c.certificadoPath))
            return Falha{QStringLiteral("Caminho do certificado não informado.")};
        if (vazio(c.certificadoSenha))
            return Falha{QStringLiteral("Senha do certificado não informada.")};
        return {};
    }
    if (c.certificadoTipo == 2) {
        if (vazio(c.certificadoA3ID))
            return Falha{QStringLiteral("Nome ou Number Serial, do certificado não informado.")};
        return {};
    }
    return Falha{QStringLiteral("Tipo de certificado inválido ou não selecionado.")};
}

Resultado<void> tokenECsc(const QString &idToken, const QString &csc)
{
    if (idToken.isEmpty())
        return Falha{QStringLiteral("idToken (cIdToken) não informado.")};
    if (csc.isEmpty())
        return Falha{QStringLiteral("CSC não informado.")};
    return {};
}

namespace {

// Converts cents back to reais for the messages only, e.g. 12345 is passed as 123.45 with two
// decimals; the checks never compare these doubles.
QString reais(qint64 centavos)
{
    return fiscal::_fixo(double(centavos) / 100, 2);
}

} // namespace

Resultado<void> pagamentos(const fiscal::DocumentoLido &d)
{
    if (!d.lido)
        return Falha{QStringLiteral("O XML assinado não pôde ser lido: ") + d.erro};
    if (d.finNFe == QLatin1String("3") || d.finNFe == QLatin1String("4"))
        return {};
    for (const fiscal::PagamentoLido &p : d.pagamentos)
        if (p.tPag == QLatin1String("90"))
            return {};
    // The total is read before the payments, so an unreadable vNF is reported even when a payment
    // is also unreadable.
    const std::optional<qint64> vNF = fiscal::centavosDoDocumento(d.vNF);
    if (!vNF)
        return Falha{QStringLiteral("O total da nota (vNF) no XML não é um valor: \"%1\".")
                         .arg(d.vNF.value_or(QString()))};
    qint64 pagos = 0;
    for (const fiscal::PagamentoLido &p : d.pagamentos) {
        const std::optional<qint64> vPag = fiscal::centavosDoDocumento(p.vPag);
        if (!vPag)
            return Falha{QStringLiteral("O valor de um pagamento (vPag) no XML não é um valor: \"%1\".")
                             .arg(p.vPag.value_or(QString()))};
        pagos += *vPag;
    }
    if (pagos < *vNF)
        return Falha{QStringLiteral("A soma dos pagamentos (R$ %1) é menor que o total da nota (R$ %2). "
                                    "Corrija antes de transmitir.")
                         .arg(reais(pagos), reais(*vNF))};
    // An absent vTroco counts as 0, which lets a document whose payments equal vNF pass without
    // change.
    const std::optional<qint64> vTroco = d.vTroco ? fiscal::centavosDoDocumento(d.vTroco) : qint64(0);
    if (!vTroco)
        return Falha{QStringLiteral("O troco (vTroco) no XML não é um valor: \"%1\".").arg(*d.vTroco)};
    // This test must come before the equality below. With vTroco absent, that check would report a
    // difference between 0 and the excess instead of naming the missing field.
    if (pagos > *vNF && !d.vTroco)
        return Falha{QStringLiteral("A soma dos pagamentos (R$ %1) excede o total da nota (R$ %2) e o troco "
                                    "(vTroco) não foi informado. Corrija antes de transmitir.")
                         .arg(reais(pagos), reais(*vNF))};
    // E.g. vNF 100.00 (10000 cents) and payments of 120.00 (12000) need vTroco 20.00 (2000); with
    // payments equal to vNF, any written change must be 0.
    if (*vTroco != pagos - *vNF)
        return Falha{QStringLiteral("O troco (R$ %1) difere da soma dos pagamentos (R$ %2) menos o total da "
                                    "nota (R$ %3). Corrija antes de transmitir.")
                         .arg(reais(*vTroco), reais(pagos), reais(*vNF))};
    return {};
}

} // namespace conferencia_envio
