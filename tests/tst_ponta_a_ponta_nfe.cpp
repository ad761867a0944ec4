// An NF-e from the TXT export to its printed DANFE, as an operator does it: the application's own
// start-up launches the local service, and every step goes through the screens' widgets.
#include "modules/danfe_renderer_nfe_page.h"
#include "modules/entrada_dados_nfe_page.h"
#include "modules/sefaz_transmitter_nfe_page.h"
#include "modules/xml_signer_nfe_page.h"
#include "modules/xml_validator_nfe_page.h"
#include "suporte/aplicacao_servico.h"
#include "suporte/arquivos.h"
#include "suporte/ferramentas_xml.h"
#include "suporte/interacao_formulario.h"
#include "suporte/xml_consulta.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtTest>
#include <memory>

using namespace teste;

class TstPontaAPontaNfe : public QObject
{
    Q_OBJECT

    std::unique_ptr<AplicacaoComServico> m_app;

private slots:
    // Stops the service that start-up launched, also after a failed check.
    void cleanup() { m_app.reset(); }

    void importadaDoTxtAssinadaTransmitidaEImpressa()
    {
        m_app = std::make_unique<AplicacaoComServico>();
        AplicacaoComServico &a = *m_app;
        QVERIFY2(a.iniciar(), qPrintable(a.falha()));
        QVERIFY(a.pidServico() > 0);
        const QString txt = a.copiarFixture(QStringLiteral("importacao/nfe_venda.txt"));

        // Import with validation: the document file is written and validated on the screen.
        auto *validacao = a.abrirPeloMenu<XmlValidatorNfePage>(12);
        QVERIFY(validacao);
        a.plataforma.proximoArquivo = txt;
        clicar(validacao, "importarTxtValidarXml");
        QTRY_COMPARE(rotulo(validacao, "bannerResultado"), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
        QCOMPARE(a.plataforma.extensoesPedidas.last(), QStringLiteral("txt"));
        QVERIFY(a.nfe().chaveAcesso);
        const QString chave = *a.nfe().chaveAcesso;
        const QString nome = QStringLiteral("NFe") + chave + QStringLiteral(".xml");
        const QString documento = QDir(a.pastaNotas()).filePath(nome);
        QCOMPARE(a.snackBars().last(), QStringLiteral("✅ NFe TXT Importado e XML Sincronizado: ") + nome);
        QCOMPARE(chave.size(), 44);
        // The key holds the export's emitter, model, series 1, number 456 and emission type.
        QCOMPARE(chave.mid(6, 29),
                 QStringLiteral("11222333000181") + QStringLiteral("55001000000456") + QStringLiteral("1"));
        QCOMPARE(rotulo(validacao, "resumoTotal"), QStringLiteral("VALOR TOTAL: R$ 64.00"));
        QVERIFY(filho<QPushButton>(validacao, "prosseguirAssinatura")->isEnabled());

        QCOMPARE(a.arquivosNotas(), QStringList{nome});
        const QByteArray semAssinatura = ler(documento);
        {
            const XmlConsulta x(QString::fromUtf8(semAssinatura));
            QVERIFY(x.analisado());
            QCOMPARE(x.texto("/NFe/infNFe/@Id"), QStringLiteral("NFe") + chave);
            QCOMPARE(x.texto("/NFe/infNFe/ide/mod"), QStringLiteral("55"));
            QCOMPARE(x.texto("/NFe/infNFe/ide/tpAmb"), QStringLiteral("2"));
            // The BA02 reference belongs to the first item.
            QCOMPARE(x.texto("/NFe/infNFe/det[1]/DFeReferenciado/chaveAcesso"),
                     QStringLiteral("35251211222333000181550010000004561102030405"));
            QCOMPARE(x.texto("/NFe/infNFe/det[1]/DFeReferenciado/nItem"), QStringLiteral("1"));
            QCOMPARE(x.texto("/NFe/infNFe/dest/CNPJ"), QStringLiteral("22333444000181"));
            QCOMPARE(x.textos("/NFe/infNFe/det/prod/cProd"), QStringList({"0001", "0002"}));
            QCOMPARE(x.texto("/NFe/infNFe/transp/transporta/CNPJ"), QStringLiteral("33444555000166"));
            QCOMPARE(x.texto("/NFe/infNFe/total/ICMSTot/vNF"), QStringLiteral("64.00"));
            QCOMPARE(x.texto("/NFe/infNFe/pag/detPag/vPag"), QStringLiteral("64.00"));
            QVERIFY(!x.existe("//Signature"));
            QVERIFY(!x.existe("//nProt"));
        }

        // Signing.
        clicar(validacao, "prosseguirAssinatura");
        auto *assinatura = qobject_cast<XmlSignerNfePage *>(a.paginaAtual());
        QVERIFY(assinatura);
        PASSO(esperarAssinatura(a, assinatura));
        QCOMPARE(rotulo(assinatura, "numeroSerie"), QStringLiteral("NFe: 456 | Série: 1"));
        QCOMPARE(a.arquivosNotas(), QStringList{nome});
        const QByteArray assinado = ler(documento);
        QCOMPARE(QString::fromUtf8(assinado), a.nfe().xmlAssinado.value_or(QString()));
        {
            const XmlConsulta x(QString::fromUtf8(assinado));
            QVERIFY(x.existe("/NFe/Signature"));
            QVERIFY(!x.existe("//nProt"));
            QVERIFY(!x.existe("//infNFeSupl"));
        }
        const ResultadoFerramenta verificacao =
            verificarAssinatura(QString::fromUtf8(assinado), a.certificado().pem, QStringLiteral("infNFe"));
        QVERIFY2(verificacao.ok, qPrintable(verificacao.saida));

        // Transmission: the payments match the total (64.00), so the transmission screen opens and
        // the service writes the authorised XML into the document file.
        clicar(assinatura, "transmitirSefaz");
        QPointer<SefazTransmitterNfePage> transmissao =
            qobject_cast<SefazTransmitterNfePage *>(a.paginaAtual());
        QString protocolo;
        QByteArray autorizado;
        PASSO(esperarAutorizacao(a, transmissao, documento, chave, &protocolo, &autorizado));
        QCOMPARE(rotulo(transmissao, "statusLinha2"), QStringLiteral("NFe Autorizada!"));
        const ResultadoFerramenta verificacaoAutorizado =
            verificarAssinatura(QString::fromUtf8(autorizado), a.certificado().pem, QStringLiteral("infNFe"));
        QVERIFY2(verificacaoAutorizado.ok, qPrintable(verificacaoAutorizado.saida));

        // The DANFE shows the signed document; printing sends the authorised file, so the
        // service's PDF carries the protocol.
        clicar(transmissao, "imprimirPdf");
        auto *danfe = qobject_cast<DanfeRendererNfePage *>(a.paginaAtual());
        QVERIFY(danfe);
        QTRY_COMPARE(rotulo(danfe, "numeroNfe"), QStringLiteral("NF-e Nº 456"));
        QCOMPARE(rotulo(danfe, "chaveAcesso").remove(QLatin1Char(' ')), chave);
        QCOMPARE(rotulo(danfe, "totalNota"), QStringLiteral("R$ 64.00"));
        // The protocol of the authorisation, from the authorised XML the transmission kept.
        QVERIFY2(rotulo(danfe, "protocolo")
                     .startsWith(QStringLiteral("Protocolo: ") + protocolo + QStringLiteral(" em ")),
                 qPrintable(rotulo(danfe, "protocolo")));
        QVERIFY(visivel(danfe, "semValorFiscal"));
        PASSO(imprimirDanfe(a, danfe, QStringLiteral("imprimirNfe"), protocolo));
        QCOMPARE(ler(documento), autorizado);

        // No later action writes the authorised file again: "Reenviar" ...
        PASSO(a.voltar());
        QCOMPARE(a.paginaAtual(), transmissao.data());
        clicar(transmissao, "reenviar");
        PASSO(confirmarBloqueio(a, protocolo, QStringLiteral("Retornar! Para Menu...")));
        QTRY_VERIFY(!transmissao);
        QCOMPARE(ler(documento), autorizado);

        // ... a new import of the same sale that would write it (the validation screen stays
        // open; the state keeps the imported sale) ...
        PASSO(a.voltar());
        QCOMPARE(a.paginaAtual(), validacao);
        clicar(validacao, "importarTxtValidarXml");
        PASSO(confirmarBloqueio(a, protocolo, QStringLiteral("Retornar! Para Nova Importação...")));
        QCOMPARE(a.paginaAtual(), validacao);
        QCOMPARE(a.nfe().chaveAcesso, std::optional<QString>(chave));
        QCOMPARE(ler(documento), autorizado);

        // ... saving the sale on the entry form, which spells the file "Nfe" (one file for both
        // spellings, as on Windows) ...
        PASSO(a.voltarAoMenu());
        auto *form = a.abrirPeloMenu<EntradaDadosNfePage>(9);
        QVERIFY(form);
        QCOMPARE(texto(form, "nNF"), QStringLiteral("456"));
        clicar(form, "salvarXml");
        PASSO(confirmarBloqueioVoltandoAoMenu(a, protocolo));
        QCOMPARE(ler(documento), autorizado);
        QCOMPARE(a.arquivosNotas(), QStringList{nome});

        // ... the generator screen and a second signing, stopped as they open ...
        for (const int entrada : {11, 13}) {
            QVERIFY(a.abrirPeloMenu<Pagina>(entrada));
            PASSO(confirmarBloqueioVoltandoAoMenu(a, protocolo));
            QCOMPARE(ler(documento), autorizado);
        }

        // ... and an import of the same sale for editing, stopped as soon as it has the key.
        auto *validacao2 = a.abrirPeloMenu<XmlValidatorNfePage>(12);
        QVERIFY(validacao2);
        clicar(validacao2, "importarTxtEditar");
        PASSO(confirmarBloqueio(a, protocolo, QStringLiteral("Retornar! Para Nova Importação...")));
        QCOMPARE(a.paginaAtual(), validacao2);
        QCOMPARE(ler(documento), autorizado);
        QCOMPARE(a.arquivosNotas(), QStringList{nome});
    }

    // The document file written one day is selected the next, after a restart: the state holds
    // nothing of the sale (no items, no payments), and every screen reads the document itself up
    // to the authorisation.
    void selecionadaDeArquivoDepoisDeReiniciarAteAAutorizacao()
    {
        m_app = std::make_unique<AplicacaoComServico>();
        AplicacaoComServico &a = *m_app;
        QVERIFY2(a.iniciar(), qPrintable(a.falha()));
        const QString txt = a.copiarFixture(QStringLiteral("importacao/nfe_venda.txt"));
        auto *importacao = a.abrirPeloMenu<XmlValidatorNfePage>(12);
        QVERIFY(importacao);
        a.plataforma.proximoArquivo = txt;
        clicar(importacao, "importarTxtValidarXml");
        QTRY_COMPARE(rotulo(importacao, "bannerResultado"), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
        QVERIFY(a.nfe().chaveAcesso);
        const QString chave = *a.nfe().chaveAcesso;
        const QString documento =
            QDir(a.pastaNotas()).filePath(QStringLiteral("NFe") + chave + QStringLiteral(".xml"));
        QVERIFY(QFileInfo::exists(documento));

        QVERIFY2(a.reiniciar(), qPrintable(a.falha()));
        QVERIFY(!a.nfe().xmlGerado && !a.nfe().produtos && a.nfe().pagamentos.isEmpty());

        auto *validacao = a.abrirPeloMenu<XmlValidatorNfePage>(12);
        QVERIFY(validacao);
        a.plataforma.proximoArquivo = documento;
        clicar(validacao, "selecionarXml");
        QTRY_COMPARE(rotulo(validacao, "bannerResultado"), QStringLiteral("✅ XML ESTRUTURALMENTE VÁLIDO"));
        QCOMPARE(rotulo(validacao, "resumoNumero"), QStringLiteral("Número: 456 | Série: 1"));
        QCOMPARE(rotulo(validacao, "resumoChave"), QStringLiteral("Chave: ") + chave);
        QCOMPARE(rotulo(validacao, "resumoTotal"), QStringLiteral("VALOR TOTAL: R$ 64.00"));

        clicar(validacao, "prosseguirAssinatura");
        auto *assinatura = qobject_cast<XmlSignerNfePage *>(a.paginaAtual());
        QVERIFY(assinatura);
        PASSO(esperarAssinatura(a, assinatura));
        QCOMPARE(rotulo(assinatura, "numeroSerie"), QStringLiteral("NFe: 456 | Série: 1"));
        QCOMPARE(rotulo(assinatura, "valorTotal"), QStringLiteral("Valor Total: R$ 64.00"));
        QCOMPARE(rotulo(assinatura, "chaveAcesso"), chave);

        clicar(assinatura, "transmitirSefaz");
        QPointer<SefazTransmitterNfePage> transmissao =
            qobject_cast<SefazTransmitterNfePage *>(a.paginaAtual());
        QVERIFY2(transmissao, qPrintable(a.snackBars().join(QLatin1Char('\n'))));
        QString protocolo;
        QByteArray autorizado;
        PASSO(esperarAutorizacao(a, transmissao, documento, chave, &protocolo, &autorizado));

        clicar(transmissao, "imprimirPdf");
        auto *danfe = qobject_cast<DanfeRendererNfePage *>(a.paginaAtual());
        QVERIFY(danfe);
        QTRY_COMPARE(rotulo(danfe, "numeroNfe"), QStringLiteral("NF-e Nº 456"));
        QVERIFY(rotulo(danfe, "protocolo").startsWith(QStringLiteral("Protocolo: ") + protocolo));
    }
};

QTEST_MAIN(TstPontaAPontaNfe)
#include "tst_ponta_a_ponta_nfe.moc"
