#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each of them for a bounded time
# from its seed corpus, tests/fuzz/corpus/<target>/. The seeds are only read: new inputs go to a
# temporary folder. Prints, per target, the inputs run, the speed and the result; exits non-zero
# when any target found a crash, a leak or a hang, naming the input that shows it.
#
#   scripts/fuzz.sh [target...]      every target in build-fuzz/bin, or only the ones named
#   FUZZ_SECONDS=600 scripts/fuzz.sh fuzz_ini_document
#   QCC_FUZZ_BUILD=DIR scripts/fuzz.sh   builds in DIR instead of build-fuzz/
#
# The compiler is the release's default clang (14 on Debian 12, 19 on Debian 13); FUZZ_CC and
# FUZZ_CXX name another one.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${QCC_FUZZ_BUILD:-$here/build-fuzz}"
seconds="${FUZZ_SECONDS:-20}"

bash "$here/scripts/install-deps.sh"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC="${FUZZ_CC:-clang}" CXX="${FUZZ_CXX:-clang++}" cmake -S "$here" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQCC_FUZZ=ON -DQCC_BUILD_TESTS=OFF "${launcher[@]}" \
    >/dev/null
cmake --build "$build" -j "$(nproc)" --target qcc_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for binary in "$build"/bin/fuzz_*; do
        [ -x "$binary" ] && targets+=("$(basename "$binary")")
    done
fi
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no targets in $build/bin" >&2
    exit 1
fi

# A failing input and the whole log stay here after the run; new inputs are thrown away.
results="$build/fuzz-results"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$results"
mkdir -p "$results"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=0
printf '%-28s %12s %10s  %s\n' target runs exec/s result
for target in "${targets[@]}"; do
    seeds="$here/tests/fuzz/corpus/$target"
    corpus=("$work/$target")
    mkdir -p "$work/$target" "$results/$target"
    [ -d "$seeds" ] && corpus+=("$seeds")
    log="$results/$target/log.txt"
    status=0
    # One input taking over 10 s is a hang; 2 GB of memory a leak or a blow-up.
    "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$results/$target/" "${corpus[@]}" \
        >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    if [ "$status" -eq 0 ]; then
        result=ok
    else
        failed=1
        artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
        result="FAILED (exit $status) input: ${artifact:-none written}, log: $log"
    fi
    printf '%-28s %12s %10s  %s\n' "$target" "${runs:-?}" "${speed:-?}" "$result"
    if [ "$status" -ne 0 ]; then
        grep -E 'check failed|ERROR:|SUMMARY:|^    #[0-9]+ ' "$log" | head -30 | sed 's/^/    /'
    fi
done
exit "$failed"
