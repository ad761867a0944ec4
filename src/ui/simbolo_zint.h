#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>

// The dark modules of a symbol that zint encodes, in module units (one module is 1 x 1; the
// symbol spans `largura` x `altura`). Empty when zint refuses the data.
struct ModulosZint
{
    QList<QRectF> escuros;
    double largura = 0;
    double altura = 0;
    int modulosPorLinha = 0; // the symbol's width in modules
    bool vazio() const { return escuros.isEmpty(); }
};

// `simbologia` is a zint BARCODE_* number; `opcao1` its first option (QR: the error-correction
// level, 1 = L); no human-readable text, no quiet zone.
ModulosZint codificarZint(int simbologia, const QByteArray &dados, int opcao1 = -1);
