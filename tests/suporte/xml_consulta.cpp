/*
 * Wraps a pugixml document parsed from a Qt string and answers XPath queries with Qt strings. A
 * query whose path selects an attribute reads that attribute's value; otherwise it reads the
 * node's text.
 */
#include "suporte/xml_consulta.h"

namespace teste {

XmlConsulta::XmlConsulta(const QString &xml)
{
    // The string goes in as UTF-8 bytes and is parsed as UTF-8; a failed parse leaves m_ok false
    // and the document empty.
    const QByteArray utf8 = xml.toUtf8();
    m_ok = bool(
        m_doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8));
}

QString XmlConsulta::texto(const char *xpath) const
{
    // With no match, the empty xpath_node has no attribute and a null node, and pugixml's text of
    // a null node is an empty string.
    const pugi::xpath_node no = m_doc.select_node(xpath);
    if (no.attribute())
        return QString::fromUtf8(no.attribute().value());
    return QString::fromUtf8(no.node().text().get());
}

int XmlConsulta::contar(const char *xpath) const
{
    return int(m_doc.select_nodes(xpath).size());
}

QStringList XmlConsulta::filhos(const char *xpath) const
{
    QStringList nomes;
    // A path with no match gives a null node, and a null node has no children, so the list comes
    // back empty.
    for (const pugi::xml_node &f : m_doc.select_node(xpath).node().children()) {
        if (f.type() == pugi::node_element)
            nomes.append(QString::fromUtf8(f.name()));
    }
    return nomes;
}

QStringList XmlConsulta::textos(const char *xpath) const
{
    QStringList r;
    for (const pugi::xpath_node &n : m_doc.select_nodes(xpath))
        r.append(n.attribute() ? QString::fromUtf8(n.attribute().value())
                               : QString::fromUtf8(n.node().text().get()));
    return r;
}

} // namespace teste
