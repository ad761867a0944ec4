/*
 * Drives the NFC-e data-entry page through the test environment (Ambiente) the way an operator
 * would. Each slot sets up the shared NfceState and opens the page, either directly or through the
 * main menu. It then types, picks and clicks by object name and checks the form fields, the state,
 * the XML files in a temporary folder, snack-bar messages and open dialogs. The results of a save
 * are awaited with QTRY_ macros, which poll while the event loop runs. Data-driven slots have a
 * matching _data slot whose rows QFETCH reads back by column name.
 */
#include "fiscal/erros.h"
#include "menu/menu_principal.h"
#include "modules/entrada_dados_page.h"
#include "modules/gravacao_documento.h"
#include "modules/nfce_state.h"
#include "modules/xml_validator.h"
#include "suporte/ambiente.h"
#include "suporte/arquivos.h"
#include "suporte/interacao_formulario.h"
#include "suporte/log_capturado.h"
#include "suporte/xml_consulta.h"
#include "ui/campos.h"

#include <QDir>
#include <QtTest>

using namespace teste;

namespace {

// Expected closing sentence of infCpl with the form's default rates, 0.10 and 0.90, shown with one
// decimal. It ends the note in both environments, so the tests compare against it whole.
const QString fraseIbsCbs = QStringLiteral(
    "Destaque de IBS (0.1%) e CBS (0.9%) para fins de teste e apuração do período de transição, conforme Lei "
    "Complementar nº 214/2025. Tributos sem impacto no valor total da nota em 2026.");
// Sentence that goes into infCpl only in homologation (tpAmb 2). It comes after the operator's
// note and before the IBS/CBS sentence.
const QString fraseHomologacao = QStringLiteral("PROJETO NFC-e AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL.");

// Opens the page without the menu. qWait processes events for 10 ms so the page finishes setting
// itself up before the test reads or types into it.
EntradaDadosPage *abrir(Ambiente &amb)
{
    auto *pagina = amb.abrir<EntradaDadosPage>();
    QTest::qWait(10);
    return pagina;
}

// Lists only the names of regular files ending in .xml in the folder, so tests can count saved
// documents and compare their names.
QStringList arquivosXml(const QString &pasta)
{
    return QDir(pasta).entryList({QStringLiteral("*.xml")}, QDir::Files);
}

// A sale as an operator types it: consumer with CPF and address, number and series, an item and a
// payment through their dialogs, freight and a note.
void preencherVenda(Ambiente &amb, QWidget *p)
{
    // The punctuated CPF and CEP and the mixed-case name let salvaODocumentoNaPastaEscolhida check
    // that the XML gets digits only and upper case.
    digitar(p, "destXNome", "Maria da Silva & Filhos");
    digitar(p, "destCpfCnpj", "123.456.789-09");
    digitar(p, "destXLgr", "Rua das Flores");
    digitar(p, "destNro", "100");
    digitar(p, "destXBairro", "Centro");
    digitar(p, "destCMun", "3550308");
    digitar(p, "destXMun", "São Paulo");
    digitar(p, "destUF", "SP");
    digitar(p, "destCEP", "01001-000");
    digitar(p, "emitXLgr", "Avenida Paulista");
    digitar(p, "emitNro", "1000");
    digitar(p, "emitXBairro", "Bela Vista");
    digitar(p, "emitCMun", "3550308");
    digitar(p, "emitXMun", "São Paulo");
    digitar(p, "emitUF", "SP");
    digitar(p, "emitCEP", "01310-100");
    digitar(p, "nNF", "000123");
    digitar(p, "serie", "1");
    digitar(p, "cNF", "10203040");
    clicar(p, "adicionarProduto");
    // The quantity of 3 and the comma price 0,75 give a product total of 2.25. Adding the freight
    // of 5.00 below gives 7.25, which is why the payment is 7.25.
    responderDialogo(amb, {{"dialogo_codigo", "P001"},
                           {"dialogo_descricao", "Pão francês"},
                           {"dialogo_ncm", "1905.90.90"},
                           {"dialogo_quantidade", "3"},
                           {"dialogo_valor", "0,75"}});
    clicar(p, "adicionarPagamento");
    responderDialogo(amb, {{"dialogo_vPag", "7.25"}});
    digitar(p, "vFrete", "5.00");
    digitar(p, "observacao", "Entrega no balcão");
}

} // namespace

