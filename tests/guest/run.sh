#!/usr/bin/env bash
# Runs the tests of the real device path inside the QEMU guest (scripts/guest-run.sh): the
# hidraw backend, the controllers and the core against the kernel (guest_real_path_tests), then
# quivractl and the GUI (path-tests.sh), all with the virtual devices of qcc_vdev on uhid; then
# the same programs again with the devices as USB devices driven by usbhid (qcc_vdev --usb).
#
#   bash tests/guest/run.sh [--uhid|--usb] [BUILD_DIR]   # default: both paths, build-test
#
# BUILD_DIR must hold a build with tests (guest_real_path_tests, qcc_vdev, quivractl, quivra-cc).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

paths="uhid usb"
case "${1:-}" in
--uhid) paths=uhid; shift ;;
--usb) paths=usb; shift ;;
esac

if [ "${1:-}" = "--inside" ]; then
    paths=$2
    build=$3
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    status=0
    for path in $paths; do
        echo "== the device path over $path"
        if [ "$path" = usb ]; then
            export QCC_VDEV_USB=1
        fi
        "$build/bin/guest_real_path_tests" --gtest_color=no || status=1
        bash "$root/tests/guest/path-tests.sh" "$build" || status=1
    done
    exit $status
fi

build=$(cd "${1:-$root/build-test}" && pwd)
for program in guest_real_path_tests qcc_vdev quivractl quivra-cc; do
    if [ ! -x "$build/bin/$program" ]; then
        echo "tests/guest/run.sh: $build/bin/$program is missing; build with tests first" >&2
        exit 2
    fi
done
cd "$root"
exec bash scripts/guest-run.sh --timeout "${GUEST_TIMEOUT:-2400}" -- \
    bash tests/guest/run.sh --inside "$paths" "$build"
