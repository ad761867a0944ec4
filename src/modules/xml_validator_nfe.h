#pragma once

#include <QString>
#include <QStringList>

// Structural check of an NF-e (model 55): the rules of XmlValidator with mod 55, the Id attribute
// and the cDV field found by their local names, and cDV compared trimmed.
class XmlValidatorNfe
{
public:
    static QStringList validarComErros(const QString &xml);
};
