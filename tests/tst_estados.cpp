/*
 * Exercises the two document-state models, NfceState and NfeState, through their shared
 * DocumentoState base: defaults, setters, reset, copy-and-return, access key, QR code,
 * cancellation data and item totals. Most checks pair an action with a QSignalSpy on
 * DocumentoState::changed, so each rule covers both the stored fields and the number of
 * notifications. Helpers in the anonymous namespace fill a document, check what a reset keeps or
 * clears, and build data-driven rows from member pointers. The copy tests follow one path: copia,
 * then work on the copy, then assumir or TrabalhoNoEstado::devolver back into the original.
 */
#include "fiscal/chave_acesso.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>
#include <type_traits>

namespace {

// One named action for verificarNotificacoes; the name only labels the failure message.
struct Caso
{
    const char *nome;
    // Captures the state it acts on and is called once per check.
    std::function<void()> acao;
};

// Runs every case against its own spy and checks that each notified exactly `vezes` times.
void verificarNotificacoes(DocumentoState &estado, const QList<Caso> &casos, int vezes)
{
    // Cases run in list order on the same state, so each one sees what the earlier ones stored; a
    // fresh spy per case keeps the counts apart.
    for (const Caso &caso : casos) {
        QSignalSpy espiao(&estado, &DocumentoState::changed);
        caso.acao();
        // On a miss QVERIFY2 returns from this helper, so the later cases in the list are not run,
        // while the calling slot carries on with the failure already recorded.
        QVERIFY2(
            espiao.count() == vezes,
            qPrintable(
                QStringLiteral("%1 notificou %2 vez(es)").arg(QLatin1String(caso.nome)).arg(espiao.count())));
    }
}

// Builds a ProdutoItem from key/value pairs, inserting them in the order given.
ProdutoItem item(std::initializer_list<std::pair<QString, QString>> pares)
{
    ProdutoItem i;
    for (const auto &[k, v] : pares)
        i.insert(k, v);
    return i;
}

// Fills every field of the current document that the reset should clear.
void preencherDocumento(DocumentoState &e)
{
    e.xmlGerado = QStringLiteral("<NFe/>");
    e.xmlAssinado = QStringLiteral("<NFe><Signature/></NFe>");
    e.destXNome = QStringLiteral("FULANO");
    e.destCpfCnpj = QStringLiteral("12345678909");
    e.destIE = QStringLiteral("123");
    e.destIndIEDest = QStringLiteral("1");
    e.destXLgr = e.destNro = e.destXBairro = e.destCMun = e.destXMun = e.destUF = e.destCEP = e.destCPais =
        e.destXPais = e.destFone = QStringLiteral("x");
    e.nNF = QStringLiteral("10");
    e.serie = QStringLiteral("2");
    e.infCplMensagem = QStringLiteral("info");
    e.chaveAcesso = QStringLiteral("3526");
    e.produtos = QList<ProdutoItem>{item({{QStringLiteral("codigo"), QStringLiteral("1")}})};
    e.pagamentos = {
        {{QStringLiteral("tPag"), QStringLiteral("01")}, {QStringLiteral("vPag"), QStringLiteral("5")}}};
    // Totals are set to non-zero values so verificarLimpos can tell a cleared field from an
    // untouched default, and crt is moved off its default of 3 for the same reason.
    e.vNF = 50;
    e.vFrete = 5;
    e.vDesc = 1;
    e.crt = 1;
    // What the reset keeps
    e.certificadoPath = QStringLiteral("/cert.pfx");
    e.notasFiscaisPath = QStringLiteral("/notas");
    e.tpAmb = 2;
    e.csc = QStringLiteral("CSC");
    e.idToken = QStringLiteral("000001");
    e.ipServer = QStringLiteral("http://127.0.0.1");
    e.emitCNPJ = QStringLiteral("11222333000181");
    e.emitXLgr = QStringLiteral("RUA A");
    e.respTecCNPJ = QStringLiteral("99");
    // excChave is a plain QString rather than an optional, and the reset is expected to keep it.
    e.excChave = QStringLiteral("chave");
    // cNF survives the reset, unlike nNF and serie.
    e.cNF = QStringLiteral("87654321");
}

void verificarMantidos(const DocumentoState &e)
{
    // Each expected value is the one preencherDocumento stored, so a reset that touched any of
    // these fails the matching comparison.
    QCOMPARE(e.certificadoPath, std::optional<QString>(QStringLiteral("/cert.pfx")));
    QCOMPARE(e.notasFiscaisPath, std::optional<QString>(QStringLiteral("/notas")));
    QCOMPARE(e.tpAmb, 2);
    QCOMPARE(e.csc, std::optional<QString>(QStringLiteral("CSC")));
    QCOMPARE(e.idToken, std::optional<QString>(QStringLiteral("000001")));
    QCOMPARE(e.ipServer, std::optional<QString>(QStringLiteral("http://127.0.0.1")));
    QCOMPARE(e.emitCNPJ, std::optional<QString>(QStringLiteral("11222333000181")));
    QCOMPARE(e.emitXLgr, std::optional<QString>(QStringLiteral("RUA A")));
    QCOMPARE(e.respTecCNPJ, std::optional<QString>(QStringLiteral("99")));
    QCOMPARE(e.excChave, QStringLiteral("chave"));
    QCOMPARE(e.cNF, std::optional<QString>(QStringLiteral("87654321")));
}

void verificarLimpos(const DocumentoState &e)
{
    // Each pointer is to a std::optional<QString>, and each must be absent after the reset, not
    // merely empty.
    for (const auto *campo :
         {&e.xmlGerado,     &e.xmlAssinado, &e.destXNome, &e.destCpfCnpj,    &e.destIE,
          &e.destIndIEDest, &e.destXLgr,    &e.destNro,   &e.destXBairro,    &e.destCMun,
          &e.destXMun,      &e.destUF,      &e.destCEP,   &e.destCPais,      &e.destXPais,
          &e.destFone,      &e.nNF,         &e.serie,     &e.infCplMensagem, &e.chaveAcesso})
        QVERIFY(!campo->has_value());
    QVERIFY(!e.produtos.has_value());
    QVERIFY(e.pagamentos.isEmpty());
    QVERIFY(!e.vNF && !e.vFrete && !e.vDesc);
    // crt returns to its default of 3 after preencherDocumento set it to 1.
    QCOMPARE(e.crt, 3);
}

using AcaoNoEstado = std::function<void(DocumentoState &)>;

// A one-field setter's row: the setter called with `valor` on a new state of model `Estado`, and the
// same value stored directly into `campo` of another.
template <class Estado, class Classe, class Parametro, class Dono, class Campo>
void linhaSetter(const char *nome, void (Classe::*setter)(Parametro), Campo Dono::*campo,
                 const std::decay_t<Parametro> &valor)
{
    // Estado picks the model to cast to, so a row built for NfeState must run against an NfeState;
    // the bool column carries that choice to the test slot. Both lambdas capture valor by copy, so
    // the row stays valid after this function returns.
    const AcaoNoEstado pelaSetter = [=](DocumentoState &e) { (static_cast<Estado &>(e).*setter)(valor); };
    const AcaoNoEstado direto = [=](DocumentoState &e) { static_cast<Estado &>(e).*campo = valor; };
    // The columns are, in order, nfe, setter and direto, as declared in
    // setterDeUmCampoGuardaSoNele_data.
    QTest::newRow(nome) << std::is_same_v<Estado, NfeState> << pelaSetter << direto;
}

} // namespace

