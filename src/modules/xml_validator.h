#pragma once

#include <QString>
#include <QStringList>

namespace pugi {
class xml_node;
}

// Structural check of an NFC-e (model 65): a handful of groups and fields found by their local
// names, cUF and mod against fixed values and the check digit of the key in infNFe's Id. Returns the
// operator's messages in the order of the checks; an empty list means the document passes. A text
// that a conforming XML parser rejects gets the parser's message alone. Never throws. No schema
// validation.
class XmlValidator
{
public:
    // Drops one leading byte-order mark and rewrites the first declaration naming an encoding
    // (in double quotes, then in single quotes) as a UTF-8 declaration.
    static QString normalizeEncoding(const QString &texto);

    static QStringList validarComErros(const QString &xml);

private:
    friend class XmlValidatorNfe;

    // The three points in which the NFC-e and NF-e checks differ.
    struct Diferencas
    {
        const char *modelo;
        // Id of infNFe: the first attribute with this local name, or the one named exactly Id.
        bool idPorNomeLocal;
        // cDV: the first descendant of ide by local name, trimmed; or the first direct child named
        // exactly cDV, untrimmed.
        bool cDVPorNomeLocal;
    };
    static QStringList _validar(const QString &xml, const Diferencas &diferencas);

    static pugi::xml_node _buscarElementoLocal(const pugi::xml_node &elemento, const char *nome);
    static void _exigir(const pugi::xml_node &pai, const char *nome, QStringList &mensagens);
    static void _validaCampoTexto(const pugi::xml_node &pai, const char *nome, QStringList &mensagens,
                                  const QString &esperado);
    // Check digit of 43 digits; throws std::invalid_argument at a character that is not a digit.
    static int _calcularDV(const QString &chave43);
};
