#!/usr/bin/env bash
# Configures and builds into build/ (Debug unless EMISSOR_TIPO_BUILD says otherwise); everything, or
# only the target EMISSOR_ALVO names.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$raiz/scripts/setup.sh"
build="${EMISSOR_BUILD:-$raiz/build}"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${EMISSOR_TIPO_BUILD:-Debug}" \
    -DEMISSOR_SCHEMAS="${EMISSOR_CACHE:-$raiz/build/cache}/schemas/PL_010b_V1.30" "$@" >/dev/null
cmake --build "$build" ${EMISSOR_ALVO:+--target "$EMISSOR_ALVO"}
