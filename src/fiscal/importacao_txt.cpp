#include "fiscal/importacao_txt.h"

#include "fiscal/erros.h"
#include "fiscal/guarda_transmitido.h"
#include "fiscal/importacao_comum.h"
#include "fiscal/regras.h"
#include "fiscal/xml_nfce.h"
#include "fiscal/xml_nfe.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "plataforma/caminhos.h"
#include "plataforma/instalacao.h"

#include <algorithm>
#include <limits>

namespace fiscal {

namespace {

const QString frasesIbsCbs = QStringLiteral(
    " Destaque de IBS (0.1%) e CBS (0.9%) para fins de teste e apuração do período de transição, conforme "
    "Lei Complementar nº 214/2025. Tributos sem impacto no valor total da nota em 2026.");

// Which reader reads which record: the one place where the four readers differ.
struct Descricao
{
    bool bCompleto;               // B: the whole identification (else series and number only)
    int minimoB;                  // fewest fields of a B line
    bool padroesEnderecoEmitente; // C05: empty values take defaults
    bool chavesNfe;               // I: freight, discount and ICMS values of the item too
    bool quatorzeTotais;          // W02: the fourteen totals (else vNF only)
    bool zCurtoInterrompe;        // Z with fewer than 3 fields stops the import (else it is skipped)
    bool frasesNoZ;               // Z: the homologation and IBS/CBS sentences follow its text
    bool transporteEReferencias;  // X, X03, X04, X26, BA02, BA03, BA19
    bool guardaDaEdicao;          // the document file the entry form will write is checked
    QString fraseHomologacao;
};

Descricao descricao(bool nfe, FimImportacao fim)
{
    const bool validar = fim == FimImportacao::ValidarXml;
    return {nfe,
            nfe ? 20 : 7,
            validar,
            nfe,
            nfe,
            validar,
            validar,
            nfe,
            !validar,
            nfe ? QStringLiteral(" PROJETO NFe AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL.")
                : QStringLiteral(" PROJETO NFC-e AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL.")};
}

// The identifier of a line as pass 1 and the search for an item's tax line see it: the line
// trimmed, up to its first "|".
QStringView identificadorAparado(QStringView linha)
{
    const QStringView aparada = linha.trimmed();
    const qsizetype barra = aparada.indexOf(u'|');
    return barra < 0 ? aparada : aparada.left(barra);
}

// The fields of one line with its line number (from 1), for the fewest-fields rule. The fields are
// views into the imported text; a field becomes a text of its own only when it is read.
class Campos
{
public:
    Campos(QStringView linha, qsizetype indice) : m_campos(linha.split(u'|')), m_numero(indice + 1) {}

    QString id() const { return m_campos.front().toString(); }
    qsizetype tamanho() const { return m_campos.size(); }
    QString operator[](qsizetype posicao) const { return m_campos.at(posicao).toString(); }

