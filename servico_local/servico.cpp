/*
 * Carries out the Servico operations behind the local routes: signing NF-e, NFC-e and cancellation
 * events with an A1 certificate, simulating SEFAZ-SP's homologation authorisation and
 * cancellation, and producing a DANFE PDF. Each public method runs its work in a try block; helper
 * steps throw FalhaHttp, which becomes an HTTP status with a reason. Transmission checks schema,
 * model, signature, key, environment, QR code and rules in that order, the first failure
 * answering. A protocol is recorded in EstadoSimulador before its file is written, and
 * gravarRegistrado then settles or takes back that record by how the write went.
 */
#include "servico.h"

#include "arquivo.h"
#include "assinatura.h"
#include "danfe/danfe_pdf.h"
#include "documento_fiscal.h"
#include "limites.h"
#include "regras_sefaz.h"
#include "xml.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

using namespace Qt::Literals::StringLiterals;

namespace servico {

namespace {

// Written into every infProt, retEvento and SOAP answer built here, and returned as verAplic in
// every transmission answer.
constexpr QLatin1StringView verAplic("SL_HOMOLOG_1.0");
constexpr QLatin1StringView declaracao("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// Returned as the endpoint of every transmission answer, whatever the outcome.
QString endpointSimulador()
{
    return QStringLiteral("simulador local de homologação (sem acesso à SEFAZ)");
}

// A failure that ends a request with an HTTP status and a reason for the operator.
struct FalhaHttp
{
    int status;
    QString motivo;
};

// The JSON body of a failure holds only motivo; the HTTP status comes from the FalhaHttp itself.
Resposta respostaDeFalha(const FalhaHttp &f)
{
    return {f.status, QJsonObject{{QStringLiteral("motivo"), f.motivo}}};
}

// The value of a step that must succeed; its failure ends the request with `status` and its reason.
template <class T> T exigir(Resultado<T> passo, int status = 500)
{
    // A failed step becomes a thrown FalhaHttp with its reason, 500 by default, as most steps that
    // fail here are the service's own; callers pass 400 where the request is at fault. For
    // Resultado<void> nothing is returned.
    if (!passo)
        throw FalhaHttp{status, passo.erro()};
    if constexpr (!std::is_void_v<T>)
        return std::move(passo).valor();
}

// Members are looked up by their exact name, then without regard to case, as the service's
// clients spell some keys with capitals.
QJsonValue campo(const QJsonObject &o, QLatin1StringView nome)
{
    // The exact name wins even when another key differs from it only in case; among several
    // case-insensitive matches the first in the object's iteration order is taken. Absent members
    // give Undefined, which callers test.
    const auto exato = o.constFind(nome);
    if (exato != o.constEnd())
        return exato.value();
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        if (it.key().compare(nome, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return QJsonValue(QJsonValue::Undefined);
}

QString texto(const QJsonObject &o, QLatin1StringView nome)
{
    // Numbers are written with 17 significant digits, so 2 reads "2" and a long number keeps as
    // many digits as a double holds; null, arrays, objects and absent members give an empty
    // string.
    const QJsonValue v = campo(o, nome);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

std::optional<int> inteiro(const QJsonObject &o, QLatin1StringView nome)
{
    const QJsonValue v = campo(o, nome);
    // A number counts only when toInt() gives it back unchanged, so 2.0 gives 2 while 2.5 or a
    // value beyond int's range is refused.
    if (v.isDouble() && v.toDouble() == double(v.toInt()))
        return v.toInt();
    // A string is trimmed first, so " 2 " gives 2; text that is not an integer gives nothing.
    if (v.isString()) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// A moment in São Paulo time, as SEFAZ-SP writes it: 2026-01-05T10:20:30-03:00.
QString horaSp(const QDateTime &momento)
{
    // A fixed UTC−3 offset, whatever the machine's time zone: 13:20:30Z becomes
    // 2026-01-05T10:20:30-03:00 for that day.
    return momento.toUTC().addSecs(-3 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral("-03:00");
}

CertificadoA1 abrirCertificado(std::optional<int> tipo, const QString &caminho, const QString &senha)
{
    // Type 2 is refused with its own message; any other value, or none, gets the invalid-type
    // answer naming it. A failure to open the A1 file is put down to the request, hence 400.
    if (tipo == 2)
        throw FalhaHttp{
            400, QStringLiteral("Certificado A3 (token ou cartão) indisponível: este serviço local não tem "
                                "acesso a um leitor de token. Use um certificado A1 (arquivo .pfx).")};
    if (tipo != 1)
        throw FalhaHttp{400,
                        QStringLiteral("Tipo de certificado inválido: %1 (1 = A1 arquivo, 2 = A3 token).")
                            .arg(tipo ? QString::number(*tipo) : QStringLiteral("não informado"))};
    return exigir(abrirCertificadoA1(caminho, senha), 400);
}

xml::Doc lerXml(const QString &texto, const char *campoNome)
{
    // Blank text is refused before parsing, so the operator learns the field was empty rather than
    // reading a parser message.
    if (texto.trimmed().isEmpty())
        throw FalhaHttp{400,
                        QStringLiteral("%1 vazio: nenhum XML foi enviado.").arg(QLatin1String(campoNome))};
    Resultado<xml::Doc> lido = xml::ler(texto);
    if (!lido)
        throw FalhaHttp{400,
                        QStringLiteral("XML inválido em %1: %2").arg(QLatin1String(campoNome), lido.erro())};
    return std::move(lido).valor();
}

// The NFe element at the root and its infNFe.
std::pair<xmlNode *, xmlNode *> nfeEInfNFe(xmlDoc *doc)
{
    xmlNode *raiz = xmlDocGetRootElement(doc);
    if (!xml::eh(raiz, "NFe"))
        throw FalhaHttp{400,
                        QStringLiteral("O XML não é uma NF-e: o elemento raiz deve ser NFe no namespace %1.")
                            .arg(QLatin1String(xml::nsNfe))};
    // Only a direct child of the root is looked at; the root itself must already be NFe.
    xmlNode *infNFe = xml::filho(raiz, "infNFe");
    if (!infNFe)
        throw FalhaHttp{400, QStringLiteral("O XML não contém o elemento infNFe.")};
    return {raiz, infNFe};
}

// The form that every document path of a request must have, checked on the text alone (nothing on
// disk is looked at): absolute, ending in ".xml", without control characters (a NUL would cut the
// name short). `gravar`: the service is to write the file, not to read it.
void conferirFormaDoCaminho(const QString &caminho, const char *campoNome, bool gravar)
{
    if (caminho.trimmed().isEmpty())
        throw FalhaHttp{
            400,
            QStringLiteral("%1 não informado: o serviço precisa do caminho do arquivo XML a %2.")
                .arg(QLatin1String(campoNome), gravar ? QStringLiteral("gravar") : QStringLiteral("ler"))};
    // Other_Control covers NUL and the other C0 and C1 control characters.
    if (std::any_of(caminho.cbegin(), caminho.cend(),
                    [](QChar c) { return c.category() == QChar::Other_Control; }))
        throw FalhaHttp{400, QStringLiteral("Caminho recusado em %1: contém caractere de controle.")
                                 .arg(QLatin1String(campoNome))};
    // The extension is compared without regard to case, so NOTA.XML passes; any relative path is
    // refused, whatever it would resolve to.
    if (!QDir::isAbsolutePath(caminho) || !caminho.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        throw FalhaHttp{
            400, QStringLiteral("Caminho recusado em %1: o serviço só %2 arquivos .xml com caminho absoluto.")
                     .arg(QLatin1String(campoNome), gravar ? QStringLiteral("grava") : QStringLiteral("lê"))};
}

// The file a path names: an existing file of the same name in another letter case is the same
// file, as on Windows.
QFileInfo arquivoSemCaixa(const QString &caminho)
{
    const QFileInfo pedido(caminho);
    // isSymLink is asked too because exists() follows the link: a dangling link reports not
    // existing, yet it must come back as itself so that the caller can refuse it.
    if (pedido.exists() || pedido.isSymLink())
        return pedido;
    // Otherwise the folder, hidden and system entries included, is searched for a name equal but
    // for letter case: a request for nota.xml beside an existing NOTA.xml returns NOTA.xml. With
    // no match the requested path comes back as is, for a file yet to be created.
    const QDir pasta = pedido.absoluteDir();
    const QStringList entradas =
        pasta.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entrada : entradas) {
        if (entrada.compare(pedido.fileName(), Qt::CaseInsensitive) == 0)
            return QFileInfo(pasta.filePath(entrada));
    }
    return pedido;
}

// The path of an XML file that a request asks the service to write: of the form above, in an
// existing folder, and not a symbolic link (the service writes only the file it is named).
QString caminhoXmlGravavel(const QString &caminho, const char *campoNome)
{
    conferirFormaDoCaminho(caminho, campoNome, true);
    // The folder must exist before the case-insensitive lookup, which lists it.
    if (!QFileInfo(caminho).absoluteDir().exists())
        throw FalhaHttp{400, QStringLiteral("A pasta de %1 não existe.").arg(caminho)};
    const QFileInfo info = arquivoSemCaixa(caminho);
    // Checked on the entry the lookup found, so a link whose name differs from the requested one
    // only in case is refused as well.
    if (info.isSymLink())
        throw FalhaHttp{400,
                        QStringLiteral("Caminho recusado: %1 é um vínculo simbólico; o serviço não segue "
                                       "vínculos.")
                            .arg(info.filePath())};
    // A folder or another non-regular entry under the name is refused rather than written over.
    if (info.exists() && !info.isFile())
        throw FalhaHttp{400, QStringLiteral("Caminho recusado: %1 não é um arquivo.").arg(caminho)};
    // When an entry matched in another case its spelling is returned, so the write goes to that
    // file instead of making a second name beside it.
    return info.absoluteFilePath();
}

// The protocol of an authorised nfeProc or a registered procEventoNFe in a document text; nothing
// when it holds neither (another document, not XML).
std::optional<QString> protocoloDoTexto(const QString &texto)
{
    // Any parse failure means no protocol rather than an error; callers decide what a file that
    // does not read as XML means.
    const Resultado<xml::Doc> doc = xml::ler(texto);
    if (!doc)
        return std::nullopt;
    const xmlNode *raiz = xmlDocGetRootElement(doc.valor().get());
    QString nProt;
    if (xml::eh(raiz, "nfeProc"))
        nProt = xml::textoEm(raiz, "protNFe/infProt/nProt");
    else if (xml::eh(raiz, "procEventoNFe"))
        nProt = xml::textoEm(raiz, "retEvento/infEvento/nProt");
    // An nfeProc or procEventoNFe whose nProt is empty or blank counts as holding no protocol.
    if (nProt.trimmed().isEmpty())
        return std::nullopt;
    return nProt;
}

// The protocol of the authorised document that the file holds, in whatever encoding; nothing when
// there is no file or it holds none. A failure when the file cannot be read: it may hold one.
Resultado<std::optional<QString>> protocoloGravado(const QString &caminho)
{
    const Leitura l = lerArquivo(caminho, limiteCorpo);
    // An unreadable file is a failure, not an absence of protocol, so that assentar never takes
    // back a record whose document may be in that file.
    if (l.situacao == Leitura::Situacao::Ilegivel)
        return Falha{QStringLiteral("%1 não pôde ser lido, e não se sabe se o documento chegou a ele")
                         .arg(QDir::toNativeSeparators(caminho))};
    if (l.situacao == Leitura::Situacao::Ausente)
        return std::optional<QString>();
    return protocoloDoTexto(xml::textoDoArquivo(l.bytes));
}

// An authorised document or a registered event is never replaced: not by another document, not by
// a new authorisation of its own key (the simulator may have lost its state). Nor is a file that
// may hold one: one that names their elements in any encoding, whether or not it reads as XML,
// and one that cannot be read.
void recusarSeJaAutorizado(const QString &caminho)
{
    const Leitura l = lerArquivo(caminho, limiteCorpo);
    const QString nome = QDir::toNativeSeparators(caminho);
    // An absent file may always be written.
    if (l.situacao == Leitura::Situacao::Ausente)
        return;
    // 409 marks a conflict with what is on disk rather than a fault in the request's form.
    if (l.situacao == Leitura::Situacao::Ilegivel)
        throw FalhaHttp{409, QStringLiteral("Arquivo não substituído: %1 não pôde ser lido e pode guardar um "
                                            "documento autorizado.")
                                 .arg(nome)};
    if (const std::optional<QString> nProt = protocoloDoTexto(xml::textoDoArquivo(l.bytes)))
        throw FalhaHttp{409,
                        QStringLiteral("Arquivo já autorizado: %1 guarda um documento com o protocolo %2, "
                                       "que este serviço não substitui.")
                            .arg(nome, *nProt)};
    // This check on the raw bytes catches files that name those elements yet did not parse or
    // carried no nProt, such as a cut-short nfeProc.
    if (xml::nomeiaDocumentoAutorizado(l.bytes))
        throw FalhaHttp{409,
                        QStringLiteral("Arquivo já autorizado: %1 traz um documento autorizado ou um evento "
                                       "registrado (nfeProc, protNFe ou procEventoNFe), que este serviço não "
                                       "substitui.")
                            .arg(nome)};
}

// Writes a document that the state has just recorded, and settles its record. When the document
// did not replace its file the record is taken back; when it did but its folder could not be
// synced, the record is left for later settling by what the file holds. The answer is 500 unless
// the document is on disk and its record settled.
void gravarRegistrado(EstadoSimulador &estado, const QString &nProt, const QString &caminho,
                      const QString &conteudo)
{
    // When the write failed without replacing the file, the old content stands and the record just
    // made is undone; a failed undo is only logged, as the request already ends in 500. When the
    // file was replaced, the record stays pending for assentar.
    if (const auto gravado = gravarArquivo(caminho, conteudo.toUtf8()); !gravado) {
        if (!gravado.falha().substituido) {
            if (const Resultado<void> desfeito = estado.desfazerPasso(nProt); !desfeito)
                qWarning().noquote() << "servico_local:" << desfeito.erro();
        }
        throw FalhaHttp{500, QStringLiteral("Não foi possível gravar %1: %2").arg(caminho, gravado.erro())};
    }
    // The record is settled only once the file is written; if settling fails, the file stands and
    // the record stays pending.
    if (const Resultado<void> concluido = estado.concluirPasso(nProt); !concluido)
        throw FalhaHttp{500,
                        QStringLiteral("Não foi possível assentar o registro do protocolo %1, cujo documento "
                                       "foi gravado em %2: %3")
                            .arg(nProt, caminho, concluido.erro())};
}

// The document of a record whose step is due reached its file: the record stands. It never did:
// nobody got its answer, and it is taken back. A file that cannot be read tells neither: the step
// stays due.
Resultado<void> assentar(EstadoSimulador &estado, const PassoPendente &p)
{
    const Resultado<std::optional<QString>> gravado = protocoloGravado(p.caminho);
    if (!gravado)
        return Falha{gravado.erro()};
    // The record stands only when the file holds exactly this record's protocol; an absent file,
    // or one with another document or protocol, means its answer never reached anyone, so it is
    // taken back.
    if (gravado.valor() == p.nProt)
        return estado.concluirPasso(p.nProt);
    Resultado<void> desfeito = estado.desfazerPasso(p.nProt);
    if (desfeito)
        qInfo().noquote() << "servico_local: registro de" << p.chave << "com o protocolo" << p.nProt
                          << "desfeito: o documento não chegou a" << p.caminho;
    return desfeito;
}

QString mascararCsc(const QString &csc)
{
    // Only the hyphens and the length survive: "ABC-12" becomes "***-**". The masked value is what
    // answers carry, never the CSC itself.
    QString m = csc;
    for (QChar &c : m) {
        if (c != QLatin1Char('-'))
            c = QLatin1Char('*');
    }
    return m;
}

void adicionarInfNFeSupl(xmlDoc *doc, xmlNode *raiz, xmlNode *infNFe, const QJsonObject &req)
{
    DadosQrCode d;
    // The Id is "NFe" followed by the 44-digit key, so mid(3) drops that prefix.
    d.chave = xml::atributo(infNFe, "Id").mid(3);
    const QString tpAmbDoc = xml::textoEm(infNFe, "ide/tpAmb");
    // The document's own tpAmb wins when it is 1 or 2; only otherwise is the request's ambiente
    // used, and 2 (homologation) when that is absent too.
    d.tpAmb = tpAmbDoc == QLatin1String("1") || tpAmbDoc == QLatin1String("2")
                  ? tpAmbDoc.toInt()
                  : inteiro(req, "ambiente"_L1).value_or(2);
    d.idToken = texto(req, "idToken"_L1);
    d.csc = texto(req, "csc"_L1);
    d.urlBase = texto(req, "urlBaseQRCode"_L1).trimmed();
    const QString urlChave = texto(req, "urlConsulta"_L1).trimmed();
    if (d.csc.isEmpty())
        throw FalhaHttp{400,
                        QStringLiteral("CSC não informado: o QR-Code da NFC-e exige o CSC do ambiente.")};
    if (idTokenSemZeros(d.idToken).isEmpty())
        throw FalhaHttp{400,
                        QStringLiteral("idToken inválido (\"%1\"): informe o identificador numérico do CSC, "
                                       "por exemplo 000001.")
                            .arg(d.idToken)};
    // Only the scheme is checked here; the address itself is compared with SEFAZ-SP's consultation
    // page by the rules when the NFC-e is transmitted (395).
    if (!d.urlBase.startsWith(QLatin1String("https://")) && !d.urlBase.startsWith(QLatin1String("http://")))
        throw FalhaHttp{400,
                        QStringLiteral("urlBaseQRCode inválida (\"%1\"): informe o endereço da consulta por "
                                       "QR-Code da SEFAZ.")
                            .arg(d.urlBase)};
    if (urlChave.isEmpty())
        throw FalhaHttp{
            400,
            QStringLiteral("urlConsulta não informada: a NFC-e exige o endereço da consulta por chave.")};

    // infNFeSupl is made in the NFe namespace and placed right after infNFe, where the layout puts
    // it; it must exist before the caller signs, as the signature is added after it.
    xmlNode *supl = xmlNewDocNode(doc, raiz->ns, BAD_CAST "infNFeSupl", nullptr);
    // xmlNewTextChild escapes the text, so an "&" in the QR-code address is stored as an entity.
    xmlNewTextChild(supl, raiz->ns, BAD_CAST "qrCode", BAD_CAST montarQrCode(d).toUtf8().constData());
    xmlNewTextChild(supl, raiz->ns, BAD_CAST "urlChave", BAD_CAST urlChave.toUtf8().constData());
    xmlAddNextSibling(infNFe, supl);
}

// infProt of the protocol of a document (authorised: with nProt and digVal).
QString infProt(const QString &chave, const QString &dhRecbto, const QString &nProt, const QString &digVal,
                const QString &cStat, const QString &xMotivo)
{
    // Without nProt, as in a rejection, the Id attribute and the nProt element are left out; only
    // xMotivo is escaped, the other values going in as given.
    QString t = QStringLiteral("<protNFe versao=\"4.00\"><infProt");
    if (!nProt.isEmpty())
        t += QStringLiteral(" Id=\"ID%1\"").arg(nProt);
    // The environment is always 2, the only one this simulator answers in.
    t += QStringLiteral("><tpAmb>2</tpAmb><verAplic>%1</verAplic><chNFe>%2</chNFe><dhRecbto>%3</dhRecbto>")
             .arg(verAplic, chave, dhRecbto);
    if (!nProt.isEmpty())
        t += QStringLiteral("<nProt>%1</nProt>").arg(nProt);
    if (!digVal.isEmpty())
        t += QStringLiteral("<digVal>%1</digVal>").arg(digVal);
    t += QStringLiteral("<cStat>%1</cStat><xMotivo>%2</xMotivo></infProt></protNFe>")
             .arg(cStat, xml::escapar(xMotivo));
    return t;
}

// The SOAP answer that the authorisation web service would give for one document.
QString respostaSoap(const QString &dhRecbto, const QString &cStatLote, const QString &xMotivoLote,
                     const QString &protNFe)
{
    // protNFe is placed raw inside retEnviNFe and may be empty, as in a schema rejection; cUF is
    // always 35.
    return QStringLiteral(
               "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
               "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">"
               "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
               "<verAplic>%1</verAplic><cStat>%2</cStat><xMotivo>%3</xMotivo><cUF>35</cUF>"
               "<dhRecbto>%4</dhRecbto>%5</retEnviNFe></nfeResultMsg></soap12:Body></soap12:Envelope>")
        .arg(verAplic, cStatLote, xml::escapar(xMotivoLote), dhRecbto, protNFe);
}

// The reply members of a transmission that do not depend on its outcome.
struct Transmissao
{
    Modelo modelo;
    QString chave;
    QString dhRecbto;
    QString csc;
    QString idToken;
    // How the QR-code hash or the digest was formed, for the client to compare; empty until the
    // checks fill it in.
    QString debugHash;

    Resposta resposta(int httpStatus, const QString &status, const QString &motivo) const
    {
        // Every member is present in every answer, empty when not known yet; caminhoGravado stays
        // empty unless the caller writes the file and sets it.
        QJsonObject o{{QStringLiteral("status"), status},
                      {QStringLiteral("motivo"), motivo},
                      {QStringLiteral("chaveNFe"), chave},
                      {QStringLiteral("dataRecebimento"), dhRecbto},
                      {QStringLiteral("verAplic"), QString(verAplic)},
                      {QStringLiteral("endpoint"), endpointSimulador()},
                      {QStringLiteral("caminhoGravado"), QString()},
                      {QStringLiteral("debugHash"), debugHash},
                      {QStringLiteral("cscUtilizado"), mascararCsc(csc)},
                      {QStringLiteral("idTokenUtilizado"), idToken}};
        return {httpStatus, o};
    }

    // A rejection of the document, as SEFAZ answers it inside a processed batch.
    Resposta rejeicao(int cStat, const QString &motivo) const
    {
        // HTTP 400 with the cStat as status, while the SOAP answer reports the batch processed
        // (104) and carries the rejection in a protNFe without protocol, as SEFAZ answers inside a
        // batch.
        Resposta r = resposta(400, QString::number(cStat), motivo);
        r.corpo.insert(
            QStringLiteral("soapResponse"),
            respostaSoap(dhRecbto, QStringLiteral("104"), QStringLiteral("Lote processado"),
                         infProt(chave, dhRecbto, QString(), QString(), QString::number(cStat), motivo)));
        return r;
    }
};

// QR-code of an NFC-e against the CSC of the request: its version, key and hash.
std::optional<std::pair<int, QString>> conferirQrCode(const xmlNode *raiz, const QString &chave,
                                                      const QString &csc)
{
    // No QR code at all is 394, before its form is looked at.
    const QString qr = xml::textoEm(raiz, "infNFeSupl/qrCode");
    if (qr.isEmpty())
        return std::make_pair(394, QStringLiteral("Rejeição: Nota Fiscal sem a informação do QR-Code"));
    const qsizetype inicio = qr.indexOf(QLatin1String("?p="));
    // The text after "?p=" must be five fields split by "|": key, version, environment, token id
    // and hash, as in key|2|2|1|HASH; any other count, or a version other than 2, gives 398.
    const QStringList p = inicio < 0 ? QStringList() : qr.mid(inicio + 3).split(QLatin1Char('|'));
    if (p.size() != 5 || p.at(1) != QLatin1String("2"))
        return std::make_pair(398, QStringLiteral("Rejeição: Parâmetro nVersao do QR-Code difere do previsto "
                                                  "(esperada a versão 2, emissão online)"));
    if (p.at(0) != chave)
        return std::make_pair(397, QStringLiteral("Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal "
                                                  "(chave de acesso)"));
    // The hash is recomputed over the first four fields joined by "|" with this request's CSC and
    // compared without regard to case, so a document made with another CSC gives 464.
    const QString parametros = p.mid(0, 4).join(QLatin1Char('|'));
    if (hashQrCode(parametros, csc).compare(p.at(4), Qt::CaseInsensitive) != 0)
        return std::make_pair(464,
                              QStringLiteral("Rejeição: Código de Hash no QR-Code difere do calculado (com o "
                                             "CSC desta requisição)"));
    return std::nullopt;
}

QString rotulo(Modelo m)
{
    return m == Modelo::Nfce ? QStringLiteral("NFC-e") : QStringLiteral("NF-e");
}

// Each route serves one model: an NF-e sent to the NFC-e route, or the reverse, is refused.
void conferirModelo(const xmlNode *infNFe, Modelo modelo)
{
    // Model 65 is the NFC-e and 55 the NF-e; a document with no ide/mod is refused too.
    const QString esperado = modelo == Modelo::Nfce ? QStringLiteral("65") : QStringLiteral("55");
    const QString mod = xml::textoEm(infNFe, "ide/mod");
    if (mod != esperado)
        throw FalhaHttp{
            400, QStringLiteral("Documento do modelo %1 enviado à rota da %2, que recebe somente o "
                                "modelo %3.")
                     .arg(mod.isEmpty() ? QStringLiteral("(sem mod)") : mod, rotulo(modelo), esperado)};
}

} // namespace

Servico::Servico(const Configuracao &configuracao)
    : m_schemas(configuracao.pastaSchemas),
      m_estado(QDir(configuracao.pastaEstado).filePath(QStringLiteral("estado_simulador.json")))
{
    // Pending steps are resumed only when bloqueio() holds; otherwise the constructor returns and
    // leaves them as they are.
    if (!m_estado.bloqueio())
        return;
    // An unreadable state file is only logged here; resuming still runs.
    if (!m_estado.legivel())
        qWarning().noquote() << "servico_local: arquivo de estado ilegível, nada será gravado sobre ele:"
                             << m_estado.arquivo();
    retomarPassosPendentes();
}

void Servico::retomarPassosPendentes()
{
    // What cannot be settled now waits: the key's requests settle it first, or refuse.
    const QList<PassoPendente> passos = m_estado.passosPendentes();
    // Each step that cannot be settled is logged and the loop goes on, so one unreadable document
    // file does not hold back the others.
    for (const PassoPendente &p : passos) {
        if (const Resultado<void> assentado = assentar(m_estado, p); !assentado)
            qWarning().noquote() << "servico_local: o registro de" << p.chave << "com o protocolo" << p.nProt
                                 << "segue pendente:" << assentado.erro();
    }
}

void Servico::assentarChave(const QString &chave)
{
    // Unlike at startup, a record of this key that cannot be settled ends the request with 500, so
    // no answer about the key rests on uncertain state.
    const QList<PassoPendente> passos = m_estado.passosPendentes(chave);
    for (const PassoPendente &p : passos) {
        if (const Resultado<void> assentado = assentar(m_estado, p); !assentado)
            throw FalhaHttp{
                500, QStringLiteral("O registro da chave %1 (protocolo %2) está pendente e não pôde ser "
                                    "assentado: %3. O serviço não responde por esta chave até conseguir.")
                         .arg(chave, p.nProt, assentado.erro())};
    }
}

Resposta Servico::assinar(const QJsonObject &req, Modelo modelo)
{
    try {
        // The certificate is opened before the XML is read, so a bad certificate is reported even
        // when the XML is wrong too.
        const CertificadoA1 certificado =
            abrirCertificado(inteiro(req, "certificadoTipo"_L1), texto(req, "caminhoCertificado"_L1),
                             texto(req, "senhaCertificado"_L1));
        const xml::Doc doc = lerXml(texto(req, "xmlOriginal"_L1), "xmlOriginal");
        const auto [raiz, infNFe] = nfeEInfNFe(doc.get());
        conferirModelo(infNFe, modelo);
        // Any earlier infNFeSupl is removed first, so a document signed twice does not get a
        // second QR code; an NF-e simply loses it.
        xml::removerFilhos(raiz, "infNFeSupl", xml::nsNfe);
        const bool nfce = modelo == Modelo::Nfce;
        if (nfce)
            adicionarInfNFeSupl(doc.get(), raiz, infNFe, req);
        // Signing comes last, over the document as changed above.
        exigir(servico::assinar(doc.get(), infNFe, raiz, certificado));
        qInfo().noquote() << "servico_local:" << (nfce ? "NFC-e" : "NF-e") << xml::atributo(infNFe, "Id")
                          << "assinada";
        return {200, QJsonObject{{QStringLiteral("xmlAssinado"), xml::escrever(doc.get())}}};
    } catch (const FalhaHttp &f) {
        return respostaDeFalha(f);
    }
}

Resposta Servico::transmitir(const QJsonObject &req, Modelo modelo)
{
    try {
        return transmitirOuFalhar(req, modelo);
    } catch (const FalhaHttp &f) {
        return respostaDeFalha(f);
    }
}

Resposta Servico::transmitirOuFalhar(const QJsonObject &req, Modelo modelo)
{
    const QString caminho = caminhoXmlGravavel(texto(req, "caminhoXml"_L1), "caminhoXml");
    // On this route an absent certificadoTipo means A1; on the signing and event routes an absent
    // type is refused.
    const std::optional<int> tipo = campo(req, "certificadoTipo"_L1).isUndefined()
                                        ? std::optional<int>(1)
                                        : inteiro(req, "certificadoTipo"_L1);
    // The certificate is opened only to check that it can be; the CNPJ the rules compare comes
    // from the document's signature, not from this file.
    abrirCertificado(tipo, texto(req, "certificadoPath"_L1), texto(req, "senha"_L1));

    // One clock reading serves as dhRecbto and as the reception moment the rules judge dhEmi
    // against.
    const QDateTime recebimento = m_relogio();
    Transmissao t;
    t.dhRecbto = horaSp(recebimento);
    t.csc = texto(req, "csc"_L1);
    t.idToken = texto(req, "idToken"_L1);
    const std::optional<int> tpAmb = inteiro(req, "tpAmb"_L1);
    // Production is answered 109 at HTTP 400 as an outage, before the XML is read; any value other
    // than 1 or 2, or none, is a request error.
    if (tpAmb == 1)
        return t.resposta(
            400, QStringLiteral("109"),
            QStringLiteral("Serviço Paralisado sem Previsão: este serviço local não alcança a SEFAZ e "
                           "não transmite em produção (tpAmb 1). Use o ambiente de homologação "
                           "(tpAmb 2), que este serviço simula."));
    if (tpAmb != 2)
        throw FalhaHttp{400, QStringLiteral("tpAmb inválido: informe 1 (produção) ou 2 (homologação).")};

    const xml::Doc doc = lerXml(texto(req, "xmlAssinado"_L1), "xmlAssinado");
    xmlNode *raiz = xmlDocGetRootElement(doc.get());
    xmlNode *infNFe = xml::filho(raiz, "infNFe");
    // The key is read before validation so that even a schema rejection answers with chaveNFe.
    t.chave = xml::atributo(infNFe, "Id").mid(3);

    // A schema that cannot be loaded is the service's fault (500); a document that fails it is
    // answered as SEFAZ would, status "XSD" with the errors in motivo and cStat 215 in the SOAP
    // answer.
    const QStringList erros = exigir(m_schemas.validar(doc.get(), QStringLiteral("nfe_v4.00.xsd")));
    if (!erros.isEmpty()) {
        const QString motivo = QStringLiteral("Falha no schema XML: ") + erros.join(QStringLiteral("; "));
        Resposta r = t.resposta(400, QStringLiteral("XSD"), motivo);
        r.corpo.insert(QStringLiteral("soapResponse"),
                       respostaSoap(t.dhRecbto, QStringLiteral("215"),
                                    QStringLiteral("Rejeição: Falha no schema XML"), QString()));
        return r;
    }
    // The model is checked only after the schema, so a malformed document of the wrong model is
    // answered as a schema failure.
    conferirModelo(infNFe, modelo);

    const ResultadoVerificacao assinatura = verificar(doc.get(), infNFe, raiz);
    // A digest or signature value that differs is 297; any other outcome than Valida is 298.
    if (assinatura.situacao == Verificacao::Diverge)
        return t.rejeicao(
            297, QStringLiteral("Rejeição: Assinatura difere do calculado (%1)").arg(assinatura.detalhe));
    if (assinatura.situacao != Verificacao::Valida)
        return t.rejeicao(
            298,
            QStringLiteral("Rejeição: Assinatura difere do padrão do Sistema (%1)").arg(assinatura.detalhe));

    // A cStat of zero means the key passed; any other is the rejection to give.
    const Conferencia chave = conferirChave(infNFe);
    if (chave.cStat)
        return t.rejeicao(chave.cStat, chave.motivo);
    if (xml::textoEm(infNFe, "ide/tpAmb") != QLatin1String("2"))
        return t.rejeicao(252,
                          QStringLiteral("Rejeição: Ambiente informado diverge do Ambiente de recebimento "
                                         "(documento de produção enviado à homologação)"));
    if (modelo == Modelo::Nfce) {
        // section takes the text after the first "?p=", empty when there is none.
        const QString parametros = xml::textoEm(raiz, "infNFeSupl/qrCode").section(QLatin1String("?p="), 1);
        t.debugHash =
            QStringLiteral("p=%1; cHashQRCode = SHA-1(chNFe|2|tpAmb|cIdToken + CSC de %2 caracteres)")
                .arg(parametros, QString::number(t.csc.size()));
        if (const auto falhaQr = conferirQrCode(raiz, t.chave, t.csc))
            return t.rejeicao(falhaQr->first, falhaQr->second);
    } else {
        t.debugHash = QStringLiteral("digVal = Base64(SHA-1(C14N(infNFe))) = %1").arg(assinatura.digestValue);
    }
    // The rules run only after the signature, key, environment and QR code have passed, and the
    // first rule broken is the answer.
    if (const Conferencia regra = conferirDocumento({.nfe = raiz,
                                                     .infNFe = infNFe,
                                                     .recebimento = recebimento,
                                                     .cnpjCertificado = assinatura.cnpjCertificado});
        regra.cStat)
        return t.rejeicao(regra.cStat, regra.motivo);

    // Pending records of this key are settled before it is looked up, so a record whose file never
    // got written does not cause a false 204.
    assentarChave(t.chave);
    if (const auto anterior = m_estado.autorizacao(t.chave))
        return t.rejeicao(204, QStringLiteral("Rejeição: Duplicidade de NF-e [nProt:%1][dhAut:%2]")
                                   .arg(anterior->nProt, anterior->dhRecbto));
    // Even a key never authorised here may not write over a file that holds an authorised
    // document, such as another key's.
    recusarSeJaAutorizado(caminho);

    // The protocol's year comes from the machine's local date, not from recebimento.
    const Autorizacao a{m_estado.proximoProtocolo(QDate::currentDate().year()), t.dhRecbto,
                        assinatura.digestValue};
    const QString motivo = QStringLiteral("Autorizado o uso da NF-e");
    const QString protNFe = infProt(t.chave, a.dhRecbto, a.nProt, a.digVal, QStringLiteral("100"), motivo);
    // The signed NFe element is written again inside nfeProc, followed by protNFe, with the XML
    // declaration in front.
    const QString nfeProc =
        declaracao + QStringLiteral("<nfeProc xmlns=\"%1\" versao=\"4.00\">").arg(QLatin1String(xml::nsNfe)) +
        xml::escrever(raiz) + protNFe + QStringLiteral("</nfeProc>");
    // Recorded before the file is written; gravarRegistrado then settles or undoes this record by
    // how the write went.
    exigir(m_estado.registrarAutorizacao(t.chave, a, caminho));
    gravarRegistrado(m_estado, a.nProt, caminho, nfeProc);
    qInfo().noquote() << "servico_local:" << rotulo(modelo) << t.chave
                      << "autorizada em homologação, protocolo" << a.nProt;

    // The success answer adds the protocol, digVal, the whole nfeProc and the native form of the
    // path written.
    Resposta r = t.resposta(200, QStringLiteral("100"), motivo);
    r.corpo.insert(QStringLiteral("protocolo"), a.nProt);
    r.corpo.insert(QStringLiteral("digVal"), a.digVal);
    r.corpo.insert(QStringLiteral("xmlAutorizado"), nfeProc);
    r.corpo.insert(QStringLiteral("caminhoGravado"), QDir::toNativeSeparators(caminho));
    r.corpo.insert(QStringLiteral("soapResponse"), respostaSoap(a.dhRecbto, QStringLiteral("104"),
                                                                QStringLiteral("Lote processado"), protNFe));
    return r;
}

Resposta Servico::assinarEvento(const QJsonObject &req)
{
    try {
        const CertificadoA1 certificado =
            abrirCertificado(inteiro(req, "certificadoTipo"_L1), texto(req, "CaminhoCertificado"_L1),
                             texto(req, "SenhaCertificado"_L1));
        const xml::Doc doc = lerXml(texto(req, "XmlOriginal"_L1), "XmlOriginal");
        xmlNode *raiz = xmlDocGetRootElement(doc.get());
        QList<xmlNode *> eventos;
        if (xml::eh(raiz, "evento")) {
            eventos.append(raiz);
        } else if (xml::eh(raiz, "envEvento")) {
            for (xmlNode *c = raiz->children; c; c = c->next) {
                if (xml::eh(c, "evento"))
                    eventos.append(c);
            }
        }
        // The count is checked before emptiness, so an oversized batch gets its own reason.
        if (eventos.size() > maximoEventosPorLote)
            throw FalhaHttp{400,
                            QStringLiteral("O lote traz %1 eventos; o leiaute admite até %2 por envEvento.")
                                .arg(eventos.size())
                                .arg(maximoEventosPorLote)};
        if (eventos.isEmpty())
            throw FalhaHttp{
                400, QStringLiteral("O XML não é um evento: esperado envEvento com evento (ou evento) no "
                                    "namespace %1.")
                         .arg(QLatin1String(xml::nsNfe))};
        // Each event of the batch is signed in place in the same document, and the whole document
        // comes back.
        for (xmlNode *evento : std::as_const(eventos)) {
            xmlNode *infEvento = xml::filho(evento, "infEvento");
            if (!infEvento)
                throw FalhaHttp{400, QStringLiteral("O evento não contém infEvento.")};
            exigir(servico::assinar(doc.get(), infEvento, evento, certificado));
            qInfo().noquote() << "servico_local: evento" << xml::atributo(infEvento, "Id") << "assinado";
        }
        return {200, QJsonObject{{QStringLiteral("xmlAssinado"), xml::escrever(doc.get())}}};
    } catch (const FalhaHttp &f) {
        return respostaDeFalha(f);
    }
}

Resposta Servico::enviarEvento(const QJsonObject &req)
{
    try {
        return enviarEventoOuFalhar(req);
    } catch (const FalhaHttp &f) {
        return respostaDeFalha(f);
    }
}

Resposta Servico::enviarEventoOuFalhar(const QJsonObject &req)
{
    // Event answers have their own shape, with status, motivo, protocolo and xmlAutorizado and no
    // SOAP envelope; every rejection is HTTP 400.
    const auto rejeitar = [](const QString &status, const QString &motivo) {
        return Resposta{400, QJsonObject{{QStringLiteral("status"), status},
                                         {QStringLiteral("motivo"), motivo},
                                         {QStringLiteral("protocolo"), QString()},
                                         {QStringLiteral("xmlAutorizado"), QString()}}};
    };
    // This route's keys are spelled with capitals (CaminhoXml, XmlAssinado, TpAmb); campo finds
    // them in any case.
    const QString caminho = caminhoXmlGravavel(texto(req, "CaminhoXml"_L1), "CaminhoXml");
    abrirCertificado(inteiro(req, "certificadoTipo"_L1), texto(req, "CertificadoPath"_L1),
                     texto(req, "Senha"_L1));
    const std::optional<int> tpAmb = inteiro(req, "TpAmb"_L1);
    if (tpAmb == 1)
        return rejeitar(
            QStringLiteral("109"),
            QStringLiteral("Serviço Paralisado sem Previsão: este serviço local não alcança a SEFAZ e não "
                           "envia eventos em produção (tpAmb 1). Use o ambiente de homologação (tpAmb 2)."));
    if (tpAmb != 2)
        throw FalhaHttp{400, QStringLiteral("TpAmb inválido: informe 1 (produção) ou 2 (homologação).")};

    const xml::Doc doc = lerXml(texto(req, "XmlAssinado"_L1), "XmlAssinado");
    xmlNode *raiz = xmlDocGetRootElement(doc.get());
    xmlNode *evento = xml::filho(raiz, "evento");
    xmlNode *infEvento = xml::filho(evento, "infEvento");
    const QString tpEvento = xml::textoEm(infEvento, "tpEvento");
    // Only an envEvento root with an infEvento is screened for its type here; other roots are left
    // to the schema check.
    if (xml::eh(raiz, "envEvento") && infEvento && tpEvento != QLatin1String("110111"))
        throw FalhaHttp{400, QStringLiteral("Evento %1 não é tratado por este serviço local (apenas 110111, "
                                            "cancelamento).")
                                 .arg(tpEvento)};

    const QStringList erros =
        exigir(m_schemas.validar(doc.get(), QStringLiteral("envEventoCancNFe_v1.00.xsd")));
    if (!erros.isEmpty())
        return rejeitar(QStringLiteral("XSD"),
                        QStringLiteral("Falha no schema XML: ") + erros.join(QStringLiteral("; ")));

    const ResultadoVerificacao assinatura = verificar(doc.get(), infEvento, evento);
    if (assinatura.situacao == Verificacao::Diverge)
        return rejeitar(
            QStringLiteral("297"),
            QStringLiteral("Rejeição: Assinatura difere do calculado (%1)").arg(assinatura.detalhe));
    if (assinatura.situacao != Verificacao::Valida)
        return rejeitar(
            QStringLiteral("298"),
            QStringLiteral("Rejeição: Assinatura difere do padrão do Sistema (%1)").arg(assinatura.detalhe));

    const QString chave = xml::textoEm(infEvento, "chNFe");
    // The key must have 44 characters and its last must equal digitoVerificador of the first 43; a
    // last character that is not a digit gives digitValue -1 and fails.
    if (chave.size() != 44 || digitoVerificador(chave.left(43)) != chave.at(43).digitValue())
        return rejeitar(QStringLiteral("236"),
                        QStringLiteral("Rejeição: Chave de Acesso com dígito verificador inválido"));
    if (xml::textoEm(infEvento, "tpAmb") != QLatin1String("2"))
        return rejeitar(QStringLiteral("252"),
                        QStringLiteral("Rejeição: Ambiente informado diverge do Ambiente de "
                                       "recebimento (evento de produção enviado à homologação)"));
    // Settled first, as in transmission, so a record whose document never reached its file does
    // not count as an authorisation.
    assentarChave(chave);
    const std::optional<Autorizacao> autorizada = m_estado.autorizacao(chave);
    if (!autorizada)
        return rejeitar(
            QStringLiteral("217"),
            QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ (nenhuma autorização "
                           "desta chave neste simulador)"));
    // A key already cancelled gets 573 before its protocol is compared.
    if (const auto anterior = m_estado.cancelamento(chave))
        return rejeitar(QStringLiteral("573"),
                        QStringLiteral("Rejeição: Duplicidade de evento [nProt:%1]").arg(anterior->nProt));
    // detEvento/nProt must equal the stored authorisation protocol exactly.
    if (xml::textoEm(infEvento, "detEvento/nProt") != autorizada->nProt)
        return rejeitar(QStringLiteral("222"),
                        QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do "
                                       "cadastrado (autorizada com o protocolo %1)")
                            .arg(autorizada->nProt));

    // The stored dhRecbto carries its -03:00 offset, so ISODate parsing keeps the true instant for
    // the 30-minute or 24-hour window.
    const QDateTime recebimento = m_relogio();
    if (const Conferencia regra =
            conferirEvento({.infEvento = infEvento,
                            .recebimento = recebimento,
                            .autorizacao = QDateTime::fromString(autorizada->dhRecbto, Qt::ISODate)});
        regra.cStat)
        return rejeitar(QString::number(regra.cStat), regra.motivo);

    recusarSeJaAutorizado(caminho);

    // The cancellation takes its protocol from the same sequence as authorisations.
    const Cancelamento c{m_estado.proximoProtocolo(QDate::currentDate().year()), horaSp(recebimento)};
    const QString motivo = QStringLiteral("Evento registrado e vinculado a NF-e");
    // %1 fills both the Id and nProt; nSeqEvento is copied from the event received.
    const QString retEvento =
        QStringLiteral(
            "<retEvento versao=\"1.00\"><infEvento Id=\"ID%1\"><tpAmb>2</tpAmb><verAplic>%2</verAplic>"
            "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>%3</xMotivo><chNFe>%4</chNFe>"
            "<tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento>"
            "<nSeqEvento>%5</nSeqEvento><dhRegEvento>%6</dhRegEvento><nProt>%1</nProt></infEvento>"
            "</retEvento>")
            .arg(c.nProt, verAplic, motivo, chave, xml::textoEm(infEvento, "nSeqEvento"), c.dhRegEvento);
    const QString procEvento =
        declaracao +
        QStringLiteral("<procEventoNFe xmlns=\"%1\" versao=\"1.00\">").arg(QLatin1String(xml::nsNfe)) +
        xml::escrever(evento) + retEvento + QStringLiteral("</procEventoNFe>");
    // As with authorisations, recorded first and then settled or undone by gravarRegistrado.
    exigir(m_estado.registrarCancelamento(chave, c, caminho));
    gravarRegistrado(m_estado, c.nProt, caminho, procEvento);
    qInfo().noquote() << "servico_local: cancelamento de" << chave << "registrado, protocolo" << c.nProt;
    return {200, QJsonObject{{QStringLiteral("status"), QStringLiteral("135")},
                             {QStringLiteral("motivo"), motivo},
                             {QStringLiteral("protocolo"), c.nProt},
                             {QStringLiteral("xmlAutorizado"), procEvento}}};
}

Resposta Servico::danfe(const QJsonObject &req)
{
    try {
        // When the body has both xml and path, xml wins and path only names the file in the log
        // line.
        QString documento = texto(req, "xml"_L1);
        const QString caminho = texto(req, "path"_L1);
        const auto modelo = [](const xml::Doc &doc) {
            return xml::textoEm(xml::descendente(xmlDocGetRootElement(doc.get()), "infNFe"), "ide/mod");
        };
        const auto temDanfe = [](const QString &mod) {
            return mod == QLatin1String("55") || mod == QLatin1String("65");
        };
        if (documento.trimmed().isEmpty() && !caminho.isEmpty()) {
            // Without the XML in the body, the document file that "path" names is read instead, by
            // the rules of the files the service writes. Whatever keeps it from being read as a
            // document, the answer is one and the same and quotes nothing of the file: it tells
            // nothing of what the disk holds.
            conferirFormaDoCaminho(caminho, "path", false);
            // One answer for every refusal below; the size is shown in whole megabytes, rounded
            // down by the integer division.
            const FalhaHttp ilegivel{
                400,
                QStringLiteral("xml vazio, e path não leva a uma NF-e ou NFC-e legível: um arquivo comum "
                               "(não um vínculo simbólico) de até %1 MB.")
                    .arg(limiteCorpo / (1024 * 1024))};
            // Read through the case-insensitive lookup and capped at limiteCorpo; any outcome but
            // Lido ends in the same refusal.
            const Leitura l = lerArquivo(arquivoSemCaixa(caminho).absoluteFilePath(), limiteCorpo);
            if (l.situacao != Leitura::Situacao::Lido)
                throw ilegivel;
            documento = xml::textoDoArquivo(l.bytes);
            const Resultado<xml::Doc> lido = xml::ler(documento);
            // A file that parses but holds neither model 55 nor 65 is refused the same way as one
            // that does not parse.
            if (!lido || !temDanfe(modelo(lido.valor())))
                throw ilegivel;
        } else {
            const xml::Doc doc = lerXml(documento, "xml");
            // Only the NF-e and the NFC-e have a DANFE; any other document is the request's fault.
            const QString mod = modelo(doc);
            if (!temDanfe(mod))
                throw FalhaHttp{400,
                                QStringLiteral("Não há DANFE para este documento: o serviço imprime a NF-e "
                                               "(modelo 55) e a NFC-e (modelo 65), e o XML traz %1.")
                                    .arg(mod.isEmpty() ? QStringLiteral("outro documento, sem infNFe/ide/mod")
                                                       : QStringLiteral("o modelo ") + mod)};
        }
        // tpImp and tpAmb fall back to 1 when absent or not integers.
        const ResultadoDanfe r = gerarDanfePdf(documento, inteiro(req, "tpImp"_L1).value_or(1),
                                               inteiro(req, "tpAmb"_L1).value_or(1));
        // An empty PDF means failure; documentoRecusado tells the document's fault (400) from the
        // generator's (500), with a general reason when none came back.
        if (r.pdf.isEmpty())
            throw FalhaHttp{r.documentoRecusado ? 400 : 500,
                            r.erro.isEmpty() ? QStringLiteral("Falha ao gerar o DANFE.") : r.erro};
        // With xml in the body and no path, the logged file name is empty.
        qInfo().noquote() << "servico_local: DANFE gerado para" << QFileInfo(caminho).fileName();
        return {200, QJsonObject{{QStringLiteral("pdfBase64"), QString::fromLatin1(r.pdf.toBase64())}}};
    } catch (const FalhaHttp &f) {
        return respostaDeFalha(f);
    }
}

} // namespace servico
