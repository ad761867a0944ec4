// An NFC-e from the main menu to its cancellation, as an operator does it: the application's own
// start-up launches the local service, and every step goes through the screens' widgets.
#include "modules/danfe_renderer_page.h"
#include "modules/entrada_dados_page.h"
#include "modules/sefaz_transmitter_page.h"
#include "modules/sol_canc_nfce_page.h"
#include "modules/xml_signer_page.h"
#include "modules/xml_validator_page.h"
#include "suporte/aplicacao_servico.h"
#include "suporte/arquivos.h"
#include "suporte/ferramentas_xml.h"
#include "suporte/interacao_formulario.h"
#include "suporte/log_capturado.h"
#include "suporte/servico_processo.h"
#include "suporte/xml_consulta.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest>
#include <memory>

using namespace teste;

namespace {

// The emitter's address (its name, CNPJ and IE come from the settings) and the numbering.
void digitarEmitenteENumeracao(QWidget *form, const QString &numero)
{
    digitar(form, "emitXLgr", "Avenida Paulista");
    digitar(form, "emitNro", "1000");
    digitar(form, "emitXBairro", "Bela Vista");
    digitar(form, "emitCMun", "3550308");
    digitar(form, "emitXMun", "São Paulo");
    digitar(form, "emitUF", "SP");
    digitar(form, "emitCEP", "01310-100");
    digitar(form, "nNF", numero);
    digitar(form, "serie", "1");
    digitar(form, "cNF", "10203040");
}

// A sale typed as an operator types it: the emitter's address (its name, CNPJ and IE come from the
// settings), a consumer with CPF, the numbering, two items and a payment of their total, 51.00.
void digitarVenda(AplicacaoComServico &a, QWidget *form)
{
    digitarEmitenteENumeracao(form, QStringLiteral("123"));
    digitar(form, "destXNome", "Maria da Conceição");
    digitar(form, "destCpfCnpj", "123.456.789-09");
    clicar(form, "adicionarProduto");
    responderDialogoEm(a.app().janela, {{"dialogo_codigo", "P001"},
                                        {"dialogo_descricao", "Café torrado 500g"},
                                        {"dialogo_ncm", "0901.21.00"},
                                        {"dialogo_quantidade", "2"},
                                        {"dialogo_valor", "18.45"}});
    clicar(form, "adicionarProduto");
    responderDialogoEm(a.app().janela, {{"dialogo_codigo", "P002"},
                                        {"dialogo_descricao", "Açúcar cristal 1kg"},
                                        {"dialogo_ncm", "1701.99.00"},
                                        {"dialogo_quantidade", "3"},
                                        {"dialogo_valor", "4.70"}});
    clicar(form, "adicionarPagamento");
    responderDialogoEm(a.app().janela, {{"dialogo_tPag", "01"}, {"dialogo_vPag", "51.00"}});
}

// A sale of one item with the totals typed in the form's own fields (freight, discount; empty:
// none) and one cash payment, amounts with a decimal point.
struct VendaSimples
{
    QString numero, valorItem, frete, desconto, pago;
};

void digitarVendaSimples(AplicacaoComServico &a, QWidget *form, const VendaSimples &v)
{
    digitarEmitenteENumeracao(form, v.numero);
    if (!v.frete.isEmpty())
        digitar(form, "vFrete", v.frete);
    if (!v.desconto.isEmpty())
        digitar(form, "vDesc", v.desconto);
    clicar(form, "adicionarProduto");
    responderDialogoEm(a.app().janela, {{"dialogo_codigo", "P001"},
                                        {"dialogo_descricao", "Café torrado 500g"},
                                        {"dialogo_ncm", "0901.21.00"},
                                        {"dialogo_quantidade", "1"},
                                        {"dialogo_valor", v.valorItem}});
    clicar(form, "adicionarPagamento");
    responderDialogoEm(a.app().janela, {{"dialogo_tPag", "01"}, {"dialogo_vPag", v.pago}});
}

} // namespace

class TstPontaAPontaNfce : public QObject
{
    Q_OBJECT

    std::unique_ptr<AplicacaoComServico> m_app;

private slots:
    // Stops the service that start-up launched, also after a failed check.
    void cleanup() { m_app.reset(); }

