#!/usr/bin/env bash
# Measures how long quivra-cc takes to end: from SIGTERM (what a session's end sends; "Выход" in
# the tray menu runs the same shutdown) to the end of the process, over several runs. It runs
# the program with --simulate under its own Xvfb, with trayer as the tray host (and openbox as
# the window manager when it is installed), private HOME / XDG folders, and the program idle in
# the tray (or its window on screen with -S). It prints each run and the minimum, median and
# maximum; it judges nothing. The designed exchanges of the shutdown wait 2 x 24 ms (tracker
# off, LEDs off).
#
#   bash scripts/measure-shutdown.sh [-b BINARY] [-n RUNS] [-w SETTLE_SECONDS] [-S] [-R] [-D] [-L]
#                                    [-t TRACE_FOLDER] [-j JITTER_MS]
#
# -S: show the window (its bindings page) before ending it.
# -R: the system's devices instead of the simulated ones.
# -D: a private D-Bus session bus, as on a desktop (dbus-run-session).
# -L: the DEBUG log on.
# -t: run the program under strace and keep each run's trace in TRACE_FOLDER.
# -j: wait a further random 0..JITTER_MS ms before each SIGTERM, so that it falls anywhere in the
#     program's periodic work (the rescan every 2 s while a device is missing, with its LED
#     greeting of 2 x 400 ms).
# BINARY defaults to build-rel/bin/quivra-cc (see scripts/measure-idle.sh for the build).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

binary="$here/build-rel/bin/quivra-cc"
runs=5
settle=5
shown=no
devices=(--simulate)
session_bus=no
debug_log=()
trace_folder=
jitter=0

usage() {
    sed -n '2,22s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

while getopts "b:n:w:SRDLt:j:h" option; do
    case "$option" in
    b) binary=$OPTARG ;;
    n) runs=$OPTARG ;;
    w) settle=$OPTARG ;;
    S) shown=yes ;;
    R) devices=() ;;
    D) session_bus=yes ;;
    L) debug_log=(DEBUG) ;;
    j) jitter=$OPTARG ;;
    t) trace_folder=$(mkdir -p "$OPTARG" && cd "$OPTARG" && pwd) ;;
    *) usage ;;
    esac
done
for number in "$runs" "$settle" "$jitter"; do
    [[ "$number" =~ ^[0-9]+$ ]] || { echo "not a whole number: $number" >&2; exit 2; }
done
[ "$runs" -gt 0 ] || { echo "at least one run" >&2; exit 2; }
[ -x "$binary" ] || { echo "no executable at $binary (build it first)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (scripts/install-deps.sh)" >&2; exit 1; }

# Inside the Xvfb: everything below runs as the second stage of this script.
if [ "${QCC_MEASURE_STAGE:-}" != "inside" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -m 700 "$work/runtime" "$work/home"
    QCC_MEASURE_STAGE=inside HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
        XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        bash "$0" -b "$binary" -n "$runs" -w "$settle" $([ $shown = yes ] && echo -S) \
        $([ ${#devices[@]} -eq 0 ] && echo -R) $([ ${#debug_log[@]} -gt 0 ] && echo -L) \
        $([ $session_bus = yes ] && echo -D) ${trace_folder:+-t "$trace_folder"} -j "$jitter"
    exit $?
fi
if [ $session_bus = yes ] && [ "${QCC_MEASURE_BUS:-}" != "inside" ]; then
    command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing" >&2; exit 1; }
    QCC_MEASURE_BUS=inside exec dbus-run-session -- bash "$0" -b "$binary" -n "$runs" \
        -w "$settle" $([ $shown = yes ] && echo -S) $([ ${#devices[@]} -eq 0 ] && echo -R) \
        $([ ${#debug_log[@]} -gt 0 ] && echo -L) -D ${trace_folder:+-t "$trace_folder"} \
        -j "$jitter"
fi
[ $session_bus = yes ] || unset DBUS_SESSION_BUS_ADDRESS

helpers=()
cleanup() {
    local pid
    for pid in "${helpers[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

desktop="trayer"
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    helpers+=($!)
    desktop="openbox + trayer"
fi
if command -v trayer >/dev/null; then
    trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
    helpers+=($!)
else
    desktop="${desktop% + trayer} (no tray host)"
fi
sleep 1

echo "program:  $binary ${devices[*]} ${debug_log[*]}, desktop: $desktop," \
    "window: $([ $shown = yes ] && echo shown || echo in the tray)," \
    "session bus: $session_bus"
times=()
for ((run = 1; run <= runs; run++)); do
    if [ -n "$trace_folder" ]; then
        # strace -tt -f writes each thread's calls with their times; the program is its child.
        strace -f -tt -o "$trace_folder/run$run.trace" \
            "$binary" "${devices[@]}" "${debug_log[@]}" >"${XDG_RUNTIME_DIR}/program.log" 2>&1 &
        tracer=$!
        sleep 1
        program=$(pgrep -P "$tracer" -n)
    else
        "$binary" "${devices[@]}" "${debug_log[@]}" >"${XDG_RUNTIME_DIR}/program.log" 2>&1 &
        program=$!
        tracer=
    fi
    sleep "$settle"
    if [ $shown = yes ]; then
        "$binary" --command show >/dev/null 2>&1 || true
        sleep 1
    fi
    if [ "$jitter" -gt 0 ]; then
        sleep "$(awk -v ms=$((RANDOM % (jitter + 1))) 'BEGIN { printf "%.3f", ms / 1000 }')"
    fi
    if ! kill -0 "$program" 2>/dev/null; then
        echo "the program ended before it was asked to; its output:" >&2
        cat "${XDG_RUNTIME_DIR}/program.log" >&2
        exit 1
    fi
    start=$(date +%s%N)
    kill -TERM "$program"
    status=0
    if [ -n "$tracer" ]; then
        wait "$tracer" || status=$?
    else
        wait "$program" || status=$?
    fi
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    times+=("$ms")
    echo "run $run:    ${ms} ms (exit status $status)"
done

printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END {
    printf "SIGTERM to end: min %d ms, median %d ms, max %d ms over %d runs\n",
        t[1], t[int((NR + 1) / 2)], t[NR], NR
}'
