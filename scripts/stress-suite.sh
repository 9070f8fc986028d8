#!/usr/bin/env bash
# Runs the test suite N times on a busy machine: two busy loops per core run beside ctest, so that
# a test whose outcome depends on how fast the machine is fails here rather than on a user's
# laptop. Every failure is reported with its run and test name, and so is every process a run
# left behind. Not part of scripts/test.sh or CI: it takes N times as long as the suite.
#
#   bash scripts/stress-suite.sh [--build DIR] N [CTEST ARGUMENTS...]
#
# DIR is a configured and built test tree (default: build-test, which scripts/test.sh builds).
# The ctest arguments narrow the run, e.g. `-R 'gui_|bus_'`. Only ctest's tests run: the QEMU
# guest tests, fuzzing and the package check of scripts/test.sh do not. Exit status 0 when every run passed and left nothing behind.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-test"
if [ "${1:-}" = --build ]; then
    build=$(cd "$2" && pwd)
    shift 2
fi
runs=${1:-}
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [--build DIR] N [CTEST ARGUMENTS...]" >&2
    exit 2
fi
shift
[ -f "$build/CTestTestfile.cmake" ] || {
    echo "$build holds no test build: run scripts/test.sh first, or name one with --build" >&2
    exit 2
}
for tool in ctest xvfb-run setsid; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

logs=$(mktemp -d "${TMPDIR:-/tmp}/stress-suite.XXXXXX")
loops=()
stop_loops() {
    for pid in "${loops[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    loops=()
}
trap stop_loops EXIT
for _ in $(seq $(($(nproc) * 2))); do
    (while :; do :; done) &
    loops+=($!)
done
echo "$(nproc) cores, ${#loops[@]} busy loops; logs in $logs"

failures=0
for run in $(seq "$runs"); do
    log="$logs/run-$run.log"
    # A session of its own: whatever the run started and left running still carries its id.
    # shellcheck disable=SC2016 # $$ and $@ belong to the inner shell
    setsid -w bash -c 'echo $$ >"$1"; shift; exec "$@"' _ "$logs/run-$run.sid" \
        xvfb-run -a -e "$logs/run-$run.xvfb.log" -s "-screen 0 1280x1024x24 -noreset" \
        ctest --test-dir "$build" --output-on-failure -j "$(($(nproc) * 2))" --timeout 300 \
        "$@" >"$log" 2>&1 &&
        status=0 || status=$?
    failed=$(sed -n '/The following tests FAILED:/,$ s/^[[:space:]]*[0-9]\+ - \(.*\)$/\1/p' "$log")
    summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary (ctest status $status)")
    echo "run $run: $summary"
    if [ -n "$failed" ]; then
        while IFS= read -r line; do
            echo "  FAILED run $run: $line"
        done <<<"$failed"
        failures=$((failures + 1))
    elif [ "$status" -ne 0 ]; then
        echo "  FAILED run $run: ctest ended with status $status (see $log)"
        failures=$((failures + 1))
    fi
    if [ "$status" -ne 0 ] && [ -s "$logs/run-$run.xvfb.log" ]; then
        echo "  the X server of run $run said (last lines of $logs/run-$run.xvfb.log):"
        tail -n 5 "$logs/run-$run.xvfb.log" | sed 's/^/    /'
    fi
    sid=$(cat "$logs/run-$run.sid")
    left=$(ps -eo pid=,sid=,stat=,args= | awk -v s="$sid" '$2 == s && $3 !~ /^Z/')
    if [ -n "$left" ]; then
        echo "  LEFT BEHIND by run $run (now ended):"
        while IFS= read -r line; do
            echo "    $line"
        done <<<"$left"
        echo "$left" | awk '{print $1}' | xargs -r kill 2>/dev/null || true
        failures=$((failures + 1))
    fi
done
stop_loops
if [ "$failures" -eq 0 ]; then
    echo "all $runs runs passed"
else
    echo "$failures of $runs runs failed or left processes behind"
    exit 1
fi