    // Stops the import when the line has fewer fields than its record needs.
    void exigir(qsizetype minimo) const
    {
        if (m_campos.size() < minimo)
            throw ErroAplicacao(
                QStringLiteral("Registro %1 na linha %2 tem %3 campo(s); são necessários pelo "
                               "menos %4.")
                    .arg(id())
                    .arg(m_numero)
                    .arg(m_campos.size())
                    .arg(minimo));
    }
    // The field at the position, stopping the import as a short line of a record of `minimo` fields.
    QString exigido(qsizetype posicao, qsizetype minimo) const
    {
        if (posicao >= m_campos.size())
            exigir(minimo);
        return (*this)[posicao];
    }
    // The field when the line has it and it is not empty, else the default.
    QString ou(qsizetype posicao, const QString &padrao) const
    {
        return posicao < m_campos.size() && !m_campos.at(posicao).isEmpty() ? (*this)[posicao] : padrao;
    }

private:
    QList<QStringView> m_campos;
    qsizetype m_numero;
};

// The identifier of a line as pass 2 reads it: the line as it stands, up to its first "|".
QStringView identificador(QStringView linha)
{
    const qsizetype barra = linha.indexOf(u'|');
    return barra < 0 ? linha : linha.left(barra);
}

// The records that pass 2 applies; every other line, I05c and the tax lines included, is read only
// through the item before it.
bool registroLido(QStringView id)
{
    static const QStringList registros{
        QStringLiteral("B"),    QStringLiteral("C"),    QStringLiteral("C02"),  QStringLiteral("C05"),
        QStringLiteral("E"),    QStringLiteral("E02"),  QStringLiteral("E03"),  QStringLiteral("E05"),
        QStringLiteral("I"),    QStringLiteral("W02"),  QStringLiteral("YA01"), QStringLiteral("Z"),
        QStringLiteral("X"),    QStringLiteral("X03"),  QStringLiteral("X04"),  QStringLiteral("X26"),
        QStringLiteral("BA02"), QStringLiteral("BA03"), QStringLiteral("BA19")};
    return registros.contains(id);
}

int inteiroOu(const QString &texto, int padrao)
{
    const std::optional<qint64> v = inteiro(texto);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return padrao;
    return int(*v);
}

QString duasCasas(const QString &texto)
{
    return _textoDuasCasas(_toNum(texto));
}

QString vazioOu(const QString &valor, const QString &padrao)
{
    return valor.isEmpty() ? padrao : valor;
}

class LeitorTxt
{
public:
    LeitorTxt(NfceState *nfce, NfeState *nfe, const QString &texto, const QString &arquivo, FimImportacao fim,
              const Instalacao &instalacao)
        : m_estado(nfce ? static_cast<DocumentoState &>(*nfce) : static_cast<DocumentoState &>(*nfe)),
          m_nfce(nfce), m_nfe(nfe), m_d(descricao(nfe != nullptr, fim)),
          m_linhas(QStringView(texto).split(u'\n')), m_arquivo(arquivo),
          m_anotada(ConfiguracaoAnotada::de(m_estado)), m_instalacao(instalacao)
    {}

    ResultadoTxt ler()
    {
        ResultadoTxt resultado;
        // The items as pass 2 takes them, counted before anything is read or stored.
        exigirLimiteDeItens(std::count_if(m_linhas.cbegin(), m_linhas.cend(),
                                          [](QStringView linha) { return identificador(linha) == u"I"; }));
        resultado.ncmInvalidos = verificarNcm();
        if (!resultado.ncmInvalidos.isEmpty())
            return resultado;
        limpar();
        for (qsizetype i = 0; i < m_linhas.size(); ++i)
            aplicar(i);
        m_estado.setProdutos(m_itens);
        m_estado.setPagamentos(m_pagamentos);
        m_estado.gerarChaveAcesso();
        // The sale goes on in the entry form, which writes it into the file of the key its builder
        // gives it: that file, once every record is in (the emitter's CNPJ of C02 among them).
        if (m_d.guardaDaEdicao) {
            resultado.bloqueio = m_nfe ? guardaDaEdicao(*m_nfe, m_arquivo, m_instalacao)
                                       : guardaDaEdicao(*m_nfce, m_arquivo, m_instalacao);
            if (resultado.bloqueio) {
                limpar();
                return resultado;
            }
        }
        // The export's own totals (its W02 line) must be the ones its items make: told now, before
        // the sale is edited or its document built.
        if (m_comTotais && !m_itens.isEmpty()) {
            if (m_nfe)
                conferirTotais(*m_nfe);
            else
                conferirTotais(*m_nfce);
        }
        return resultado;
    }

private:
    void limpar()
    {
        // A new document: the carrier and volumes of the previous one are not this one's.
        if (m_nfe) {
            m_nfe->resetParaNovaImportacao();
            m_nfe->setTransporte(Transporte{});
        } else
            m_nfce->resetParaNovaImportacao();
    }

    // Pass 1: every I line's NCM, before anything is stored.
    QStringList verificarNcm() const
    {
        QStringList invalidos;
        for (qsizetype i = 0; i < m_linhas.size(); ++i) {
            if (identificadorAparado(m_linhas.at(i)) != u"I")
                continue;
            const Campos c(m_linhas.at(i).trimmed(), i);
            const QString ncm = c.tamanho() >= 6 ? c[5].trimmed() : QString();
            if (_isNcmValido(ncm))
                continue;
            c.exigido(4, 13);
            invalidos << QStringLiteral("Cód: ") + c[1] + QStringLiteral(" | NCM: \"") + ncm +
                             QStringLiteral("\" | ") + c[4];
        }
        return invalidos;
    }

