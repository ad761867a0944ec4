/*
 * Turns a CF-e SAT into the state of an NFC-e. LeituraCfe parses the text at construction, finds
 * infCFe and enforces the item limit. itensComNcmInvalido lists the items whose NCM fails, for the
 * operator. preencher resets the state, then fills in emitter, recipient, items and payments. It
 * checks the CF-e's own totals against what the items make, and only then sets the note total and
 * numbering. A missing required element throws ErroAplicacao naming the element, its parent and,
 * for items, the item number.
 */
#include "fiscal/importacao_cfe.h"

#include "fiscal/erros.h"
#include "fiscal/regras.h"
#include "fiscal/xml_escrita.h"
#include "fiscal/xml_leitura.h"
#include "fiscal/xml_nfce.h"
#include "modules/nfce_state.h"

namespace fiscal {

namespace {

using leitura::Nome;

// The text of the first direct child of that name, or the empty text.
QString _ler(const pugi::xml_node &elemento, const char *nome)
{
    return leitura::textoDe(leitura::primeiroFilho(elemento, nome, Nome::Exato));
}

// The same, trimmed.
QString _pegarTexto(const pugi::xml_node &elemento, const char *nome)
{
    return _ler(elemento, nome).trimmed();
}

QString vazioOu(const QString &valor, const QString &padrao)
{
    // Only an empty text is replaced; texts passed in are already trimmed or read as written.
    return valor.isEmpty() ? padrao : valor;
}

// The first direct child of that name; its absence stops the conversion. `onde` tells the item.
pugi::xml_node exigir(const pugi::xml_node &pai, const char *nome, const QString &onde = QString())
{
    const pugi::xml_node filho = leitura::primeiroFilho(pai, nome, Nome::Exato);
    // For example, "Elemento obrigatório <NCM> ausente em <prod> do item 2 do CF-e SAT."
    if (!filho)
        throw ErroAplicacao(QStringLiteral("Elemento obrigatório <%1> ausente em <%2>%3 do CF-e SAT.")
                                .arg(QString::fromUtf8(nome), QString::fromUtf8(pai.name()), onde));
    return filho;
}

QString noItem(int numero)
{
    return QStringLiteral(" do item %1").arg(numero);
}

// The digits of the first element of that name anywhere below infCFe; "1" when there is none or it
// has no digit.
QString numeracao(const pugi::xml_node &infCFe, const char *nome)
{
    // Non-digits are dropped, so "001" keeps its zeros, and a text with no digits gives "1".
    return vazioOu(_digitos(leitura::textoDe(leitura::primeiroDescendente(infCFe, nome, Nome::Exato))),
                   QStringLiteral("1"));
}

// The CF-e's own totals, where it carries them, are the ones its NFC-e writes: vCFe the note total
// that the items make, vTroco the change that the payments leave over that total. A sale whose
// CF-e says otherwise (a discount or surcharge the conversion does not carry, or figures that do
// not add up) is told before its document is built or edited.
void conferirTotaisDoCfe(const NfceState &estado, const pugi::xml_node &infCFe)
{
    const pugi::xml_node vCFe =
        leitura::primeiroFilho(leitura::primeiroFilho(infCFe, "total", Nome::Exato), "vCFe", Nome::Exato);
    const pugi::xml_node vTroco =
        leitura::primeiroFilho(leitura::primeiroFilho(infCFe, "pgto", Nome::Exato), "vTroco", Nome::Exato);
    // With neither total present, or no items, there is nothing to compare against.
    if ((!vCFe && !vTroco) || estado.produtos.value_or(QList<ProdutoItem>()).isEmpty())
        return;
    const qint64 vNF = conferirTotais(estado);
    if (vCFe) {
        // Both sides are compared in cents, so "10.5" and "10.50" both give 1050 and match a vNF
        // of 1050.
        const qint64 total = escrita::centavos(_toNum(leitura::textoDe(vCFe)));
        if (total != vNF)
            throw ErroAplicacao(
                QStringLiteral("Total do CF-e SAT (vCFe) de %1 difere do somatório dos itens (%2).")
                    .arg(escrita::reaisNaMensagem(total), escrita::reaisNaMensagem(vNF)));
    }
    if (vTroco) {
        const qint64 informado = escrita::centavos(_toNum(leitura::textoDe(vTroco)));
        // The change due is what the payments leave over the items' total, not the vCFe read
        // above.
        const qint64 devido = escrita::troco(estado.pagamentos, vNF);
        if (informado != devido)
            throw ErroAplicacao(
                QStringLiteral("Troco do CF-e SAT (vTroco) de %1 difere do que os pagamentos deixam "
                               "acima do total da nota de %2 (%3).")
                    .arg(escrita::reaisNaMensagem(informado), escrita::reaisNaMensagem(vNF),
                         escrita::reaisNaMensagem(devido)));
    }
}

} // namespace

LeituraCfe::LeituraCfe(const QString &texto) : m_utf8(texto.toUtf8())
{
    if (const Resultado<void> analisado = leitura::analisar(m_documento, m_utf8); !analisado)
        throw ErroAplicacao(QStringLiteral("XML inválido: ") + analisado.erro());
    m_infCFe = leitura::primeiroDescendente(m_documento, "infCFe", Nome::Exato);
    qsizetype itens = 0;
    // Only direct det children are counted; next_sibling("det") skips siblings with other names.
    for (pugi::xml_node det = leitura::primeiroFilho(m_infCFe, "det", Nome::Exato); det;
         det = det.next_sibling("det"))
        ++itens;
    // The limit is checked before any item is read, so an oversized sale is refused at
    // construction.
    exigirLimiteDeItens(itens);
}

QStringList LeituraCfe::itensComNcmInvalido() const
{
    QStringList invalidos;
    int numero = 0;
    for (pugi::xml_node det = leitura::primeiroFilho(m_infCFe, "det", Nome::Exato); det;
         det = det.next_sibling("det")) {
        ++numero;
        // Items are numbered in the same order as in preencher, so the numbers match its messages.
        // A missing prod or NCM throws instead of being listed.
        const pugi::xml_node prod = exigir(det, "prod", noItem(numero));
        const QString ncm = _digitos(leitura::textoDe(exigir(prod, "NCM", noItem(numero))));
        if (!_isNcmValido(ncm))
            invalidos << QStringLiteral("Cód: ") + _ler(prod, "cProd") + QStringLiteral(" | NCM: \"") + ncm +
                             QStringLiteral("\" | ") + _ler(prod, "xProd");
    }
    return invalidos;
}

void LeituraCfe::preencher(NfceState &estado, const ConfiguracaoAnotada &anotada, FimImportacao fim) const
{
    // When validating, CSOSN must be present and is kept as written. Otherwise only its digits are
    // kept, and an absent or empty CSOSN becomes "102".
    const bool validar = fim == FimImportacao::ValidarXml;
    // The reset comes first so that nothing from an earlier import survives into this one.
    estado.resetParaNovaImportacao();
    estado.setCRT(1);

    const QString numero = numeracao(m_infCFe, "cNFCe");
    const QString serie = numeracao(m_infCFe, "cSerie");
    estado.nNF = numero;
    estado.serie = serie;

    const pugi::xml_node emitente = exigir(m_infCFe, "emit");
    pugi::xml_node endereco = leitura::primeiroFilho(emitente, "enderEmit", Nome::Exato);
    // Without enderEmit, the address fields are read straight from emit.
    if (!endereco)
        endereco = emitente;
    estado.emitXNome = vazioOu(_pegarTexto(emitente, "xNome").toUpper(), QStringLiteral("EMITENTE SAT"));
    estado.emitCNPJ = _digitos(_pegarTexto(emitente, "CNPJ"));
    estado.emitIE = _digitos(_pegarTexto(emitente, "IE"));
    estado.emitXLgr = vazioOu(_ler(endereco, "xLgr"), QStringLiteral("EMITENTE SAT"));
    estado.emitNro = _ler(endereco, "nro");
    estado.emitXBairro = _ler(endereco, "xBairro");
    estado.emitCMun = vazioOu(_ler(endereco, "cMun"), QStringLiteral("3550308"));
    estado.emitXMun = vazioOu(_ler(endereco, "xMun"), QStringLiteral("SAO PAULO"));
    estado.emitUF = _ler(endereco, "UF");
    estado.emitCEP = _ler(endereco, "CEP");
    estado.emitCPais = vazioOu(_ler(endereco, "cPais"), QStringLiteral("1058"));
    estado.emitXPais = vazioOu(_ler(endereco, "xPais"), QStringLiteral("BRASIL"));
    const QString xFone = _ler(endereco, "xFone");
    // xFone is preferred; fone is read only when xFone is empty.
    estado.emitFone = _digitos(xFone.isEmpty() ? _ler(endereco, "fone") : xFone);

    const pugi::xml_node dest = leitura::primeiroFilho(m_infCFe, "dest", Nome::Exato);
    // An empty or absent name becomes "A CONSUMIDOR"; CPF is preferred over CNPJ.
    estado.destXNome = vazioOu(_ler(dest, "xNome").toUpper(), QStringLiteral("A CONSUMIDOR"));
    const QString cpf = _ler(dest, "CPF");
    estado.destCpfCnpj = _digitos(cpf.isEmpty() ? _ler(dest, "CNPJ") : cpf);
    estado.destIndIEDest = QStringLiteral("9");

    QList<ProdutoItem> itens;
    int numeroItem = 0;
    for (pugi::xml_node det = leitura::primeiroFilho(m_infCFe, "det", Nome::Exato); det;
         det = det.next_sibling("det")) {
        // The pre-increment makes the first item "do item 1".
        const QString onde = noItem(++numeroItem);
        const pugi::xml_node prod = exigir(det, "prod", onde);
        const auto texto = [&](const char *nome) { return leitura::textoDe(exigir(prod, nome, onde)); };
        const QString codigo = texto("cProd");
        const QString descricao = texto("xProd");
        const QString ncm = _digitos(texto("NCM"));
        const QString unidade = texto("uCom");
        const double quantidade = _toNum(texto("qCom"));
        const double valor = _toNum(texto("vUnCom"));
        const pugi::xml_node icms = exigir(exigir(det, "imposto", onde), "ICMS", onde);
        // The ICMS group is whichever element comes first inside ICMS, whatever its name.
        const pugi::xml_node grupo =
            icms.find_child([](const pugi::xml_node &n) { return n.type() == pugi::node_element; });
        if (!grupo)
            throw ErroAplicacao(QStringLiteral("Grupo de ICMS ausente em <ICMS>%1 do CF-e SAT.").arg(onde));
        QString csosn;
        if (validar) {
            csosn = leitura::textoDe(exigir(grupo, "CSOSN", onde));
        } else {
            csosn = vazioOu(_digitos(_ler(grupo, "CSOSN")), QStringLiteral("102"));
        }
        // CFOP, GTIN and CEST are fixed here and not read from the CF-e. vProd is computed as
        // quantity times unit value, so 3 at 2.5 gives 7.5 to two places.
        ProdutoItem item{
            {QStringLiteral("codigo"), codigo},
            {QStringLiteral("descricao"), descricao},
            {QStringLiteral("ncm"), ncm},
            {QStringLiteral("cfop"), QStringLiteral("5102")},
            {QStringLiteral("unidade"), unidade},
            {QStringLiteral("quantidade"), _textoCurto(quantidade)},
            {QStringLiteral("valor"), _textoCurto(valor)},
            {QStringLiteral("vProd"), _textoDuasCasas(quantidade * valor)},
            {QStringLiteral("cEAN"), QStringLiteral("SEM GTIN")},
            {QStringLiteral("cEANTrib"), QStringLiteral("SEM GTIN")},
            {QStringLiteral("cest"), QString()},
            {QStringLiteral("csosn"), csosn},
        };
        // The item's own discount and other expenses, which make its vItem, go with it.
        for (const char *chave : {"vDesc", "vOutro"}) {
            // Only the keys present in prod are added; absent ones stay out of the item.
            if (const pugi::xml_node no = leitura::primeiroFilho(prod, chave, Nome::Exato))
                item.insert(QLatin1String(chave), _textoDuasCasas(_toNum(leitura::textoDe(no))));
        }
        itens.append(item);
    }
    estado.setProdutos(itens);

    const pugi::xml_node pgto = exigir(m_infCFe, "pgto");
    QList<PagamentoItem> pagamentos;
    for (pugi::xml_node mp = leitura::primeiroFilho(pgto, "MP", Nome::Exato); mp;
         mp = mp.next_sibling("MP")) {
        const QString cMP = leitura::textoDe(exigir(mp, "cMP"));
        const double vMP = _toNum(leitura::textoDe(exigir(mp, "vMP")));
        // The code is left-padded to two characters, so "1" becomes "01".
        PagamentoItem pagamento{{QStringLiteral("tPag"), cMP.rightJustified(2, QLatin1Char('0'))},
                                {QStringLiteral("vPag"), _textoDuasCasas(vMP)}};
        // The CF-e names no means of payment of its own.
        if (pagamento.value(QStringLiteral("tPag")).trimmed() == QLatin1String("99"))
            pagamento.insert(QStringLiteral("xPag"), descricaoDePagamentoOutros);
        pagamentos.append(pagamento);
    }
    estado.setPagamentos(pagamentos);
    // This runs after items and payments are in the state, since conferirTotais and troco read
    // them, and before the total and numbering are set.
    conferirTotaisDoCfe(estado, m_infCFe);
    // The note total is the one the items make, their own discounts and other expenses included.
    const QList<ProdutoItem> &lidos = *estado.produtos;
    // conferirTotais works in cents, so 1050 becomes 10.5; with no items the total is 0.
    estado.setTotaisFiscais(lidos.isEmpty() ? 0 : double(conferirTotais(estado)) / 100);

    // The numeric code is derived from the CF-e number. Another environment is treated as
    // homologation.
    aplicarNumeracao(estado, numero, serie, cNFDoNumero(numero), anotada, OutroAmbiente::ComoHomologacao);
}

QString LeituraCfe::informacaoComplementar() const
{
    // Both infAdic and infCpl are required; a missing one throws instead of giving an empty text.
    return leitura::textoDe(exigir(exigir(m_infCFe, "infAdic"), "infCpl")).trimmed();
}

} // namespace fiscal
