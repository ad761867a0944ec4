#pragma once

#include <QString>
#include <QStringList>
#include <pugixml.hpp>

// Queries on a document text for the builder tests, by XPath on element names (the NF-e namespace
// is not part of the names here).
namespace teste {

class XmlConsulta
{
public:
    explicit XmlConsulta(const QString &xml);

    bool analisado() const { return m_ok; }
    // Text of the first node of the path; empty when there is none.
    QString texto(const char *xpath) const;
    int contar(const char *xpath) const;
    bool existe(const char *xpath) const { return contar(xpath) > 0; }
    // Names of the child elements of the first node of the path, in order.
    QStringList filhos(const char *xpath) const;
    // Texts of every node of the path, in order.
    QStringList textos(const char *xpath) const;

private:
    pugi::xml_document m_doc;
    bool m_ok = false;
};

} // namespace teste