// Each private slot is one test case, run in declaration order by QTEST_MAIN. No state is shared
// between slots, because every slot builds its own Ambiente.
class TstEntradaDadosPage : public QObject
{
    Q_OBJECT
private slots:
    // The guard step of the save: an error of the check itself goes to the debug console as
    // "Erro ao verificar arquivo existente: " and the error, and the file is written all the same.
    void erroNaVerificacaoVaiAoLogEAGravacaoSegue_data()
    {
        // tipo selects what the guard throws: 0 an application error, 1 a standard exception,
        // anything else a non-exception value.
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("linha");
        QTest::newRow("erro da aplicação")
            << 0 << QStringLiteral("Erro ao verificar arquivo existente: Exception: disco indisponível");
        QTest::newRow("erro da plataforma")
            << 1 << QStringLiteral("Erro ao verificar arquivo existente: std::bad_alloc");
        // A thrown int carries no text, so the log falls back to "erro desconhecido".
        QTest::newRow("erro sem texto")
            << 2 << QStringLiteral("Erro ao verificar arquivo existente: erro desconhecido");
    }
    void erroNaVerificacaoVaiAoLogEAGravacaoSegue()
    {
        QFETCH(int, tipo);
        QFETCH(QString, linha);
        Ambiente amb;
        auto *p = abrir(amb);
        const QString caminho = amb.pastaTemporaria.filePath(QStringLiteral("Nfe1.xml"));
        // A previous file already sits at the target path, so the test can prove it was
        // overwritten even though the check failed.
        escrever(caminho, "<NFe>anterior</NFe>");
        // Stands in for the check for an already transmitted file: instead of returning the
        // blocking data or nullopt, it always throws the kind chosen by tipo.
        const auto falha = [tipo](const QString &) -> std::optional<DadosXmlBloqueado> {
            if (tipo == 0)
                throw ErroAplicacao(QStringLiteral("disco indisponível"));
            if (tipo == 1)
                throw std::bad_alloc();
            throw 42;
        };
        // Captures debug output from here on, so the logged line can be matched exactly.
        // log.tudo() is printed when the match fails.
        LogCapturado log;
        const GravacaoDocumento g =
            gravarDocumentoProtegido(p, caminho, QStringLiteral("<NFe>nova</NFe>"), falha);
        QVERIFY2(log.linhas().contains(linha), qPrintable(log.tudo()));
        // A failed check counts as "not blocked": no error text, the new content is on disk, and
        // no dialog was opened.
        QVERIFY(!g.bloqueado);
        QCOMPARE(g.erro, QString());
        QCOMPARE(ler(caminho), QByteArray("<NFe>nova</NFe>"));
        QVERIFY(!amb.dialogoAberto());
    }

