#!/usr/bin/env bash
# Runs a command as root inside a small QEMU guest with a real Linux kernel (uhid, uinput,
# hidraw, evdev and systemd-udevd), so that device paths meet the kernel instead of a simulator.
#
#   bash scripts/guest-run.sh [--timeout SECONDS] [--results DIR] [--cpus N] -- COMMAND [ARG...]
#
# The guest sees the host's root read-only (9p) under a tmpfs overlay, so every installed
# package and this work tree are there at the same paths; COMMAND runs in this work tree.
# DIR (a fresh temporary folder by default) is shared writable and appears in the guest as
# /guest-results: the guest's kernel log lands there as kernel.log. The exit status is
# COMMAND's; 124 when the guest did not finish within the timeout (default 900 s), after which
# the guest is killed and the tail of its kernel log printed. TCG only: KVM hangs at boot here.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

timeout_s=900
results=""
cpus=2
memory=1536
while [ $# -gt 0 ]; do
    case "$1" in
    --timeout) timeout_s=$2; shift 2 ;;
    --results) results=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "guest-run: unknown option $1" >&2; exit 2 ;;
    esac
done
if [ $# -eq 0 ]; then
    echo "usage: guest-run.sh [--timeout S] [--results DIR] [--cpus N] -- COMMAND [ARG...]" >&2
    exit 2
fi

kernel_version=$(cd /lib/modules && ls -1 | sort -V | tail -1)
kernel=/boot/vmlinuz-$kernel_version
for need in "$kernel" /bin/busybox "$(command -v qemu-system-x86_64 || true)"; do
    if [ -z "$need" ] || [ ! -e "$need" ]; then
        echo "guest-run: missing ${need:-qemu-system-x86_64}; run scripts/install-deps.sh" >&2
        exit 2
    fi
done
if ! file -L /bin/busybox | grep -q 'statically linked'; then
    echo "guest-run: /bin/busybox is not the static one (package busybox-static)" >&2
    exit 2
fi

work=$(mktemp -d /tmp/qcc-guest.XXXXXX)
trap 'rm -rf "$work"' EXIT
if [ -z "$results" ]; then
    results=$work/results
fi
mkdir -p "$results"
results=$(cd "$results" && pwd)
rm -f "$results/status" "$results/kernel.log"

# The initramfs: static busybox, the modules that reach the host's files, and /init.
root=$work/initramfs
mkdir -p "$root"/{bin,proc,sys,dev,modules}
cp /bin/busybox "$root/bin/busybox"
cp "$here/scripts/guest/initramfs-init.sh" "$root/init"
: >"$root/modules/order"
for module in virtio_pci 9pnet_virtio 9p overlay; do
    modprobe -S "$kernel_version" --show-depends "$module" | awk '$1 == "insmod" { print $2 }'
done | awk '!seen[$0]++' | while read -r path; do
    name=$(basename "$path")
    case "$path" in
    *.ko.xz) xz -dc "$path" >"$root/modules/${name%.xz}"; name=${name%.xz} ;;
    *.ko.zst) zstd -qdc "$path" >"$root/modules/${name%.zst}"; name=${name%.zst} ;;
    *) cp "$path" "$root/modules/$name" ;;
    esac
    echo "$name" >>"$root/modules/order"
done
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.gz"

cp "$here/scripts/guest/stage2.sh" "$results/stage2.sh"
{
    echo "cd $(printf '%q' "$PWD") || exit 1"
    printf '%q ' "$@"
    echo
} >"$results/command"

console=$work/console.log
status=0
# no_timer_check: under TCG on a loaded host the kernel's check that the 8254 timer reaches the
# IO-APIC can miss its ticks and end in a panic ("..MP-BIOS bug: 8254 timer not connected").
timeout --signal=KILL "$timeout_s" \
    qemu-system-x86_64 -accel tcg -machine q35 -cpu max -smp "$cpus" -m "$memory" \
    -nographic -no-reboot -nodefaults -serial stdio \
    -kernel "$kernel" -initrd "$work/initramfs.gz" \
    -append "console=ttyS0 loglevel=4 panic=-1 quiet no_timer_check" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$results,mount_tag=results,security_model=none,multidevs=remap" \
    </dev/null 2>&1 | tee "$console" || status=$?
# `timeout` answers 137 (KILL) for a guest that ran out of time; qemu's own failures come out too.
if [ -f "$results/status" ]; then
    exit "$(cat "$results/status")"
fi
if [ "$status" -eq 137 ] || [ "$status" -eq 124 ]; then
    echo "guest-run: the guest did not finish within ${timeout_s} s and was killed" >&2
else
    echo "guest-run: the guest stopped without a result (qemu status $status)" >&2
fi
echo "guest-run: the tail of the guest's kernel log:" >&2
if [ -s "$results/kernel.log" ]; then
    tail -n 40 "$results/kernel.log" >&2
else
    tail -n 40 "$console" >&2
fi
exit 124
