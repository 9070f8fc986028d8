#!/usr/bin/env bash
# Tests of the real device path, run as root inside the QEMU guest (tests/guest/run.sh starts
# them there): quivractl and quivra-cc with their real backends (hidapi over hidraw, libudev,
# evdev) against the simulator's firmware models presented by the kernel through uhid and a
# uinput gamepad (qcc_vdev).
#
#   bash tests/guest/path-tests.sh BUILD_DIR [TEST...]
#
# Prints one PASS or FAIL line per test and exits 1 when any failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:?usage: path-tests.sh BUILD_DIR [TEST...]}" && pwd)
shift
BIN=$BUILD/bin
# Scratch files land in the results share when there is one, so they outlive a hung guest.
if [ -d /guest-results ] && [ -w /guest-results ]; then
    WORK=$(mktemp -d /guest-results/path-tests.XXXXXX)
else
    WORK=$(mktemp -d /tmp/qcc-guest-tests.XXXXXX)
fi
chmod 755 "$WORK" # the ordinary user of t_access reads the configuration there
export BIN WORK
. "$here/vdev.sh"
. "$here/gui.sh"

# The sanitizer build's settings, as scripts/test.sh gives them.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$here/../lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
unset QUIVRA_NO_REAL_HID

TRACKER=(1209 A7B1)
INDICATOR=(1209 A7B2)
UNRELATED=(046D C077)

# The shipped sample, with the indicator's update check off: a uhid device without input
# reports has no release number the system can read (no USB parent, no input device), so its
# version reads 00.00 there. Over USB (QCC_VDEV_USB set) it is the device's bcdDevice.
if [ -n "${QCC_VDEV_USB:-}" ]; then
    INDICATOR_VER=01.02
else
    INDICATOR_VER=00.00
fi
config=$WORK/test.ini
sed -e '/^\[Source\]/,/^\[/ s/^BootButton=.*/BootButton=0/' "$BIN/quivra-cc.ini" >"$config"

# quivractl speaks the locale's language; these tests read its English.
export QCTL_LOCALE=C.UTF-8
q() { LANG=$QCTL_LOCALE LC_ALL=$QCTL_LOCALE "$BIN/quivractl" --config "$config" "$@"; }

failures=0
fail() { echo "    $*"; return 1; }
expect_eq() { [ "$1" == "$2" ] || fail "$3: got \"$1\", expected \"$2\""; }
expect_has() { [[ $1 == *"$2"* ]] || fail "$3: \"$2\" not in: $1"; }
expect_not() { [[ $1 != *"$2"* ]] || fail "$3: \"$2\" unexpected in: $1"; }

# Discovery by VID/PID, names, versions, the update hint, the feature-report length.
t_discovery() {
    vdev_start || return 1
    local out
    out=$(q list) || fail "list failed: $out" || return 1
    expect_has "$out" "1209:A7B1  Ver:01.02  feature 65  \"Quivra Tracker\"  [tracker]" list || return 1
    expect_has "$out" "1209:A7B2  Ver:$INDICATOR_VER  feature 65  \"Quivra RavadOrora\"  [indicator]" list || return 1
    out=$(q status) || fail "status failed" || return 1
    expect_has "$out" "Tracker: Quivra Tracker [Ver: 01.02]"$'\n' "status, firmware as configured" || return 1
    expect_has "$out" "Indicator: Quivra RavadOrora [Ver: $INDICATOR_VER]"$'\n' status || return 1
    sed -e '/^\[Dest\]/,/^\[/ s/^FmwVer=.*/FmwVer=01.03/' "$config" >"$WORK/newer.ini"
    out=$(LANG=$QCTL_LOCALE LC_ALL=$QCTL_LOCALE "$BIN/quivractl" --config "$WORK/newer.ini" status)
    expect_has "$out" "Tracker: Quivra Tracker [Ver: 01.02] (firmware update required)" \
        "status, other firmware configured" || return 1
    # Other report lengths reach the program as the kernel sees them.
    vdev_start --tracker-length 10 --indicator-length 10 || return 1
    out=$(q list)
    expect_has "$out" "feature 10  \"Quivra Tracker\"  [tracker]" "list, length 10" || return 1
    out=$(q histogram) || fail "histogram at length 10 failed" || return 1
    expect_eq "$out" 12345 "histogram at length 10"
}