    void abreComAsConfiguracoes_data()
    {
        // tpAmb is the environment put into the state. The other columns are what the form must
        // show for it, so row "outro" (7) checks the fallback to the production pair.
        QTest::addColumn<int>("tpAmb");
        QTest::addColumn<QString>("ambiente");
        QTest::addColumn<QString>("csc");
        QTest::addColumn<QString>("token");
        QTest::newRow("produção") << 1 << "Produção"
                                  << "CSC-PRODUCAO-0001"
                                  << "000001";
        QTest::newRow("homologação") << 2 << "Homologação"
                                     << "CSC-HOMOLOGA-0002"
                                     << "000002";
        // Neither 1 nor 2: production with its pair.
        QTest::newRow("outro") << 7 << "Produção"
                               << "CSC-PRODUCAO-0001"
                               << "000001";
    }
    void abreComAsConfiguracoes()
    {
        QFETCH(int, tpAmb);
        QFETCH(QString, ambiente);
        QFETCH(QString, csc);
        QFETCH(QString, token);
        Ambiente amb;
        configurar(amb.nfce, tpAmb);
        // CRT 3 is put into the state only to show that the form ignores it and opens on Simples
        // Nacional (1).
        amb.nfce.crt = 3;
        EntradaDadosPage *p = abrirPeloMenu<EntradaDadosPage>(amb, QStringLiteral("menuItem2"));

        QCOMPARE(p->appBar()->titulo(), QStringLiteral("Entrada de dados NFC-e"));
        QCOMPARE(texto(p, "emitXNome"), QStringLiteral("PADARIA BOM GOSTO LTDA"));
        QCOMPARE(texto(p, "emitCNPJ"), QStringLiteral("11.222.333/0001-81"));
        QCOMPARE(texto(p, "emitIE"), QStringLiteral("111.111.111.111"));
        QCOMPARE(escolhido(p, "tpAmb"), ambiente);
        QCOMPARE(texto(p, "csc"), csc);
        // The CSC is shown masked, while its text is still readable through texto().
        QCOMPARE(filho<QLineEdit>(p, "csc")->echoMode(), QLineEdit::Password);
        QCOMPARE(texto(p, "idToken"), token);
        for (const char *vazio : {"nNF", "serie", "cNF", "destXNome", "destCpfCnpj", "destIE", "destXLgr",
                                  "emitXLgr", "observacao"})
            QCOMPARE(texto(p, vazio), QString());
        // Country fields that the state leaves unset open on 1058 and Brasil. Compare
        // preencheODocumentoDeUmaImportacao, where an explicit empty string is kept.
        for (const char *pais : {"emitCPais", "destCPais"})
            QCOMPARE(texto(p, pais), QStringLiteral("1058"));
        for (const char *pais : {"emitXPais", "destXPais"})
            QCOMPARE(texto(p, pais), QStringLiteral("Brasil"));
        QCOMPARE(escolhido(p, "destIndIEDest"), QStringLiteral("9 - Não Contribuinte ICMS"));
        // The form's CRT, whatever the state holds.
        QCOMPARE(escolhido(p, "crt"), QStringLiteral("Simples Nacional (1)"));
        QCOMPARE(filho<ListaDeLinhas>(p, "listaProdutos")->quantidade(), 0);
        // The payment list is counted by QLabel children, so an empty list has no row labels at
        // all.
        QCOMPARE(filho<QWidget>(p, "listaPagamentos")->findChildren<QLabel *>().size(), 0);
        for (const char *totalCampo : {"vFrete", "vDesc", "vSeg", "vOutro"})
            QCOMPARE(texto(p, totalCampo), QStringLiteral("0.00"));
        QCOMPARE(texto(p, "aliquotaIbs"), QStringLiteral("0.10"));
        QCOMPARE(texto(p, "aliquotaCbs"), QStringLiteral("0.90"));
        // The technician from the installation.
        QCOMPARE(texto(p, "respTecCNPJ"), amb.instalacao.respTecCnpj);
        QCOMPARE(texto(p, "respTecXContato"), QStringLiteral("Suporte"));
        QCOMPARE(texto(p, "respTecEmail"), amb.instalacao.respTecEmail);
        QCOMPARE(texto(p, "respTecFone"), amb.instalacao.respTecFone);
    }

    void preencheODocumentoDeUmaImportacao()
    {
        // What an import leaves before it opens the form.
        Ambiente amb;
        configurar(amb.nfce, 1);
        amb.nfce.nNF = QStringLiteral("77");
        amb.nfce.serie = QStringLiteral("2");
        amb.nfce.destXNome = QStringLiteral("JOSE");
        amb.nfce.destIndIEDest = QStringLiteral("2");
        // An empty string rather than nullopt: the form must keep it instead of substituting 1058.
        amb.nfce.destCPais = QStringLiteral("");
        amb.nfce.produtos = QList<ProdutoItem>{
            {{"codigo", "9"}, {"descricao", "Café"}, {"cEAN", "789"}, {"ncm", "09012100"}, {"cest", ""}}};
        amb.nfce.pagamentos = {{{"tPag", "03"}, {"vPag", "12.00"}}};
        EntradaDadosPage *p = abrir(amb);
        QCOMPARE(texto(p, "nNF"), QStringLiteral("77"));
        QCOMPARE(texto(p, "serie"), QStringLiteral("2"));
        QCOMPARE(texto(p, "destXNome"), QStringLiteral("JOSE"));
        QCOMPARE(escolhido(p, "destIndIEDest"), QStringLiteral("2 - Contribuinte ISENTO"));
        // Only an absent country code is replaced.
        QCOMPARE(texto(p, "destCPais"), QString());
        QCOMPARE(textosDoCartao(p, "listaProdutos", 0),
                 QStringList({"Café (9)", "GTIN: 789 | NCM: 09012100 | CEST: N/A"}));
        // A payment row shows each key=value pair joined by " | ", in the order tPag, vPag.
        QCOMPARE(textosDaLinha(p, "pagamento1"), QStringList({"tPag=03 | vPag=12.00"}));
    }

