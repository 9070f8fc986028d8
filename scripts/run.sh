#!/usr/bin/env bash
# Installs what is needed, builds the program and starts quivra-cc with the given arguments
# (--simulate: the simulated tracker and indicator, with the simulator's panel). It says what it
# is doing on the standard error, with the build's progress; the first build takes minutes.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"

say() { echo "run.sh: $*" >&2; }

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "quivra-cc needs a desktop session (no DISPLAY or WAYLAND_DISPLAY is set)." >&2
    echo "Without one, install the packages first (they include xvfb-run):" >&2
    echo "  bash scripts/install-deps.sh" >&2
    echo "then start it on a virtual display: xvfb-run -a bash scripts/run.sh --simulate" >&2
    exit 1
fi

say "checking the packages the build needs (scripts/install-deps.sh)"
bash "$here/scripts/install-deps.sh" >&2

say "configuring the build in $build"
mkdir -p "$build"
log="$build/run-build.log"
if ! cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQCC_BUILD_TESTS=OFF >"$log" 2>&1; then
    say "configuring failed; its output:"
    cat "$log" >&2
    exit 1
fi

# Ninja starts every line with "[done/total]"; show it as a percentage: one line rewritten in
# place on a terminal, a line every tenth of the way otherwise.
show_progress() {
    local tty=0
    [ -t 2 ] && tty=1
    awk -v tty="$tty" '
        match($0, /^\[[0-9]+\/[0-9]+\]/) {
            split(substr($0, 2, RLENGTH - 2), n, "/")
            percent = int(100 * n[1] / n[2])
            if (tty) {
                printf "\rrun.sh: building: %3d %% (%d of %d steps)", percent, n[1], n[2] > "/dev/stderr"
            } else if (percent >= shown + 10 || n[1] == n[2]) {
                shown = percent - percent % 10
                printf "run.sh: building: %3d %% (%d of %d steps)\n", percent, n[1], n[2] > "/dev/stderr"
            }
            fflush("/dev/stderr")
        }
        END { if (tty) printf "\n" > "/dev/stderr" }'
}

say "building the programs with $(nproc) jobs (the first build takes a few minutes; log: $log)"
set +e
cmake --build "$build" -j "$(nproc)" 2>&1 | tee -a "$log" | show_progress
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
    say "the build failed; the end of its log:"
    tail -n 40 "$log" >&2
    exit "$status"
fi

say "starting $build/bin/quivra-cc${*:+ $*} (it lives in the tray: left-click the icon for the window;" \
    "the tray menu's \"Выход\" ends it)"
exec "$build/bin/quivra-cc" "$@"
