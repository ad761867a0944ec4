#pragma once

#include <QString>

// How the printed DANFE writes the XML's values. A value that does not read as what the
// format expects is shown as it stands; the empty text stays empty.
namespace servico::danfe {

// A decimal number of the XML ("1234.5") with `casas` decimals, a decimal comma and thousands
// dots ("1.234,50").
QString formatarNumero(const QString &texto, int casas);
inline QString formatarMoeda(const QString &texto)
{
    return formatarNumero(texto, 2);
}
inline QString formatarQuantidade(const QString &texto)
{
    return formatarNumero(texto, 4);
}
// A unit price: 2 decimals, more when the XML carries significant ones (0.1234 -> 0,1234).
QString formatarValorUnitario(const QString &texto);

// ISO 8601 date-times of the XML shown with the document's own clock (the offset is not
// applied): "2024-05-01T10:15:30-03:00" -> "01/05/2024 10:15:30".
QString formatarDataHora(const QString &texto);
QString formatarData(const QString &texto); // dd/MM/yyyy
QString formatarHora(const QString &texto); // HH:mm:ss

// Runs of four characters separated by one blank.
QString agruparChave(const QString &chave);
// 14 digits as 00.000.000/0000-00, 11 as 000.000.000-00.
QString formatarCnpjCpf(const QString &documento);
QString formatarCep(const QString &cep);
QString formatarFone(const QString &fone);
// The document number in nine digits with dots (000.001.234) and the series in three (001).
QString formatarNumeroNota(const QString &nNF);
QString formatarSerie(const QString &serie);

// Names of the payment forms (tPag; xPag describes "99" when given) and of the freight modes.
QString descricaoPagamento(const QString &tPag, const QString &xPag);
QString descricaoModalidadeFrete(const QString &modFrete);

} // namespace servico::danfe
