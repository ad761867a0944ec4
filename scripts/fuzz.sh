#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan into build-fuzz/ and runs each
# for a bounded time (seconds per target, default 60). Seeds come from the test fixtures; what a run
# finds is kept in build-fuzz/achados/<target>/ (crash-*, timeout-*, leak-*).
#   ./scripts/fuzz.sh [segundos] [alvo...]
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# clang, and libFuzzer with the sanitizers' runtimes.
"$raiz/scripts/setup.sh" clang libclang-rt-dev
build="$raiz/build-fuzz"
segundos="${1:-60}"
shift || true
CC=clang CXX=clang++ cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only" \
    -DEMISSOR_FUZZ=ON -DEMISSOR_TESTES=OFF -DEMISSOR_BENCHMARKS=OFF >/dev/null
alvos=("$@")
if ((${#alvos[@]} == 0)); then
    mapfile -t alvos < <(sed -n 's/^emissor_add_fuzz(\([a-z_]*\).*/\1/p' "$raiz/fuzz/CMakeLists.txt")
fi
cmake --build "$build" --target "${alvos[@]}"

export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1
falhas=0
for alvo in "${alvos[@]}"; do
    corpus="$build/corpus/$alvo"
    achados="$build/achados/$alvo"
    mkdir -p "$corpus" "$achados"
    # Seeds: the fixtures the tests use, by kind of input.
    case "$alvo" in
        fuzz_txt*) sementes=("$raiz"/tests/data/*.txt "$raiz"/tests/data/*/*.txt) ;;
        *) sementes=("$raiz"/tests/data/*.xml "$raiz"/tests/data/*/*.xml) ;;
    esac
    for s in "${sementes[@]}"; do [ -f "$s" ] && cp -n "$s" "$corpus/" 2>/dev/null || true; done
    echo "== $alvo ($segundos s)"
    if ! "$build/fuzz/$alvo" "$corpus" -max_total_time="$segundos" -timeout=10 -rss_limit_mb=4096 \
        -max_len=262144 -artifact_prefix="$achados/" -print_final_stats=1 >"$build/$alvo.log" 2>&1; then
        echo "   achado: veja $achados e $build/$alvo.log"
        falhas=1
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/$alvo.log" | sed 's/^/   /' || true
done
exit $falhas
