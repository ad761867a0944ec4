/*
 * Writes a document's XML to its resolved path, unless that path belongs to a document already
 * transmitted. In that case it shows the blocked-XML popup, writes nothing and reports
 * `bloqueado`.
 */
#include "ui/gravacao_documento.h"

#include "fiscal/guarda_transmitido.h"
#include "plataforma/caminhos.h"
#include "ui/dialogo_xml_bloqueado.h"

#include <QSaveFile>

GravacaoDocumento gravarDocumentoProtegido(Pagina *pagina, const QString &caminho, const QString &xml)
{
    GravacaoDocumento r;
    r.caminho = caminhos::resolverSemCaixa(caminho);
    if (const std::optional<DadosXmlBloqueado> dados = fiscal::_verificarSeXmlJaTransmitido(r.caminho)) {
        r.bloqueado = true;
        _exibirPopupXmlBloqueado(pagina, *dados, RetornoXmlBloqueado::ParaMenu);
        return r;
    }
    // QSaveFile replaces the target only on commit, so a failed write keeps the previous file.
    QSaveFile arquivo(r.caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(xml.toUtf8()) < 0 || !arquivo.commit())
        r.erro = arquivo.errorString();
    return r;
}
