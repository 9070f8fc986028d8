#!/bin/busybox sh
# /init of the guest's initramfs (busybox). Loads what it takes to reach the host's files, puts a
# writable tmpfs over the host's read-only root, mounts the results share and hands over to the
# guest's second stage inside that root.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

while read -r module; do
    insmod "/modules/$module" || echo "guest: insmod $module failed"
done </modules/order

opts=trans=virtio,version=9p2000.L,msize=512000
mkdir -p /lower /rw /newroot
if ! mount -t 9p -o "$opts,ro,cache=loose" hostroot /lower; then
    echo "guest: the host's root could not be mounted"
    poweroff -f
fi
mount -t tmpfs -o size=70% tmpfs /rw
mkdir -p /rw/upper /rw/work
mount -t overlay overlay -o lowerdir=/lower,upperdir=/rw/upper,workdir=/rw/work /newroot
mkdir -p /newroot/guest-results
mount -t 9p -o "$opts,cache=none" results /newroot/guest-results

for fs in proc sys dev; do
    mount --move "/$fs" "/newroot/$fs"
done
# The new root becomes the root of init itself, not a chroot: udevadm ignores settle and reload
# requests from a chroot. The second stage powers the guest off when it is done.
exec switch_root /newroot /bin/bash /guest-results/stage2.sh
