#!/usr/bin/env bash
# Runs the tests of the real device path inside the QEMU guest (scripts/guest-run.sh): the
# hidraw backend, the controllers and the core against the kernel (guest_real_path_tests), then
# quivractl and the GUI (path-tests.sh), all with the virtual devices of qcc_vdev.
#
#   bash tests/guest/run.sh [BUILD_DIR]    # default: build-test, the build of scripts/test.sh
#
# BUILD_DIR must hold a build with tests (guest_real_path_tests, qcc_vdev, quivractl, quivra-cc).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

if [ "${1:-}" = "--inside" ]; then
    build=$2
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    status=0
    "$build/bin/guest_real_path_tests" --gtest_color=no || status=1
    bash "$root/tests/guest/path-tests.sh" "$build" || status=1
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
exec bash scripts/guest-run.sh --timeout "${GUEST_TIMEOUT:-1500}" -- \
    bash tests/guest/run.sh --inside "$build"
