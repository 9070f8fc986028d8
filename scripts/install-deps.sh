#!/usr/bin/env bash
# Installs the Debian 12 or Debian 13 packages that the build, the program and the tests need (the
# last lines: the QEMU guest with a real kernel in which tests/guest/ runs, see
# scripts/guest-run.sh; Qt's translation tools; the session bus and the desktop portal the bus
# and shortcut tests start; Qt's Wayland platform; a headless Wayland compositor, its
# StatusNotifierItem tray host and a screenshot tool for the desktop test; GNOME Shell with its
# AppIndicator extension for the GNOME desktop tests), and generates the locales the tests switch to.
# Idempotent: asks apt only for what is missing, counting a name as present when an installed
# package provides it (on Debian 13 libqt6opengl6-dev is only a name that qt6-base-dev provides).
# Needs root (or sudo) when something is missing.
set -euo pipefail

packages=(
    cmake g++ make pkg-config ninja-build
    qt6-base-dev libqt6opengl6-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
    libhidapi-dev libudev-dev libevdev-dev
    libx11-dev libxcb1-dev libxi-dev libxtst-dev libxres-dev
    libjpeg-dev zlib1g-dev libpng-dev
    libgtest-dev clang-format clang-tidy qt6-translations-l10n imagemagick
    clang libclang-rt-dev
    xvfb xauth fonts-dejavu-core fonts-wine xdotool x11-utils x11-apps trayer
    x11-xkb-utils
    lintian desktop-file-utils appstream dpkg-dev file man-db
    qemu-system-x86 linux-image-amd64 busybox-static udev kmod cpio at-spi2-core python3-dbus
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    dbus dbus-daemon xdg-desktop-portal python3-dbusmock python3-dbus python3-gi libglib2.0-bin
    qt6-wayland
    xdg-desktop-portal-kde
    sway waybar grim
    gnome-shell gnome-shell-extension-appindicator gnome-screenshot gjs xwayland
    locales
)

# Plasma's global shortcut service: kglobalaccel5 on Debian 12; on Debian 13 Plasma 6's
# kglobalacceld (there libkf5globalaccel-bin is an empty transitional package).
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
case "$codename" in
    bookworm) packages+=(libkf5globalaccel-bin) ;;
    *) packages+=(kglobalacceld xdg-desktop-portal-gnome) ;;
esac

# The locales the tests switch to, as locale -a lists them.
locales=(ru_RU.utf8 en_US.utf8 de_DE.utf8)

# Every name an installed package has: its own and the ones it provides.
present=$(dpkg-query -W -f='${db:Status-Status} ${Package} ${Provides}\n' 2>/dev/null |
          sed -n 's/^installed //p' | tr ',' '\n' | sed 's/ *(.*)//; s/^ *//' | tr ' ' '\n')
missing=()
for p in "${packages[@]}"; do
    if ! grep -qxF "$p" <<<"$present"; then
        missing+=("$p")
    fi
done

available=$(locale -a 2>/dev/null || true)
missing_locales=()
for l in "${locales[@]}"; do
    if ! grep -qixF "$l" <<<"$available"; then
        missing_locales+=("$l")
    fi
done

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ]; then
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

available=$(locale -a 2>/dev/null || true)
generate=()
for l in "${locales[@]}"; do
    grep -qixF "$l" <<<"$available" || generate+=("${l%.utf8}.UTF-8")
done
if [ ${#generate[@]} -gt 0 ]; then
    echo "Generating locales: ${generate[*]}"
    for l in "${generate[@]}"; do
        # Uncomment the locale's line in /etc/locale.gen, or add it.
        if grep -qE "^# *$l UTF-8\$" /etc/locale.gen; then
            "${as_root[@]}" sed -i -E "s/^# *($l UTF-8)\$/\\1/" /etc/locale.gen
        elif ! grep -qE "^$l UTF-8\$" /etc/locale.gen; then
            echo "$l UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
        fi
    done
    "${as_root[@]}" locale-gen >/dev/null
fi
