#pragma once

#include <QString>

namespace teste {

// A TXT export of an NF-e of `itens` items: the header and closing records of the sale of the
// tests' fixture (importacao/nfe_venda.txt), with its two item blocks repeated in turn under new
// codes, and its totals (W02) and payment (YA01) the sums of the items written.
QString exportacaoNfe(int itens);

} // namespace teste