    void trocaDeAmbienteMantemOsTextos_data()
    {
        QTest::addColumn<int>("inicial");
        // escolha is always the environment other than inicial. The save below is expected to move
        // tpAmb to 3 - inicial, so 1 becomes 2 and 2 becomes 1.
        QTest::addColumn<QString>("escolha");
        QTest::newRow("para homologação") << 1 << "Homologação";
        QTest::newRow("para produção") << 2 << "Produção";
    }
    void trocaDeAmbienteMantemOsTextos()
    {
        QFETCH(int, inicial);
        QFETCH(QString, escolha);
        Ambiente amb;
        // The third argument gives the folder saves write to, so salvarXml here does not depend on
        // a folder being chosen.
        configurar(amb.nfce, inicial, amb.pastaTemporaria.path());
        EntradaDadosPage *p = abrir(amb);
        const QString csc = texto(p, "csc");
        const QString token = texto(p, "idToken");
        // Switching environment in the combo must not reload the CSC and token fields from the
        // other environment's pair.
        escolher(p, "tpAmb", escolha);
        QCOMPARE(texto(p, "csc"), csc);
        QCOMPARE(texto(p, "idToken"), token);

        digitar(p, "csc", "CSC-DIGITADO");

        clicar(p, "salvarXml");
        // Flips between the two environments: with inicial 2, novo is 1 and the chosen pair is
        // csc/idToken.
        const int novo = 3 - inicial;
        QTRY_COMPARE(amb.nfce.tpAmb, novo);
        // The texts went into the pair of the chosen environment; the other pair stays as it was.
        const NfceState &s = amb.nfce;
        QCOMPARE(novo == 1 ? s.csc : s.cscHomo, std::optional<QString>(QStringLiteral("CSC-DIGITADO")));
        QCOMPARE(novo == 1 ? s.idToken : s.idTokenHomo, std::optional<QString>(token));
        // The untouched pair must still hold the value configurar gave the initial environment's
        // CSC, because only the chosen pair receives the typed text.
        const QString outroCsc =
            inicial == 1 ? QStringLiteral("CSC-PRODUCAO-0001") : QStringLiteral("CSC-HOMOLOGA-0002");
        QCOMPARE(novo == 1 ? s.cscHomo : s.csc, std::optional<QString>(outroCsc));
        QCOMPARE(novo == 1 ? s.idTokenHomo : s.idToken, std::optional<QString>(token));
    }

    void indicadorDeIE_data()
    {
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("depois");
        QTest::addColumn<QString>("ie");
        QTest::addColumn<QString>("indicador");
        // Each row picks antes, types an IE, then picks depois. 9 must clear the IE, 2 must
        // replace it with ISENTO, and 1 must keep what was typed.
        QTest::newRow("9 esvazia") << "1 - Contribuinte ICMS"
                                   << "9 - Não Contribuinte ICMS"
                                   << ""
                                   << "9";
        QTest::newRow("2 isento") << "1 - Contribuinte ICMS"
                                  << "2 - Contribuinte ISENTO"
                                  << "ISENTO"
                                  << "2";
        QTest::newRow("1 mantém") << "2 - Contribuinte ISENTO"
                                  << "1 - Contribuinte ICMS"
                                  << "110.042.490.114"
                                  << "1";
    }
    void indicadorDeIE()
    {
        QFETCH(QString, antes);
        QFETCH(QString, depois);
        QFETCH(QString, ie);
        QFETCH(QString, indicador);
        Ambiente amb;
        configurar(amb.nfce, 1, amb.pastaTemporaria.path());
        EntradaDadosPage *p = abrir(amb);
        escolher(p, "destIndIEDest", antes);
        // Typed after the first choice, so with antes = 2 the typed number replaces ISENTO before
        // switching to 1.
        digitar(p, "destIE", "110.042.490.114");
        escolher(p, "destIndIEDest", depois);
        QCOMPARE(texto(p, "destIE"), ie);
        clicar(p, "salvarXml");
        // The indicator is stored as its code only, without the description shown in the combo.
        QTRY_COMPARE(amb.nfce.destIndIEDest, std::optional<QString>(indicador));
        QCOMPARE(*amb.nfce.destIE, ie);
    }

