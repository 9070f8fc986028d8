# Helpers for the guest tests that run the GUI: Xvfb, a session bus with the accessibility bus,
# and quivra-cc as root or as an ordinary user, whose windows the tests then read the way
# assistive technology does (atspi.py). Sourced after vdev.sh; needs $BIN and $WORK.

GUI_DISPLAY=:77
gui_pid=""
gui_bus_pid=""
gui_xvfb_pid=""
gui_log=""
gui_prefix=()

# gui_start root|nobody: starts Xvfb (once) and then quivra-cc as that user, with its own home,
# runtime folder and session bus, in Russian (the texts the tests look for). gui_as runs other
# commands in the same environment.
gui_start() {
    gui_stop
    local user=$1 base=/tmp/qcc-gui-$1 # not on the results share: sockets live here
    rm -rf "$base"
    mkdir -p "$base/home" "$base/run"
    chmod 700 "$base/run"
    gui_prefix=()
    if [ "$user" != root ]; then
        chown -R "$user" "$base"
        gui_prefix=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups)
    fi
    if [ -z "$gui_xvfb_pid" ]; then
        # -ac: the ordinary user's program may draw on it too.
        Xvfb "$GUI_DISPLAY" -screen 0 1280x1024x24 -nolisten tcp -ac -noreset >"$WORK/xvfb.log" 2>&1 &
        gui_xvfb_pid=$!
        wait_for 60 xdpyinfo -display "$GUI_DISPLAY" || { echo "Xvfb did not start"; return 1; }
    fi
    gui_bus_config "$base" || { echo "no session bus configuration"; return 1; }
    local bus
    bus=$("${gui_prefix[@]}" env HOME="$base/home" dbus-daemon --config-file="$base/bus.conf" \
        --fork --print-address=1 --print-pid=1) || { echo "no session bus"; return 1; }
    gui_bus_pid=$(echo "$bus" | sed -n 2p)
    gui_prefix+=(env DISPLAY="$GUI_DISPLAY" HOME="$base/home" XDG_CONFIG_HOME="$base/home/.config"
        XDG_RUNTIME_DIR="$base/run" DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | sed -n 1p)"
        QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANG=ru_RU.UTF-8 LC_ALL=)
    # The accessibility bus first: the program joins it only if it is there when it starts.
    gui_as dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null || { echo "no accessibility bus"; return 1; }
    gui_log=$WORK/gui-$user.log
    "${gui_prefix[@]}" "$BIN/quivra-cc" >"$gui_log" 2>&1 &
    gui_pid=$!
    echo "    the program started as $user"
}

# gui_bus_config BASE: the session bus's configuration, BASE/bus.conf. The bus starts on demand
# only what BASE/services holds: the accessibility bus the tests read the windows through, none
# of the machine's other desktop services (portals and the like would outlive the test).
gui_bus_config() {
    local base=$1
    mkdir -p "$base/services" || return 1
    cp /usr/share/dbus-1/services/org.a11y.Bus.service "$base/services/" || return 1
    cat >"$base/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$base/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
}

# gui_as COMMAND...: runs COMMAND as the program's user, in its environment.
gui_as() {
    "${gui_prefix[@]}" "$@"
}

# What assistive technology sees of the program's windows: one line per object,
# role<TAB>name<TAB>description<TAB>text.
gui_objects() {
    gui_as /usr/bin/python3 "$here/atspi.py" dump
}

# gui_shows TEXT: whether some object of the program's windows shows TEXT (for wait_for).
gui_shows() {
    gui_objects | grep -qF -- "$1"
}

gui_alive() {
    kill -0 "$gui_pid" 2>/dev/null || { echo "    the program ended: $(tail -5 "$gui_log")"; return 1; }
}

gui_stop() {
    if [ -n "$gui_pid" ]; then
        kill "$gui_pid" 2>/dev/null
        wait "$gui_pid" 2>/dev/null
        gui_pid=""
    fi
    if [ -n "$gui_bus_pid" ]; then
        # The forked bus leads a session of its own; what it started (the accessibility bus and
        # its launcher) is in its process group and ends with it.
        kill -- -"$gui_bus_pid" 2>/dev/null || kill "$gui_bus_pid" 2>/dev/null
        gui_bus_pid=""
    fi
}

gui_stop_all() {
    gui_stop
    if [ -n "$gui_xvfb_pid" ]; then
        kill "$gui_xvfb_pid" 2>/dev/null
        wait "$gui_xvfb_pid" 2>/dev/null
        gui_xvfb_pid=""
    fi
}
