// An NFC-e made from a CF-e SAT, as an operator does it: imported for editing, completed and saved on
// the entry form, validated, then signed and transmitted through the local service that the
// application's own start-up launches; a later import of the same sale cannot touch the authorised
// file.
#include "modules/entrada_dados_page.h"
#include "modules/sefaz_transmitter_page.h"
#include "modules/xml_signer_page.h"
#include "modules/xml_validator_page.h"
#include "suporte/aplicacao_servico.h"
#include "suporte/arquivos.h"
#include "suporte/interacao_formulario.h"
#include "suporte/xml_consulta.h"

#include <QDir>
#include <QPointer>
#include <QtTest>
#include <memory>

using namespace teste;

class TstPontaAPontaCfe : public QObject
{
    Q_OBJECT

    std::unique_ptr<AplicacaoComServico> m_app;

private slots:
    // Stops the service that start-up launched, also after a failed check.
    void cleanup() { m_app.reset(); }

    void importadaDoCfeCompletadaSalvaEValidada()
    {
        m_app = std::make_unique<AplicacaoComServico>();
        AplicacaoComServico &a = *m_app;
        QVERIFY2(a.iniciar(), qPrintable(a.falha()));
        QVERIFY(a.pidServico() > 0);
        const QString cfe = a.copiarFixture(QStringLiteral("importacao/cfe_venda.xml"));

        // The import for editing fills the state and opens the entry form; nothing is written.
        auto *validacao = a.abrirPeloMenu<XmlValidatorPage>(5);
        QVERIFY(validacao);
        a.plataforma.proximoArquivo = cfe;
        clicar(validacao, "importarCFeSatEditar");
        QTRY_VERIFY(qobject_cast<EntradaDadosPage *>(a.paginaAtual()));
        auto *form = qobject_cast<EntradaDadosPage *>(a.paginaAtual());
        QCOMPARE(a.snackBars().last(), QStringLiteral("✅ Dados do SAT carregados para edição."));
        QVERIFY(a.arquivosNotas().isEmpty());
        QTRY_COMPARE(texto(form, "emitXNome"), QStringLiteral("PADARIA SÃO JOÃO LTDA"));
        QCOMPARE(texto(form, "emitCNPJ"), QStringLiteral("11222333000181"));
        QCOMPARE(texto(form, "destXNome"), QStringLiteral("MARIA DA CONCEIÇÃO"));
        QCOMPARE(texto(form, "destCpfCnpj"), QStringLiteral("12345678909"));
        QCOMPARE(texto(form, "nNF"), QStringLiteral("000042"));
        QCOMPARE(texto(form, "serie"), QStringLiteral("7"));
        QCOMPARE(textosDoCartao(form, "listaProdutos", 0).value(0), QStringLiteral("ARROZ TIPO 1 5KG (001)"));
        QCOMPARE(textosDoCartao(form, "listaProdutos", 1).value(0),
                 QStringLiteral("FEIJÃO CARIOCA 1KG (002)"));
        // The CF-e paid 10.50 for items of 2 x 3.50 + 1.5 x 2.30 = 10.45.
        QCOMPARE(textosDaLinha(form, "pagamento1"), QStringList{QStringLiteral("tPag=01 | vPag=10.50")});
        QVERIFY(!form->findChild<QWidget *>(QStringLiteral("pagamento2")));

        // Completed with the emitter's state, which the CF-e lacks; the cash payment with its change
        // stays as the sale had it.
        digitar(form, "emitUF", "SP");
        clicar(form, "salvarXml");
        QTRY_VERIFY(a.snackBars().last().startsWith(QStringLiteral("✅ XML sincronizado salvo em: ")));
        QVERIFY(a.nfce().chaveAcesso);
        const QString chave = *a.nfce().chaveAcesso;
        const QString nome = QStringLiteral("Nfe") + chave + QStringLiteral(".xml");
        const QString documento = QDir(a.pastaNotas()).filePath(nome);
        QCOMPARE(a.snackBars().last(), QStringLiteral("✅ XML sincronizado salvo em: ") + documento);
        // The CF-e's emitter and numbering: series 7, number 42.
        QCOMPARE(chave.mid(6, 29),
                 QStringLiteral("11222333000181") + QStringLiteral("65007000000042") + QStringLiteral("1"));
        QCOMPARE(a.arquivosNotas(), QStringList{nome});
        const QByteArray salvo = ler(documento);
        {
            const XmlConsulta x(QString::fromUtf8(salvo));
            QVERIFY(x.analisado());
            QCOMPARE(x.texto("/NFe/infNFe/@Id"), QStringLiteral("NFe") + chave);
            QCOMPARE(x.texto("/NFe/infNFe/emit/xNome"), QStringLiteral("PADARIA SÃO JOÃO LTDA"));
            QCOMPARE(x.texto("/NFe/infNFe/emit/enderEmit/UF"), QStringLiteral("SP"));
            QCOMPARE(x.texto("/NFe/infNFe/emit/enderEmit/cMun"), QStringLiteral("3550308"));
            QCOMPARE(x.texto("/NFe/infNFe/dest/CPF"), QStringLiteral("12345678909"));
            QCOMPARE(x.textos("/NFe/infNFe/det/prod/NCM"), QStringList({"10063021", "07133319"}));
            QCOMPARE(x.textos("/NFe/infNFe/det/prod/vProd"), QStringList({"7.00", "3.45"}));
            QCOMPARE(x.texto("/NFe/infNFe/total/ICMSTot/vNF"), QStringLiteral("10.45"));
            QCOMPARE(x.textos("/NFe/infNFe/pag/detPag/tPag"), QStringList({"01"}));
            QCOMPARE(x.textos("/NFe/infNFe/pag/detPag/vPag"), QStringList({"10.50"}));
            QCOMPARE(x.texto("/NFe/infNFe/pag/vTroco"), QStringLiteral("0.05"));
            QVERIFY(!x.existe("//Signature"));
        }

        // Back on the validation screen below the form, the saved file passes the validator.
        PASSO(a.voltar());
        QCOMPARE(a.paginaAtual(), validacao);
        a.plataforma.proximoArquivo = documento;
        clicar(validacao, "selecionarXml");
        QTRY_COMPARE(rotulo(validacao, "bannerResultado"), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
        QVERIFY(!visivel(validacao, "listaErros"));
        QCOMPARE(rotulo(validacao, "resumoChave"), QStringLiteral("Chave: ") + chave);
        QCOMPARE(ler(documento), salvo);

        // Signed and transmitted, it becomes an authorised file.
        clicar(validacao, "prosseguirAssinatura");
        auto *assinatura = qobject_cast<XmlSignerPage *>(a.paginaAtual());
        QVERIFY(assinatura);
        PASSO(esperarAssinatura(a, assinatura));
        QVERIFY(XmlConsulta(QString::fromUtf8(ler(documento))).existe("/NFe/Signature"));
        QCOMPARE(rotulo(assinatura, "valorTotal"), QStringLiteral("Valor Total: R$ 10.45"));
        clicar(assinatura, "transmitirSefaz");
        QPointer<SefazTransmitterPage> transmissao = qobject_cast<SefazTransmitterPage *>(a.paginaAtual());
        QVERIFY2(transmissao, qPrintable(a.snackBars().join(QLatin1Char('\n'))));
        QString protocolo;
        QByteArray autorizado;
        PASSO(esperarAutorizacao(a, transmissao, documento, chave, &protocolo, &autorizado));

        // Importing the same CF-e again, to validate (which would write the file) or to edit, stops
        // at the document file of its key.
        PASSO(a.voltar());
        PASSO(a.voltar());
        QCOMPARE(a.paginaAtual(), validacao);
        a.plataforma.proximoArquivo = cfe;
        clicar(validacao, "importarCFeSatValidarXml");
        PASSO(confirmarBloqueio(a, protocolo, QStringLiteral("Retornar! Para Nova Importação...")));
        QCOMPARE(ler(documento), autorizado);
        clicar(validacao, "importarCFeSatEditar");
        PASSO(confirmarBloqueio(a, protocolo, QStringLiteral("Retornar! Para Nova Importação...")));
        QCOMPARE(a.paginaAtual(), validacao);
        QCOMPARE(ler(documento), autorizado);
        QCOMPARE(a.arquivosNotas(), QStringList{nome});
    }
};

QTEST_MAIN(TstPontaAPontaCfe)
#include "tst_ponta_a_ponta_cfe.moc"