    void brancosTemSubstitutos()
    {
        Ambiente amb;
        configurar(amb.nfce, 1, amb.pastaTemporaria.path());
        // documentoMinimo fills what a save needs to produce an access key, so the check at the
        // next step only fails on the substitutions under test.
        documentoMinimo(amb.nfce);
        EntradaDadosPage *p = abrir(amb);
        // Whitespace-only text counts as blank: the name becomes CONSUMIDOR and the country fields
        // become 1058 and Brasil.
        digitar(p, "destXNome", "   ");
        for (const char *campo : {"emitCPais", "emitXPais", "destCPais", "destXPais"})
            digitar(p, campo, " ");
        digitar(p, "nNF", "5");
        digitar(p, "serie", "1");
        digitar(p, "cNF", "");
        digitar(p, "vDesc", "1,50"); // the decimal comma of Brazil
        // Surrounding spaces are trimmed before parsing, so " 2.5 " reads as 2.5.
        digitar(p, "vFrete", " 2.5 ");
        clicar(p, "salvarXml");
        // Waits for the key, which only exists after a successful save. On timeout the snack-bar
        // texts are printed to show why the save stopped.
        QTRY_VERIFY2(amb.nfce.chaveAcesso, qPrintable(amb.snackBars().join(QLatin1Char('\n'))));
        const NfceState &s = amb.nfce;
        QCOMPARE(*s.destXNome, QStringLiteral("CONSUMIDOR"));
        QCOMPARE(*s.emitCPais, QStringLiteral("1058"));
        QCOMPARE(*s.emitXPais, QStringLiteral("Brasil"));
        QCOMPARE(*s.destCPais, QStringLiteral("1058"));
        QCOMPARE(*s.destXPais, QStringLiteral("Brasil"));
        QCOMPARE(*s.cNF, QString());
        // An empty cNF puts eight zeros into the key, after the emission type "1".
        QCOMPARE(s.chaveAcesso->mid(34, 9), QStringLiteral("100000000"));
        QCOMPARE(s.vDesc, std::optional<double>(1.5));
        QCOMPARE(s.vFrete, std::optional<double>(2.5));
        // The CRT saved is the form's value 1, not anything the state held before.
        QCOMPARE(s.crt, 1);
    }

    void salvaODocumentoNaPastaEscolhida()
    {
        Ambiente amb;
        configurar(amb.nfce, 2);
        const QString pasta = amb.pastaTemporaria.filePath(QStringLiteral("notas"));
        QDir().mkpath(pasta);
        // The platform's folder picker will return this folder. The save must ask exactly once and
        // remember the answer in notasFiscaisPath.
        amb.plataforma.proximaPasta = pasta;
        EntradaDadosPage *p = abrir(amb);
        preencherVenda(amb, p);
        QCOMPARE(textosDoCartao(p, "listaProdutos", 0),
                 QStringList({"Pão francês (P001)", "GTIN: SEM GTIN | NCM: 1905.90.90 | CEST: N/A"}));
        // Kept with the layout's point, the digits as typed.
        QCOMPARE(p->produtos().first().value("valor"), QStringLiteral("0.75"));
        clicar(p, "salvarXmlRodape");

        QTRY_COMPARE(arquivosXml(pasta).size(), 1);
        QCOMPARE(amb.plataforma.pastasPedidas, 1);
        QCOMPARE(amb.nfce.notasFiscaisPath, std::optional<QString>(pasta));
        const QString chave = amb.nfce.chaveAcesso.value_or(QString());
        // The key has 44 digits, and the two at offset 20 are the document model field, which must
        // read 65.
        QCOMPARE(chave.size(), 44);
        QCOMPARE(chave.mid(20, 2), QStringLiteral("65"));
        // The saved name is "Nfe" followed by the key, and it must be the only XML in the folder.
        const QString caminho = QDir(pasta).filePath(QStringLiteral("Nfe") + chave + QStringLiteral(".xml"));
        QCOMPARE(arquivosXml(pasta), QStringList({QStringLiteral("Nfe") + chave + QStringLiteral(".xml")}));
        QCOMPARE(amb.snackBars().last(), QStringLiteral("✅ XML sincronizado salvo em: ") + caminho);
        // The QR-code text was computed with the same key.
        QVERIFY(amb.nfce.qrCode && amb.nfce.qrCode->contains(QStringLiteral("chNFe=") + chave));

        const QString xml = QString::fromUtf8(ler(caminho));
        QCOMPARE(XmlValidator::validarComErros(xml), QStringList());
        XmlConsulta doc(xml);
        QVERIFY(doc.analisado());
        QCOMPARE(doc.texto("//infNFe/@Id"), QStringLiteral("NFe") + chave);
        // nNF is written without the leading zeros typed as "000123".
        QCOMPARE(doc.texto("//ide/nNF"), QStringLiteral("123"));
        QCOMPARE(doc.texto("//ide/tpAmb"), QStringLiteral("2"));
        // Masks are stripped from the emitter CNPJ, the CPF, the CEP and the NCM; the consumer
        // name is upper-cased while & is kept as text.
        QCOMPARE(doc.texto("//emit/CNPJ"), QStringLiteral("11222333000181"));
        QCOMPARE(doc.texto("//emit/enderEmit/xLgr"), QStringLiteral("Avenida Paulista"));
        QCOMPARE(doc.texto("//emit/CRT"), QStringLiteral("1"));
        QCOMPARE(doc.texto("//dest/CPF"), QStringLiteral("12345678909"));
        QCOMPARE(doc.texto("//dest/xNome"), QStringLiteral("MARIA DA SILVA & FILHOS"));
        QCOMPARE(doc.texto("//dest/enderDest/CEP"), QStringLiteral("01001000"));
        QCOMPARE(doc.contar("//det"), 1);
        QCOMPARE(doc.texto("//det/prod/xProd"), QStringLiteral("Pão francês"));
        QCOMPARE(doc.texto("//det/prod/NCM"), QStringLiteral("19059090"));
        // 3 x 0,75
        QCOMPARE(doc.texto("//det/prod/vProd"), QStringLiteral("2.25"));
        QCOMPARE(doc.texto("//ICMSTot/vFrete"), QStringLiteral("5.00"));
        // vNF = product total 2.25 + freight 5.00 = 7.25, equal to the single payment.
        QCOMPARE(doc.texto("//ICMSTot/vNF"), QStringLiteral("7.25"));
        QCOMPARE(doc.texto("//pag/detPag/vPag"), QStringLiteral("7.25"));
        // The typed note is followed by the homologation sentence (tpAmb 2) and then the IBS/CBS
        // sentence, each separated by one space.
        QCOMPARE(doc.texto("//infAdic/infCpl"),
                 QStringLiteral("Entrega no balcão ") + fraseHomologacao + QLatin1Char(' ') + fraseIbsCbs);
        QCOMPARE(doc.texto("//infRespTec/CNPJ"), amb.instalacao.respTecCnpj);
    }