# Over USB: the indicator's version is its bcdDevice, and one other than configured gets the
# update hint (with the shipped sample, whose indicator update check is on).
t_usb_release() {
    vdev_start --indicator-release 0x0103 || return 1
    local out
    out=$(q list) || fail "list failed: $out" || return 1
    expect_has "$out" "1209:A7B2  Ver:01.03  feature 65  \"Quivra RavadOrora\"  [indicator]" list || return 1
    out=$(LANG=$QCTL_LOCALE LC_ALL=$QCTL_LOCALE "$BIN/quivractl" --config "$BIN/quivra-cc.ini" status) ||
        fail "status failed" || return 1
    expect_has "$out" "Indicator: Quivra RavadOrora [Ver: 01.03] (firmware update required)" \
        "status, other firmware on the indicator" || return 1
    expect_has "$out" "Tracker: Quivra Tracker [Ver: 01.02]"$'\n' "status, tracker as configured"
}

# Over USB: a tracker that stops answering is given up by usbhid's control timeout on every
# attempt; the command ends with an error instead of hanging, and once the tracker answers
# again the next command goes through.
t_usb_hang() {
    vdev_start || return 1
    vdev silence tracker -1 >/dev/null || return 1
    local start status=0 out
    start=$(date +%s%N)
    out=$(timeout 300 "$BIN/quivractl" --config "$config" histogram 2>&1) || status=$?
    echo "    the command on a silent tracker ended after $((($(date +%s%N) - start) / 1000000)) ms"
    expect_eq "$status" 1 "exit status on a silent tracker ($out)" || return 1
    vdev silence tracker 0 >/dev/null || return 1
    out=$(q histogram) || fail "histogram once the tracker answers again: $out" || return 1
    expect_eq "$out" 12345 "histogram once the tracker answers again"
}

# Over USB: while a request to the tracker waits in usbhid (the device holds its answer), the
# program's loop still runs: a call on its bus interface is answered before the held answer is
# let go (the device sends it by itself after 4.5 s, short of usbhid's 5 s timeout, and counts
# that), and the exchanges then go on as usual.
t_usb_window_responsive() {
    vdev_start || return 1
    trap 'gui_stop_all; vdev_stop' EXIT
    gui_start root || return 1
    wait_for 180 field_above histograms 0 ||
        fail "the indicator page polled no histogram: $(tail -5 "$gui_log")" || return 1
    vdev hold tracker 1 >/dev/null || return 1
    wait_for 60 field_above held 0 || fail "no request to the tracker was held" || return 1
    local out histograms
    out=$(gui_as dbus-send --session --print-reply --reply-timeout=30000 \
        --dest=org.example.quivra.ControlCenter /org/example/quivra/ControlCenter \
        org.freedesktop.DBus.Properties.Get string:org.example.quivra.ControlCenter \
        string:TrackerPresent 2>&1) || fail "the call on the bus failed: $out" || return 1
    expect_has "$out" "boolean true" "TrackerPresent" || return 1
    vdev answer-held tracker >/dev/null ||
        fail "the call was answered only once the held request had ended" \
            "(held answers that went out by themselves: $(vdev_field heldtimeouts))" || return 1
    histograms=$(vdev_field histograms)
    wait_for 60 field_above histograms "$histograms" ||
        fail "no histogram request after the held answer" || return 1
    gui_alive
}

# A device in its bootloader ends the program with the designed message.
t_bootloader() {
    vdev_start || return 1
    vdev plug boot >/dev/null || return 1
    udevadm settle
    local out status=0
    out=$(q status 2>&1) || status=$?
    expect_eq "$status" 1 "exit status" || return 1
    expect_has "$out" "A connected device is in firmware update mode." message
}

