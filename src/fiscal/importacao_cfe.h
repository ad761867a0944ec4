#pragma once

#include "fiscal/importacao_comum.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <pugixml.hpp>

class NfceState;

namespace fiscal {

// A CF-e SAT XML (root group `infCFe`) read for its conversion into an NFC-e. Elements are found by
// their exact names, as direct children unless said otherwise; a required element that is missing
// stops the conversion with ErroAplicacao naming it.
class LeituraCfe
{
public:
    // Parses the text as it stands. Throws ErroAplicacao with the parser's reason when it is not XML,
    // and when its infCFe holds more items than a document can (`maximoDeItens`).
    explicit LeituraCfe(const QString &texto);
    LeituraCfe(const LeituraCfe &) = delete;
    LeituraCfe &operator=(const LeituraCfe &) = delete;

    // Whether the document holds an `infCFe` anywhere; a file without one is an NFC-e to validate.
    bool ehCfe() const { return bool(m_infCFe); }

    // The items whose NCM digits fail the NCM check, each as "Cód: ... | NCM: "..." | description",
    // in document order.
    QStringList itensComNcmInvalido() const;

    // Clears the document once more with CRT 1, then stores the numbering, the emitter and the
    // consumer (directly), the items and the payments (by their setters) and the number, series,
    // cNF and noted CSC pair of the noted environment. Ending in validation, an item's CSOSN is
    // required and kept as written; ending in editing it is optional and kept as digits ("102" when
    // there are none). An item's own discount and other expenses (prod/vDesc, prod/vOutro) go with
    // it. The note total stored is the one the items make; a total of the CF-e (vCFe, vTroco) that
    // its NFC-e would not write stops it with ErroAplicacao naming the total. A payment of cMP 99
    // takes a fixed description (xPag).
    void preencher(NfceState &estado, const ConfiguracaoAnotada &anotada, FimImportacao fim) const;

    // The trimmed text of `infCpl` in `infAdic`, both required.
    QString informacaoComplementar() const;

private:
    QByteArray m_utf8;
    pugi::xml_document m_documento;
    pugi::xml_node m_infCFe;
};

} // namespace fiscal
