#!/bin/bash
# Second stage of the guest: init (PID 1) in the host's root (read-only lower, tmpfs upper).
# Loads the device modules, starts udev, runs the command the host left in
# /guest-results/command, writes its exit status to /guest-results/status and powers off.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root LANG=C.UTF-8
results=/guest-results

# /tmp stays the host's (read-only below, writable in the overlay): a checkout or build folder
# under the host's /tmp must be seen in the guest at the same path.
mount -t tmpfs -o mode=755 tmpfs /run
mkdir -p /dev/pts /dev/shm /run/udev /run/user
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
# The host's machine-id and hostname are those of another machine; give the guest its own.
hostname qcc-guest

# The kernel log goes to the results share as it is written, so that a guest that hangs
# still leaves its tail for the host to print.
dmesg --follow --nopager >"$results/kernel.log" 2>&1 &

modprobe -a uhid uinput hid-generic evdev joydev || echo "guest: modprobe failed"
# The USB device path: usbhid on the host side, and four dummy USB controllers whose device
# sides take the virtual devices as configfs gadgets with FunctionFS (qcc_vdev --usb).
modprobe -a usbhid libcomposite usb_f_fs || echo "guest: modprobe of the USB modules failed"
modprobe dummy_hcd num=4 || echo "guest: modprobe dummy_hcd failed"
mountpoint -q /sys/kernel/config || mount -t configfs configfs /sys/kernel/config
/lib/systemd/systemd-udevd --daemon --resolve-names=never
# Only what the tests meet: replaying every device of the machine costs over a minute under TCG.
udevadm trigger --action=add --subsystem-match=misc --subsystem-match=input \
    --subsystem-match=hidraw --subsystem-match=hid
udevadm settle --timeout=60 || echo "guest: udev did not settle"
echo "guest: udev ready after $(cut -d" " -f1 /proc/uptime) s"

status=1
if [ -f "$results/command" ]; then
    bash "$results/command" </dev/null
    status=$?
else
    echo "guest: no command given"
fi
echo "$status" >"$results/status"
sync
echo "guest: command finished with status $status"
/bin/busybox poweroff -f
