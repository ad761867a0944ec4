#!/usr/bin/env bash
# Builds in Release into build-release/ and runs every benchmark (arguments go to each program,
# e.g. --benchmark_repetitions=5).
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$raiz/build-release"
EMISSOR_BUILD="$build" EMISSOR_TIPO_BUILD=Release "$raiz/scripts/build.sh" -DEMISSOR_BENCHMARKS=ON -DEMISSOR_TESTES=ON
for programa in "$build"/benchmarks/bench_*; do
    if [ -f "$programa" ] && [ -x "$programa" ]; then
        echo "== $(basename "$programa")"
        "$programa" "$@"
    fi
done
