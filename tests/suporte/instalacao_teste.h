#pragma once

#include "plataforma/instalacao.h"

// The installation that tests run with: fallback values, SEFAZ addresses and a test cipher.
Instalacao instalacaoDeTeste();
