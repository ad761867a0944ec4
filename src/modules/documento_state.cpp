/*
 * Implements the shared document state: the multi-field setters, which store the values as given
 * and emit changed() once per call rather than per field; key generation and the
 * cancellation-event defaults; the NaN-tolerant comparison of the totals; and TrabalhoNoEstado,
 * which takes two snapshots of a state, lets a worker edit one and writes it back only if the live
 * state still matches the other.
 */
#include "modules/documento_state.h"

#include "fiscal/chave_acesso.h"
#include "fiscal/identificacao.h"

void DocumentoState::setCertificado(const std::optional<QString> &caminho,
                                    const std::optional<QString> &senha)
{
    certificadoPath = caminho;
    certificadoSenha = senha;
    notifyListeners();
}

void DocumentoState::setEmitente(const std::optional<QString> &cnpj, const std::optional<QString> &ie,
                                 const std::optional<QString> &nome)
{
    emitCNPJ = cnpj;
    emitIE = ie;
    emitXNome = nome;
    notifyListeners();
}

// All ten items are copied, absent ones included, so an empty Endereco clears the stored address.
void DocumentoState::setEnderEmit(const Endereco &e)
{
    emitXLgr = e.xLgr;
    emitNro = e.nro;
    emitXBairro = e.xBairro;
    emitCMun = e.cMun;
    emitXMun = e.xMun;
    emitUF = e.UF;
    emitCEP = e.CEP;
    emitCPais = e.cPais;
    emitXPais = e.xPais;
    emitFone = e.fone;
    notifyListeners();
}

void DocumentoState::setConsumidor(const std::optional<QString> &nome, const std::optional<QString> &cpfCnpj,
                                   const std::optional<QString> &ie, const std::optional<QString> &indIEDest)
{
    destXNome = nome;
    destCpfCnpj = cpfCnpj;
    destIE = ie;
    destIndIEDest = indIEDest;
    notifyListeners();
}

void DocumentoState::setEnderDest(const Endereco &e)
{
    destXLgr = e.xLgr;
    destNro = e.nro;
    destXBairro = e.xBairro;
    destCMun = e.cMun;
    destXMun = e.xMun;
    destUF = e.UF;
    destCEP = e.CEP;
    destCPais = e.cPais;
    destXPais = e.xPais;
    destFone = e.fone;
    notifyListeners();
}

// cNF is left as it is; only number and series change.
void DocumentoState::setNumeracao(const std::optional<QString> &numero,
                                  const std::optional<QString> &serieDoc, const std::optional<QString> &)
{
    nNF = numero;
    serie = serieDoc;
    notifyListeners();
}

void DocumentoState::setDocSegurancaProd(const std::optional<QString> &numero,
                                         const std::optional<QString> &serieDoc,
                                         const std::optional<QString> &codigo,
                                         const std::optional<QString> &cscValor,
                                         const std::optional<QString> &token, int ambiente)
{
    // This and the homologation setter store the same number, series, code and environment; they
    // differ only in which CSC/token pair they write, so the other environment's pair is kept.
    nNF = numero;
    serie = serieDoc;
    cNF = codigo;
    csc = cscValor;
    idToken = token;
    tpAmb = ambiente;
    notifyListeners();
}

void DocumentoState::setDocSegurancaHomo(const std::optional<QString> &numero,
                                         const std::optional<QString> &serieDoc,
                                         const std::optional<QString> &codigo,
                                         const std::optional<QString> &cscValor,
                                         const std::optional<QString> &token, int ambiente)
{
    nNF = numero;
    serie = serieDoc;
    cNF = codigo;
    cscHomo = cscValor;
    idTokenHomo = token;
    tpAmb = ambiente;
    notifyListeners();
}

void DocumentoState::setRespTec(const std::optional<QString> &cnpj, const std::optional<QString> &contato,
                                const std::optional<QString> &email, const std::optional<QString> &fone)
{
    respTecCNPJ = cnpj;
    respTecXContato = contato;
    respTecEmail = email;
    respTecFone = fone;
    notifyListeners();
}

void DocumentoState::setRetornoDiagnostico(const RetornoTransmissao &)
{
    notifyListeners();
}

void DocumentoState::gerarChaveAcesso()
{
    // Without CNPJ, number or series the previous key, or none, stays and no signal is emitted.
    if (!emitCNPJ || !nNF || !serie)
        return;
    try {
        // The emission time is the current São Paulo time, so the key reflects the moment of this
        // call.
        chaveAcesso = fiscal::identificarDocumento(*this, fiscal::_formatDhEmiSpNow(), {}).chave;
    } catch (const std::exception &) {
        // Fields that are no document's numbering name no file: no key rather than an older one.
        chaveAcesso.reset();
    }
    // Listeners are notified whether a key was made or cleared.
    notifyListeners();
}

void DocumentoState::prepararDadosCancelamento()
{
    // These are the same values DadosDocumento starts with, except idEvento, which starts empty
    // and is set here.
    tpEvento = QStringLiteral("110111");
    verEvento = QStringLiteral("1.00");
    versaoDetEvento = QStringLiteral("1.00");
    descEvento = QStringLiteral("Cancelamento");
    idLote = QStringLiteral("1");
    idEvento = QStringLiteral("1");
    nSeqEvento = QStringLiteral("1");
    cOrgao = QStringLiteral("35");
    // The model's own text overwrites any justification typed before.
    excJustificativa = justificativaPadrao();
    // São Paulo time whatever the machine's zone, as the emission time.
    dhEvento = fiscal::_formatDhEmiSpNow();
    notifyListeners();
}

bool DadosDocumento::mesmosValores(const DadosDocumento &outra) const
{
    // Only the five totals get NaN handling, since NaN never equals NaN and a state with a NaN
    // total would otherwise differ from its own copy. Example: vNF NaN on both sides makes both
    // copies hold 0.0 there, and the rest is then compared with ==.
    return iguaisComNaN(*this, outra,
                        std::array{&DadosDocumento::vNF, &DadosDocumento::vFrete, &DadosDocumento::vDesc,
                                   &DadosDocumento::vSeg, &DadosDocumento::vOutro});
}

// Two separate copies are taken at the same moment: m_origem stays untouched as the reference, and
// m_copia is the one handed to the worker.
TrabalhoNoEstado::TrabalhoNoEstado(DocumentoState &estado)
    : m_estado(estado), m_origem(estado.copia()), m_copia(estado.copia())
{}

bool TrabalhoNoEstado::vigente() const
{
    // Compared with the untouched snapshot, not the worker's copy, so the worker's own edits do
    // not count as a change.
    return m_estado.mesmosCampos(*m_origem);
}

bool TrabalhoNoEstado::devolver() const
{
    // If anything changed since the snapshots, such as settings saved meanwhile, the state is left
    // as it is and the caller gets false.
    if (!vigente())
        return false;
    // assumir keeps the live settings, takes every other field from the copy, and notifies once.
    m_estado.assumir(*m_copia);
    return true;
}
