#pragma once

#include <QString>

class Ambiente;

namespace teste {

// Opens "1. Parâmetros Módulo" over the current screen, types the port, picks the notes folder and the
// environment ("Produção" or "Homologação"), presses "SALVAR CONFIGURAÇÕES" and closes it again, as
// an operator does between two steps of another screen. The screen fills itself from the NF-e state,
// whose service address must be set for the save to pass.
void salvarNaTelaDeConfiguracao(Ambiente &amb, const QString &porta, const QString &pasta,
                                const QString &ambiente);

} // namespace teste
