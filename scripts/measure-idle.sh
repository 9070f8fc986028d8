#!/usr/bin/env bash
# Measures what quivra-cc costs while it sits idle in the tray: CPU (% of one core), wake-ups per
# second (voluntary context switches of all its threads) and resident memory. It runs the program
# with --simulate under its own Xvfb, with trayer as the tray host so the program hides itself
# as it does on a desktop, and private HOME / XDG folders so nothing collides with a running
# instance. It prints figures; it judges nothing.
#
#   bash scripts/measure-idle.sh [-b BINARY] [-s SECONDS] [-w SETTLE_SECONDS] [-T] [-R]
#
# -T: no tray host (the program then keeps its window on screen).
# -R: the system's devices instead of the simulated ones (so without the simulator's panel).
# BINARY defaults to build-rel/bin/quivra-cc (a release build:
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DQCC_BUILD_TESTS=OFF
#   cmake --build build-rel --target quivra-cc)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

binary="$here/build-rel/bin/quivra-cc"
seconds=60
settle=10
with_tray=yes
devices=(--simulate)

usage() {
    sed -n '2,13s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

while getopts "b:s:w:TRh" option; do
    case "$option" in
    b) binary=$OPTARG ;;
    s) seconds=$OPTARG ;;
    w) settle=$OPTARG ;;
    T) with_tray=no ;;
    R) devices=() ;;
    *) usage ;;
    esac
done
for number in "$seconds" "$settle"; do
    [[ "$number" =~ ^[0-9]+$ ]] || { echo "not a whole number of seconds: $number" >&2; exit 2; }
done
[ "$seconds" -gt 0 ] || { echo "the measurement needs at least one second" >&2; exit 2; }
[ -x "$binary" ] || { echo "no executable at $binary (build it first)" >&2; exit 1; }
for tool in xvfb-run xwininfo; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

# Inside the Xvfb: everything below runs as the second stage of this script.
if [ "${QCC_MEASURE_STAGE:-}" != "inside" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -m 700 "$work/runtime" "$work/home"
    QCC_MEASURE_STAGE=inside HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
        XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        bash "$0" -b "$binary" -s "$seconds" -w "$settle" $([ $with_tray = no ] && echo -T) \
        $([ ${#devices[@]} -eq 0 ] && echo -R)
    exit $?
fi
unset DBUS_SESSION_BUS_ADDRESS

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        timeout 15 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

tray="none"
if [ "$with_tray" = yes ] && command -v trayer >/dev/null; then
    trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
    pids+=($!)
    tray="trayer"
    sleep 1
fi

"$binary" "${devices[@]}" >"${XDG_RUNTIME_DIR}/program.log" 2>&1 &
program=$!
pids=("$program" "${pids[@]}")

echo "program:  $binary (pid $program), tray host: $tray"
echo "settling: ${settle} s"
sleep "$settle"
if ! kill -0 "$program" 2>/dev/null; then
    echo "the program ended during the settling time; its output:" >&2
    cat "${XDG_RUNTIME_DIR}/program.log" >&2
    exit 1
fi

# Which of the program's windows a user sees: the main window is the large one titled
# "Quivra Control Center" (the tray icon carries the same title at 22 x 22).
main_state="not found"
while read -r id width; do
    [ "$width" -ge 300 ] || continue
    if xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"; then
        main_state="on screen"
    elif [ "$main_state" = "not found" ]; then
        main_state="hidden (in the tray)"
    fi
done < <(xwininfo -root -tree |
    sed -n 's/^ *\(0x[0-9a-f]*\) "Quivra Control Center": ("quivra-cc" "quivra-cc")  *\([0-9]*\)x.*/\1 \2/p')
echo "main window: $main_state"

ticks_of() { # utime + stime of the whole process, in clock ticks
    # The command name is in parentheses and may hold blanks: count fields after the last ")".
    local rest
    rest=$(sed 's/.*) //' "/proc/$1/stat")
    awk '{ print $12 + $13 }' <<<"$rest"
}
wakeups_of() { # voluntary context switches summed over every thread alive now
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^voluntary_ctxt_switches:/ { sum += $2 } END { print sum + 0 }'
}
threads_of() { ls "/proc/$1/task" | wc -l; }

hz=$(getconf CLK_TCK)
echo "measuring: ${seconds} s"
ticks0=$(ticks_of "$program")
wake0=$(wakeups_of "$program")
threads0=$(threads_of "$program")
start=$(date +%s.%N)
sleep "$seconds"
ticks1=$(ticks_of "$program")
wake1=$(wakeups_of "$program")
threads1=$(threads_of "$program")
end=$(date +%s.%N)
rss=$(awk '/^VmRSS:/ { print $2, $3 }' "/proc/$program/status")

awk -v t0="$ticks0" -v t1="$ticks1" -v w0="$wake0" -v w1="$wake1" -v hz="$hz" \
    -v s="$start" -v e="$end" -v rss="$rss" -v th0="$threads0" -v th1="$threads1" 'BEGIN {
    elapsed = e - s
    printf "elapsed:      %.1f s\n", elapsed
    printf "CPU:          %.2f %% of one core (%d clock ticks at %d Hz)\n", \
        100 * (t1 - t0) / hz / elapsed, t1 - t0, hz
    printf "wake-ups:     %.1f per second (voluntary context switches, all threads: %d)\n", \
        (w1 - w0) / elapsed, w1 - w0
    printf "RSS:          %s\n", rss
    printf "threads:      %d at the start, %d at the end\n", th0, th1
}'
