#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the program and the tests need (the last lines:
# the QEMU guest with a real kernel in which tests/guest/ runs, see scripts/guest-run.sh; Qt's
# translation tools; the session bus and the desktop portal the bus and shortcut tests start;
# Qt's Wayland platform; a headless Wayland compositor, its StatusNotifierItem tray host and a
# screenshot tool for the desktop test).
# Idempotent: asks apt only for what is missing. Needs root (or sudo) when something is missing.
set -euo pipefail

packages=(
    cmake g++ make pkg-config ninja-build
    qt6-base-dev libqt6opengl6-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
    libhidapi-dev libudev-dev libevdev-dev
    libx11-dev libxcb1-dev libxi-dev libxtst-dev libxres-dev
    libjpeg-dev zlib1g-dev libpng-dev
    libgtest-dev clang-format clang-tidy qt6-translations-l10n imagemagick
    clang-14 libclang-rt-14-dev
    xvfb xauth fonts-dejavu-core fonts-wine xdotool x11-utils x11-apps trayer
    x11-xkb-utils
    lintian desktop-file-utils appstream dpkg-dev file man-db
    qemu-system-x86 linux-image-amd64 busybox-static udev kmod cpio at-spi2-core python3-dbus
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    dbus dbus-daemon xdg-desktop-portal python3-dbusmock python3-dbus python3-gi libglib2.0-bin
    qt6-wayland
    xdg-desktop-portal-kde libkf5globalaccel-bin
    sway waybar grim
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
