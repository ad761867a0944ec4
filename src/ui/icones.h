#pragma once

#include <QColor>
#include <QIcon>

// Material-like icons drawn with the painter, so that they look the same on every machine.
enum class Icone {
    Voltar,          // arrow_back
    Avancar,         // arrow_forward
    Cadeado,         // lock
    CadeadoAberto,   // lock_open
    Atualizar,       // refresh
    Salvar,          // save
    Copiar,          // copy
    Erro,            // error
    Sucesso,         // check_circle
    Info,            // info
    Pasta,           // folder
    Impressora,      // print
    Enviar,          // send
    Restaurar,       // restore
    Adicionar,       // add
    Remover,         // delete
    Editar,          // edit
    Arquivo,         // description
    AdicionarCartao, // add_card
    Link,            // link
    AdicionarLink,   // add_link
    Caminhao,        // local_shipping
    AbrirArquivo,    // file_open
    Pdf,             // picture_as_pdf
    Upload,          // upload
    Scanner,         // document_scanner
    Escudo,          // shield
    EscudoRiscado,   // gpp_bad: a crossed-out shield
    Checklist,       // checklist
    Martelo,         // gavel
    Fechar,          // close
    Aviso,           // warning
};

// An icon in `cor`; in a colour of the scheme (tema::esquema(): the text, the primary colour or
// the text on it) it keeps to that colour of the scheme when the scheme changes.
QIcon icone(Icone qual, const QColor &cor);
QPixmap pixmapIcone(Icone qual, const QColor &cor, int tamanho = 24);