# Every quivractl command that talks to the devices, checked on the firmware models' side.
t_commands() {
    vdev_start || return 1
    q on >/dev/null || fail "on" || return 1
    expect_eq "$(vdev_field on)" 1 "tracker on" || return 1
    q center >/dev/null || fail "center" || return 1
    expect_eq "$(vdev_field centres)" 1 "set-centre commands" || return 1
    q reset-center >/dev/null || fail "reset-center" || return 1
    expect_eq "$(vdev_field resets)" 1 "reset-centre commands" || return 1
    q off --keep >/dev/null || fail "off --keep" || return 1
    expect_eq "$(vdev_field on)" 0 "tracker off" || return 1
    q led blue on >/dev/null || fail "led blue on" || return 1
    expect_eq "$(vdev_field blue | cut -d: -f1)" 1 "blue LED lit" || return 1
    q led off >/dev/null || fail "led off" || return 1
    expect_eq "$(vdev_field mask)" 77 "all-off mask" || return 1
    expect_eq "$(vdev_field blue)" 0:0 "blue LED dark" || return 1
    local out
    out=$(q histogram --count 3) || fail "histogram" || return 1
    expect_eq "$(echo $out)" "12345 12345 12345" "histogram values" || return 1
    out=$(q params) || fail "params" || return 1
    expect_has "$out" "YNQ_CMN_dbx=10" "params" || return 1
    out=$(q set YNQ_CMN_dbx=12 YNQ_LA1_dzl=3 2>&1) || fail "set: $out" || return 1
    expect_has "$out" "YNQ_CMN_dbx=12" "read back after the restart" || return 1
    expect_has "$out" "YNQ_LA1_dzl=3" "read back after the restart" || return 1
    expect_eq "$(vdev_field writes)" 1 "frames stored" || return 1
    expect_eq "$(vdev_field restarts)" 1 "restart after the write" || return 1
    out=$(q params) || fail "params after set" || return 1
    expect_has "$out" "YNQ_CMN_dbx=12" "params after set"
}

# The simulator's faults, injected on the far side of the kernel.
t_faults() {
    vdev_start || return 1
    vdev fault centre-bad-status -1 >/dev/null || return 1
    local status=0
    q center >/dev/null 2>&1 || status=$?
    expect_eq "$status" 1 "set-centre with a bad status byte" || return 1
    vdev fault centre-bad-status 0 >/dev/null
    vdev fault wrong-crc 2 >/dev/null
    q params >/dev/null 2>&1 || fail "a read with two bad chunks is retried" || return 1
    vdev fault get-fails -1 >/dev/null
    status=0
    q histogram >/dev/null 2>&1 || status=$?
    expect_eq "$status" 1 "histogram when no get-feature is answered"
}

# The tracker pulled out in the middle of a long read: the read fails, nothing hangs.
t_unplug_during_read() {
    vdev_start || return 1
    vdev unplug-after tracker 2 >/dev/null || return 1
    local start end status=0 out
    start=$(date +%s%N)
    out=$(LANG=$QCTL_LOCALE LC_ALL=$QCTL_LOCALE timeout 60 "$BIN/quivractl" --config "$config" params 2>&1) || status=$?
    end=$(date +%s%N)
    expect_eq "$status" 1 "exit status of the interrupted read ($out)" || return 1
    local ms=$(((end - start) / 1000000))
    echo "    interrupted read ended after $ms ms"
    # The read gives up after its configured attempts ([HID_Read] Count=5, Interval=500 ms).
    [ "$ms" -lt 20000 ] || fail "the interrupted read took $ms ms" || return 1
    vdev plug tracker >/dev/null
    udevadm settle
    q params >/dev/null || fail "the tracker plugged in again is read"
}

