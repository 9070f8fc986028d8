#!/usr/bin/env bash
# The Debian 13 (trixie) stage of CI, run on a Debian 12 machine as root: builds and tests this
# tree inside a Debian 13 root made with debootstrap, then installs the Debian 12 package (made
# by scripts/package-check.sh) into a clean Debian 13 root and runs it there.
#
#   scripts/debian13-check.sh                 the whole stage: "tests", then "package"
#   scripts/debian13-check.sh tests           the README's test command (scripts/test.sh) in the
#                                             development root
#   scripts/debian13-check.sh package [DEB]   the Debian 12 package (default: the newest
#                                             build-rel-ci/quivra-cc_*.deb) in a clean root
#   scripts/debian13-check.sh run CMD [ARG...]
#                                             runs one command in the development root, e.g.
#       scripts/debian13-check.sh run bash -c 'cmake --build /build/build-test --target X &&
#           QT_QPA_PLATFORM=offscreen /build/build-test/bin/X'
#   (after a "tests" run /build/build-test holds the whole test build; a desktop test brings up
#   what it needs itself, e.g. xvfb-run or dbus-run-session inside the command). One command
#   uses the cache at a time: another waits for it.
#
# The development root has every package of scripts/install-deps.sh. Inside it this tree is at
# the same path as outside (so the paths in messages are the same), the build folders are under
# /build (kept with the root; "tests" starts it afresh), and /proc, /sys, /dev (with /dev/pts and /dev/shm)
# and a fresh /run are mounted; a command runs as root with HOME=/root. Everything mounted is
# unmounted and every process left inside is ended when the command returns.
#
# Kept between runs under $QCC_DEBIAN13_CACHE (default /var/cache/quivra-cc-debian13): the plain
# root (base/), the development root (dev/), the downloaded packages and the compiler cache. A
# missing cache only costs time (about 10 minutes to make the roots, and a build without cached
# objects); a root that is unfinished, damaged or older than 30 days is made anew. The stage leaves out the QEMU guest, the fuzz targets and the
# release package (all of which run on Debian 12), to stay well inside CI's time;
# QCC_DEBIAN13_TEST_SKIP (default "guest fuzz package") and QCC_DEBIAN13_SANITIZE (default ON:
# the sanitizer build, as on Debian 12; OFF is quicker) change that.
set -euo pipefail
# Everything runs in a mount namespace of its own: nothing mounted here is seen outside, or
# stays behind when the stage ends.
if [ -z "${QCC_DEBIAN13_NAMESPACE:-}" ] && [ "$(id -u)" -eq 0 ]; then
    exec env QCC_DEBIAN13_NAMESPACE=1 unshare --mount --propagation private bash "$0" "$@"
fi
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${QCC_DEBIAN13_CACHE:-/var/cache/quivra-cc-debian13}
mirror=${QCC_DEBIAN13_MIRROR:-http://deb.debian.org/debian}
suite=trixie
# Changing what a root holds changes its recipe, which makes it anew.
base_recipe="debootstrap $suite minbase 1"
dev_recipe="$base_recipe; git ccache 1"
max_age_days=30

say() { printf '\n== debian13: %s (%s)\n' "$*" "$(date -u +%H:%M:%S)"; }
fail() {
    printf 'debian13-check: %s\n' "$*" >&2
    exit 1
}
elapsed() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot, mount)"
if ! command -v debootstrap >/dev/null; then
    say "installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null ||
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap; } ||
        fail "debootstrap is missing and could not be installed"
fi
mkdir -p "$cache/archives" "$cache/ccache"
# One run at a time uses the cache.
exec 9>"$cache/lock"
flock 9

