#pragma once

#include "fiscal/tipos.h"

class DialogoMaterial;
class Pagina;

// What the button of the dialog "Arquivo já Transmitido" does: return to the screen below the
// current one ("Retornar! Para Menu...") or stay on it for another import ("Retornar! Para Nova
// Importação...", the validation screens).
enum class RetornoXmlBloqueado { ParaMenu, ParaNovaImportacao };

// The dialogs that the document screens show about a document: this one and the NCM warning
// (modules/dialogo_ncm.h).
namespace dialogos_documento {

// Shows the modal dialog for an authorised document over `pagina` and returns at once. Its one
// button closes the dialog and, in the ParaMenu variant, then closes `pagina` (when it is still
// open). A tap outside does not close it.
DialogoMaterial *_exibirPopupXmlBloqueado(Pagina *pagina, const DadosXmlBloqueado &dados,
                                          RetornoXmlBloqueado retorno);

} // namespace dialogos_documento
