#pragma once

#include "fiscal/danfe_leitura.h"
#include "fiscal/tipos.h"
#include "modules/tela.h"

#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class QFrame;
class QPushButton;
class QVBoxLayout;

// "Visualização NFC-e (Resumo)": the DANFE of the current NFC-e, worked out from the signed XML of
// `NfceState` (the state's own fields while it has none) and the protocol of the authorised XML of
// that document; loads any model-65 file for display and prints the PDF that the local service
// renders. It only reads the state's key and QR-code text. The XML texts are read in a worker:
// until the reading is done the screen shows what it showed before (nothing, when it has just
// opened).
class DanfeRendererPage : public Tela
{
    Q_OBJECT
public:
    explicit DanfeRendererPage(Contexto &ctx, QWidget *parent = nullptr);

    // The file the print prints (the last one accepted by "CARREGAR XML"; empty: none).
    const QString &caminhoXml() const { return _caminhoXml; }
    int paginaAtual() const { return _paginaAtual; }
    // Whether a worker is still reading the texts the state holds (the screen shows them once the
    // reading is done).
    bool lendo() const { return m_lendo.has_value(); }

private:
    void _redesenhar();
    QFrame *_construirCartao(const fiscal::danfe::DanfeNfce &doc);
    // The item rows of the current page and the pager.
    QWidget *_construirItens(const fiscal::danfe::DanfeNfce &doc);
    // A page change: only the item rows and the pager are made again.
    void _mostrarPagina(int pagina);
    QWidget *_buildTabelaHeader();
    QWidget *_buildItemRow(const QString &codigo, const QString &descricao, const QString &quantidade,
                           const QString &unidade, const QString &valorUnitario, const QString &valorTotal);
    QWidget *_buildPaginador(int paginas);
    void _copiarChave();
    QCoro::Task<> _selecionarArquivoXml();
    QCoro::Task<> _gerarDanfePelaApi(QString xml, int tpImp, int tpAmb);
    QCoro::Task<> _lerEmTrabalho(QString assinado, QString autorizado);

    int _paginaAtual = 0;
    const int _itensPorPagina = 10;
    QString _caminhoXml;

    fiscal::danfe::DanfeNfce m_doc;
    // The readings of the signed and of the authorised XML, kept while their texts stay.
    fiscal::danfe::LeituraGuardada<fiscal::danfe::NfceXml, fiscal::danfe::lerNfceXml> m_assinado,
        m_autorizado;
    // The signed and the authorised text a worker is reading (none: no reading).
    std::optional<std::pair<QString, QString>> m_lendo;
    QVBoxLayout *m_coluna = nullptr;
    QFrame *m_cartao = nullptr;
    QWidget *m_itens = nullptr;
    QPushButton *m_imprimir = nullptr;
};