mounted=()
roots=()
cleanup_root() {
    local root=$1 pid link i
    # Processes left inside the root (a daemon a test started): ended by their ids.
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        link=$(readlink "/proc/$pid/root" 2>/dev/null) || continue
        if [ "$link" = "$root" ]; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        case "${mounted[$i]}" in
            "$root"/*) umount -l "${mounted[$i]}" 2>/dev/null || true ;;
        esac
    done
}
cleanup() {
    local m root
    for root in "${roots[@]}"; do
        cleanup_root "$root"
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        m=${mounted[$i]}
        umount -l "$m" 2>/dev/null || true
    done
    mounted=()
    # Removed only when nothing is mounted below it any more (a bind mount of this tree would
    # otherwise be emptied with it).
    if [ -n "${clean_work:-}" ] && ! grep -qF " $clean_work/" /proc/self/mounts; then
        rm -rf --one-file-system "$clean_work"
    fi
}
trap cleanup EXIT

bind() { # bind SOURCE TARGET [options]
    mkdir -p "$2"
    mount --bind "$1" "$2"
    mounted+=("$2")
    if [ -n "${3:-}" ]; then
        mount -o "remount,bind,$3" "$2"
    fi
}

mount_system() { # mount_system ROOT
    local root=$1
    roots+=("$root")
    # The root a mount point of its own, as a real system's is: a test that makes a mount
    # namespace inside it (GNOME's desktop tests) changes the propagation of "/", which fails
    # on a folder that is not a mount point.
    if ! mountpoint -q "$root"; then
        mount --bind "$root" "$root" && mounted+=("$root")
    fi
    mount -t proc proc "$root/proc" && mounted+=("$root/proc")
    bind /sys "$root/sys" ro
    bind /dev "$root/dev"
    bind /dev/pts "$root/dev/pts"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" && mounted+=("$root/dev/shm")
    mount -t tmpfs -o mode=755 tmpfs "$root/run" && mounted+=("$root/run")
    mkdir -p "$root/run/shm"
    bind "$cache/archives" "$root/var/cache/apt/archives"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
}

in_root() { # in_root ROOT CMD...: a clean environment, as a fresh login would have
    local root=$1
    shift
    chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root TERM="${TERM:-dumb}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 "$@"
}

# A root is kept when its recipe matches, it is younger than the limit and its package database
# is sound; otherwise it is removed, to be made anew.
root_usable() { # root_usable ROOT RECIPE
    local root=$1 recipe=$2
    [ -f "$root/.qcc-recipe" ] && [ "$(cat "$root/.qcc-recipe")" = "$recipe" ] || return 1
    [ -z "$(find "$root/.qcc-recipe" -mtime +"$max_age_days")" ] || return 1
    [ -x "$root/usr/bin/dpkg" ] && [ -z "$(chroot "$root" /usr/bin/dpkg --audit 2>&1)" ]
}

ensure_base() {
    local base=$cache/base
    if root_usable "$base" "$base_recipe"; then
        return
    fi
    say "making the plain Debian 13 root (debootstrap)"
    local start=$SECONDS
    rm -rf --one-file-system "$base" "$base.new"
    # The downloaded packages are kept with the cache, so a new root downloads only what changed.
    bind "$cache/archives" "$base.new/var/cache/apt/archives"
    debootstrap --variant=minbase --include=ca-certificates,locales "$suite" "$base.new" \
        "$mirror" >"$cache/debootstrap.log" 2>&1 ||
        { tail -20 "$cache/debootstrap.log" >&2; fail "debootstrap failed (log: $cache/debootstrap.log)"; }
    umount "$base.new/var/cache/apt/archives"
    echo "deb $mirror $suite main" >"$base.new/etc/apt/sources.list"
    echo "$base_recipe" >"$base.new/.qcc-recipe"
    mv "$base.new" "$base"
    echo "plain root made in $(elapsed $((SECONDS - start)))"
}

ensure_dev() {
    local dev=$cache/dev
    if ! root_usable "$dev" "$dev_recipe"; then
        say "making the development root from the plain one"
        rm -rf --one-file-system "$dev" "$dev.new"
        cp -a "$cache/base" "$dev.new"
        rm -f "$dev.new/.qcc-recipe"
        mv "$dev.new" "$dev"
    fi
    dev_root=$dev
}

# Mounts the development root, installs what scripts/install-deps.sh asks for (quick when all
# is there), and mounts the tree, its git folder and the compiler cache.
prepare_dev() {
    ensure_base
    ensure_dev
    local root=$dev_root start=$SECONDS
    mount_system "$root"
    bind "$here" "$root$here"
    # A git worktree keeps its git folder elsewhere: the checks of changed files need it.
    local common
    common=$(git -C "$here" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
    if [ -n "$common" ] && [ "${common#"$here"/}" = "$common" ]; then
        bind "$common" "$root$common"
    fi
    bind "$cache/ccache" "$root/root/.cache/ccache"
    mkdir -p "$root/build"
    say "packages of the development root"
    if [ ! -f "$root/.qcc-recipe" ]; then
        in_root "$root" apt-get update -qq
        in_root "$root" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends git ccache >/dev/null
    fi
    in_root "$root" bash "$here/scripts/install-deps.sh" ||
        fail "scripts/install-deps.sh failed in the Debian 13 root"
    # Written once, when the root is complete: its age counts from then.
    [ -f "$root/.qcc-recipe" ] || echo "$dev_recipe" >"$root/.qcc-recipe"
    echo "ready in $(elapsed $((SECONDS - start)))"
}

run_tests() {
    prepare_dev
    local start=$SECONDS
    say "scripts/test.sh in the Debian 13 root"
    # A fresh build each run (the compiler cache makes it quick): a build folder of another
    # version of the tree is never trusted.
    rm -rf "$dev_root/build/"*
    in_root "$dev_root" env QCC_BUILD_ROOT=/build \
        QCC_TEST_SANITIZE="${QCC_DEBIAN13_SANITIZE:-ON}" \
        QCC_TEST_SKIP="${QCC_DEBIAN13_TEST_SKIP:-guest fuzz package}" \
        bash "$here/scripts/test.sh" || fail "scripts/test.sh failed in the Debian 13 root"
    echo "tests passed in $(elapsed $((SECONDS - start)))"
}

# What the clean root runs, from a user's plain environment (no locale set: the C locale).
write_package_run() {
    cat <<'EOF'
set -u
fail() { echo "package run: $*" >&2; exit 1; }
cd "$HOME"
export XDG_RUNTIME_DIR=$HOME/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
out=$(timeout 60 quivractl --simulate list 2>"$HOME/err") || fail "quivractl --simulate list failed"
echo "$out"
grep -q tracker <<<"$out" || fail "quivractl list shows no tracker"
# In the C locale, too, nothing but the program's own words on stderr.
[ ! -s "$HOME/err" ] || { cat "$HOME/err" >&2; fail "quivractl wrote to stderr"; }
quivractl udev-rule | cmp - /usr/lib/udev/rules.d/70-quivra-cc.rules ||
    fail "quivractl udev-rule differs from the installed rule"
quivra-cc --version | grep -q '^quivra-cc ' || fail "quivra-cc --version"
QT_QPA_PLATFORM=offscreen quivra-cc --simulate >"$HOME/gui.log" 2>&1 &
gui=$!
for _ in $(seq 150); do
    [ -f "$HOME/.config/quivra-cc/quivra-cc.ini" ] && break
    kill -0 "$gui" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$gui" 2>/dev/null || { cat "$HOME/gui.log" >&2; fail "quivra-cc ended by itself"; }
[ -f "$HOME/.config/quivra-cc/quivra-cc.ini" ] || fail "quivra-cc made no configuration"
kill -TERM "$gui"
for _ in $(seq 50); do
    kill -0 "$gui" 2>/dev/null || { echo "quivra-cc started and ended"; exit 0; }
    sleep 0.2
done
kill -KILL "$gui"
fail "quivra-cc did not end on SIGTERM"
EOF
}

# The Debian 12 package in a clean Debian 13 root (the plain root under a throw-away overlay):
# it installs with its dependencies, and both programs run from a fresh home folder.
check_package() {
    local deb=${1:-}
    if [ -z "$deb" ]; then
        deb=$(ls -t "$here"/build-rel-ci/quivra-cc_*.deb 2>/dev/null | head -n1 || true)
    fi
    [ -n "$deb" ] && [ -f "$deb" ] ||
        fail "no package to install: run scripts/package-check.sh first, or name the .deb"
    ensure_base
    local start=$SECONDS
    say "the Debian 12 package $(basename "$deb") in a clean Debian 13 root"
    clean_work=$(mktemp -d /var/tmp/qcc-debian13.XXXXXX)
    mkdir -p "$clean_work/upper" "$clean_work/work" "$clean_work/root"
    local root=$clean_work/root
    mount -t overlay overlay \
        -o "lowerdir=$cache/base,upperdir=$clean_work/upper,workdir=$clean_work/work" "$root"
    mounted+=("$root")
    mount_system "$root"
    cp "$deb" "$root/tmp/quivra-cc.deb"
    in_root "$root" apt-get update -qq
    in_root "$root" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq /tmp/quivra-cc.deb >"$clean_work/install.log" 2>&1 ||
        { tail -30 "$clean_work/install.log" >&2; fail "the package does not install"; }
    write_package_run >"$root/tmp/package-run.sh"
    # A user's plain environment: no locale set at all, so the programs start in the C locale.
    chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp bash /tmp/package-run.sh ||
        fail "the Debian 12 package does not run on Debian 13"
    echo "package checked in $(elapsed $((SECONDS - start)))"
}

command=${1:-all}
[ $# -eq 0 ] || shift
case "$command" in
    all)
        total=$SECONDS
        run_tests
        check_package
        say "stage passed in $(elapsed $((SECONDS - total)))"
        ;;
    tests) run_tests ;;
    package) check_package "$@" ;;
    run)
        [ $# -gt 0 ] || fail "run: name a command"
        prepare_dev
        in_root "$dev_root" "$@"
        ;;
    *) fail "unknown command $command (all, tests, package, run CMD...)" ;;
esac
