#include "comum.h"
#include "fiscal/erros.h"
#include "fiscal/regras.h"
#include "fiscal/xml_leitura.h"
#include "fiscal/xml_nfce.h"
#include "fiscal/xml_nfe.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "plataforma/instalacao.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

// Random states through every variant of both document builders: whatever the fields hold (markup,
// control characters, lone surrogates, line breaks, numbers of any size), the document is well
// formed to a strict parser, or the builder refuses the state with a message of the program's own
// (an empty dhEmi or CNPJ, a CSOSN without digits, ...). A refusal without a message, or any other
// exception, is a finding.
namespace {

// Reads the fuzzer's bytes as the values of a state; past the end every value is empty or zero.
class Leitor
{
public:
    Leitor(const uint8_t *dados, size_t tamanho) : m_dados(dados), m_tamanho(tamanho) {}

    uint8_t byte() { return m_pos < m_tamanho ? m_dados[m_pos++] : 0; }

    // A text of up to 31 characters. A byte below 0x80 picks one of the characters that break
    // documents or codes (markup, blanks and line breaks, controls, a lone surrogate, U+FFFE, digits
    // and punctuation), so that random bytes reach them at once; 0x80 to 0xEF is that Latin-1
    // letter; 0xF0 and above takes the next two bytes as any UTF-16 unit.
    QString texto()
    {
        static const char16_t perigosos[] = {
            u'<', u'>',   u'&',   u'"', u'\'', u']', u';', u'#', u'=', u' ', u'\n', u'\r', u'\t', 0x01,
            0x1F, 0xFFFE, 0xD800, u'0', u'1',  u'5', u'9', u'.', u',', u'-', u'/',  u'x',  u'e',  u'A'};
        QString r;
        const int n = byte() % 32;
        for (int i = 0; i < n; ++i) {
            const uint8_t c = byte();
            if (c < 0x80)
                r += QChar(perigosos[c % std::size(perigosos)]);
            else if (c < 0xF0)
                r += QChar(char16_t(c));
            else
                r += QChar(char16_t((byte() << 8) | byte()));
        }
        return r;
    }

    // Absent for one byte value in eight.
    std::optional<QString> talvez()
    {
        if (byte() % 8 == 0)
            return std::nullopt;
        return texto();
    }

    int inteiro() { return int(byte() % 12) - 1; }