    void pastaCanceladaNaoGrava()
    {
        Ambiente amb;
        // No folder is configured and none is prepared for the picker, so the request below
        // returns without a folder.
        configurar(amb.nfce, 1);
        EntradaDadosPage *p = abrir(amb);
        digitar(p, "nNF", "9");
        clicar(p, "salvarXml");
        // Waiting on the request count, not on a file, because nothing is written when no folder
        // comes back.
        QTRY_COMPARE(amb.plataforma.pastasPedidas, 1);
        // The state already holds the form; nothing else happens.
        QCOMPARE(amb.nfce.nNF, std::optional<QString>(QStringLiteral("9")));
        QVERIFY(!amb.nfce.chaveAcesso);
        QVERIFY(amb.snackBars().isEmpty());
        QCOMPARE(amb.dialogoAberto(), nullptr);
    }

    void naoRegravaArquivoAutorizado()
    {
        Ambiente amb;
        const QString pasta = amb.pastaTemporaria.path();
        configurar(amb.nfce, 1, pasta);
        documentoMinimo(amb.nfce);
        EntradaDadosPage *p = abrirPeloMenu<EntradaDadosPage>(amb, QStringLiteral("menuItem2"));
        digitar(p, "nNF", "457");
        digitar(p, "serie", "1");
        clicar(p, "salvarXml");
        QTRY_COMPARE(arquivosXml(pasta).size(), 1);
        const QString chave = *amb.nfce.chaveAcesso;
        // Meanwhile the document was authorised, and the service wrote it as "NFe…".
        QVERIFY(QFile::remove(QDir(pasta).filePath(QStringLiteral("Nfe") + chave + QStringLiteral(".xml"))));
        const QString autorizado =
            QDir(pasta).filePath(QStringLiteral("NFe") + chave + QStringLiteral(".xml"));
        const QByteArray bytes = ler(dados(QStringLiteral("guarda/nfeProc_autorizado.xml")));
        escrever(autorizado, bytes);
        // Message count before the second save, to prove the blocked save adds no snack-bar.
        const int mensagens = amb.snackBars().size();

        clicar(p, "salvarXml");
        QTRY_VERIFY(amb.dialogoAberto());
        DialogoMaterial *d = amb.dialogoAberto();
        QCOMPARE(d->rotuloTitulo()->text(), QStringLiteral("Arquivo já Transmitido"));
        // The authorised bytes are untouched and no new "Nfe…" file was created next to them.
        QCOMPARE(ler(autorizado), bytes);
        QCOMPARE(arquivosXml(pasta), QStringList({QFileInfo(autorizado).fileName()}));
        QCOMPARE(amb.snackBars().size(), mensagens);

        // QPointer becomes null once the page is deleted, which is how closing is detected.
        QPointer<EntradaDadosPage> pagina(p);
        // The dialog's return button closes the page and goes back to the main menu.
        clicar(d, "retornarXmlBloqueado");
        QTRY_VERIFY(pagina.isNull());
        QCOMPARE(amb.paginaAtual()->objectName(), QStringLiteral("menuPrincipal"));
    }