    // Pass 2: one line, by its identifier as read.
    void aplicar(qsizetype i)
    {
        const QStringView id = identificador(m_linhas.at(i));
        if (!registroLido(id))
            return;
        const Campos c(m_linhas.at(i), i);
        if (id == u"B") {
            numeracao(c);
        } else if (id == u"C") {
            c.exigir(4);
            m_estado.emitXNome = c[1].trimmed();
            m_estado.emitIE = _digitos(c[3]);
        } else if (id == u"C02") {
            c.exigir(2);
            m_estado.emitCNPJ = _digitos(c[1]);
        } else if (id == u"C05") {
            m_estado.setEnderEmit(enderecoEmitente(c));
        } else if (id == u"E") {
            c.exigir(2);
            m_estado.destXNome = c[1].trimmed().toUpper();
            m_estado.destIndIEDest = c.ou(2, QStringLiteral("9"));
            m_estado.destIE = c.ou(3, QString());
        } else if (id == u"E02" || id == u"E03") {
            m_estado.destCpfCnpj = c.ou(1, QString());
        } else if (id == u"E05") {
            m_estado.setEnderDest(endereco(c));
        } else if (id == u"I") {
            m_itens.append(item(c, i));
        } else if (id == u"W02") {
            totais(c);
        } else if (id == u"YA01") {
            c.exigir(5);
            PagamentoItem pagamento{{QStringLiteral("tPag"), c[2]},
                                    {QStringLiteral("vPag"), _textoCurto(_toNum(c[4]))}};
            // "Outros" takes the description of position 3, or a fixed one when the line has none.
            if (_digitos(c[2]) == QLatin1String("99"))
                pagamento.insert(QStringLiteral("xPag"), vazioOu(c[3].trimmed(), descricaoDePagamentoOutros));
            m_pagamentos.append(pagamento);
        } else if (id == u"Z") {
            informacaoComplementar(c);
        } else if (m_d.transporteEReferencias) {
            transporteOuReferencia(c);
        }
    }

    void numeracao(const Campos &c)
    {
        c.exigido(6, m_d.minimoB);
        const QString serie = c[5].trimmed();
        const QString numero = c[6].trimmed();
        aplicarNumeracao(m_estado, numero, serie, cNFDoNumero(numero), m_anotada, OutroAmbiente::NadaGuarda);
        m_estado.gerarChaveAcesso();
        if (!m_d.bCompleto)
            m_estado.setCRT(1);
        if (m_d.bCompleto) {
            // Each indicator is read when it is stored, so a short line keeps those before the gap.
            const auto indicador = [&](qsizetype posicao, int padrao) {
                return inteiroOu(c.exigido(posicao, m_d.minimoB), padrao);
            };
            m_nfe->setNaturezaOperacao(c[3].trimmed());
            m_nfe->setTpNF(indicador(9, 1));
            m_nfe->setIdDest(indicador(10, 1));
            m_nfe->setTpImp(indicador(12, 1));
            m_nfe->setTpEmis(indicador(13, 1));
            m_nfe->setFinNFe(indicador(16, 1));
            m_nfe->setIndFinal(indicador(17, 1));
            m_nfe->setIndPres(indicador(18, 1));
            m_nfe->setIndIntermed(indicador(19, 0));
            m_nfe->setProcEmi(0);
            m_nfe->setCRT(1);
        }
    }

    static Endereco endereco(const Campos &c)
    {
        c.exigir(12);
        Endereco e;
        e.xLgr = c[1].trimmed();
        e.nro = c[2].trimmed();
        e.xBairro = c[4].trimmed();
        e.cMun = _digitos(c[5]);
        e.xMun = c[6].trimmed();
        e.UF = c[7].trimmed();
        e.CEP = _digitos(c[8]);
        e.fone = _digitos(c[11]);
        return e;
    }

    Endereco enderecoEmitente(const Campos &c) const
    {
        Endereco e = endereco(c);
        if (m_d.padroesEnderecoEmitente) {
            e.xLgr = vazioOu(*e.xLgr, QStringLiteral("LOGRADOURO NAO INFORMADO"));
            e.nro = vazioOu(*e.nro, QStringLiteral("SN"));
            e.xBairro = vazioOu(*e.xBairro, QStringLiteral("BAIRRO"));
            e.cMun = vazioOu(*e.cMun, QStringLiteral("3550308"));
            e.xMun = vazioOu(*e.xMun, QStringLiteral("SAO PAULO"));
            e.UF = vazioOu(*e.UF, QStringLiteral("SP"));
            e.CEP = vazioOu(*e.CEP, QStringLiteral("01001000"));
        }
        return e;
    }

