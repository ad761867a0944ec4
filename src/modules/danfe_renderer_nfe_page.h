#pragma once

#include "fiscal/danfe_leitura.h"
#include "fiscal/identificacao.h"
#include "modules/tela.h"

#include <qcoro/qcorotask.h>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// "Visualização NF-e (Resumo)": the DANFE of the NF-e XML held in `NfeState::xmlAssinado` (or of
// the authorised XML of that document, which carries its protocol) and nothing else of the state;
// loads any model-55 file for display and prints the PDF that the local service renders. The
// document is read in a worker: until the reading is done the screen shows what it showed before
// (nothing, when it has just opened).
class DanfeRendererNfePage : public Tela
{
    Q_OBJECT
public:
    explicit DanfeRendererNfePage(Contexto &ctx, QWidget *parent = nullptr);

    // The file the print prints (the last one accepted by "CARREGAR XML"; empty: none).
    const QString &caminhoXml() const { return _caminhoXml; }
    int paginaAtual() const { return _paginaAtual; }
    // Whether a worker is still reading the document the state holds (the screen shows it once
    // the reading is done).
    bool lendo() const { return !m_lendo.isNull(); }

private:
    void _redesenhar();
    // The item table of the current page and the pager.
    QWidget *_construirItens();
    // A page change: only the item table and the pager are made again.
    void _mostrarPagina(int pagina);
    QWidget *_buildHeader(const QString &numero, const QString &serie, const QString &protocolo,
                          const QString &chave, const QString &ambiente, const QString &natureza,
                          const QString &cfop);
    QWidget *_buildSecao(const QString &titulo, const QString &texto, const QString &objectName,
                         int tamanho = 11);
    QWidget *_buildNotasReferenciadas();
    QLabel *_buildLabelGrid(const QString &rotulo);
    QLabel *_buildDadoGrid(const QString &texto, bool isChave = false);
    QWidget *_buildTabelaProdutos(const QList<fiscal::danfe::ItemDanfe> &itens);
    QWidget *_buildPaginacao(int paginas);
    QWidget *_buildTotais(const QString &totalNota, const QString &totalIssqn);
    QWidget *_buildAcoes(const QString &xml);
    void _copiarChave(const QString &chave);
    void _mostrarErroVisual(const QString &mensagem);
    QCoro::Task<> _selecionarArquivoXml();
    QCoro::Task<> _gerarDanfePelaApi(QString xml);
    QCoro::Task<> _lerEmTrabalho(QString xml);

    int _paginaAtual = 0;
    const int _itensPorPagina = 9;
    QString _caminhoXml;
    QList<fiscal::danfe::ReferenciaDanfe> _referencias;

    // The text the screen shows: the authorised XML of the signed document, else the signed XML.
    QString documentoMostrado();
    // The reading of the XML text, kept while the text stays.
    fiscal::danfe::LeituraGuardada<fiscal::danfe::DanfeNfe, fiscal::danfe::lerDanfeNfe> m_leitura;
    // The keys of the signed and of the authorised XML, kept while their texts stay.
    fiscal::danfe::LeituraGuardada<std::optional<QString>, fiscal::chaveDoXml> m_chaveAssinado,
        m_chaveAutorizado;
    QList<fiscal::danfe::ItemDanfe> m_itensLidos;
    // The text a worker is reading (null: none).
    QString m_lendo;
    QVBoxLayout *m_coluna = nullptr;
    QScrollArea *m_rolagem = nullptr;
    QWidget *m_acoes = nullptr;
    QWidget *m_itens = nullptr;
};