    void frasesNaoSeRepetem_data()
    {
        QTest::addColumn<QString>("observacao");
        QTest::addColumn<int>("ambiente");
        QTest::addColumn<QString>("esperado");
        // In production only the IBS/CBS sentence is added. The observation is trimmed and given
        // one trailing space before the sentences.
        QTest::newRow("produção sem nota") << "" << 1 << fraseIbsCbs;
        QTest::newRow("homologação sem nota") << "" << 2 << fraseHomologacao + " " + fraseIbsCbs;
        QTest::newRow("homologação com nota")
            << "  Troca em 7 dias  " << 2 << "Troca em 7 dias " + fraseHomologacao + " " + fraseIbsCbs;
    }
    void frasesNaoSeRepetem()
    {
        QFETCH(QString, observacao);
        QFETCH(int, ambiente);
        QFETCH(QString, esperado);
        Ambiente amb;
        configurar(amb.nfce, ambiente, amb.pastaTemporaria.path());
        EntradaDadosPage *p = abrir(amb);
        digitar(p, "observacao", observacao);
        clicar(p, "salvarXml");
        QTRY_COMPARE(amb.nfce.infCplMensagem, std::optional<QString>(esperado));

        // Closed, opened again on what the state holds, saved again: each sentence once.
        p->fechar();
        p = abrir(amb);
        QCOMPARE(texto(p, "observacao"), esperado);
        // The state is cleared first so the QTRY below waits for the second save's value instead
        // of passing on the first one.
        amb.nfce.setInfCplMensagem(std::nullopt);
        clicar(p, "salvarXml");
        QTRY_COMPARE(amb.nfce.infCplMensagem, std::optional<QString>(esperado));
    }

    void frasesSeguemAmbienteEAliquotas()
    {
        // A reopened note from homologation saved in production with other rates.
        Ambiente amb;
        configurar(amb.nfce, 1, amb.pastaTemporaria.path());
        // The stored note carries both sentences from homologation; saving in production must drop
        // the homologation one.
        amb.nfce.infCplMensagem =
            QStringLiteral("Pedido 55 ") + fraseHomologacao + QLatin1Char(' ') + fraseIbsCbs;
        EntradaDadosPage *p = abrir(amb);
        // 0.25 is shown in the sentence rounded to one decimal, as 0.3%.
        digitar(p, "aliquotaIbs", "0.25");
        // Text that cannot be read as a number falls back to the default CBS rate of 0.9.
        digitar(p, "aliquotaCbs", "abc"); // unreadable: 0.9
        clicar(p, "salvarXml");
        QTRY_COMPARE(
            amb.nfce.infCplMensagem,
            std::optional<QString>(QStringLiteral(
                "Pedido 55 Destaque de IBS (0.3%) e CBS (0.9%) para fins de teste e apuração do período "
                "de transição, conforme Lei Complementar nº 214/2025. Tributos sem impacto no valor total "
                "da nota em 2026.")));
    }

