#!/usr/bin/env bash
# Controller latency and the parameter read over the real device path, with the virtual devices
# of qcc_vdev on uhid and then as USB devices (usbhid, dummy_hcd's 1 ms frames). In the QEMU
# guest (scripts/guest-run.sh) a uinput gamepad's button press goes through evdev to quivra-cc,
# whose slot bound to that button sends set centre through hidraw to the virtual tracker of
# qcc_vdev, which times each press to the arrival of the set-centre report; then
# guest_read_bench times READS full reads of the tracker's parameter block against their floor.
# Prints the median and p99 of each beside the in-process benchmark (qcc_bench_controller_latency:
# a pipe instead of evdev, the simulator instead of the kernel) run on this machine and in the
# same guest. A benchmark: it prints figures and fails only when the road is broken.
#
#   bash scripts/guest-bench.sh [BUILD_DIR] [PRESSES] [READS]   # default: build-dev, 500, 200
#   bash scripts/guest-bench.sh --compare BUILD_A BUILD_B [PRESSES] [READS]
#
# --compare runs the whole benchmark on each build in turn (e.g. a release build and the
# sanitizer Debug build) and prints their figures beside each other, with the machine's load.
#
# PRESSES 0 leaves the presses (and the program's window) out: only the reads are timed.
# BUILD_DIR must hold quivra-cc, qcc_vdev, guest_read_bench and qcc_bench_controller_latency.
# The guest runs under TCG, about ten times slower than the host, and the figures are those of
# BUILD_DIR's build type.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--compare" ]; then
    [ $# -ge 3 ] || { echo "usage: guest-bench.sh --compare BUILD_A BUILD_B [PRESSES] [READS]" >&2; exit 2; }
    a=$2
    b=$3
    presses=${4:-500}
    reads=${5:-200}
    logs=$(mktemp -d /tmp/qcc-guest-bench.XXXXXX)
    trap 'rm -rf "$logs"' EXIT
    status=0
    for build in "$a" "$b"; do
        echo "guest-bench: $build (load: $(cut -d' ' -f1-3 /proc/loadavg))"
        bash "$0" "$build" "$presses" "$reads" | tee "$logs/$(basename "$build").log" || status=$?
        uptime >>"$logs/$(basename "$build").load"
    done
    # One figure out of a build's output: the line that starts with $2, the number after $3.
    figure() {
        sed -n "s/^$2.*$3 \([0-9.]*\).*/\1/p" "$logs/$(basename "$1").log" | head -1
    }
    ratio() { # value and its multiple of the floor
        if [ -n "$1" ]; then awk -v v="$1" -v f="$2" 'BEGIN { printf "%.1f (%.2fx)", v, v / f }'; else echo "-"; fi
    }
    echo
    echo "guest benchmark, $presses presses and $reads reads per path (ms; in brackets: x floor)"
    printf '%-44s %-24s %-24s\n' "" "$(basename "$a")" "$(basename "$b")"
    for path in uhid usb; do
        for what in "exchange:70" "bare exchange:70" "full read with the pause:570"; do
            name=${what%:*}
            floor=${what##*:}
            for stat in median p99; do
                printf '%-44s' "$name over $path, $stat"
                for build in "$a" "$b"; do
                    printf ' %-24s' "$(ratio "$(figure "$build" "read over $path: $name:" "$stat")" "$floor")"
                done
                echo
            done
        done
        for stat in median_ms p99_ms; do
            printf '%-44s' "press over $path, ${stat%_ms}"
            for build in "$a" "$b"; do
                v=$(sed -n "s/^press over $path in the guest: .*$stat=\([0-9.]*\).*/\1/p" \
                    "$logs/$(basename "$build").log" | head -1)
                printf ' %-24s' "${v:--}"
            done
            echo
        done
    done
    for build in "$a" "$b"; do
        echo "load after $(basename "$build"): $(cat "$logs/$(basename "$build").load")"
    done
    exit $status
fi

if [ "${1:-}" = "--inside" ]; then
    BIN=$2/bin
    presses=$3
    reads=$4
    WORK=$(mktemp -d /tmp/qcc-guest-bench.XXXXXX)
    here=$root/tests/guest
    export BIN WORK
    . "$here/vdev.sh"
    . "$here/gui.sh"
    unset QUIVRA_NO_REAL_HID
    trap 'gui_stop_all; vdev_stop' EXIT
    for path in uhid usb; do
        if [ "$path" = usb ]; then
            export QCC_VDEV_USB=1
        fi
        bash "$0" --path "$2" "$presses" "$reads" "$path" || exit 1
    done
    if [ "$presses" -gt 0 ]; then
        guest_in_process=$("$BIN/qcc_bench_controller_latency" "$presses" | tail -1)
        echo "RESULT in-process in the guest: $guest_in_process"
    fi
    exit 0
fi

if [ "${1:-}" = "--path" ]; then
    BIN=$2/bin
    presses=$3
    reads=$4
    path=$5
    WORK=$(mktemp -d /tmp/qcc-guest-bench.XXXXXX)
    here=$root/tests/guest
    export BIN WORK
    . "$here/vdev.sh"
    . "$here/gui.sh"
    trap 'gui_stop_all; vdev_stop' EXIT
    vdev_start --gamepad
    if [ "$presses" -eq 0 ]; then
        echo "guest-bench: $reads parameter reads over $path"
        "$BIN/guest_read_bench" "$reads" | sed "s/^/RESULT read over $path: /"
        exit "${PIPESTATUS[0]}"
    fi
    # The first slot, set centre, on the gamepad's third button (BTN_SOUTH); the guest's root is a
    # tmpfs overlay, so the profile written beside the program stays there.
    mkdir -p "$BIN/Profiles"
    printf '[Hotkey1]\nInputType=Quivra Sim Gamepad\nKey=2\n' >"$BIN/Profiles/Default.ini"
    gui_start root
    if ! wait_for 180 field_above leds 0; then
        echo "guest-bench: the program found no devices: $(tail -5 "$gui_log")" >&2
        exit 1
    fi
    # The bindings page, where no page polls the tracker between the presses.
    gui_as /usr/bin/python3 "$here/atspi.py" press "Кнопки"
    gui_as "$BIN/quivra-cc" --command bindings-on
    echo "guest-bench: $presses presses, each when the report of the one before has arrived"
    result=$(vdev_wait_s=$((presses * 3 + 60)) vdev bench "$presses" BTN_SOUTH) || {
        echo "guest-bench: $result" >&2
        exit 1
    }
    grep '^event bench press' "$vdev_log" || true
    echo "RESULT press over $path in the guest: $result"
    gui_stop_all || true # the program holds the tracker while it runs
    echo "guest-bench: $reads parameter reads over $path"
    "$BIN/guest_read_bench" "$reads" | sed "s/^/RESULT read over $path: /"
    exit "${PIPESTATUS[0]}"
fi

build=$(cd "${1:-$root/build-dev}" && pwd)
presses=${2:-500}
reads=${3:-200}
for program in quivra-cc qcc_vdev guest_read_bench qcc_bench_controller_latency; do
    if [ ! -x "$build/bin/$program" ]; then
        echo "guest-bench: $build/bin/$program is missing; build it first" >&2
        exit 2
    fi
done
host_in_process="-"
if [ "$presses" -gt 0 ]; then
    host_in_process=$(QUIVRA_NO_REAL_HID=1 "$build/bin/qcc_bench_controller_latency" \
        "$presses" | tail -1)
fi
cd "$root"
log=$(mktemp /tmp/qcc-guest-bench.XXXXXX.log)
trap 'rm -f "$log"' EXIT
status=0
bash scripts/guest-run.sh --timeout $((presses * 6 + reads * 3 + 1200)) -- \
    bash scripts/guest-bench.sh --inside "$build" "$presses" "$reads" | tee "$log" || status=$?
echo
echo "controller press -> set-centre report ($presses presses, ms) and parameter reads ($reads):"
sed -n 's/^RESULT //p' "$log" | tr -d '\r'
echo "in-process on the host: $host_in_process"
exit $status
