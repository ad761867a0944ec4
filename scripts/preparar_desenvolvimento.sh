#!/usr/bin/env bash
# Prepares the folders of the development installation (instalacao/desenvolvimento.ini) under
# .dev/: the base folder of the settings file and the notes folder.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dev="$raiz/.dev"
mkdir -p "$dev/base/zelvo/Aplicativos/windows" "$dev/notas"
