# Helpers for the guest tests: start qcc_vdev, send it commands, read its answers. Sourced.
# Needs $BIN (the build's bin folder) and $WORK (a scratch folder).

vdev_log=""
vdev_pid=""

# vdev_start [OPTIONS...]: starts the virtual devices and waits until they are plugged in and
# udev has set their nodes up. With QCC_VDEV_USB set they are USB devices (qcc_vdev --usb).
vdev_start() {
    vdev_stop
    vdev_log=$WORK/vdev.$RANDOM.log
    local fifo=/tmp/qcc-vdev.ctl # not in $WORK, which may be a share without fifos
    rm -f "$fifo"
    mkfifo "$fifo"
    local usb=()
    [ -n "${QCC_VDEV_USB:-}" ] && usb=(--usb)
    "$BIN/qcc_vdev" "${usb[@]}" "$@" <"$fifo" >"$vdev_log" 2>&1 &
    vdev_pid=$!
    exec 7>"$fifo"
    local deadline=$((SECONDS + 30))
    until grep -q '^ready' "$vdev_log"; do
        if ! kill -0 "$vdev_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
            echo "qcc_vdev did not start:"; cat "$vdev_log"; return 1
        fi
        sleep 0.1
    done
    udevadm settle --timeout=60
}

vdev_stop() {
    if [ -n "$vdev_pid" ]; then
        echo quit >&7 2>/dev/null || true
        exec 7>&-
        wait "$vdev_pid" 2>/dev/null || true
        vdev_pid=""
        udevadm settle --timeout=60
    fi
}

# vdev COMMAND...: sends one command and prints its answer line; fails when it is an error.
# Waits vdev_wait_s seconds for the answer (60 unless set).
vdev() {
    local before
    before=$(grep -cE '^(ok|error)' "$vdev_log" || true)
    echo "$*" >&7
    local deadline=$((SECONDS + ${vdev_wait_s:-60}))
    while [ "$(grep -cE '^(ok|error)' "$vdev_log" || true)" -le "$before" ]; do
        if [ $SECONDS -ge $deadline ]; then
            echo "qcc_vdev did not answer \"$*\""; return 1
        fi
        sleep 0.05
    done
    local answer
    answer=$(grep -E '^(ok|error)' "$vdev_log" | sed -n "$((before + 1))p")
    echo "$answer"
    [[ $answer == ok* ]]
}

# vdev_field NAME: one field of the "state" answer (e.g. centres, on, leds, mask).
vdev_field() {
    vdev state | tr ' ' '\n' | sed -n "s/^$1=//p"
}

# field_above NAME VALUE: whether the state field NAME is now above VALUE (for wait_for).
field_above() {
    [ "$(vdev_field "$1")" -gt "$2" ]
}

# The hidraw node whose HID device carries VID:PID (upper-case hexadecimal), or nothing.
hidraw_of() {
    local node
    for node in /sys/class/hidraw/hidraw*; do
        [ -e "$node" ] || continue
        if grep -qi "^HID_ID=0003:0000$1:0000$2\$" "$node/device/uevent"; then
            echo "/dev/${node##*/}"
        fi
    done
}

# The event node of the input device made from the HID device VID:PID, or of the uinput device
# named NAME (event_of_name).
event_of() {
    local node
    for node in /sys/class/input/event*; do
        if readlink -f "$node" | grep -qi "/0003:$1:$2\.[0-9A-F]*/"; then
            echo "/dev/input/${node##*/}"
        fi
    done
}

# node_locked NODE: whether a process holds a flock on NODE. Read from /proc/locks: a probe that
# took the lock itself, however briefly, would refuse a program that opens the node meanwhile.
node_locked() {
    local dev ino id
    dev=$(stat -c %d "$1") && ino=$(stat -c %i "$1") || return 1
    id=$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$ino")
    awk -v id="$id" '$2 == "FLOCK" && $6 == id { found = 1 } END { exit !found }' /proc/locks
}

# waits until COMMAND succeeds, at most SECONDS: wait_for SECONDS COMMAND...
wait_for() {
    local deadline=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
}