// Lets std::function<void(DocumentoState &)> travel in a QTest data column; without it addColumn
// and QFETCH cannot hold the type.
Q_DECLARE_METATYPE(AcaoNoEstado)

class TstEstados : public QObject
{
    Q_OBJECT
private slots:
    // A copy for work away from the window's thread holds every field; handing it back stores them all
    // and notifies once, and the copy has nobody listening.
    void copiaEAssuncao()
    {
        NfeState nfe;
        nfe.emitXNome = QStringLiteral("LOJA");
        nfe.notasFiscaisPath = QStringLiteral("/notas");
        nfe.produtos = QList<ProdutoItem>{{{QStringLiteral("codigo"), QStringLiteral("1")}}};
        nfe.vOutro = 2.5;
        nfe.modFrete = QStringLiteral("1");
        nfe.tpAmb = 2;
        // The spy watches only the original, so any count here comes from assumir and not from
        // work on the copy.
        QSignalSpy avisos(&nfe, &DocumentoState::changed);
        // copia returns the base type, but the object is of the same model, which the dynamic_cast
        // relies on; a reference cast to the wrong model would throw std::bad_cast.
        std::unique_ptr<DocumentoState> copia = nfe.copia();
        auto &outra = dynamic_cast<NfeState &>(*copia);
        QCOMPARE(outra.emitXNome, nfe.emitXNome);
        QCOMPARE(outra.produtos->size(), 1);
        QCOMPARE(outra.vOutro, 2.5);
        QCOMPARE(outra.modFrete, QStringLiteral("1"));
        // Setter calls on the copy reach neither the original's fields nor its listeners, as the
        // next two checks show.
        outra.setNumeracao(QStringLiteral("9"), QStringLiteral("2"));
        // Resetting vOutro makes it absent in the copy; after assumir, that absence replaces the
        // 2.5 in the original.
        outra.vOutro.reset();
        outra.setTransporte(Transporte{.modFrete = QStringLiteral("0")});
        QCOMPARE(avisos.count(), 0);
        QCOMPARE(nfe.nNF, std::nullopt);

        // assumir takes the copy's document fields in one step and emits changed once, not once
        // per field.
        nfe.assumir(outra);
        QCOMPARE(avisos.count(), 1);
        QCOMPARE(*nfe.nNF, QStringLiteral("9"));
        QCOMPARE(nfe.vOutro, std::nullopt);
        QCOMPARE(nfe.modFrete, QStringLiteral("0"));
        // notasFiscaisPath was not touched on the copy and is still the original's.
        QCOMPARE(*nfe.notasFiscaisPath, QStringLiteral("/notas"));

        NfceState nfce;
        nfce.qrCode = QStringLiteral("qr");
        nfce.urlBaseQrCode = QStringLiteral("https://exemplo");
        std::unique_ptr<DocumentoState> copiaNfce = nfce.copia();
        auto &c = dynamic_cast<NfceState &>(*copiaNfce);
        QCOMPARE(*c.qrCode, QStringLiteral("qr"));
        // Set on the copy only; the original sees it after assumir.
        c.setRetornoXml(QStringLiteral("<nfeProc/>"));
        nfce.assumir(c);
        QCOMPARE(*nfce.retornoXml, QStringLiteral("<nfeProc/>"));
        // urlBaseQrCode is kept across the copy and the return.
        QCOMPARE(nfce.urlBaseQrCode, QStringLiteral("https://exemplo"));
    }