# One owner: a second process is refused while the first holds the device.
t_one_owner() {
    vdev_start || return 1
    local node
    node=$(hidraw_of "${TRACKER[@]}")
    q histogram --count 100 >"$WORK/first.out" 2>&1 &
    local first=$!
    # The first process holds the lock on the tracker's node once it has found the devices.
    wait_for 60 node_locked "$node" ||
        fail "the first process took no lock on $node ($(kill -0 $first 2>/dev/null && echo running ||
            echo ended)): $(tail -3 "$WORK/first.out")" || return 1
    local out status=0
    out=$(q on 2>&1) || status=$?
    expect_eq "$status" 1 "second process" || return 1
    expect_has "$out" "is in use by another program" "second process's message" || return 1
    expect_eq "$(vdev_field on)" 0 "the refused command sent nothing" || return 1
    wait "$first" || fail "the first process failed: $(tail -3 "$WORK/first.out")" || return 1
    expect_eq "$(grep -c 12345 "$WORK/first.out")" 100 "the first process's values" || return 1
    q on >/dev/null || fail "once the first is gone the device is free"
}

# Access: without the rule an ordinary user is told how to get it; with the shipped rule the
# nodes of the two devices (and only those) carry the uaccess tag, and the tracker's event node
# is a joystick.
t_access() {
    vdev_start || return 1
    vdev plug unrelated >/dev/null || return 1
    local out status=0
    out=$(setpriv --reuid=65534 --regid=65534 --clear-groups \
        "$BIN/quivractl" --config "$config" on 2>&1) || status=$?
    expect_eq "$status" 1 "an ordinary user without access" || return 1
    expect_has "$out" "Permission denied" "the reason" || return 1
    expect_has "$out" "quivractl udev-rule" "the way out" || return 1
    # list and status mark the roles by the identifiers and say why they cannot be used.
    out=$(LANG=$QCTL_LOCALE LC_ALL=$QCTL_LOCALE setpriv --reuid=65534 --regid=65534 \
        --clear-groups "$BIN/quivractl" --config "$config" list 2>&1) || fail "list: $out" || return 1
    expect_has "$out" "\"Quivra Tracker\"  [tracker, unusable]" "list without access" || return 1
    expect_has "$out" "(Permission denied)" "list's reason" || return 1
    expect_has "$out" "quivractl udev-rule" "list's way out" || return 1
    status=0
    out=$(LANG=$QCTL_LOCALE LC_ALL=$QCTL_LOCALE setpriv --reuid=65534 --regid=65534 \
        --clear-groups "$BIN/quivractl" --config "$config" status 2>&1) || status=$?
    expect_eq "$status" 1 "status without access to the tracker" || return 1
    expect_has "$out" "(Permission denied)" "status's reason" || return 1
    expect_has "$out" "quivractl udev-rule" "status's way out" || return 1
    q udev-rule >/etc/udev/rules.d/70-quivra-cc.rules || return 1
    udevadm control --reload
    udevadm trigger --settle --action=add --subsystem-match=hidraw
    udevadm trigger --settle --action=add --subsystem-match=input
    local tracker indicator other joystick
    tracker=$(hidraw_of "${TRACKER[@]}")
    indicator=$(hidraw_of "${INDICATOR[@]}")
    other=$(hidraw_of "${UNRELATED[@]}")
    joystick=$(event_of "${TRACKER[@]}")
    [ -n "$tracker" ] && [ -n "$indicator" ] && [ -n "$other" ] && [ -n "$joystick" ] ||
        fail "nodes not found: '$tracker' '$indicator' '$other' '$joystick'" || return 1
    expect_has "$(udevadm info -q property "$tracker")" "uaccess" "tracker $tracker" || return 1
    expect_has "$(udevadm info -q property "$indicator")" "uaccess" "indicator $indicator" || return 1
    expect_not "$(udevadm info -q property "$other")" "uaccess" "other device $other" || return 1
    out=$(udevadm info -q property "$joystick")
    expect_has "$out" "ID_INPUT_JOYSTICK=1" "tracker's joystick $joystick" || return 1
    expect_has "$out" "uaccess" "tracker's joystick $joystick"
}