    void digitadaValidadaAssinadaTransmitidaImpressaECancelada()
    {
        LogCapturado log;
        m_app = std::make_unique<AplicacaoComServico>();
        AplicacaoComServico &a = *m_app;
        QVERIFY2(a.iniciar(), qPrintable(a.falha()));
        // Start-up found nothing on the port and ran the launcher, which wrote the process id of
        // the stand-in it started; the service now answers there.
        QVERIFY(a.pidServico() > 0);
#ifdef Q_OS_LINUX
        QCOMPARE(a.executavelDoServico(), QFileInfo(ServicoLocalProcesso::executavel()).canonicalFilePath());
#endif
        QVERIFY(a.portaResponde());
        // The settings file reached the state, the key with the tab included.
        QCOMPARE(a.nfce().emitIE, std::optional<QString>(QStringLiteral("110.042.490.114")));
        QCOMPARE(a.nfce().tpAmb, 2);

        // Entry form: the settings fill the emitter and the homologation pair; the sale is typed.
        auto *form = a.abrirPeloMenu<EntradaDadosPage>(2);
        QVERIFY(form);
        QCOMPARE(texto(form, "emitXNome"), QStringLiteral("PADARIA BOM GOSTO LTDA"));
        QCOMPARE(escolhido(form, "tpAmb"), QStringLiteral("Homologação"));
        QCOMPARE(texto(form, "csc"), QStringLiteral("CSC-HOMOLOGACAO-0002"));
        QCOMPARE(texto(form, "idToken"), QStringLiteral("000002"));
        PASSO(digitarVenda(a, form));
        clicar(form, "salvarXml");
        QTRY_VERIFY(!a.snackBars().isEmpty());
        QVERIFY(a.nfce().chaveAcesso);
        const QString chave = *a.nfce().chaveAcesso;
        const QString nome = QStringLiteral("Nfe") + chave + QStringLiteral(".xml");
        const QString documento = QDir(a.pastaNotas()).filePath(nome);
        QCOMPARE(a.snackBars().last(), QStringLiteral("✅ XML sincronizado salvo em: ") + documento);
        // The key holds what was typed: state, CNPJ, model, series, number, emission type, cNF.
        QCOMPARE(chave.size(), 44);
        QCOMPARE(chave.left(2), QStringLiteral("35"));
        QCOMPARE(chave.mid(6, 29),
                 QStringLiteral("11222333000181") + QStringLiteral("65001000000123") + QStringLiteral("1"));
        QCOMPARE(chave.mid(35, 8), QStringLiteral("10203040"));

        // The unsigned document, alone in the notes folder.
        QCOMPARE(a.arquivosNotas(), QStringList{nome});
        const QByteArray semAssinatura = ler(documento);
        {
            const XmlConsulta x(QString::fromUtf8(semAssinatura));
            QVERIFY(x.analisado());
            QCOMPARE(x.texto("/NFe/infNFe/@Id"), QStringLiteral("NFe") + chave);
            QCOMPARE(x.texto("/NFe/infNFe/ide/mod"), QStringLiteral("65"));
            QCOMPARE(x.texto("/NFe/infNFe/ide/tpAmb"), QStringLiteral("2"));
            QCOMPARE(x.texto("/NFe/infNFe/emit/IE"), QStringLiteral("110042490114"));
            QCOMPARE(x.texto("/NFe/infNFe/dest/CPF"), QStringLiteral("12345678909"));
            QCOMPARE(x.textos("/NFe/infNFe/det/prod/vProd"), QStringList({"36.90", "14.10"}));
            QCOMPARE(x.texto("/NFe/infNFe/total/ICMSTot/vNF"), QStringLiteral("51.00"));
            QCOMPARE(x.texto("/NFe/infNFe/pag/detPag/vPag"), QStringLiteral("51.00"));
            QVERIFY(!x.existe("//Signature"));
            QVERIFY(!x.existe("//nProt"));
        }
        PASSO(a.voltar());

        // Validation of the saved file: green banner, the way on to signing open; nothing written.
        auto *validacao = a.abrirPeloMenu<XmlValidatorPage>(5);
        QVERIFY(validacao);
        a.plataforma.proximoArquivo = documento;
        clicar(validacao, "selecionarXml");
        QTRY_COMPARE(rotulo(validacao, "bannerResultado"), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
        QCOMPARE(a.plataforma.extensoesPedidas.last(), QStringLiteral("xml"));
        QVERIFY(!visivel(validacao, "listaErros"));
        QCOMPARE(rotulo(validacao, "resumoNumero"), QStringLiteral("Número: 123 | Série: 1"));
        QCOMPARE(rotulo(validacao, "resumoChave"), QStringLiteral("Chave: ") + chave);
        QVERIFY(filho<QPushButton>(validacao, "prosseguirAssinatura")->isEnabled());
        QCOMPARE(ler(documento), semAssinatura);

        // Signing starts by itself; the signed XML goes into the same file.
        clicar(validacao, "prosseguirAssinatura");
        auto *assinatura = qobject_cast<XmlSignerPage *>(a.paginaAtual());
        QVERIFY(assinatura);
        PASSO(esperarAssinatura(a, assinatura));
        QCOMPARE(rotulo(assinatura, "valorTotal"), QStringLiteral("Valor Total: R$ 51.00"));
        QCOMPARE(a.arquivosNotas(), QStringList{nome});
        const QByteArray assinado = ler(documento);
        QCOMPARE(QString::fromUtf8(assinado), a.nfce().xmlAssinado.value_or(QString()));
        QString digestAssinado;
        {
            const XmlConsulta x(QString::fromUtf8(assinado));
            QVERIFY(x.existe("/NFe/Signature"));
            QVERIFY(!x.existe("//nProt"));
            QVERIFY(x.texto("/NFe/infNFeSupl/qrCode")
                        .startsWith(a.app().instalacao.urlConsultaQrCodeNfceHomologacao));
            digestAssinado = x.texto("/NFe/Signature/SignedInfo/Reference/DigestValue");
            QVERIFY(!digestAssinado.isEmpty());
        }
        const ResultadoFerramenta verificacao =
            verificarAssinatura(QString::fromUtf8(assinado), a.certificado().pem, QStringLiteral("infNFe"));
        QVERIFY2(verificacao.ok, qPrintable(verificacao.saida));

        // Transmission in homologation: authorised; the service writes the authorised XML into the
        // document file.
        clicar(assinatura, "transmitirSefaz");
        QPointer<SefazTransmitterPage> transmissao = qobject_cast<SefazTransmitterPage *>(a.paginaAtual());
        QString protocolo;
        QByteArray autorizado;
        PASSO(esperarAutorizacao(a, transmissao, documento, chave, &protocolo, &autorizado));
        QCOMPARE(rotulo(transmissao, "statusLinha2"), QStringLiteral("NFC-e Autorizada!"));
        // The document inside is the one that was signed.
        QCOMPARE(XmlConsulta(QString::fromUtf8(autorizado))
                     .texto("/nfeProc/NFe/Signature/SignedInfo/Reference/DigestValue"),
                 digestAssinado);
        QCOMPARE(a.nfce().retornoXml, std::optional<QString>(QString::fromUtf8(autorizado)));
        // The simulator kept its record in the state folder of this installation.
        QVERIFY(QString::fromUtf8(
                    ler(QDir(a.pastaEstadoServico()).filePath(QStringLiteral("estado_simulador.json"))))
                    .contains(chave));

        // DANFE with the protocol; printing sends the authorised file and the service's PDF reaches
        // the print dialog.
        clicar(transmissao, "imprimirPdf");
        auto *danfe = qobject_cast<DanfeRendererPage *>(a.paginaAtual());
        QVERIFY(danfe);
        QTRY_VERIFY(rotulo(danfe, "protocolo").contains(protocolo));
        PASSO(imprimirDanfe(a, danfe, QStringLiteral("imprimirNfce"), protocolo));
        QCOMPARE(ler(documento), autorizado);

        // No later action writes the authorised file again. "Reenviar" stops at the guard, whose
        // button closes the transmission screen.
        PASSO(a.voltar());
        QCOMPARE(a.paginaAtual(), transmissao.data());
        clicar(transmissao, "reenviar");
        PASSO(confirmarBloqueio(a, protocolo, QStringLiteral("Retornar! Para Menu...")));
        QTRY_VERIFY(!transmissao);
        QCOMPARE(a.paginaAtual(), assinatura);
        QCOMPARE(ler(documento), autorizado);

        // The signing screen, open below, still holds the signed XML; its "Salvar XML" refuses.
        clicar(assinatura, "salvarXml");
        QTRY_COMPARE(a.snackBars().last(),
                     QStringLiteral("❌ Falha ao atualizar arquivo: o arquivo ") + nome +
                         QStringLiteral(" já contém a autorização da SEFAZ e não foi substituído."));
        QCOMPARE(ler(documento), autorizado);

        // The generator screen and a second signing stop as they open.
        PASSO(a.voltarAoMenu());
        for (const int entrada : {4, 6}) {
            QVERIFY(a.abrirPeloMenu<Pagina>(entrada));
            PASSO(confirmarBloqueioVoltandoAoMenu(a, protocolo));
            QCOMPARE(ler(documento), autorizado);
        }

        // Saving the sale again on the entry form is refused.
        auto *form2 = a.abrirPeloMenu<EntradaDadosPage>(2);
        QVERIFY(form2);
        QCOMPARE(texto(form2, "nNF"), QStringLiteral("123"));
        clicar(form2, "salvarXml");
        PASSO(confirmarBloqueioVoltandoAoMenu(a, protocolo));
        QCOMPARE(ler(documento), autorizado);
        QCOMPARE(a.arquivosNotas(), QStringList{nome});

        // Cancellation: key, protocol and a justification typed; the event signed and sent.
        auto *cancelamento = a.abrirPeloMenu<SolCancNfcePage>(3);
        QVERIFY(cancelamento);
        QTRY_VERIFY(!texto(cancelamento, "idEvento").isEmpty());
        digitar(cancelamento, "excChave", chave);
        digitar(cancelamento, "excProtocolo", protocolo);
        auto *justificativa = filho<QPlainTextEdit>(cancelamento, "excJustificativa");
        justificativa->setFocus();
        QTest::keyClick(justificativa, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(justificativa, QStringLiteral("Cliente desistiu da compra no caixa"));
        clicar(cancelamento, "gerarCancelamento");
        QTRY_VERIFY_WITH_TIMEOUT(a.dialogoAberto(), esperaServicoMs);
        DialogoMaterial *resultado = a.dialogoAberto();
        const QString mensagem = rotulo(resultado, "mensagemDialogo");
        QVERIFY2(resultado->objectName() == QLatin1String("dialogoSucesso"), qPrintable(mensagem));
        const QString evento = QStringLiteral("NFe") + chave + QStringLiteral("-procEventoNFe.xml");
        QCOMPARE(a.arquivosNotas(), QStringList({evento, nome}));
        const QByteArray autorizacaoEvento = ler(QDir(a.pastaNotas()).filePath(evento));
        const XmlConsulta x(QString::fromUtf8(autorizacaoEvento));
        QVERIFY(x.analisado());
        QCOMPARE(x.texto("/procEventoNFe/evento/infEvento/chNFe"), chave);
        QCOMPARE(x.texto("/procEventoNFe/evento/infEvento/tpEvento"), QStringLiteral("110111"));
        QCOMPARE(x.texto("/procEventoNFe/evento/infEvento/detEvento/nProt"), protocolo);
        QCOMPARE(x.texto("/procEventoNFe/evento/infEvento/detEvento/xJust"),
                 QStringLiteral("Cliente desistiu da compra no caixa"));
        QCOMPARE(x.texto("/procEventoNFe/retEvento/infEvento/cStat"), QStringLiteral("135"));
        const QString protocoloEvento = x.texto("/procEventoNFe/retEvento/infEvento/nProt");
        QVERIFY(!protocoloEvento.isEmpty() && protocoloEvento != protocolo);
        QCOMPARE(mensagem,
                 QStringLiteral("Cancelamento Processado com Sucesso!\nProtocolo: ") + protocoloEvento);
        const ResultadoFerramenta verificacaoEvento = verificarAssinatura(
            QString::fromUtf8(autorizacaoEvento), a.certificado().pem, QStringLiteral("infEvento"));
        QVERIFY2(verificacaoEvento.ok, qPrintable(verificacaoEvento.saida));
        clicar(resultado, "okDialogo");
        QTRY_VERIFY(!a.dialogoAberto());
        QCOMPARE(ler(documento), autorizado);

        // Along the whole road, neither the certificate's password nor a CSC reached the log.
        QVERIFY(!log.linhas().isEmpty());
        for (const QString &segredo : {a.certificado().senha, QStringLiteral("CSC-HOMOLOGACAO-0002"),
                                       QStringLiteral("CSC-PRODUCAO-0001")})
            QVERIFY2(!log.tudo().contains(segredo), qPrintable(segredo));
    }

    // The commonest sales reach the authorisation from "SALVAR XML": cash with change, a discount, a
    // freight. Each screen on the way shows and checks the document's own total and payments.
    void vendaComTrocoDescontoOuFreteAteAAutorizacao_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("valorItem");
        QTest::addColumn<QString>("frete");
        QTest::addColumn<QString>("desconto");
        QTest::addColumn<QString>("pago");
        QTest::addColumn<QString>("vNF");
        QTest::addColumn<QString>("vTroco"); // empty: none written
        QTest::newRow("troco") << "201"
                               << "10.45"
                               << ""
                               << ""
                               << "10.50"
                               << "10.45"
                               << "0.05";
        QTest::newRow("desconto") << "202"
                                  << "61.00"
                                  << ""
                                  << "1.00"
                                  << "60.00"
                                  << "60.00"
                                  << "";
        QTest::newRow("frete") << "203"
                               << "50.00"
                               << "5.00"
                               << ""
                               << "55.00"
                               << "55.00"
                               << "";
    }
    void vendaComTrocoDescontoOuFreteAteAAutorizacao()
    {
        QFETCH(QString, numero);
        QFETCH(QString, valorItem);
        QFETCH(QString, frete);
        QFETCH(QString, desconto);
        QFETCH(QString, pago);
        QFETCH(QString, vNF);
        QFETCH(QString, vTroco);
        m_app = std::make_unique<AplicacaoComServico>();
        AplicacaoComServico &a = *m_app;
        QVERIFY2(a.iniciar(), qPrintable(a.falha()));

        auto *form = a.abrirPeloMenu<EntradaDadosPage>(2);
        QVERIFY(form);
        PASSO(digitarVendaSimples(a, form, {numero, valorItem, frete, desconto, pago}));
        clicar(form, "salvarXml");
        QTRY_VERIFY(!a.snackBars().isEmpty());
        QVERIFY2(a.snackBars().last().startsWith(QStringLiteral("✅ XML sincronizado salvo em: ")),
                 qPrintable(a.snackBars().last()));
        QVERIFY(a.nfce().chaveAcesso);
        const QString chave = *a.nfce().chaveAcesso;
        const QString documento =
            QDir(a.pastaNotas()).filePath(QStringLiteral("Nfe") + chave + QStringLiteral(".xml"));
        {
            const XmlConsulta x(QString::fromUtf8(ler(documento)));
            QCOMPARE(x.texto("/NFe/infNFe/total/ICMSTot/vNF"), vNF);
            QCOMPARE(x.texto("/NFe/infNFe/pag/detPag/vPag"), pago);
            QCOMPARE(x.texto("/NFe/infNFe/pag/vTroco"), vTroco);
        }
        PASSO(a.voltar());

        auto *validacao = a.abrirPeloMenu<XmlValidatorPage>(5);
        QVERIFY(validacao);
        a.plataforma.proximoArquivo = documento;
        clicar(validacao, "selecionarXml");
        QTRY_COMPARE(rotulo(validacao, "bannerResultado"), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
        QCOMPARE(rotulo(validacao, "resumoTotal"), QStringLiteral("VALOR TOTAL: R$ ") + vNF);
        QCOMPARE(rotulo(validacao, "resumoChave"), QStringLiteral("Chave: ") + chave);

        clicar(validacao, "prosseguirAssinatura");
        auto *assinatura = qobject_cast<XmlSignerPage *>(a.paginaAtual());
        QVERIFY(assinatura);
        PASSO(esperarAssinatura(a, assinatura));
        QCOMPARE(rotulo(assinatura, "valorTotal"), QStringLiteral("Valor Total: R$ ") + vNF);

        clicar(assinatura, "transmitirSefaz");
        QPointer<SefazTransmitterPage> transmissao = qobject_cast<SefazTransmitterPage *>(a.paginaAtual());
        QVERIFY2(transmissao, qPrintable(a.snackBars().join(QLatin1Char('\n'))));
        QString protocolo;
        QByteArray autorizado;
        PASSO(esperarAutorizacao(a, transmissao, documento, chave, &protocolo, &autorizado));
        QCOMPARE(XmlConsulta(QString::fromUtf8(autorizado)).texto("/nfeProc/NFe/infNFe/pag/vTroco"), vTroco);
    }
};

QTEST_MAIN(TstPontaAPontaNfce)
#include "tst_ponta_a_ponta_nfce.moc"
