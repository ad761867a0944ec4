#include "fiscal/xml_leitura.h"

#include <cstring>

namespace fiscal::leitura {

namespace {

// Visits the nodes below `raiz` depth first, a parent before its children; stops when `visitar`
// returns true and gives that node.
template <class Visita> pugi::xml_node percorrer(const pugi::xml_node &raiz, Visita visitar)
{
    pugi::xml_node atual = raiz.first_child();
    while (atual) {
        if (visitar(atual))
            return atual;
        if (pugi::xml_node filho = atual.first_child()) {
            atual = filho;
            continue;
        }
        while (atual != raiz && !atual.next_sibling())
            atual = atual.parent();
        if (atual == raiz)
            break;
        atual = atual.next_sibling();
    }
    return {};
}

} // namespace

const char *nomeLocal(const char *nome)
{
    const char *doisPontos = std::strchr(nome, ':');
    return doisPontos ? doisPontos + 1 : nome;
}

bool nomeConfere(const char *nomeNo, const char *procurado, Nome modo)
{
    return std::strcmp(modo == Nome::Local ? nomeLocal(nomeNo) : nomeNo, procurado) == 0;
}

pugi::xml_node primeiroDescendente(const pugi::xml_node &raiz, const char *nome, Nome modo)
{
    return percorrer(raiz, [&](const pugi::xml_node &no) {
        return no.type() == pugi::node_element && nomeConfere(no.name(), nome, modo);
    });
}

QList<pugi::xml_node> descendentes(const pugi::xml_node &raiz, const char *nome, Nome modo)
{
    QList<pugi::xml_node> encontrados;
    percorrer(raiz, [&](const pugi::xml_node &no) {
        if (no.type() == pugi::node_element && nomeConfere(no.name(), nome, modo))
            encontrados.append(no);
        return false;
    });
    return encontrados;
}

pugi::xml_node primeiroFilho(const pugi::xml_node &pai, const char *nome, Nome modo)
{
    for (pugi::xml_node filho = pai.first_child(); filho; filho = filho.next_sibling()) {
        if (filho.type() == pugi::node_element && nomeConfere(filho.name(), nome, modo))
            return filho;
    }
    return {};
}

QString textoDe(const pugi::xml_node &no)
{
    QByteArray texto;
    percorrer(no, [&](const pugi::xml_node &n) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            texto.append(n.value());
        return false;
    });
    return QString::fromUtf8(texto);
}

bool analisar(pugi::xml_document &documento, const QByteArray &utf8, QString *erro)
{
    const pugi::xml_parse_result resultado =
        documento.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()),
                              pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (resultado)
        return true;
    if (erro)
        *erro = QStringLiteral("%1 (posição %2)")
                    .arg(QString::fromUtf8(resultado.description()))
                    .arg(resultado.offset);
    return false;
}

} // namespace fiscal::leitura
