#!/usr/bin/env bash
# Checks every tracked C++ file against .clang-format; with --corrigir, rewrites them in place.
# Run ./scripts/setup.sh first on a fresh machine (it installs clang-format).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t arquivos < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--corrigir" ]; then
    clang-format -i "${arquivos[@]}"
    exit 0
fi
fora=()
for a in "${arquivos[@]}"; do
    clang-format --dry-run -Werror "$a" >/dev/null 2>&1 || fora+=("$a")
done
if ((${#fora[@]})); then
    echo "formato: ${#fora[@]} arquivo(s) fora do .clang-format (./scripts/formato.sh --corrigir):" >&2
    printf '  %s\n' "${fora[@]}" >&2
    exit 1
fi
echo "formato: ${#arquivos[@]} arquivos conferidos"
