#include "fiscal/xml_escrita.h"

#include "fiscal/erros.h"
#include "fiscal/regras.h"
#include "modules/documento_state.h"
#include "plataforma/instalacao.h"

#include <cstring>

namespace fiscal::escrita {

namespace {

// "<tag>" or "</tag>" in one append.
void marca(QString &texto, const char *tag, bool fechamento)
{
    char buf[64];
    const std::size_t n = std::strlen(tag);
    if (n + 3 > sizeof buf) {
        texto += QLatin1String(fechamento ? "</" : "<") + QLatin1String(tag) + QLatin1Char('>');
        return;
    }
    std::size_t i = 0;
    buf[i++] = '<';
    if (fechamento)
        buf[i++] = '/';
    std::memcpy(buf + i, tag, n);
    i += n;
    buf[i++] = '>';
    texto += QLatin1String(buf, qsizetype(i));
}

} // namespace

void Documento::abrir(const char *tag)
{
    marca(m_texto, tag, false);
}

void Documento::fechar(const char *tag)
{
    marca(m_texto, tag, true);
}

void Documento::campo(const char *tag, const QString &valor)
{
    abrir(tag);
    m_texto += valor;
    fechar(tag);
}

void Documento::abrirNFe(const QString &chave)
{
    m_texto += QLatin1String(R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe Id="NFe)");
    m_texto += _digitos(chave);
    m_texto += QLatin1String(R"(" versao="4.00">)");
}

void Documento::fecharNFe()
{
    fechar("infNFe");
    fechar("NFe");
}

std::optional<QString> valor(const QMap<QString, QString> &mapa, const QString &chave)
{
    const auto it = mapa.constFind(chave);
    if (it == mapa.constEnd())
        return std::nullopt;
    return *it;
}

bool preenchido(const std::optional<QString> &texto)
{
    return texto && !texto->isEmpty();
}

bool naoEmBranco(const std::optional<QString> &texto)
{
    return texto && !texto->trimmed().isEmpty();
}

QString numeroNota(const std::optional<QString> &nNF)
{
    return QString::number(inteiro(nNF.value_or(QStringLiteral("1"))).value_or(1));
}

QString digitoDaChave(const QString &chave)
{
    const QString digitos = _digitos(chave);
    return digitos.isEmpty() ? QStringLiteral("0") : digitos.right(1);
}

QString serieDoDocumento(const QString &serie)
{
    const QString digitos = _digitos(serie);
    if (digitos.isEmpty())
        return digitos;
    qsizetype zeros = 0;
    while (zeros + 1 < digitos.size() && digitos.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return digitos.mid(zeros);
}

QString codigoNumerico(const QString &cNF)
{
    const QString digitos = _digitos(cNF);
    return digitos.isEmpty() ? digitos : digitos.rightJustified(8, QLatin1Char('0'));
}

const char *tagDoDocumento(const QString &digitos)
{
    if (digitos.size() == 11)
        return "CPF";
    if (digitos.size() == 14)
        return "CNPJ";
    return nullptr;
}

void emitente(Documento &doc, const DocumentoState &e, const QString &cnpjPadrao, const QString &cepPadrao,
              const QString &ie, Escape escapar)
{
    doc.abrir("emit");
    doc.campo("CNPJ", _digitos(_safe(e.emitCNPJ, cnpjPadrao)));
    doc.campo("xNome", escapar(_safe(e.emitXNome, QStringLiteral("EMPRESA TESTE"))));
    doc.abrir("enderEmit");
    doc.campo("xLgr", escapar(_safe(e.emitXLgr, QStringLiteral("RUA EXEMPLO"))));
    doc.campo("nro", escapar(_safe(e.emitNro, QStringLiteral("SN"))));
    doc.campo("xBairro", escapar(_safe(e.emitXBairro, QStringLiteral("BAIRRO"))));
    doc.campo("cMun", _digitos(_safe(e.emitCMun, QStringLiteral("3550308"))));
    doc.campo("xMun", escapar(_safe(e.emitXMun, QStringLiteral("SAO PAULO"))));
    doc.campo("UF", escapar(_safe(e.emitUF, QStringLiteral("SP"))));
    doc.campo("CEP", _digitos(_safe(e.emitCEP, cepPadrao)));
    doc.campo("cPais", QStringLiteral("1058"));
    if (preenchido(e.emitFone))
        doc.campo("fone", _digitos(e.emitFone));
    doc.fechar("enderEmit");
    doc.campo("IE", ie);
    doc.campo("CRT", QString::number(e.crt));
    doc.fechar("emit");
}

void destinatario(Documento &doc, const DocumentoState &e, TagDocumento tag, EnderecoDestinatario endereco,
                  Escape escapar)
{
    const QString documento = _digitos(e.destCpfCnpj);
    const QString nome = e.destXNome.value_or(QString()).trimmed().toUpper();
    const qint64 indicador = inteiro(e.destIndIEDest).value_or(9);
    if (documento.isEmpty() || documento == QLatin1String("999999999999999") ||
        nome == QLatin1String("A CONSUMIDOR"))
        return;

    doc.abrir("dest");
    if (tag == TagDocumento::AteOnzeCpf)
        doc.campo(documento.size() <= 11 ? "CPF" : "CNPJ", documento);
    else if (const char *exata = tagDoDocumento(documento))
        doc.campo(exata, documento);
    doc.campo("xNome", escapar(nome.isEmpty() ? QStringLiteral("A CONSUMIDOR") : nome));
    if (endereco != EnderecoDestinatario::Nenhum && preenchido(e.destXLgr)) {
        doc.abrir("enderDest");
        doc.campo("xLgr", escapar(*e.destXLgr));
        if (preenchido(e.destNro))
            doc.campo("nro", escapar(*e.destNro));
        if (preenchido(e.destXBairro))
            doc.campo("xBairro", escapar(*e.destXBairro));
        if (preenchido(e.destCMun))
            doc.campo("cMun", _digitos(e.destCMun));
        if (preenchido(e.destXMun))
            doc.campo("xMun", escapar(*e.destXMun));
        if (preenchido(e.destUF))
            doc.campo("UF", escapar(*e.destUF));
        if (preenchido(e.destCEP))
            doc.campo("CEP", _digitos(e.destCEP));
        doc.campo("cPais", QStringLiteral("1058"));
        if (endereco == EnderecoDestinatario::ComPais)
            doc.campo("xPais", QStringLiteral("Brasil"));
        if (preenchido(e.destFone))
            doc.campo("fone", _digitos(e.destFone));
        doc.fechar("enderDest");
    }
    doc.campo("indIEDest", QString::number(indicador));
    if (indicador == 1 && preenchido(e.destIE))
        doc.campo("IE", _digitos(e.destIE));
    doc.fechar("dest");
}

ValoresItem valoresItem(const ProdutoItem &item)
{
    ValoresItem r;
    r.q = _toNum(valor(item, QStringLiteral("quantidade")));
    r.v = _toNum(valor(item, QStringLiteral("valor")));
    r.p = r.q * r.v;
    r.b = _round2(r.p);
    r.u = _round2(r.b * 0.001);
    r.m = 0;   // b x 0 %
    r.i = r.u; // u + m, already rounded
    r.c = _round2(r.b * 0.009);
    return r;
}

void SomasItens::somar(const ValoresItem &v)
{
    P += v.b; // the amount as written
    B += v.b;
    U += v.u;
    M += v.m;
    C += v.c;
}

QString csosnDoItem(const ProdutoItem &item, qsizetype nItem)
{
    const std::optional<QString> csosn = valor(item, QStringLiteral("csosn"));
    if (!csosn)
        return QStringLiteral("102");
    const QString digitos = _digitos(csosn);
    if (digitos.isEmpty())
        throw ErroAplicacao(
            QStringLiteral("CSOSN sem dígitos no item %1: \"%2\". Informe o código do Simples "
                           "Nacional do item (por exemplo 102).")
                .arg(QString::number(nItem), *csosn));
    return digitos;
}

bool csosnComCest(const QString &csosn)
{
    return csosn == QLatin1String("201") || csosn == QLatin1String("202") || csosn == QLatin1String("203") ||
           csosn == QLatin1String("500");
}

void produto(Documento &doc, const ProdutoItem &item, const ValoresItem &v, bool comCest, bool despesasDoItem,
             Escape escapar)
{
    const QString unidade = escapar(_safe(valor(item, QStringLiteral("unidade")), QStringLiteral("UN")));
    const QString quantidade = _fixo(v.q, 4);
    const QString unitario = _fixo(v.v, 4);
    doc.abrir("prod");
    doc.campo("cProd", escapar(_safe(valor(item, QStringLiteral("codigo")))));
    doc.campo("cEAN", escapar(_safe(valor(item, QStringLiteral("cEAN")), QStringLiteral("SEM GTIN"))));
    doc.campo("xProd", escapar(_safe(valor(item, QStringLiteral("descricao")))));
    doc.campo("NCM", _digitos(valor(item, QStringLiteral("ncm"))).leftJustified(8, QLatin1Char('0'), true));
    const std::optional<QString> cest = valor(item, QStringLiteral("cest"));
    if (comCest && naoEmBranco(cest))
        doc.campo("CEST", _digitos(cest));
    doc.campo("CFOP", _digitos(_safe(valor(item, QStringLiteral("cfop")), QStringLiteral("5102"))));
    doc.campo("uCom", unidade);
    doc.campo("qCom", quantidade);
    doc.campo("vUnCom", unitario);
    doc.campo("vProd", _fixo(v.p, 2));
    doc.campo("cEANTrib",
              escapar(_safe(valor(item, QStringLiteral("cEANTrib")), QStringLiteral("SEM GTIN"))));
    doc.campo("uTrib", unidade);
    doc.campo("qTrib", quantidade);
    doc.campo("vUnTrib", unitario);
    if (despesasDoItem) {
        const std::pair<const char *, QString> despesas[] = {{"vFrete", QStringLiteral("vFrete")},
                                                             {"vSeg", QStringLiteral("vSeg")},
                                                             {"vDesc", QStringLiteral("vDesc")},
                                                             {"vOutro", QStringLiteral("vOutro")}};
        for (const auto &[tag, chave] : despesas) {
            const double x = _toNum(valor(item, chave));
            if (x > 0)
                doc.campo(tag, _fixo(x, 2));
        }
    }
    doc.campo("indTot", QStringLiteral("1"));
    doc.fechar("prod");
}

namespace {

// The schema has one group for several CSOSNs: 103, 300 and 400 go in ICMSSN102, 203 in
// ICMSSN202; the CSOSN element still carries the item's own code. The CSOSN is digits only, so the
// name is always a plain element name.
QByteArray grupoIcmsSn(const QString &csosn)
{
    Q_ASSERT(!csosn.isEmpty() && _digitos(csosn) == csosn);
    QString grupo = csosn;
    if (csosn == QLatin1String("103") || csosn == QLatin1String("300") || csosn == QLatin1String("400"))
        grupo = QStringLiteral("102");
    else if (csosn == QLatin1String("203"))
        grupo = QStringLiteral("202");
    return "ICMSSN" + grupo.toUtf8();
}

} // namespace

void icmsSimples(Documento &doc, const ProdutoItem &item, const QString &csosn, bool com900)
{
    const QByteArray grupo = grupoIcmsSn(csosn);
    doc.abrir("ICMS");
    doc.abrir(grupo.constData());
    doc.campo("orig", QStringLiteral("0"));
    doc.campo("CSOSN", csosn);
    if (com900 && csosn == QLatin1String("900")) {
        doc.campo("modBC", _digitos(_safe(valor(item, QStringLiteral("icmsModBC")), QStringLiteral("3"))));
        doc.campo("vBC", _fixo(_toNum(valor(item, QStringLiteral("vBCICMS"))), 2));
        doc.campo("pICMS", _fixo(_toNum(valor(item, QStringLiteral("pICMS"))), 2));
        doc.campo("vICMS", _fixo(_toNum(valor(item, QStringLiteral("vICMS"))), 2));
    }
    doc.fechar(grupo.constData());
    doc.fechar("ICMS");
}

void pisCofins(Documento &doc)
{
    doc.fixo(
        "<PIS><PISOutr><CST>49</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISOutr></PIS>");
    doc.fixo(
        "<COFINS><COFINSOutr><CST>49</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS><vCOFINS>0.00</vCOFINS>"
        "</COFINSOutr></COFINS>");
}

void ibsCbsItem(Documento &doc, const ValoresItem &v)
{
    // Every value here is a result of _round2, so writing it with two decimals is its _fmt2.
    doc.fixo("<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS>");
    doc.campo("vBC", _fixo(v.b, 2));
    doc.fixo("<gIBSUF><pIBSUF>0.1000</pIBSUF>");
    doc.campo("vIBSUF", _fixo(v.u, 2));
    doc.fixo("</gIBSUF><gIBSMun><pIBSMun>0.0000</pIBSMun>");
    doc.campo("vIBSMun", _fixo(v.m, 2));
    doc.fechar("gIBSMun");
    doc.campo("vIBS", _fixo(v.i, 2));
    doc.fixo("<gCBS><pCBS>0.9000</pCBS>");
    doc.campo("vCBS", _fixo(v.c, 2));
    doc.fixo("</gCBS></gIBSCBS></IBSCBS>");
}

double totalEscrito(const std::optional<double> &total)
{
    return _round2(total.value_or(0));
}

void pagamento(Documento &doc, const QString &tPag, double vPag, bool comIndPag)
{
    doc.abrir("detPag");
    if (comIndPag)
        doc.campo("indPag", QStringLiteral("0"));
    doc.campo("tPag", _digitos(tPag));
    doc.campo("vPag", _fixo(vPag, 2));
    doc.fechar("detPag");
}

void totais(Documento &doc, const TotaisIcms &t, const SomasItens &s)
{
    const QString zero = QStringLiteral("0.00");
    const auto dois = [](double x) { return _fixo(x, 2); };
    doc.abrir("ICMSTot");
    doc.campo("vBC", dois(t.vBC));
    doc.campo("vICMS", dois(t.vICMS));
    for (const char *tag : {"vICMSDeson", "vFCPUFDest", "vICMSUFDest", "vICMSUFRemet", "vFCP"})
        doc.campo(tag, zero);
    doc.campo("vBCST", dois(t.vBCST));
    doc.campo("vST", dois(t.vST));
    doc.campo("vFCPST", zero);
    doc.campo("vFCPSTRet", zero);
    doc.campo("vProd", dois(t.vProd));
    doc.campo("vFrete", dois(t.vFrete));
    doc.campo("vSeg", dois(t.vSeg));
    doc.campo("vDesc", dois(t.vDesc));
    doc.campo("vII", dois(t.vII));
    doc.campo("vIPI", dois(t.vIPI));
    doc.campo("vIPIDevol", zero);
    doc.campo("vPIS", dois(t.vPIS));
    doc.campo("vCOFINS", dois(t.vCOFINS));
    doc.campo("vOutro", dois(t.vOutro));
    doc.campo("vNF", dois(t.vNF));
    doc.campo("vTotTrib", zero);
    doc.fechar("ICMSTot");

    const char *semDiferimento = "<vDif>0.00</vDif><vDevTrib>0.00</vDevTrib>";
    const char *semCredito = "<vCredPres>0.00</vCredPres><vCredPresCondSus>0.00</vCredPresCondSus>";
    doc.abrir("IBSCBSTot");
    doc.campo("vBCIBSCBS", _fmt2(s.B));
    doc.fixo("<gIBS><gIBSUF>");
    doc.fixo(semDiferimento);
    doc.campo("vIBSUF", _fmt2(s.U));
    doc.fixo("</gIBSUF><gIBSMun>");
    doc.fixo(semDiferimento);
    doc.campo("vIBSMun", _fmt2(s.M));
    doc.fechar("gIBSMun");
    doc.campo("vIBS", _fmt2(s.U + s.M));
    doc.fixo(semCredito);
    doc.fixo("</gIBS><gCBS>");
    doc.fixo(semDiferimento);
    doc.campo("vCBS", _fmt2(s.C));
    doc.fixo(semCredito);
    doc.fixo("</gCBS></IBSCBSTot>");
    doc.campo("vNFTot", _fmt2(s.B + s.U + s.M + s.C));
}

void informacoesAdicionais(Documento &doc, const QString &infCplEscapado)
{
    // The schema takes no empty or blank infCpl, so an empty message leaves the group out.
    if (infCplEscapado.trimmed().isEmpty())
        return;
    doc.abrir("infAdic");
    doc.campo("infCpl", infCplEscapado);
    doc.fechar("infAdic");
}

ResponsavelTecnico tecnicoDoEstado(const DocumentoState &e, const Instalacao &inst)
{
    return {_safe(e.respTecCNPJ, inst.respTecCnpj), _safe(e.respTecXContato, QStringLiteral("Suporte")),
            _safe(e.respTecEmail, inst.respTecEmail), _safe(e.respTecFone, inst.respTecFone)};
}

ResponsavelTecnico tecnicoDaInstalacao(const Instalacao &inst)
{
    return {inst.respTecCnpj, QStringLiteral("Suporte"), inst.respTecEmail, inst.respTecFone};
}

void responsavelTecnico(Documento &doc, const ResponsavelTecnico &t, Escape escapar)
{
    doc.abrir("infRespTec");
    doc.campo("CNPJ", _digitos(t.cnpj));
    doc.campo("xContato", escapar(t.contato));
    doc.campo("email", escapar(t.email));
    doc.campo("fone", _digitos(t.fone));
    doc.fechar("infRespTec");
}

} // namespace fiscal::escrita
