#pragma once

#include <QStringList>

class DialogoMaterial;
class QWidget;

namespace dialogos_documento {

// The dialog "NCM Inválido (8 dígitos)" over the window of `sobre`: the descriptions of the items
// whose NCM fails the check, one row each in the given order. Its button "CORRIGIR" and a tap
// outside close it. Returns at once.
DialogoMaterial *_exibirAvisoNcmFaltante(QWidget *sobre, const QStringList &itens);

} // namespace dialogos_documento
