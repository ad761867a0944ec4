#pragma once

#include "modules/tela.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class DocumentoState;
class QPushButton;
class VisorTexto;

// What the two XML generator screens share: the document built when the screen opens, shown as
// selectable text, the check of the notes folder's file for that key after the first frame,
// "Salvar XML" and "Copiar". The screen reads its state without following it.
class TelaGeradorXml : public Tela
{
    Q_OBJECT
public:
    const QString &xml() const { return m_xml; }
    const QString &chave() const { return m_chave; }

    // "Salvar XML": into the notes folder (picked and kept when the state has none), under
    // "NFe", the key and ".xml", unless that file is an authorised document.
    QCoro::Task<> _salvarXmlLocal(QString xml, QString chave);

protected:
    TelaGeradorXml(Contexto &ctx, const QString &titulo, DocumentoState &estado, QWidget *parent);
    // Builds the document on opening, shows it and keeps it with the key it carries. When the
    // builder refuses the state (a field the layout cannot hold), the screen shows why in place of
    // the document, keeps no XML and offers neither saving nor copying.
    void construir(const std::function<QString()> &montar);
    // The already-transmitted check of the document file of the kept key.
    void primeiroQuadro() override;

    DocumentoState &m_estado;

private:
    QString m_xml;
    QString m_chave;
    VisorTexto *m_texto = nullptr;
    QPushButton *m_salvar = nullptr;
    QPushButton *m_copiar = nullptr;
};
