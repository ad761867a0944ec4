#!/usr/bin/env bash
# Builds the benchmarks in Release into build-release/ and runs every one (arguments go to each
# program, e.g. --benchmark_repetitions=5); fails when one of them stops with an error. With
# EMISSOR_BENCH_FUMACA set each benchmark runs a single iteration (a smoke run, as CI does).
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$raiz/build-release"
EMISSOR_BUILD="$build" EMISSOR_TIPO_BUILD=Release EMISSOR_ALVO=benchmarks "$raiz/scripts/build.sh" -DEMISSOR_BENCHMARKS=ON -DEMISSOR_TESTES=ON
falhas=()
for programa in "$build"/benchmarks/bench_*; do
    if [ -f "$programa" ] && [ -x "$programa" ]; then
        echo "== $(basename "$programa")"
        "$programa" "$@" || falhas+=("$(basename "$programa")")
    fi
done
if [ "${#falhas[@]}" -gt 0 ]; then
    echo "benchmarks que falharam: ${falhas[*]}" >&2
    exit 1
fi
