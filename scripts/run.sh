#!/usr/bin/env bash
# Builds and starts the application with the development installation.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$raiz/scripts/build.sh"
"$raiz/scripts/preparar_desenvolvimento.sh"
export EMISSOR_INSTALACAO="$raiz/instalacao/desenvolvimento.ini"
exec "${EMISSOR_BUILD:-$raiz/build}/src/emissor" "$@"
