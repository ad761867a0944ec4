#!/usr/bin/env bash
# Builds and runs every test without a display.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$raiz/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${EMISSOR_BUILD:-$raiz/build}" --output-on-failure -j "$(nproc)" "$@"
