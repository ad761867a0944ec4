#include "modules/conferencia_envio.h"

#include "fiscal/regras.h"
#include "modules/nfe_state.h"

#include <QtMath>

namespace conferencia_envio {

namespace {

bool vazio(const std::optional<QString> &texto)
{
    return !texto || texto->isEmpty();
}

} // namespace

Resultado<void> certificado(const ConfiguracaoDocumento &c)
{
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

double totalDosItens(const QList<ProdutoItem> &itens)
{
    double total = 0;
    for (const ProdutoItem &item : itens) {
        const auto numero = [&item](const char *chave) {
            const auto i = item.constFind(QLatin1String(chave));
            return i == item.cend() ? 0.0 : fiscal::_toNum(*i);
        };
        total += numero("valor") * numero("quantidade");
    }
    return total;
}

Resultado<void> pagamentosNfce(const QList<PagamentoItem> &pagamentos, double total)
{
    if (pagamentos.isEmpty())
        return {};
    double soma = 0;
    for (const PagamentoItem &p : pagamentos)
        soma += fiscal::numeroComPonto(p.contains(QStringLiteral("vPag"))
                                           ? std::optional<QString>(p.value(QStringLiteral("vPag")))
                                           : std::nullopt);
    if (fiscal::_fixo(soma, 2) == fiscal::_fixo(total, 2))
        return {};
    return Falha{
        QStringLiteral("A soma dos pagamentos diverge do total da nota. Corrija antes de transmitir.")};
}

Resultado<void> pagamentosNfe(const NfeState &e, const QList<PagamentoItem> &pagamentos)
{
    if (e.finNFe == 3 || e.finNFe == 4)
        return {};
    for (const PagamentoItem &p : pagamentos)
        if (p.value(QStringLiteral("tPag")) == QLatin1String("90"))
            return {};
    const double totalNota = totalDosItens(e.produtos.value_or(QList<ProdutoItem>())) + e.vFrete.value_or(0) +
                             e.vSeg.value_or(0) + e.vOutro.value_or(0) - e.vDesc.value_or(0);
    double pagos = 0;
    for (const PagamentoItem &p : pagamentos)
        pagos += p.contains(QStringLiteral("vPag")) ? fiscal::_toNum(p.value(QStringLiteral("vPag"))) : 0;
    // One cent either way passes; the small margin absorbs the binary error of the sums.
    if (qAbs(totalNota - pagos) <= 0.01 + 1e-6)
        return {};
    return Falha{QStringLiteral("A soma dos pagamentos (R$ ") + fiscal::_fixo(pagos, 2) +
                 QStringLiteral(") diverge do total da nota (R$ ") + fiscal::_fixo(totalNota, 2) +
                 QStringLiteral(").")};
}

} // namespace conferencia_envio