    std::optional<double> numero()
    {
        switch (byte() % 6) {
        case 0:
            return std::nullopt;
        case 1:
            return double(byte()) / 1000;
        case 2:
            return double(int8_t(byte())) * 0.005;
        case 3:
            return 1e300;
        case 4:
            return -double(byte());
        default:
            return double((byte() << 8) | byte()) / 100;
        }
    }

private:
    const uint8_t *m_dados;
    size_t m_tamanho;
    size_t m_pos = 0;
};

// The items and payments first, where most codes are, then the parties, numbering and totals.
void preencher(DocumentoState &e, Leitor &l)
{
    QList<ProdutoItem> itens;
    const int quantos = 1 + l.byte() % 5;
    for (int i = 0; i < quantos; ++i) {
        ProdutoItem item;
        for (const char *chave : {"codigo", "descricao", "ncm", "cest", "cfop", "unidade", "quantidade",
                                  "valor", "cEAN", "cEANTrib", "csosn", "vFrete", "vSeg", "vDesc", "vOutro",
                                  "icmsModBC", "vBCICMS", "pICMS", "vICMS"}) {
            if (const std::optional<QString> v = l.talvez())
                item.insert(QLatin1String(chave), *v);
        }
        itens.append(item);
    }
    if (l.byte() % 4)
        e.produtos = itens;
    const int pagamentos = l.byte() % 3;
    for (int i = 0; i < pagamentos; ++i)
        e.pagamentos.append({{QStringLiteral("tPag"), l.texto()}, {QStringLiteral("vPag"), l.texto()}});
    for (std::optional<QString> *campo :
         {&e.destXNome,    &e.destCpfCnpj, &e.destIE,         &e.destIndIEDest,
          &e.emitCNPJ,     &e.emitIE,      &e.emitXNome,      &e.emitXLgr,
          &e.emitNro,      &e.emitXBairro, &e.emitCMun,       &e.emitXMun,
          &e.emitUF,       &e.emitCEP,     &e.emitFone,       &e.destXLgr,
          &e.destNro,      &e.destXBairro, &e.destCMun,       &e.destXMun,
          &e.destUF,       &e.destCEP,     &e.destFone,       &e.nNF,
          &e.serie,        &e.cNF,         &e.respTecCNPJ,    &e.respTecXContato,
          &e.respTecEmail, &e.respTecFone, &e.infCplMensagem, &e.chaveAcesso})
        *campo = l.talvez();
    e.tpAmb = l.inteiro();
    e.crt = l.inteiro();
    e.vNF = l.numero();
    e.vFrete = l.numero();
    e.vDesc = l.numero();
}

void preencherNfe(NfeState &e, Leitor &l)
{
    for (std::optional<QString> *campo : {&e.naturezaOperacao, &e.indInterRespTecCnpj, &e.indInteridToken,
                                          &e.transpXNome, &e.transpCNPJ, &e.qVol, &e.esp, &e.pesoL, &e.pesoB})
        *campo = l.talvez();
    e.modFrete = l.texto();
    for (int *campo : {&e.tpNF, &e.idDest, &e.tpImp, &e.tpEmis, &e.finNFe, &e.indFinal, &e.indPres,
                       &e.indIntermed, &e.procEmi})
        *campo = l.inteiro();
    for (std::optional<double> *total :
         {&e.vBCST, &e.vST, &e.vSeg, &e.vII, &e.vIPI, &e.vPIS, &e.vCOFINS, &e.vOutro})
        *total = l.numero();
    const int referencias = l.byte() % 3;
    for (int i = 0; i < referencias; ++i)
        e.notasReferenciadas.append(
            {{QStringLiteral("tipo"), l.byte() % 2 ? QStringLiteral("BA02") : QStringLiteral("BA19")},
             {QStringLiteral("refNFe"), l.texto()},
             {QStringLiteral("refNFeIteDev"), l.texto()},
             {QStringLiteral("itemDestino"), QString::number(l.byte() % 4)},
             {QStringLiteral("refCTe"), l.texto()}});
}

void exigirBemFormado(const QString &xml, const char *construtor)
{
    if (const Resultado<void> bem = fiscal::leitura::conferirBoaFormacao(xml.toUtf8()); !bem) {
        std::fprintf(stderr, "%s: documento mal formado: %s\n%s\n", construtor, qPrintable(bem.erro()),
                     xml.toUtf8().constData());
        std::abort();
    }
}

// The item CSOSNs that name no ICMS group (no digit) left out, as an operator would correct them.
bool semCsosnSemDigitos(DocumentoState &e)
{
    bool mudou = false;
    QList<ProdutoItem> itens = e.produtos.value_or(QList<ProdutoItem>());
    for (ProdutoItem &item : itens) {
        if (item.contains(QStringLiteral("csosn")) &&
            fiscal::_digitos(item.value(QStringLiteral("csosn"))).isEmpty())
            mudou = item.remove(QStringLiteral("csosn")) > 0 || mudou;
    }
    if (mudou)
        e.produtos = itens;
    return mudou;
}

// A builder either writes a well-formed document or refuses the state with a message. A refusal
// of a CSOSN without digits is corrected, as the operator would, and the builder runs again, so
// that the rest of the state is built too.
template <class Montar> void montar(const char *construtor, DocumentoState &e, Montar montar)
{
    for (bool corrigido = false;; corrigido = true) {
        try {
            exigirBemFormado(montar(), construtor);
            return;
        } catch (const ErroDoPrograma &erro) {
            if (erro.mensagem().trimmed().isEmpty()) {
                std::fprintf(stderr, "%s: recusa sem mensagem\n", construtor);
                std::abort();
            }
            if (corrigido || !semCsosnSemDigitos(e))
                return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    fuzz::garantirAplicacao();
    static const Instalacao instalacao;
    // Both states take the same values; the NF-e then its own fields.
    Leitor leitorNfce(dados, tamanho);
    const QString dhEmi = leitorNfce.texto();
    NfceState nfce;
    preencher(nfce, leitorNfce);
    for (const auto &par : {std::pair{"nfce entrada", fiscal::VarianteNfce::entradaDados()},
                            std::pair{"nfce importacao", fiscal::VarianteNfce::importacao()}}) {
        const fiscal::VarianteNfce variante = par.second;
        montar(par.first, nfce, [&] { return fiscal::_montarXmlNfce(nfce, dhEmi, instalacao, variante); });
    }

    Leitor leitor(dados, tamanho);
    (void)leitor.texto();
    NfeState nfe;
    preencher(nfe, leitor);
    preencherNfe(nfe, leitor);
    for (const auto &par : {std::pair{"nfe entrada", fiscal::VarianteNfe::entradaDados()},
                            std::pair{"nfe importacao", fiscal::VarianteNfe::importacao()},
                            std::pair{"nfe gerador", fiscal::VarianteNfe::gerador()}}) {
        const fiscal::VarianteNfe variante = par.second;
        montar(par.first, nfe, [&] { return fiscal::_montarXmlNfe(nfe, dhEmi, instalacao, variante); });
    }
    return 0;
}