# The parameters page's fields, by the names assistive technology announces, and the parameter
# each shows; with the combo boxes, which are announced by the item they show. The values are set
# on the virtual tracker first, all different, so that a field showing another one's is seen.
declare -A PAGE_FIELDS=(
    ["Поворот системы координат"]=YNQ_CMN_rotate [DBX]=YNQ_CMN_dbx [DBY]=YNQ_CMN_dby
    [Ratio]=YNQ_CMN_ratio ["Ось Х: Фильтр"]=YNQ_PA1_flt ["Ось Y: Фильтр"]=YNQ_PA2_flt
    ["Ось Х: Kd H"]=YNQ_PA1_kdh ["Ось Y: Kd H"]=YNQ_PA2_kdh ["Ось Х: KD L"]=YNQ_PA1_kdl
    ["Ось Y: KD L"]=YNQ_PA2_kdl ["Ось Х: DZ L"]=YNQ_LA1_dzl ["Ось Y: DZ L"]=YNQ_LA2_dzl
    ["Ось Х: DZ H"]=YNQ_LA1_dzh ["Ось Y: DZ H"]=YNQ_LA2_dzh ["Ось Х: Prcs"]=YNQ_LA1_prcs
    ["Ось Y: Prcs"]=YNQ_LA2_prcs)
PAGE_BLOCK=(YNQ_CMN_mode=1 YNQ_CMN_ddz=0 YNQ_CMN_rotate=45 YNQ_CMN_dbx=11 YNQ_CMN_dby=12
    YNQ_CMN_ratio=90 YNQ_PA1_flt=2 YNQ_PA2_flt=4 YNQ_PA1_kdh=127 YNQ_PA2_kdh=129 YNQ_PA1_kdl=111
    YNQ_PA2_kdl=113 YNQ_LA1_dzl=1 YNQ_LA2_dzl=3 YNQ_LA1_dzh=5 YNQ_LA2_dzh=6 YNQ_LA1_prcs=9
    YNQ_LA2_prcs=8)
PAGE_COMBOS=("Хатка" "Динамическая МЗ выключена")

# page_shows_block BLOCK_FILE: whether the parameters page shows, field by field, the values of
# the block (KEY=VALUE lines as quivractl params prints them); says what differs.
page_shows_block() {
    local objects name key expected shown differ=0
    objects=$(gui_objects) || return 1
    for name in "${!PAGE_FIELDS[@]}"; do
        key=${PAGE_FIELDS[$name]}
        expected=$(sed -n "s/^$key=//p" "$1")
        shown=$(awk -F'\t' -v n="$name" '$1 == "text" && $2 == n { print $4 }' <<<"$objects")
        [ -n "$expected" ] && [ "$shown" == "$expected" ] ||
            { echo "    \"$name\" shows \"$shown\", $key is \"$expected\""; differ=1; }
    done
    for name in "${PAGE_COMBOS[@]}"; do
        awk -F'\t' -v n="$name" '$1 == "combo box" && $2 == n { found = 1 } END { exit !found }' \
            <<<"$objects" || { echo "    no box shows \"$name\""; differ=1; }
    done
    return $differ
}

