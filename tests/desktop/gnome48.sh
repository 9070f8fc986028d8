#!/usr/bin/env bash
# Runs one case of gnome_shell_test.py inside a Debian 13 root (GNOME Shell 48), as root:
#   tests/desktop/gnome48.sh ROOT BUILD_DIR CASE [PLATFORM]
# (CASE "portal": gnome_portal_test.py, the global keys through GNOME's portal)
# ROOT holds the packages of GNOME_PACKAGES below (and the program's libraries); the source
# tree and BUILD_DIR are bind-mounted into it at the same paths, with /proc, /sys, /dev and
# /dev/pts; every mount is undone at the end. Exit status as the test's (77: skipped).
set -euo pipefail
GNOME_PACKAGES="gnome-shell gnome-shell-extension-appindicator gnome-screenshot gjs xwayland
python3-gi gir1.2-glib-2.0 dbus-daemon"
root=$(realpath "$1"); build=$(realpath "$2"); case=$3; platform=${4:-wayland}
source=$(realpath "$(dirname "$0")/../..")
if [ ! -x "$root/usr/bin/gnome-shell" ]; then
    echo "SKIPPED: no GNOME Shell in $root (install there: $GNOME_PACKAGES)"
    exit 77
fi
mounted=()
undo() { for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[$i]}"; done; }
trap undo EXIT
bind() { mkdir -p "$2"; mount --bind "$1" "$2"; mounted+=("$2"); }
# The root a mount point of its own: the test's namespaces change its mounts' propagation.
bind "$root" "$root"
for m in proc sys dev dev/pts; do bind "/$m" "$root/$m"; done
bind "$source" "$root$source"
case "$build" in "$source"/*) ;; *) bind "$build" "$root$build" ;; esac
set +e
if [ "$case" = portal ]; then
    # The global keys through GNOME's portal (needs also: xdg-desktop-portal
    # xdg-desktop-portal-gnome gnome-control-center).
    chroot "$root" /usr/bin/python3 "$source/tests/desktop/gnome_portal_test.py" \
        --program "$build/bin/quivra-cc" \
        --desktop-entry "$source/packaging/org.example.quivra.ControlCenter.desktop" \
        --artifacts "$build/desktop-artifacts/gnome48/$case"
    exit $?
fi
chroot "$root" /usr/bin/python3 "$source/tests/desktop/gnome_shell_test.py" \
    --program "$build/bin/quivra-cc" --case "$case" --platform "$platform" \
    --desktop-entry "$source/packaging/org.example.quivra.ControlCenter.desktop" \
    --artifacts "$build/desktop-artifacts/gnome48/$case"
