/*
 * Turns bytes into a list of dark module rectangles from zint's vector output, and gives
 * VistaSimbolo a cached encoding of its text, produced by each subclass's codificar.
 */
#include "ui/simbolo_zint.h"

#include <memory>
#include <zint.h>

ModulosZint codificarZint(int simbologia, const QByteArray &dados, int opcao1)
{
    ModulosZint resultado;
    // Empty input yields the empty result without calling zint.
    if (dados.isEmpty())
        return resultado;
    // The deleter frees the zint symbol on every return path below.
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> simbolo(ZBarcode_Create(), ZBarcode_Delete);
    if (!simbolo)
        return resultado;
    simbolo->symbology = simbologia;
    // DATA_MODE hands zint the bytes as they are, with no conversion.
    simbolo->input_mode = DATA_MODE;
    simbolo->show_hrt = 0;
    if (opcao1 >= 0)
        simbolo->option_1 = opcao1;
    const auto *bytes = reinterpret_cast<const unsigned char *>(dados.constData());
    // Warnings below ZINT_ERROR still give a symbol; an error gives the empty result.
    if (ZBarcode_Encode_and_Buffer_Vector(simbolo.get(), bytes, int(dados.size()), 0) >= ZINT_ERROR)
        return resultado;
    const zint_vector *vetor = simbolo->vector;
    if (!vetor || simbolo->width <= 0 || vetor->width <= 0)
        return resultado;
    // The vector output is drawn at a scale of its own: bring it back to module units.
    const double unidade = vetor->width / simbolo->width;
    resultado.largura = simbolo->width;
    // For example, a vector 84 wide for a 21-module symbol gives unidade 4, so a vector height of
    // 84 becomes 21 modules.
    resultado.altura = vetor->height / unidade;
    resultado.modulosPorLinha = simbolo->width;
    for (const zint_vector_rect *r = vetor->rectangles; r; r = r->next) {
        if (r->colour == -1 || r->colour == 7) // foreground or black
            resultado.escuros.append(
                QRectF(r->x / unidade, r->y / unidade, r->width / unidade, r->height / unidade));
    }
    return resultado;
}

VistaSimbolo::VistaSimbolo(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void VistaSimbolo::definirTexto(const QString &texto)
{
    // Encodes again when the text changes or when the last encoding came out empty, so an empty
    // result is retried even for the same text.
    if (texto == m_texto && !m_modulos.vazio())
        return;
    m_texto = texto;
    m_modulos = codificar(texto.toUtf8());
    update();
}
