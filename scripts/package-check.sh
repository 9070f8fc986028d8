#!/usr/bin/env bash
# Builds the release build (RelWithDebInfo, warnings as errors) and its Debian package, checks
# the package (lintian, desktop-file-validate, appstreamcli, the manual pages), installs it, runs
# the installed programs against the simulated devices with a fresh home folder, and removes it.
# Needs root (or sudo) for apt-get; run by scripts/test.sh after the tests.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${QCC_PACKAGE_BUILD:-$here/build-rel-ci}"
app_id=org.example.quivra.ControlCenter

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

step() { printf '\n== %s\n' "$*"; }
fail() {
    printf 'package-check: %s\n' "$*" >&2
    exit 1
}

work=$(mktemp -d)
gui_pid=""
installed=0
cleanup() {
    if [ -n "$gui_pid" ] && kill -0 "$gui_pid" 2>/dev/null; then
        kill "$gui_pid" 2>/dev/null || true
    fi
    if [ "$installed" = 1 ]; then
        DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq quivra-cc \
            >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

step "Release build"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Only what the package holds is built (no tests, no benchmarks), as a unity build.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQCC_WERROR=ON \
      -DQCC_BUILD_TESTS=OFF -DCMAKE_UNITY_BUILD=ON -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
      "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target quivra-cc quivractl qcc_package_files

step "Debian package"
rm -f "$build"/quivra-cc_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack failed (see $build/_CPack_Packages)"
debs=("$build"/quivra-cc_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no quivra-cc_<version>_<arch>.deb"
deb=${debs[0]}
echo "$deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

step "lintian (errors fail, warnings are shown)"
lintian_out="$work/lintian.txt"
lintian --tag-display-limit 0 "$deb" >"$lintian_out" 2>&1 || true
cat "$lintian_out"
if grep -q '^E: ' "$lintian_out"; then
    fail "lintian reports errors"
fi

step "desktop entry and AppStream metadata"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop" ||
    fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$work/root/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "appstreamcli validate"

step "manual pages"
for page in quivra-cc quivractl; do
    # Read from the package itself: some images tell dpkg to leave /usr/share/man out.
    file="$work/root/usr/share/man/man1/$page.1.gz"
    [ -f "$file" ] || fail "manual page $page(1) not in the package"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "manual page $page(1): $warnings"
done

step "maintainer scripts: udev applies and forgets the rule for plugged devices"
# Each script runs against a udevadm that only records its arguments.
dpkg-deb -e "$deb" "$work/control"
mkdir -p "$work/fakebin"
printf '#!/bin/sh\necho "$*" >>"$UDEVADM_LOG"\n' >"$work/fakebin/udevadm"
chmod +x "$work/fakebin/udevadm"
for script in postinst:configure postrm:remove postrm:purge; do
    name=${script%%:*} action=${script#*:}
    log="$work/udevadm-$name-$action.log"
    [ -x "$work/control/$name" ] || fail "the package has no $name"
    PATH="$work/fakebin:$PATH" UDEVADM_LOG="$log" sh "$work/control/$name" "$action" ||
        fail "$name $action failed"
    cat "$log"
    grep -qx 'control --reload-rules' "$log" || fail "$name $action does not reload the rules"
    grep -q -- '--subsystem-match=hidraw' "$log" && grep -q -- '--subsystem-match=input' "$log" ||
        fail "$name $action does not re-trigger the hidraw and input nodes"
done
# Removing the old version during an upgrade keeps the rule: nothing to redo then.
PATH="$work/fakebin:$PATH" UDEVADM_LOG="$work/udevadm-upgrade.log" \
    sh "$work/control/postrm" upgrade || fail "postrm upgrade failed"
[ ! -s "$work/udevadm-upgrade.log" ] || fail "postrm upgrade re-triggers udev"

step "install"
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "$deb" >/dev/null ||
    fail "apt-get install $deb"
installed=1
[ -x /usr/bin/quivra-cc ] && [ -x /usr/bin/quivractl ] || fail "programs not in /usr/bin"
[ -f /usr/lib/udev/rules.d/70-quivra-cc.rules ] || fail "udev rule not installed"

# A fresh user: own home, no XDG_CONFIG_HOME (so ~/.config), a private runtime folder.
fresh_user() {
    local home
    home=$(mktemp -d "$work/home.XXXXXX")
    mkdir -m 700 "$home/runtime"
    echo "$home"
}

step "installed quivractl --simulate list"
home=$(fresh_user)
out=$(cd "$home" && env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$home/runtime" \
          LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout 60 quivractl --simulate list) || fail "quivractl --simulate list failed"
echo "$out"
grep -q "tracker" <<<"$out" || fail "quivractl list shows no tracker"
[ -f "$home/.config/quivra-cc/quivra-cc.ini" ] || fail "quivractl made no configuration"
rule=$(env -u XDG_CONFIG_HOME HOME="$home" quivractl udev-rule) || fail "quivractl udev-rule"
[ "$rule" = "$(cat /usr/lib/udev/rules.d/70-quivra-cc.rules)" ] ||
    fail "quivractl udev-rule differs from the installed rule"

step "installed quivra-cc --simulate: a brightness change lands in the config home"
home=$(fresh_user)
profile="$home/.config/quivra-cc/Profiles/Default.ini"
# Under a bare X server there is no tray, so the window stays on screen.
cat >"$work/gui.sh" <<'EOF'
set -u
quivra-cc --simulate >"$HOME/gui.log" 2>&1 &
gui=$!
echo "$gui" >"$HOME/gui.pid"
# The main window is the one of the designed fixed size (the splash has the same title).
wid=""
for _ in $(seq 150); do
    for w in $(xdotool search --onlyvisible --name '^Quivra Control Center$' 2>/dev/null); do
        if xdotool getwindowgeometry "$w" | grep -q 'Geometry: 763x559'; then
            wid=$w
        fi
    done
    [ -n "$wid" ] && break
    sleep 0.2
done
if [ -z "$wid" ]; then
    echo "no main window appeared" >&2
    exit 1
fi
sleep 1
# The indicator page is shown first; its blue slider spans x 52..609 at y 202..232 of the
# window. A click sets the value at the click's position, far from the default 255.
xdotool mousemove --window "$wid" 120 217 click 1
for _ in $(seq 100); do
    if [ -f "$PROFILE" ] && grep -qiE '^Blue=' "$PROFILE" && ! grep -qiE '^Blue=255$' "$PROFILE"; then
        break
    fi
    sleep 0.2
done
if ! grep -qiE '^Blue=' "$PROFILE" 2>/dev/null; then
    echo "no brightness in the profile after the click" >&2
fi
kill -TERM "$gui"
for _ in $(seq 50); do
    kill -0 "$gui" 2>/dev/null || exit 0
    sleep 0.2
done
echo "quivra-cc did not end on SIGTERM" >&2
kill -KILL "$gui"
exit 1
EOF
(cd "$home" && env -u XDG_CONFIG_HOME -u QT_QPA_PLATFORM HOME="$home" XDG_RUNTIME_DIR="$home/runtime" \
     PROFILE="$profile" timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$work/gui.sh") ||
    { cat "$home/gui.log" >&2 || true; fail "quivra-cc run failed"; }
[ -f "$home/.config/quivra-cc/quivra-cc.ini" ] || fail "quivra-cc made no configuration"
[ -f "$profile" ] || { cat "$home/gui.log" >&2; fail "no profile at $profile"; }
cat "$profile"
blue=$(grep -iE '^Blue=' "$profile" | head -n1 | cut -d= -f2 | tr -d '\r')
[ -n "$blue" ] && [ "$blue" != 255 ] || fail "the brightness change was not saved (Blue=$blue)"
echo "profile saved with Blue=$blue"

step "remove"
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq quivra-cc >/dev/null ||
    fail "apt-get remove"
installed=0
[ ! -e /usr/bin/quivra-cc ] || fail "quivra-cc still installed after removal"
echo "package check passed"
