#!/usr/bin/env bash
# Installs what is needed, builds the sanitizer build with warnings as errors, checks the
# formatting (and clang-tidy on changed files), runs every test (those of the real device path
# in a QEMU guest, tests/guest/run.sh), runs each fuzz target for a short
# while (scripts/fuzz.sh), then builds, checks, installs and removes the release build's Debian
# package (scripts/package-check.sh).
#
# Where time is short (the Debian 13 stage of CI, scripts/debian13-check.sh) the environment
# may narrow it; by default everything runs:
#   QCC_BUILD_ROOT=DIR        the build folders go into DIR instead of the top of the tree
#   QCC_TEST_SANITIZE=OFF     the test build without the address and undefined-behaviour checks
#   QCC_TEST_SKIP="guest fuzz package lint"   stages left out (each one named is said so)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
builds="${QCC_BUILD_ROOT:-$here}"
build="$builds/build-test"
sanitize="${QCC_TEST_SANITIZE:-ON}"
skip=" ${QCC_TEST_SKIP:-} "
skipped() {
    if [[ "$skip" == *" $1 "* ]]; then
        echo "test.sh: the $1 stage is skipped (QCC_TEST_SKIP)"
        return 0
    fi
    return 1
}

bash "$here/scripts/install-deps.sh"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# A unity build (several sources of a target compiled as one) halves the build on two cores;
# the ordinary per-file build (scripts/run.sh, build-dev) still checks each file's includes.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DQCC_WERROR=ON -DQCC_SANITIZE="$sanitize" -DQCC_BUILD_TESTS=ON -DCMAKE_UNITY_BUILD=ON \
      "${launcher[@]}"
cmake --build "$build" -j "$(nproc)"

# Formatting of every file, clang-tidy on the files changed against main (the whole tree takes
# minutes: scripts/lint.sh --all). clang-tidy needs one compile command per file, which the
# unity build does not list, so a configured (not built) per-file tree provides them.
if ! skipped lint; then
    cmake -S "$here" -B "$builds/build-lint" -G Ninja -DQCC_BUILD_TESTS=ON >/dev/null
    bash "$here/scripts/lint.sh" --build "$builds/build-lint"
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

# Some tests need an X server (hotkeys, tray, OpenGL); one Xvfb serves the whole run. Most tests
# spend their time waiting for timers and simulated devices, so two run per core; the ones that
# share the X server's keyboard and tray run alone. -noreset: otherwise the server resets each
# time its last client leaves, and a test that connects meanwhile is refused.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --test-dir "$build" --output-on-failure -j "$(($(nproc) * 2))" --timeout 300

# The real device path: the same build inside a QEMU guest whose kernel presents the virtual
# tracker, indicator and gamepad through uhid and uinput (tests/guest/run.sh runs only these).
skipped guest || bash "$here/tests/guest/run.sh" "$build"

# The fuzz targets in their own clang build, each run for a bounded time from its seeds.
skipped fuzz || QCC_FUZZ_BUILD="$builds/build-fuzz" bash "$here/scripts/fuzz.sh"

# The release build and its package: warnings only the optimiser finds, and the installed program.
skipped package ||
    QCC_PACKAGE_BUILD="${QCC_PACKAGE_BUILD:-$builds/build-rel-ci}" bash "$here/scripts/package-check.sh"