    ProdutoItem item(const Campos &c, qsizetype i) const
    {
        c.exigir(13);
        ProdutoItem item{
            {QStringLiteral("codigo"), c[1]},
            {QStringLiteral("descricao"), c[4]},
            {QStringLiteral("ncm"), _digitos(c[5])},
            {QStringLiteral("cfop"), c[7].isEmpty() ? QStringLiteral("5102") : _digitos(c[7])},
            {QStringLiteral("unidade"), c[8]},
            {QStringLiteral("quantidade"), _textoCurto(_toNum(c[9]))},
            {QStringLiteral("valor"), _textoCurto(_toNum(c[10]))},
            {QStringLiteral("vProd"), duasCasas(c[11])},
            {QStringLiteral("cEAN"), c[2]},
            {QStringLiteral("cEANTrib"), c[12]},
        };
        if (m_d.chavesNfe) {
            item.insert(QStringLiteral("vFrete"), c.tamanho() >= 18 ? duasCasas(c[17]) : _textoDuasCasas(0));
            item.insert(QStringLiteral("vDesc"), c.tamanho() >= 19 ? duasCasas(c[18]) : _textoDuasCasas(0));
        }

        // CEST: only the line directly after the item.
        QString cest;
        if (i + 1 < m_linhas.size() && m_linhas.at(i + 1).startsWith(u"I05c")) {
            const Campos seguinte(m_linhas.at(i + 1), i + 1);
            if (seguinte.id() == u"I05c") {
                seguinte.exigir(2);
                cest = _digitos(seguinte[1]);
            }
        }
        // Tax line: the first N10d or N10g before the next item.
        std::optional<Campos> imposto;
        for (qsizetype j = i + 1; j < m_linhas.size(); ++j) {
            const QStringView id = identificadorAparado(m_linhas.at(j));
            if (id == u"I")
                break;
            if (id == u"N10d" || id == u"N10g") {
                imposto.emplace(m_linhas.at(j).trimmed(), j);
                break;
            }
        }
        const QString csosn = imposto && imposto->tamanho() >= 3 ? _digitos((*imposto)[2]) : QString();
        item.insert(QStringLiteral("csosn"), csosn);
        item.insert(QStringLiteral("cest"), csosn == u"102" ? QString() : cest);
        if (m_d.chavesNfe) {
            const bool completo = imposto && imposto->tamanho() >= 7;
            item.insert(QStringLiteral("icmsModBC"), completo ? _digitos((*imposto)[3]) : QString());
            item.insert(QStringLiteral("vBCICMS"), completo ? duasCasas((*imposto)[4]) : _textoDuasCasas(0));
            item.insert(QStringLiteral("pICMS"), completo ? duasCasas((*imposto)[5]) : _textoDuasCasas(0));
            item.insert(QStringLiteral("vICMS"), completo ? duasCasas((*imposto)[6]) : _textoDuasCasas(0));
        }
        return item;
    }

    void totais(const Campos &c)
    {
        c.exigir(21);
        m_comTotais = true;
        const auto n = [&](qsizetype posicao) { return _toNum(c[posicao]); };
        if (!m_d.quatorzeTotais) {
            m_nfce->setTotaisFiscais(n(20));
            return;
        }
        TotaisFiscaisNfe t;
        t.vBC = n(1);
        t.vICMS = n(2);
        t.vBCST = n(3);
        t.vST = n(4);
        t.vProd = n(9);
        t.vFrete = n(10);
        t.vSeg = n(11);
        t.vDesc = n(12);
        t.vII = n(13);
        t.vIPI = n(14);
        t.vPIS = n(16);
        t.vCOFINS = n(17);
        t.vOutro = n(18);
        t.vNF = n(20);
        m_nfe->setTotaisFiscais(t);
    }

    void informacaoComplementar(const Campos &c)
    {
        if (c.tamanho() < 3 && !m_d.zCurtoInterrompe)
            return;
        c.exigir(3);
        QString texto = m_estado.infCplMensagem.value_or(QString()) + QLatin1Char(' ') + c[2].trimmed();
        if (m_d.frasesNoZ) {
            texto = texto.trimmed();
            if (m_estado.tpAmb == 2)
                texto = (texto + m_d.fraseHomologacao).trimmed();
            texto = (texto + frasesIbsCbs).trimmed();
        }
        m_estado.setInfCplMensagem(texto);
    }