    // A copy handed back brings its document, never its settings: what the settings screen saved while
    // the copy was away stays (both models).
    void devolucaoMantemAConfiguracao_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::newRow("NFC-e") << false;
        QTest::newRow("NF-e") << true;
    }
    void devolucaoMantemAConfiguracao()
    {
        QFETCH(bool, nfe);
        NfceState nfce;
        NfeState nfeState;
        // Both models are built in every row and the base reference picks one, so the rest of the
        // test runs through DocumentoState only.
        DocumentoState &estado = nfe ? static_cast<DocumentoState &>(nfeState) : nfce;
        preencherDocumento(estado);
        estado.portaServer = QStringLiteral("5000");
        // portaServer is set before the copy, so the copy holds 5000 while the original later
        // moves to 5099.
        std::unique_ptr<DocumentoState> copia = estado.copia();

        // Saved meanwhile, as "SALVAR CONFIGURAÇÕES" does.
        estado.setipServer(QStringLiteral("http://10.0.0.2"));
        estado.setportaServer(QStringLiteral("5099"));
        estado.setTpAmb(1);
        estado.setCSC(QStringLiteral("CSC-NOVO"));
        estado.setIdToken(QStringLiteral("000009"));
        estado.setCSCHomo(QStringLiteral("HOMO-NOVO"));
        estado.setIdTokenHomo(QStringLiteral("000010"));
        estado.setCertificadoTipo(2);
        estado.setCertificadoA3ID(QStringLiteral("A3-NOVO"));
        estado.setCertificado(QStringLiteral("/novo.pfx"), QStringLiteral("nova"));
        estado.setnotasFiscaisPath(QStringLiteral("/notas-novas"));

        // The work on the copy: a new document, with the environment and CSC pair it noted.
        copia->setDocSegurancaHomo(QStringLiteral("321"), QStringLiteral("4"), QStringLiteral("32100001"),
                                   QStringLiteral("CSC"), QStringLiteral("000001"), 2);
        // A new XML and an emitter name are document fields, so they are expected to come back
        // with the copy.
        copia->setXmlGerado(QStringLiteral("<NFe>novo</NFe>"));
        copia->emitXNome = QStringLiteral("EMITENTE DO ARQUIVO");

        QSignalSpy avisos(&estado, &DocumentoState::changed);
        // The copy carries CSC "CSC", token "000001" and tpAmb 2 from its own work, yet after
        // assumir the original still holds the values saved meanwhile, so these settings come from
        // the receiving state.
        estado.assumir(*copia);
        QCOMPARE(avisos.count(), 1);
        // nNF, serie and cNF come from the copy's setDocSegurancaHomo call: "321", "4" and
        // "32100001".
        QCOMPARE(estado.nNF, std::optional<QString>(QStringLiteral("321")));
        QCOMPARE(estado.serie, std::optional<QString>(QStringLiteral("4")));
        QCOMPARE(estado.cNF, std::optional<QString>(QStringLiteral("32100001")));
        QCOMPARE(estado.xmlGerado, std::optional<QString>(QStringLiteral("<NFe>novo</NFe>")));
        QCOMPARE(estado.emitXNome, std::optional<QString>(QStringLiteral("EMITENTE DO ARQUIVO")));
        // From here on, each value is one saved on the original after the copy was taken.
        QCOMPARE(estado.ipServer, std::optional<QString>(QStringLiteral("http://10.0.0.2")));
        QCOMPARE(estado.portaServer, std::optional<QString>(QStringLiteral("5099")));
        QCOMPARE(estado.tpAmb, 1);
        QCOMPARE(estado.csc, std::optional<QString>(QStringLiteral("CSC-NOVO")));
        QCOMPARE(estado.idToken, std::optional<QString>(QStringLiteral("000009")));
        QCOMPARE(estado.cscHomo, std::optional<QString>(QStringLiteral("HOMO-NOVO")));
        QCOMPARE(estado.idTokenHomo, std::optional<QString>(QStringLiteral("000010")));
        QCOMPARE(estado.certificadoTipo, 2);
        QCOMPARE(estado.certificadoA3ID, std::optional<QString>(QStringLiteral("A3-NOVO")));
        QCOMPARE(estado.certificadoPath, std::optional<QString>(QStringLiteral("/novo.pfx")));
        QCOMPARE(estado.certificadoSenha, std::optional<QString>(QStringLiteral("nova")));
        QCOMPARE(estado.notasFiscaisPath, std::optional<QString>(QStringLiteral("/notas-novas")));
    }

    // Work on a copy is handed back only while the state still holds every field as the copy found it:
    // a setter or a direct store meanwhile makes the result stale; storing the same value again does not.
    void trabalhoSoVoltaSobreOMesmoEstado_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<QString>("meio");
        QTest::addColumn<bool>("vigente");
        // Seven rows per model: three where the state is unchanged or rewritten with the same
        // value, and four where some field differs from the snapshot.
        for (const bool nfe : {false, true}) {
            const char *modelo = nfe ? "NF-e" : "NFC-e";
            QTest::addRow("%s, nada muda", modelo) << nfe << "nada" << true;
            QTest::addRow("%s, nada muda, totais NaN", modelo) << nfe << "NaN" << true;
            QTest::addRow("%s, o mesmo valor de novo", modelo) << nfe << "mesmo valor" << true;
            QTest::addRow("%s, configuração salva", modelo) << nfe << "setter" << false;
            QTest::addRow("%s, guardado direto", modelo) << nfe << "direto" << false;
            QTest::addRow("%s, outro documento", modelo) << nfe << "xml" << false;
            QTest::addRow("%s, campo do modelo", modelo) << nfe << "proprio" << false;
        }
    }
    void trabalhoSoVoltaSobreOMesmoEstado()
    {
        QFETCH(bool, nfe);
        QFETCH(QString, meio);
        QFETCH(bool, vigente);
        NfceState nfce;
        NfeState nfeState;
        DocumentoState &estado = nfe ? static_cast<DocumentoState &>(nfeState) : nfce;
        preencherDocumento(estado);
        // NaN never compares equal to itself with ==, so this row checks that unchanged NaN totals
        // still count as the same state.
        if (meio == QLatin1String("NaN")) {
            estado.vNF = estado.vDesc = std::nan("");
            // vOutro is set through nfeState, which is the state under test only in the NF-e rows.
            nfeState.vOutro = std::nan("");
        }
        // The state as it is at this point is the snapshot that vigente compares against.
        const TrabalhoNoEstado trabalho(estado);
        // The copy is numbered 555 in series 9; whether that reaches the state depends on vigente.
        trabalho.copia()->setNumeracao(QStringLiteral("555"), QStringLiteral("9"));
        QCOMPARE(estado.nNF, std::optional<QString>(QStringLiteral("10"))); // the copy is apart

        // Each branch changes the state in one way: a same-value setter, a settings setter, a
        // direct store that bypasses setters, a document setter, or a field only one model has;
        // "nada" and "NaN" take no branch.
        if (meio == QLatin1String("mesmo valor"))
            estado.setTpAmb(estado.tpAmb);
        else if (meio == QLatin1String("setter"))
            estado.setportaServer(QStringLiteral("5099"));
        else if (meio == QLatin1String("direto"))
            estado.cNF = QStringLiteral("11111111");
        else if (meio == QLatin1String("xml"))
            estado.setXmlGerado(QStringLiteral("<NFe>outro</NFe>"));
        else if (meio == QLatin1String("proprio")) {
            if (nfe)
                nfeState.modFrete = QStringLiteral("1");
            else
                nfce.qrCode = QStringLiteral("outro qr");
        }

        // vigente and devolver must agree; on a stale state devolver returns false, emits nothing
        // and leaves nNF at the "10" from preencherDocumento.
        QCOMPARE(trabalho.vigente(), vigente);
        QSignalSpy avisos(&estado, &DocumentoState::changed);
        QCOMPARE(trabalho.devolver(), vigente);
        QCOMPARE(avisos.count(), vigente ? 1 : 0);
        QCOMPARE(estado.nNF, std::optional<QString>(vigente ? QStringLiteral("555") : QStringLiteral("10")));
    }

    void padroesNfce()
    {
        // A fresh NfceState has certificate type 1, environment 1, CRT 3, no document data and
        // fixed values for the cancellation-event fields.
        NfceState e;
        QCOMPARE(e.certificadoTipo, 1);
        QCOMPARE(e.tpAmb, 1);
        QCOMPARE(e.crt, 3);
        QVERIFY(e.pagamentos.isEmpty());
        QVERIFY(!e.produtos && !e.cNF && !e.chaveAcesso && !e.qrCode && !e.vNF && !e.emitCNPJ && !e.csc);
        QCOMPARE(e.idLote, QStringLiteral("1"));
        QCOMPARE(e.cOrgao, QStringLiteral("35"));
        QCOMPARE(e.tpEvento, QStringLiteral("110111"));
        QCOMPARE(e.nSeqEvento, QStringLiteral("1"));
        QCOMPARE(e.verEvento, QStringLiteral("1.00"));
        QCOMPARE(e.versaoDetEvento, QStringLiteral("1.00"));
        QCOMPARE(e.descEvento, QStringLiteral("Cancelamento"));
        QVERIFY(e.excChave.isEmpty() && e.excProtocolo.isEmpty() && e.excJustificativa.isEmpty() &&
                e.idEvento.isEmpty() && e.dhEvento.isEmpty());
    }

    void padroesNfe()
    {
        NfeState e;
        // These seven indicators start at 1; resetNfe checks that they return to 1 after being
        // zeroed.
        for (int v : {e.tpNF, e.idDest, e.tpImp, e.tpEmis, e.finNFe, e.indFinal, e.indPres})
            QCOMPARE(v, 1);
        QCOMPARE(e.indIntermed, 0);
        QCOMPARE(e.procEmi, 0);
        QCOMPARE(e.crt, 3);
        QCOMPARE(e.tpAmb, 1);
        QCOMPARE(e.modFrete, QStringLiteral("9"));
        QVERIFY(e.notasReferenciadas.isEmpty());
        QVERIFY(e.pagamentos.isEmpty());
        QVERIFY(!e.indInterRespTecCnpj && !e.indInteridToken && !e.vBC && !e.vNF && !e.transpXNome);
    }

    void settersNotificamUmaVez()
    {
        NfceState c;
        NfeState n;
        // end is captured by reference in the lambdas; it outlives them because every case runs
        // inside this slot.
        const Endereco end{.xLgr = QStringLiteral("RUA"), .nro = QStringLiteral("1")};
        // Builds the list for either model from the base pointer, so each common setter is checked
        // on both NfceState and NfeState.
        const auto comuns = [&end](DocumentoState *e) {
            return QList<Caso>{
                {"setCertificadoTipo", [e] { e->setCertificadoTipo(2); }},
                {"setCertificadoA3ID", [e] { e->setCertificadoA3ID(QStringLiteral("A3")); }},
                {"setCertificadoPath", [e] { e->setCertificadoPath(QStringLiteral("/c.pfx")); }},
                {"setCertificado",
                 [e] { e->setCertificado(QStringLiteral("/c.pfx"), QStringLiteral("senha")); }},
                {"setnotasFiscaisPath", [e] { e->setnotasFiscaisPath(QStringLiteral("/n")); }},
                {"setipServer", [e] { e->setipServer(QStringLiteral("http://h")); }},
                {"setportaServer", [e] { e->setportaServer(QStringLiteral("5000")); }},
                {"setTpAmb", [e] { e->setTpAmb(2); }},
                {"setCSC", [e] { e->setCSC(QStringLiteral("c")); }},
                {"setIdToken", [e] { e->setIdToken(QStringLiteral("t")); }},
                {"setCSCHomo", [e] { e->setCSCHomo(QStringLiteral("ch")); }},
                {"setIdTokenHomo", [e] { e->setIdTokenHomo(QStringLiteral("th")); }},
                {"setXmlGerado", [e] { e->setXmlGerado(QStringLiteral("<a/>")); }},
                {"setXmlAssinado", [e] { e->setXmlAssinado(QStringLiteral("<b/>")); }},
                {"setExcChave", [e] { e->setExcChave(QStringLiteral("k")); }},
                {"setExcProtocolo", [e] { e->setExcProtocolo(QStringLiteral("p")); }},
                {"setExcJustificativa", [e] { e->setExcJustificativa(QStringLiteral("j")); }},
                {"setEmitente",
                 [e] { e->setEmitente(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")); }},
                {"setEnderEmit", [e, &end] { e->setEnderEmit(end); }},
                {"setConsumidor",
                 [e] {
                     e->setConsumidor(QStringLiteral("n"), QStringLiteral("d"), QStringLiteral("i"),
                                      QStringLiteral("9"));
                 }},
                {"setEnderDest", [e, &end] { e->setEnderDest(end); }},
                {"setNumeracao",
                 [e] { e->setNumeracao(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("x")); }},
                {"setCNF", [e] { e->setCNF(QStringLiteral("1")); }},
                {"setDocSegurancaProd",
                 [e] {
                     e->setDocSegurancaProd(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"),
                                            QStringLiteral("c"), QStringLiteral("t"), 1);
                 }},
                {"setDocSegurancaHomo",
                 [e] {
                     e->setDocSegurancaHomo(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"),
                                            QStringLiteral("c"), QStringLiteral("t"), 2);
                 }},
                {"setCRT", [e] { e->setCRT(1); }},
                {"setRespTec",
                 [e] {
                     e->setRespTec(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                   QStringLiteral("4"));
                 }},
                {"setInfCplMensagem", [e] { e->setInfCplMensagem(QStringLiteral("m")); }},
                {"setProdutos", [e] { e->setProdutos({}); }},
                {"setPagamentos", [e] { e->setPagamentos({}); }},
                {"setRetornoDiagnostico", [e] { e->setRetornoDiagnostico({}); }},
                {"prepararDadosCancelamento", [e] { e->prepararDadosCancelamento(); }},
                {"gerarChaveAcesso", [e] { e->gerarChaveAcesso(); }},
            };
        };
        // The common cases share one state in list order, so gerarChaveAcesso runs after the
        // emitter and numbering setters; semNotificacao shows that without a CNPJ it emits
        // nothing.
        verificarNotificacoes(c, comuns(&c), 1);
        // Members that only NfceState has, plus that model's reset.
        verificarNotificacoes(c,
                              {{"setRetornoXml", [&] { c.setRetornoXml(QStringLiteral("<r/>")); }},
                               {"setTotaisOpcionais", [&] { c.setTotaisOpcionais(1, 2, 3, 4); }},
                               {"setTotaisFiscais", [&] { c.setTotaisFiscais(10); }},
                               {"resetParaNovaImportacao", [&] { c.resetParaNovaImportacao(); }}},
                              1);
        verificarNotificacoes(n, comuns(&n), 1);
        // NfeState's own members; here setTotaisFiscais takes a struct, unlike the NFC-e overload
        // called with numbers.
        verificarNotificacoes(
            n,
            {{"setNaturezaOperacao", [&] { n.setNaturezaOperacao(QStringLiteral("VENDA")); }},
             {"setTpNF", [&] { n.setTpNF(0); }},
             {"setIdDest", [&] { n.setIdDest(2); }},
             {"setTpImp", [&] { n.setTpImp(2); }},
             {"setTpEmis", [&] { n.setTpEmis(2); }},
             {"setFinNFe", [&] { n.setFinNFe(4); }},
             {"setIndFinal", [&] { n.setIndFinal(0); }},
             {"setIndPres", [&] { n.setIndPres(5); }},
             {"setIndIntermed", [&] { n.setIndIntermed(1); }},
             {"setProcEmi", [&] { n.setProcEmi(3); }},
             {"setIndInterRespTecCnpj", [&] { n.setIndInterRespTecCnpj(QStringLiteral("1")); }},
             {"setIndInteridToken", [&] { n.setIndInteridToken(QStringLiteral("2")); }},
             {"setTotaisFiscais", [&] { n.setTotaisFiscais({}); }},
             {"setTransporte", [&] { n.setTransporte({}); }},
             {"adicionarNotaReferenciada", [&] { n.adicionarNotaReferenciada({}); }},
             {"resetParaNovaImportacao", [&] { n.resetParaNovaImportacao(); }}},
            1);
    }

    // A setter of one field stores the value given, unchanged, in its own field and in no other.
    void setterDeUmCampoGuardaSoNele_data()
    {
        QTest::addColumn<bool>("nfe");
        QTest::addColumn<AcaoNoEstado>("setter");
        QTest::addColumn<AcaoNoEstado>("direto");
        // The blanks around the text check that setters store the value as given, without
        // trimming.
        const std::optional<QString> texto = QStringLiteral(" Valor ");
        linhaSetter<NfceState>("setCertificadoTipo", &DocumentoState::setCertificadoTipo,
                               &DocumentoState::certificadoTipo, 2);
        linhaSetter<NfceState>("setCertificadoA3ID", &DocumentoState::setCertificadoA3ID,
                               &DocumentoState::certificadoA3ID, texto);
        linhaSetter<NfceState>("setCertificadoPath", &DocumentoState::setCertificadoPath,
                               &DocumentoState::certificadoPath, texto);
        linhaSetter<NfceState>("setnotasFiscaisPath", &DocumentoState::setnotasFiscaisPath,
                               &DocumentoState::notasFiscaisPath, texto);
        linhaSetter<NfceState>("setipServer", &DocumentoState::setipServer, &DocumentoState::ipServer, texto);
        linhaSetter<NfceState>("setportaServer", &DocumentoState::setportaServer,
                               &DocumentoState::portaServer, texto);
        linhaSetter<NfceState>("setTpAmb", &DocumentoState::setTpAmb, &DocumentoState::tpAmb, 2);
        linhaSetter<NfceState>("setCSC", &DocumentoState::setCSC, &DocumentoState::csc, texto);
        linhaSetter<NfceState>("setIdToken", &DocumentoState::setIdToken, &DocumentoState::idToken, texto);
        linhaSetter<NfceState>("setCSCHomo", &DocumentoState::setCSCHomo, &DocumentoState::cscHomo, texto);
        linhaSetter<NfceState>("setIdTokenHomo", &DocumentoState::setIdTokenHomo,
                               &DocumentoState::idTokenHomo, texto);
        linhaSetter<NfceState>("setXmlGerado", &DocumentoState::setXmlGerado, &DocumentoState::xmlGerado,
                               texto);
        linhaSetter<NfceState>("setXmlAssinado", &DocumentoState::setXmlAssinado,
                               &DocumentoState::xmlAssinado, texto);
        // The exc* fields are plain QString, so the value is passed unwrapped.
        linhaSetter<NfceState>("setExcChave", &DocumentoState::setExcChave, &DocumentoState::excChave,
                               *texto);
        linhaSetter<NfceState>("setExcProtocolo", &DocumentoState::setExcProtocolo,
                               &DocumentoState::excProtocolo, *texto);
        linhaSetter<NfceState>("setExcJustificativa", &DocumentoState::setExcJustificativa,
                               &DocumentoState::excJustificativa, *texto);
        linhaSetter<NfceState>("setCNF", &DocumentoState::setCNF, &DocumentoState::cNF, texto);
        linhaSetter<NfceState>("setCRT", &DocumentoState::setCRT, &DocumentoState::crt, 1);
        linhaSetter<NfceState>("setInfCplMensagem", &DocumentoState::setInfCplMensagem,
                               &DocumentoState::infCplMensagem, texto);
        // One-entry lists differ from the default: absent produtos and empty pagamentos.
        const QList<ProdutoItem> produtos{{{QStringLiteral("codigo"), QStringLiteral("7")}}};
        linhaSetter<NfceState>("setProdutos", &DocumentoState::setProdutos, &DocumentoState::produtos,
                               produtos);
        linhaSetter<NfceState>("setChaveAcesso", &DocumentoState::setChaveAcesso,
                               &DocumentoState::chaveAcesso, texto);
        const QList<PagamentoItem> pagamentos{{{QStringLiteral("tPag"), QStringLiteral("03")}}};
        linhaSetter<NfceState>("setPagamentos", &DocumentoState::setPagamentos, &DocumentoState::pagamentos,
                               pagamentos);
        linhaSetter<NfceState>("setRetornoXml", &NfceState::setRetornoXml, &NfceState::retornoXml, texto);
        linhaSetter<NfeState>("setNaturezaOperacao", &NfeState::setNaturezaOperacao,
                              &NfeState::naturezaOperacao, texto);
        // Each NF-e row uses a value away from the field's default, for example 0 for tpNF, whose
        // default is 1; a default value would trip the guard in the test slot.
        linhaSetter<NfeState>("setTpNF", &NfeState::setTpNF, &NfeState::tpNF, 0);
        linhaSetter<NfeState>("setIdDest", &NfeState::setIdDest, &NfeState::idDest, 2);
        linhaSetter<NfeState>("setTpImp", &NfeState::setTpImp, &NfeState::tpImp, 2);
        linhaSetter<NfeState>("setTpEmis", &NfeState::setTpEmis, &NfeState::tpEmis, 9);
        linhaSetter<NfeState>("setFinNFe", &NfeState::setFinNFe, &NfeState::finNFe, 4);
        linhaSetter<NfeState>("setIndFinal", &NfeState::setIndFinal, &NfeState::indFinal, 0);
        linhaSetter<NfeState>("setIndPres", &NfeState::setIndPres, &NfeState::indPres, 5);
        linhaSetter<NfeState>("setIndIntermed", &NfeState::setIndIntermed, &NfeState::indIntermed, 1);
        linhaSetter<NfeState>("setProcEmi", &NfeState::setProcEmi, &NfeState::procEmi, 3);
        linhaSetter<NfeState>("setIndInterRespTecCnpj", &NfeState::setIndInterRespTecCnpj,
                              &NfeState::indInterRespTecCnpj, texto);
        linhaSetter<NfeState>("setIndInteridToken", &NfeState::setIndInteridToken, &NfeState::indInteridToken,
                              texto);
    }
    void setterDeUmCampoGuardaSoNele()
    {
        QFETCH(bool, nfe);
        QFETCH(AcaoNoEstado, setter);
        QFETCH(AcaoNoEstado, direto);
        std::unique_ptr<DocumentoState> estado;
        if (nfe)
            estado = std::make_unique<NfeState>();
        else
            estado = std::make_unique<NfceState>();
        // esperado starts as a copy of the default state and gets the value by direct store, so
        // mesmosCampos, comparing all fields, shows that the setter touched only that one.
        const std::unique_ptr<DocumentoState> esperado = estado->copia();
        direto(*esperado);
        // Guards the row itself: if the row's value were the field's default, the later equality
        // would prove nothing.
        QVERIFY2(!estado->mesmosCampos(*esperado), "o valor da linha é o padrão do campo");
        QSignalSpy avisos(estado.get(), &DocumentoState::changed);
        setter(*estado);
        QVERIFY(estado->mesmosCampos(*esperado));
        // Exactly one notification per setter call.
        QCOMPARE(avisos.count(), 1);
    }

    void semNotificacao()
    {
        NfceState c;
        NfeState n;
        // One CSOSN 900 item with a base of 10, so sincronizarTotaisIcmsItens has something to
        // store.
        n.produtos = QList<ProdutoItem>{item({{QStringLiteral("csosn"), QStringLiteral("900")},
                                              {QStringLiteral("vBCICMS"), QStringLiteral("10")}})};
        // Direct stores bypass the setters and emit nothing, and generation calls that lack their
        // inputs emit nothing as well.
        verificarNotificacoes(c,
                              {{"armazenamento direto",
                                [&] {
                                    c.emitCNPJ = QStringLiteral("1");
                                    c.tpAmb = 2;
                                }},
                               {"chave sem CNPJ", [&] { c.gerarChaveAcesso(); }},
                               {"QR code sem chave", [&] { c.gerarQrCode(1, 1); }}},
                              0);
        // Neither call emits, yet sincronizarTotaisIcmsItens still stores vBC, as the check after
        // the list shows.
        verificarNotificacoes(n,
                              {{"sincronizarTotaisIcmsItens", [&] { n.sincronizarTotaisIcmsItens(); }},
                               {"calcularTotais", [&] { n.calcularTotais(); }},
                               {"gerarQrCode sem CSC",
                                [&] {
                                    // Key and token are present but csc is not, so gerarQrCode
                                    // lacks the production pair and emits nothing.
                                    n.chaveAcesso = QStringLiteral("1");
                                    n.idToken = QStringLiteral("t");
                                    n.gerarQrCode(1, 1);
                                }}},
                              0);
        // The base of the single CSOSN 900 item, stored without a notification.
        QCOMPARE(n.vBC, std::optional<double>(10));
        n.csc = QStringLiteral("c");
        // With csc now set, the same call produces a QR code and notifies once.
        verificarNotificacoes(n, {{"gerarQrCode completo", [&] { n.gerarQrCode(1, 1); }}}, 1);
    }

    void valoresGuardadosSemAlteracao()
    {
        NfceState c;
        // Blanks and a formatted CPF are stored as given; an empty QString is passed as the third
        // argument.
        c.setConsumidor(QStringLiteral("  joão  "), QStringLiteral("123.456.789-09"), QString(),
                        QStringLiteral("x"));
        QCOMPARE(c.destXNome, std::optional<QString>(QStringLiteral("  joão  ")));
        QCOMPARE(c.destCpfCnpj, std::optional<QString>(QStringLiteral("123.456.789-09")));
        // Only the members named in the designated initializer are given; the others stay unset in
        // the Endereco.
        c.setEnderEmit({.xLgr = QStringLiteral("RUA B"), .fone = QStringLiteral("(11) 1234")});
        QCOMPARE(c.emitXLgr, std::optional<QString>(QStringLiteral("RUA B")));
        QVERIFY(!c.emitCPais.has_value()); // not given, absent
        // setDocSegurancaHomo writes the homologation CSC and environment 2 but leaves the
        // production csc absent.
        c.setDocSegurancaHomo(QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("CH"), QStringLiteral("TH"), 2);
        QCOMPARE(c.cscHomo, std::optional<QString>(QStringLiteral("CH")));
        QVERIFY(!c.csc.has_value());
        QCOMPARE(c.tpAmb, 2);
        // The first two arguments land in vDesc and vFrete; the other two are not checked here.
        c.setTotaisOpcionais(2, 5, 7, 9);
        QCOMPARE(c.vDesc, std::optional<double>(2));
        QCOMPARE(c.vFrete, std::optional<double>(5));
        // A std::nullopt argument still leaves vNF present at 0 rather than absent.
        c.setTotaisFiscais(std::nullopt, 3);
        QCOMPARE(c.vNF, std::optional<double>(0));

        // The payments are copied: a change made by the caller afterwards does not reach the state.
        QList<PagamentoItem> pagamentos{{{QStringLiteral("tPag"), QStringLiteral("01")}}};
        c.setPagamentos(pagamentos);
        // A change to the caller's list after the call must not show in c.pagamentos.
        pagamentos[0][QStringLiteral("tPag")] = QStringLiteral("03");
        QCOMPARE(c.pagamentos.first().value(QStringLiteral("tPag")), QStringLiteral("01"));

        NfeState n;
        // Struct members that are not named, such as vST, stay absent in the state.
        n.setTotaisFiscais({.vBC = 1, .vICMS = 5, .vNF = 9, .vProd = 100, .vSeg = 2});
        QCOMPARE(n.vBC, std::optional<double>(1));
        QCOMPARE(n.vNF, std::optional<double>(9));
        QCOMPARE(n.vSeg, std::optional<double>(2));
        QVERIFY(!n.vST.has_value());
        // A Transporte with three members; setTransporte stores each in the matching NfeState
        // field.
        Transporte t;
        t.modFrete = QStringLiteral("0");
        t.transpXNome = QStringLiteral("TRANSP");
        t.pesoB = QStringLiteral("1.5");
        n.setTransporte(t);
        QCOMPARE(n.modFrete, QStringLiteral("0"));
        QCOMPARE(n.transpXNome, std::optional<QString>(QStringLiteral("TRANSP")));
        QCOMPARE(n.pesoB, std::optional<QString>(QStringLiteral("1.5")));
    }

    void resetNfce()
    {
        NfceState e;
        preencherDocumento(e);
        // Fields that only NfceState has, which its reset also clears.
        e.retornoXml = QStringLiteral("<nfeProc/>");
        e.qrCode = QStringLiteral("https://qr");
        // Clears the document, keeps the settings and restores crt to 3.
        e.resetParaNovaImportacao();
        verificarLimpos(e);
        verificarMantidos(e);
        QVERIFY(!e.retornoXml && !e.qrCode);
    }

    void resetNfe()
    {
        NfeState e;
        preencherDocumento(e);
        e.naturezaOperacao = QStringLiteral("VENDA");
        // The indicators are moved off their defaults so the checks after the reset can show them
        // restored.
        e.tpNF = e.idDest = e.tpImp = e.tpEmis = e.finNFe = e.indFinal = e.indPres = 0;
        e.indIntermed = e.procEmi = 3;
        e.indInterRespTecCnpj = QStringLiteral("1");
        e.indInteridToken = QStringLiteral("2");
        // Every total in the struct is set to 1, so a cleared total is visible after the reset.
        e.setTotaisFiscais({.vBC = 1,
                            .vBCST = 1,
                            .vCOFINS = 1,
                            .vDesc = 1,
                            .vFrete = 1,
                            .vII = 1,
                            .vIPI = 1,
                            .vNF = 1,
                            .vOutro = 1,
                            .vPIS = 1,
                            .vST = 1,
                            .vSeg = 1});
        e.notasReferenciadas = {{{QStringLiteral("tipo"), QStringLiteral("BA02")}}};
        Transporte t;
        t.modFrete = QStringLiteral("1");
        t.transpXNome = QStringLiteral("TRANSPORTADORA");
        t.qVol = QStringLiteral("3");
        e.setTransporte(t);

        // The NF-e reset also clears naturezaOperacao, the indicators, the totals and the
        // referenced notes, but not the transport data.
        e.resetParaNovaImportacao();
        verificarLimpos(e);
        verificarMantidos(e);
        QVERIFY(!e.naturezaOperacao);
        for (int v : {e.tpNF, e.idDest, e.tpImp, e.tpEmis, e.finNFe, e.indFinal, e.indPres})
            QCOMPARE(v, 1);
        QCOMPARE(e.indIntermed, 0);
        QCOMPARE(e.procEmi, 0);
        // These two come back as present empty strings, not as absent.
        QCOMPARE(e.indInterRespTecCnpj, std::optional<QString>(QString()));
        QCOMPARE(e.indInteridToken, std::optional<QString>(QString()));
        for (const auto *total :
             {&e.vBC, &e.vBCST, &e.vST, &e.vSeg, &e.vII, &e.vIPI, &e.vPIS, &e.vCOFINS, &e.vOutro})
            QVERIFY(!total->has_value());
        QVERIFY(e.notasReferenciadas.isEmpty());
        // The previous carrier and volumes stay.
        QCOMPARE(e.modFrete, QStringLiteral("1"));
        QCOMPARE(e.transpXNome, std::optional<QString>(QStringLiteral("TRANSPORTADORA")));
        QCOMPARE(e.qVol, std::optional<QString>(QStringLiteral("3")));
    }

    void cancelamento()
    {
        NfceState c;
        // Values filled in before the call: the justification and lot are replaced, while key and
        // protocol are kept.
        c.excJustificativa = QStringLiteral("digitada antes");
        c.excChave = QStringLiteral("K");
        c.excProtocolo = QStringLiteral("P");
        c.idLote = QStringLiteral("9");
        c.prepararDadosCancelamento();
        QCOMPARE(c.excJustificativa,
                 QStringLiteral("ERRO NO PREENCHIMENTO DOS CAMPOS DA NFC-e (NOTA FISCAL)"));
        QCOMPARE(c.idEvento, QStringLiteral("1"));
        QCOMPARE(c.idLote, QStringLiteral("1"));
        QCOMPARE(c.excChave, QStringLiteral("K"));
        QCOMPARE(c.excProtocolo, QStringLiteral("P"));
        // The 25 characters match the pattern below: 19 for date and time plus 6 for the fixed
        // -03:00 offset.
        QCOMPARE(c.dhEvento.size(), 25);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}-03:00$"))
                    .match(c.dhEvento)
                    .hasMatch());

        NfeState n;
        // NF-e gets the same text with its own model name.
        n.prepararDadosCancelamento();
        QCOMPARE(n.excJustificativa, QStringLiteral("ERRO NO PREENCHIMENTO DOS CAMPOS DA NFe (NOTA FISCAL)"));
    }

    void totaisIcmsDosItens()
    {
        NfeState n;
        // Five items carry CSOSN 900 once blanks are trimmed; the CSOSN 102 item, with a base of
        // 1000, is left out of both totals.
        n.produtos = QList<ProdutoItem>{
            item({{QStringLiteral("csosn"), QStringLiteral("900")},
                  {QStringLiteral("vBCICMS"), QStringLiteral("100")},
                  {QStringLiteral("vICMS"), QStringLiteral("18")}}),
            item({{QStringLiteral("csosn"), QStringLiteral("900")},
                  {QStringLiteral("vBCICMS"), QStringLiteral("50.5")}}),
            item({{QStringLiteral("csosn"), QStringLiteral("102")},
                  {QStringLiteral("vBCICMS"), QStringLiteral("1000")},
                  {QStringLiteral("vICMS"), QStringLiteral("5")}}),
            // Read as the builders write the item: a comma decimal, blanks around the CSOSN and a
            // sub-cent amount count as the item shows them.
            item({{QStringLiteral("csosn"), QStringLiteral("900")},
                  {QStringLiteral("vBCICMS"), QStringLiteral("7,5")}}),
            item({{QStringLiteral("csosn"), QStringLiteral(" 900\n")},
                  {QStringLiteral("vBCICMS"), QStringLiteral("0.125")},
                  {QStringLiteral("vICMS"), QStringLiteral("0.125")}}),
            item({{QStringLiteral("csosn"), QStringLiteral("900")},
                  {QStringLiteral("vBCICMS"), QStringLiteral("0.125")},
                  {QStringLiteral("vICMS"), QStringLiteral("0.125")}}),
        };
        // The expected totals fit each 0.125 counted as 0.13 and "7,5" read as 7.5: vBC is 100 +
        // 50.5 + 7.5 + 0.13 + 0.13 = 158.26, and vICMS is 18 + 0.13 + 0.13 = 18.26, since an item
        // without vICMS adds nothing to it.
        const TotaisIcmsItens t = n.calcularTotaisIcmsItens();
        QCOMPARE(t.value(QStringLiteral("vBC")), 158.26);
        QCOMPARE(t.value(QStringLiteral("vICMS")), 18.26);
        // Calculating the totals stores nothing; sincronizarTotaisIcmsItens is the call that
        // writes vBC.
        QVERIFY(!n.vBC.has_value());
        n.sincronizarTotaisIcmsItens();
        QCOMPARE(n.vBC, std::optional<double>(158.26));
    }

    void totaisCalculados()
    {
        NfeState n;
        n.produtos = QList<ProdutoItem>{item({{QStringLiteral("valor"), QStringLiteral("10")},
                                              {QStringLiteral("quantidade"), QStringLiteral("3")}})};
        n.vFrete = 5;
        n.vDesc = 2;
        // vProd is valor times quantidade, 10 × 3 = 30; vNF adds freight and subtracts discount,
        // 30 + 5 − 2 = 33.
        const TotaisCalculados t = n.calcularTotais();
        QCOMPARE(t.value(QStringLiteral("vProd")), 30.0);
        QCOMPARE(t.value(QStringLiteral("vNF")), 33.0);
        QCOMPARE(t.value(QStringLiteral("vICMS")), 33.0);
        // vIBS and vCBS are written as the same products, 0.001 and 0.009 of vProd, so the
        // floating-point results compare equal.
        QCOMPARE(t.value(QStringLiteral("vIBS")), 0.001 * 30.0);
        QCOMPARE(t.value(QStringLiteral("vCBS")), 0.009 * 30.0);
        // A comma decimal counts as 0 here.
        n.produtos = QList<ProdutoItem>{item({{QStringLiteral("valor"), QStringLiteral("10,5")},
                                              {QStringLiteral("quantidade"), QStringLiteral("1")}})};
        // calcularTotais therefore parses numbers differently from calcularTotaisIcmsItens, which
        // reads "7,5" as 7.5.
        QCOMPARE(n.calcularTotais().value(QStringLiteral("vProd")), 0.0);
    }

    void referenciasDoItem()
    {
        NfeState n;
        // Builds one referenced note; a null destino leaves out the itemDestino key entirely.
        const auto ref = [](const char *tipo, const char *destino, const char *chave) {
            NotaReferenciada r{{QStringLiteral("tipo"), QLatin1String(tipo)},
                               {QStringLiteral("refNFe"), QLatin1String(chave)}};
            if (destino)
                r.insert(QStringLiteral("itemDestino"), QLatin1String(destino));
            return r;
        };
        n.notasReferenciadas = {ref("BA02", "2", "A"),     ref("BA03", "2", "B"),    ref("BA02", "1", "C"),
                                ref("BA02", nullptr, "D"), ref("BA02", "dois", "E"), ref("BA19", "2", "F"),
                                ref("BA02", "02", "G")};
        // For item 2 only A and G remain: B and F have other types, C names item 1, D has no
        // target and "dois" is not a number, while "02" reads as 2. The order follows the list.
        const QList<NotaReferenciada> doDois = n.referenciasDFeDoItem(2);
        QCOMPARE(doDois.size(), 2);
        QCOMPARE(doDois.at(0).value(QStringLiteral("refNFe")), QStringLiteral("A"));
        QCOMPARE(doDois.at(1).value(QStringLiteral("refNFe")), QStringLiteral("G"));
    }

    void chaveDoEstado()
    {
        NfceState c;
        // The CNPJ is given with punctuation, while the expected key is built from its digits
        // only.
        c.emitCNPJ = QStringLiteral("11.222.333/0001-81");
        c.serie = QStringLiteral("1");
        c.nNF = QStringLiteral("123");
        c.gerarChaveAcesso();
        // The month of the emission in São Paulo, whatever the machine's zone.
        const QDate hoje = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).date();
        // The expected key comes from the same library function, with model "65", the series
        // padded to three digits and the number padded to nine.
        const QString esperado =
            fiscal::montarChaveAcesso({QStringLiteral("11222333000181"), QStringLiteral("65"),
                                       QStringLiteral("001"), QStringLiteral("000000123"), std::nullopt},
                                      hoje);
        QCOMPARE(c.chaveAcesso, std::optional<QString>(esperado));
        // Characters 2 to 5 of the key hold the year and month of emission.
        QCOMPARE(esperado.mid(2, 4), hoje.toString(QStringLiteral("yyMM")));

        NfeState n;
        n.emitCNPJ = QStringLiteral("11222333000181");
        n.serie = QStringLiteral("0");
        n.nNF = QStringLiteral("1");
        n.tpEmis = 9;
        n.gerarChaveAcesso();
        QVERIFY(n.chaveAcesso.has_value());
        // From position 20 the key holds "55" followed by the first digits of the zero-padded
        // series.
        QCOMPARE(n.chaveAcesso->mid(20, 5), QStringLiteral("55000"));
        QCOMPARE(n.chaveAcesso->mid(34, 1), QStringLiteral("9")); // the emission type the document writes

        // Fields that make no document's numbering (an empty series) leave no key, rather than an
        // older one that names another document's file.
        n.serie = QString(); // empty counts as present
        // The key made above from serie "0" is removed here, so chaveAcesso goes from present to
        // absent.
        n.gerarChaveAcesso();
        QVERIFY(!n.chaveAcesso.has_value());

        // Without the number nothing changes and the earlier key stays.
        NfeState sem;
        sem.chaveAcesso = QStringLiteral("anterior");
        sem.emitCNPJ = QStringLiteral("1");
        sem.serie = QStringLiteral("1");
        // With nNF absent, the call keeps "anterior".
        sem.gerarChaveAcesso();
        QCOMPARE(sem.chaveAcesso, std::optional<QString>(QStringLiteral("anterior")));
    }

    void qrCodeDoEstado()
    {
        NfceState c;
        c.urlBaseQrCode = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/nfce/qrcode");
        c.chaveAcesso = QStringLiteral("35260100000000000000650010000000011123456781");
        c.tpAmb = 2;
        c.cscHomo = QStringLiteral("HOMO");
        c.idTokenHomo = QStringLiteral("000002");
        // The CPF is given with punctuation; the QR text carries only its digits in cDest.
        c.destCpfCnpj = QStringLiteral("123.456.789-09");
        // Only the homologation pair: no text.
        c.gerarQrCode(10, 1.8, QStringLiteral("2026-01-05T09:07:03-03:00"));
        // With only cscHomo and idTokenHomo set, the call leaves qrCode absent.
        QVERIFY(!c.qrCode.has_value());

        c.csc = QStringLiteral("CSCPRODUCAO123");
        c.idToken = QStringLiteral("000001");
        // A fixed dhEmi makes the text, and so the hash, the same on every run.
        c.gerarQrCode(10, 1.8, QStringLiteral("2026-01-05T09:07:03-03:00"));
        QVERIFY(c.qrCode.has_value());
        // Environment 2 is written, the hash still uses the production CSC and token.
        QVERIFY(c.qrCode->contains(QStringLiteral("&tpAmb=2&cDest=12345678909&")));
        QVERIFY(c.qrCode->contains(QStringLiteral("&cIdToken=000001&")));
        // section takes everything after the marker, so this works only while the hash is the last
        // parameter of the text.
        const QString hash = c.qrCode->section(QStringLiteral("&cHashQRCode="), 1);
        // Any change to the parameters, their order or the CSC used gives a different hash, so
        // this literal pins the whole text.
        QCOMPARE(hash, QStringLiteral("209B832307B0D5BABA32D3491FC6ECF13369E972"));

        // Without dhEmi the current time is used.
        c.gerarQrCode(10, 1.8);
        QVERIFY(QRegularExpression(QStringLiteral("&dhEmi=\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}-03:00&"))
                    .match(*c.qrCode)
                    .hasMatch());
        const QString hashAgora = c.qrCode->section(QStringLiteral("&cHashQRCode="), 1);
        // The hash is 40 upper-case hexadecimal characters.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{40}$")).match(hashAgora).hasMatch());
    }
};

// Runs the tests under a QCoreApplication with no GUI; the moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstEstados)
#include "tst_estados.moc"
