#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QWidget>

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

// A widget that shows one symbol of a text in black on a transparent background; the kinds
// differ in how they encode the text and lay the modules out.
class VistaSimbolo : public QWidget
{
    Q_OBJECT
public:
    void definirTexto(const QString &texto);
    QString texto() const { return m_texto; }
    // Width of the symbol in modules; 0 when nothing could be encoded.
    int modulos() const { return m_modulos.modulosPorLinha; }

protected:
    explicit VistaSimbolo(QWidget *parent);
    virtual ModulosZint codificar(const QByteArray &utf8) const = 0;
    const ModulosZint &modulosCodificados() const { return m_modulos; }

private:
    QString m_texto;
    ModulosZint m_modulos;
};