    void transporteOuReferencia(const Campos &c)
    {
        const QString id = c.id();
        NfeState &s = *m_nfe;
        if (id == u"X") {
            c.exigir(2);
            s.modFrete = c.ou(1, QStringLiteral("9"));
        } else if (id == u"X03") {
            c.exigir(6);
            s.transpXNome = c[1];
            s.transpIE = c[2];
            s.transpXEnder = c[3];
            s.transpXMun = c[4];
            s.transpUF = c[5];
        } else if (id == u"X04") {
            c.exigir(2);
            s.transpCNPJ = c[1];
        } else if (id == u"X26") {
            c.exigir(7);
            s.qVol = c.ou(1, QStringLiteral("0"));
            s.esp = c[2];
            s.pesoL = c.ou(5, QStringLiteral("0.000"));
            s.pesoB = c.ou(6, QStringLiteral("0.000"));
        } else if (id == u"BA02") {
            if (c.tamanho() < 2 || c[1].isEmpty())
                return;
            const auto jaReferenciadas = std::count_if(
                s.notasReferenciadas.cbegin(), s.notasReferenciadas.cend(),
                [](const NotaReferenciada &n) { return n.value(QStringLiteral("tipo")) == u"BA02"; });
            NotaReferenciada nota{{QStringLiteral("tipo"), QStringLiteral("BA02")},
                                  {QStringLiteral("refNFe"), _digitos(c[1])},
                                  {QStringLiteral("itemDestino"), QString::number(jaReferenciadas + 1)}};
            if (c.tamanho() >= 3)
                nota.insert(QStringLiteral("refNFeIteDev"), c[2]);
            s.adicionarNotaReferenciada(nota);
        } else if (id == u"BA03") {
            if (c.tamanho() < 8)
                return;
            s.adicionarNotaReferenciada({{QStringLiteral("tipo"), QStringLiteral("BA03")},
                                         {QStringLiteral("cUF"), c[1]},
                                         {QStringLiteral("AAMM"), c[2]},
                                         {QStringLiteral("CNPJ"), _digitos(c[3])},
                                         {QStringLiteral("mod"), c[4]},
                                         {QStringLiteral("serie"), c[5]},
                                         {QStringLiteral("nNF"), c[6]}});
        } else if (id == u"BA19") {
            if (c.tamanho() < 9)
                return;
            s.adicionarNotaReferenciada({{QStringLiteral("tipo"), QStringLiteral("BA19")},
                                         {QStringLiteral("cUF"), c[1]},
                                         {QStringLiteral("AAMM"), c[2]},
                                         {QStringLiteral("CNPJ"), _digitos(c[3])},
                                         {QStringLiteral("IE"), c[5]},
                                         {QStringLiteral("mod"), c[6]},
                                         {QStringLiteral("serie"), c[7]},
                                         {QStringLiteral("nNF"), c[8]}});
        }
    }

    DocumentoState &m_estado;
    NfceState *m_nfce;
    NfeState *m_nfe;
    const Descricao m_d;
    // Views into the imported text, which outlives the reading.
    const QList<QStringView> m_linhas;
    const QString m_arquivo;
    const ConfiguracaoAnotada m_anotada;
    const Instalacao &m_instalacao;
    QList<ProdutoItem> m_itens;
    bool m_comTotais = false; // the export brought its own totals
    QList<PagamentoItem> m_pagamentos;
};

} // namespace

ResultadoTxt importarTxt(NfceState &estado, const QString &texto, const QString &arquivoTxt,
                         FimImportacao fim, const Instalacao &instalacao)
{
    return LeitorTxt(&estado, nullptr, texto, arquivoTxt, fim, instalacao).ler();
}

ResultadoTxt importarTxt(NfeState &estado, const QString &texto, const QString &arquivoTxt, FimImportacao fim,
                         const Instalacao &instalacao)
{
    return LeitorTxt(nullptr, &estado, texto, arquivoTxt, fim, instalacao).ler();
}

QString lerTxtLatin1(const QString &arquivo)
{
    return QString::fromLatin1(lerArquivo(arquivo));
}

} // namespace fiscal