# The GUI under Xvfb finds both devices (the LED greeting reaches the indicator, the indicator
# page's histogram requests reach the tracker), its parameters page shows the virtual tracker's
# block as assistive technology reads it, and a gamepad button bound in the profile centres the
# tracker while the bindings are on and does nothing while they are off.
t_gui() {
    vdev_start --gamepad || return 1
    q set "${PAGE_BLOCK[@]}" >/dev/null || fail "set the block" || return 1
    q params >"$WORK/block.txt" || fail "params" || return 1
    # The guest's root is a tmpfs overlay: the profile written beside the program stays there.
    mkdir -p "$BIN/Profiles"
    printf '[Hotkey1]\nInputType=Quivra Sim Gamepad\nKey=2\n' >"$BIN/Profiles/Default.ini"
    trap 'gui_stop_all; vdev_stop' EXIT
    gui_start root || return 1
    wait_for 180 field_above leds 0 ||
        fail "no LED greeting reached the indicator: $(tail -5 "$gui_log")" || return 1
    wait_for 120 field_above histograms 0 ||
        fail "the indicator page polled no histogram: $(tail -5 "$gui_log")" || return 1
    echo "    both devices found"
    local reads
    reads=$(vdev_field reads)
    gui_as /usr/bin/python3 "$here/atspi.py" press "Параметры трекера" ||
        fail "the parameters page could not be chosen" || return 1
    wait_for 120 field_above reads "$reads" || fail "the page read no parameters" || return 1
    wait_for 60 page_shows_block "$WORK/block.txt" || page_shows_block "$WORK/block.txt" ||
        fail "the parameters page does not show the tracker's block" || return 1
    echo "    the parameters page shows the tracker's block"
    local centres out
    centres=$(vdev_field centres)
    out=$(gui_as "$BIN/quivra-cc" --command bindings-on 2>&1) || fail "bindings-on: $out" || return 1
    vdev press BTN_SOUTH >/dev/null || return 1
    wait_for 30 field_above centres "$centres" ||
        fail "the bound button did not centre the tracker" || return 1
    vdev release BTN_SOUTH >/dev/null
    centres=$(vdev_field centres)
    out=$(gui_as "$BIN/quivra-cc" --command bindings-off 2>&1) || fail "bindings-off: $out" || return 1
    vdev press BTN_SOUTH >/dev/null
    sleep 3
    vdev release BTN_SOUTH >/dev/null
    expect_eq "$(vdev_field centres)" "$centres" "a press with the bindings off" || return 1
    gui_alive
}

# The GUI run by an ordinary user without access to the nodes tells, in its window, how to get
# access.
t_gui_no_access() {
    vdev_start || return 1
    trap 'gui_stop_all; vdev_stop' EXIT
    gui_start nobody || return 1
    wait_for 180 gui_shows "quivractl udev-rule" ||
        fail "no notice names quivractl udev-rule: $(gui_objects | grep -i notice)" || return 1
    # The notice line (a screen reader reads its text as its description) names the node, the
    # reason and the way out.
    local notice
    notice=$(gui_objects | awk -F'\t' '$1 == "label" && $2 == "Notice" { print $3 }')
    expect_has "$notice" "Cannot open /dev/hidraw" "the notice's node" || return 1
    # The reason is the system's own text in the program's locale (gui.sh starts it in Russian).
    local reason
    reason=$(LANG=ru_RU.UTF-8 LC_ALL= /usr/bin/python3 -c '
import locale, os
try:
    locale.setlocale(locale.LC_ALL, "")
except locale.Error:
    pass  # no such locale here: the system speaks English, and so does the program
print(os.strerror(13))')
    expect_has "$notice" "($reason): " "the notice's reason" || return 1
    expect_has "$notice" "\"quivractl udev-rule\"" "the notice's way out" || return 1
    gui_alive
}

all=(t_discovery t_bootloader t_commands t_faults t_unplug_during_read t_one_owner t_access t_gui
    t_gui_no_access)
# Over USB: the device path's own tests, and the ones only USB has (run.sh runs these).
usb=(t_discovery t_usb_release t_bootloader t_commands t_faults t_unplug_during_read t_one_owner
    t_usb_hang t_access t_gui t_gui_no_access t_usb_window_responsive)
[ -n "${QCC_VDEV_USB:-}" ] && all=("${usb[@]}")
tests=("$@")
[ ${#tests[@]} -eq 0 ] && tests=("${all[@]}")
for t in "${tests[@]}"; do
    start=$(date +%s)
    if (trap vdev_stop EXIT; "$t"); then
        echo "PASS $t ($(($(date +%s) - start)) s)"
    else
        echo "FAIL $t ($(($(date +%s) - start)) s)"
        failures=$((failures + 1))
    fi
done
rm -f /etc/udev/rules.d/70-quivra-cc.rules
[ $failures -eq 0 ] && rm -rf "$WORK"
echo "guest path tests: ${#tests[@]} run, $failures failed"
[ $failures -eq 0 ]