    void dialogosEExclusoes()
    {
        Ambiente amb;
        configurar(amb.nfce, 1, amb.pastaTemporaria.path());
        EntradaDadosPage *p = abrir(amb);
        clicar(p, "adicionarProduto");
        QTRY_VERIFY(amb.dialogoAberto());
        QCOMPARE(amb.dialogoAberto()->rotuloTitulo()->text(), QStringLiteral("Adicionar Produto"));
        // The initial texts of the ten fields.
        DialogoMaterial *d = amb.dialogoAberto();
        QCOMPARE(texto(d, "dialogo_cfop"), QStringLiteral("5102"));
        QCOMPARE(texto(d, "dialogo_unidade"), QStringLiteral("UN"));
        QCOMPARE(texto(d, "dialogo_quantidade"), QStringLiteral("1"));
        QCOMPARE(texto(d, "dialogo_valor"), QStringLiteral("0.00"));
        QCOMPARE(texto(d, "dialogo_cEAN"), QStringLiteral("SEM GTIN"));
        QCOMPARE(texto(d, "dialogo_cEANTrib"), QStringLiteral("SEM GTIN"));
        // Cancelling the dialog discards what was typed, and the product list stays empty.
        responderDialogo(amb, {{"dialogo_descricao", "Bolo"}}, QStringLiteral("cancelarDialogo"));
        QVERIFY(p->produtos().isEmpty());

        clicar(p, "adicionarProduto");
        // The code is trimmed to A1, and the CEST typed here is what the card shows.
        responderDialogo(
            amb, {{"dialogo_codigo", " A1 "}, {"dialogo_descricao", "Bolo"}, {"dialogo_cest", "1703000"}});
        clicar(p, "adicionarProduto");
        responderDialogo(amb, {{"dialogo_codigo", "B2"}, {"dialogo_descricao", "Torta"}});
        QCOMPARE(p->produtos().size(), 2);
        const ProdutoItem primeiro = p->produtos().first();
        // Every product carries all ten dialog fields as keys, including the ones left at their
        // initial texts.
        QCOMPARE(primeiro.keys().size(), 10);
        QCOMPARE(primeiro.value("codigo"), QStringLiteral("A1"));
        QCOMPARE(textosDoCartao(p, "listaProdutos", 0).at(1),
                 QStringLiteral("GTIN: SEM GTIN | NCM:  | CEST: 1703000"));

        clicar(p, "adicionarPagamento");
        QTRY_VERIFY(amb.dialogoAberto());
        QCOMPARE(texto(amb.dialogoAberto(), "dialogo_tPag"), QStringLiteral("01"));
        // tPag is trimmed, and the comma in "3,00" is stored as "3.00", matching the default "01"
        // format of the field.
        responderDialogo(amb, {{"dialogo_tPag", " 17 "}, {"dialogo_vPag", "3,00"}});
        QCOMPARE(p->pagamentos(), QList<PagamentoItem>({{{"tPag", "17"}, {"vPag", "3.00"}}}));

        // Deleting touches the form's lists only; the state sees them on the next save.
        amb.nfce.setProdutos(p->produtos());
        acionarCartao(p, "listaProdutos", 0, "excluirProduto");
        QCOMPARE(p->produtos().size(), 1);
        QCOMPARE(p->produtos().first().value("codigo"), QStringLiteral("B2"));
        QTRY_COMPARE(textosDoCartao(p, "listaProdutos", 0).first(), QStringLiteral("Torta (B2)"));
        QCOMPARE(amb.nfce.produtos->size(), 2);
        // Payment buttons are numbered from 1 by list position, so this removes the only payment.
        clicar(p, "excluirPagamento1");
        QVERIFY(p->pagamentos().isEmpty());
        clicar(p, "salvarXml");
        // After the save the state mirrors the form: one product left and no payments.
        QTRY_COMPARE(amb.nfce.produtos->size(), 1);
        QVERIFY(amb.nfce.pagamentos.isEmpty());
    }

    void restaurarLimpaOEstado()
    {
        Ambiente amb;
        configurar(amb.nfce, 1, amb.pastaTemporaria.path());
        amb.nfce.nNF = QStringLiteral("31");
        amb.nfce.destXNome = QStringLiteral("ANA");
        EntradaDadosPage *p = abrir(amb);
        // Restoring clears the shared state's fields, while the form's widgets keep their texts.
        clicar(p, "restaurar");
        QVERIFY(!amb.nfce.nNF);
        QVERIFY(!amb.nfce.destXNome);
        // The form keeps what it shows and writes it back on the next save.
        QCOMPARE(texto(p, "nNF"), QStringLiteral("31"));
        clicar(p, "salvarXml");
        // The save reads the form, not the state, so the cleared values are written back.
        QTRY_COMPARE(amb.nfce.nNF, std::optional<QString>(QStringLiteral("31")));
        QCOMPARE(*amb.nfce.destXNome, QStringLiteral("ANA"));
    }

    void camposObrigatorios()
    {
        Ambiente amb;
        configurar(amb.nfce, 1);
        EntradaDadosPage *p = abrir(amb);
        auto *nome = filho<QLineEdit>(p, "destXNome");
        nome->setFocus();
        // Tab moves focus out of the field, which is when the field validates itself; the error
        // text lives on the CampoTexto that wraps the line edit.
        QTest::keyClick(nome, Qt::Key_Tab);
        auto *campo = qobject_cast<CampoTexto *>(nome->parentWidget());
        QCOMPARE(campo->mensagemErro(), QStringLiteral("Obrigatório"));
        auto *obs = filho<QLineEdit>(p, "observacao");
        obs->setFocus();
        QTest::keyClick(obs, Qt::Key_Tab);
        // The observation is optional, so leaving it empty shows no error.
        QCOMPARE(qobject_cast<CampoTexto *>(obs->parentWidget())->mensagemErro(), QString());
    }
};

// Generates main() that runs every private slot. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(TstEntradaDadosPage)
#include "tst_entrada_dados_page.moc"
