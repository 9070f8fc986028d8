#!/usr/bin/env bash
# Known faults, put one at a time into a scratch copy of the tree: tells which of them the tests
# catch, ending with "N of M caught". Run by hand (not in CI) after changing tests, and add a
# fault here whenever a review finds one that the tests let through (see "The faults" below).
#
#   bash scripts/mutants.sh              every fault
#   bash scripts/mutants.sh NAME...      only these faults
#   bash scripts/mutants.sh --list       the faults and the test programs each runs
#
# Faults nobody wrote down come from the second mode, which derives them from the program lines
# a commit range touched (scripts/mutants-generate.py says which operators it applies):
#
#   bash scripts/mutants.sh --range A..B [--max N] [--seconds S] [--list] [--only TEXT]...
#                           [FOLDER...]
#
# Each fault is built in the same scratch copy, and the tests of the test folders that test its
# file (the map below) run through ctest, up to their first failure. Every fault that survives
# is told with its file, line, operator and the line it wrote. Faults that change nothing a
# program does (equivalent mutants) are known only from scripts/mutants-equivalent.txt, where a
# person judged them; they are not built. --max N (default 40) runs at most N faults, spread
# over the files and operators; --seconds S starts no fault once S seconds have passed (0: no
# limit). --list only lists the faults. --only TEXT (may be repeated) keeps only the faults
# whose listed form ("file:line op: what", as --list prints it) holds one of the TEXTs, to
# run again the single faults a test was written for. FOLDERs (e.g. core app/cli) limit the faults to the
# files under them. The exit status is 0 only when no fault survived.
#
# The scratch copy is build-mutants/tree: the working tree as it is now (committed or not),
# copied file by file so that unchanged files keep their time stamps, and built in
# build-mutants/tree/build-dev with the options and the ccache of build-dev. Paths under that
# folder read the same to ccache as those of build-dev, so a run compiles little more than the
# files a fault touches.
#
# Not the whole suite: on two cores it takes far too long. Each fault names the test programs
# that test the code it changes; only those are built and run, each as one process (not through
# ctest) on the offscreen Qt platform. A program that needs an X server needs the whole script
# under xvfb-run. Before the faults, every program named runs once on the unchanged copy: one
# that fails there would make every fault look caught, so the run stops.
#
# A fault counts as caught when one of its programs fails or runs past its time limit. A fault
# whose patch no longer applies, or whose copy does not build, is told as such and counted as
# not caught: mend its patch. The exit status is 0 only when every fault was caught.
#
# Logs: build-mutants/logs/<fault>.<program>.log and build-mutants/logs/<fault>.build.log.
set -euo pipefail

# ---- The faults -------------------------------------------------------------------------------
# One `fault` call each: a short name, what the fault does, the test programs (targets) that
# could catch it, and on standard input the patch that puts it in. To add one: make the change
# in the working tree, `git diff -U2 FILE` gives the patch, undo the change, and paste it here.

fault() {
    local name=$1 what=$2
    shift 2
    fault_names+=("$name")
    fault_what+=("$what")
    fault_programs+=("$*")
    fault_patches+=("$(cat)")
}
fault_names=() fault_what=() fault_programs=() fault_patches=()

fault la2-prcs-max "the Y axis's resolution maximum is 11 instead of 12" \
    test_devicelink qcc_gui_pagesets_tests <<'PATCH'
--- a/devicelink/ParamBlock.cpp
+++ b/devicelink/ParamBlock.cpp
@@ -157,5 +157,5 @@ const std::array<FieldInfo, 18> kFields{{
     {"YNQ_LA2_dzh", 0, 255, &P::la2Dzh},
     {"YNQ_LA1_prcs", 8, 12, &P::la1Prcs},
-    {"YNQ_LA2_prcs", 8, 12, &P::la2Prcs},
+    {"YNQ_LA2_prcs", 8, 11, &P::la2Prcs},
     {"YNQ_CMN_ddz", 0, 1, nullptr, &P::ddz},
 }};
PATCH

fault centre-echo-three "the set-centre reply's echo is checked in three bytes of four" \
    core_tests <<'PATCH'
--- a/core/CommandSet.cpp
+++ b/core/CommandSet.cpp
@@ -206,5 +206,5 @@ void TCommandSet::TrackerSetCenter() {
                         text = QStringLiteral("Error in center");
                     bool echoGood = true;
-                    for (int i = 0; i < 4; ++i)
+                    for (int i = 0; i < 3; ++i)
                         echoGood =
                             echoGood && reply[5 + i] == static_cast<uint8_t>(~request[4 + i]);
PATCH

fault inactive-slot "a controller button runs its slot although the slot is inactive" \
    core_tests <<'PATCH'
--- a/bindings/Bindings.cpp
+++ b/bindings/Bindings.cpp
@@ -56,5 +56,5 @@ void TBindings::DispatchControllerButton(const QString& JoyName, uint32_t Button
     }
     for (const HotKeyRec& slot : HotKeys) {
-        if (!slot.Active || slot.InputType != JoyName)
+        if (slot.InputType != JoyName)
             continue;
         if (slot.Key >= 0 && static_cast<uint32_t>(slot.Key) == Button) {
PATCH

fault unused-device-kept "a device without a feature report is not checked in when unplugged" \
    core_tests <<'PATCH'
--- a/core/DeviceRoles.cpp
+++ b/core/DeviceRoles.cpp
@@ -97,9 +97,6 @@ void TDeviceRoles::Unplugged(platform::HidDevice* device) {
     } else {
         const auto it = std::find(unusedDevices_.begin(), unusedDevices_.end(), device);
-        if (it != unusedDevices_.end()) {
+        if (it != unusedDevices_.end())
             unusedDevices_.erase(it);
-            if (Hidctl)
-                Hidctl->checkIn(device);
-        }
     }
 }
PATCH

fault reply-c1-controls "instance replies keep the C1 controls U+0080..U+009F" \
    core_tests qcc_gui_instancecommands_tests <<'PATCH'
--- a/platform/desktop/InstanceMessages.cpp
+++ b/platform/desktop/InstanceMessages.cpp
@@ -22,5 +22,5 @@ QString OneLine(QString text) {
     for (QChar& c : text) {
         const char16_t u = c.unicode();
-        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029)
+        if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029)
             c = QLatin1Char(' ');
     }
PATCH

fault ini-hex-sign "an INI value's sign is ignored before a hexadecimal number" \
    core_tests qcc_profile_tests qcc_lang_tests <<'PATCH'
--- a/core/IniDocument.cpp
+++ b/core/IniDocument.cpp
@@ -121,5 +121,5 @@ std::optional<int> ParseDigits(QStringView digits, int base, bool negative) {
             return std::nullopt;
         const auto s = static_cast<int32_t>(v);
-        return negative ? static_cast<int>(0u - static_cast<uint32_t>(s)) : s;
+        return s;
     }
     for (QChar c : digits)
PATCH

# ---- The run ----------------------------------------------------------------------------------

here=$(cd "$(dirname "$0")/.." && pwd)
work="$here/build-mutants"
tree="$work/tree"
build="$tree/build-dev"
logs="$work/logs"
program_timeout=900 # seconds; a program still running then counts as failing
test_timeout=300     # seconds; the same for a test of a folder that sets no limit itself
judgements="$here/scripts/mutants-equivalent.txt"

range='' max=40 seconds=0 list_only=0
names=() only=()
while (($# > 0)); do
    case $1 in
    --range | --max | --seconds | --only)
        if (($# < 2)); then
            echo "mutants: $1 needs a value" >&2
            exit 2
        fi
        case $1 in
        --range) range=$2 ;;
        --only) only+=("$2") ;;
        --max) max=$2 ;;
        --seconds) seconds=$2 ;;
        esac
        shift 2
        ;;
    --list)
        list_only=1
        shift
        ;;
    *)
        names+=("$1")
        shift
        ;;
    esac
done
folders_given=()
if [[ -n $range ]]; then
    folders_given=("${names[@]}") # with --range the names are folders that limit the faults
    names=()
fi
set -- "${names[@]}"
only_args=()
for text in "${only[@]}"; do
    only_args+=(--only "$text")
done

if [[ -z $range ]] && ((list_only)); then
    for i in "${!fault_names[@]}"; do
        printf '%-20s %s\n%-20s   tests: %s\n' "${fault_names[$i]}" "${fault_what[$i]}" "" \
            "${fault_programs[$i]}"
    done
    exit 0
fi

selected=()
if [[ -n $range ]]; then
    : # the faults come from the range
elif (($# == 0)); then
    selected=("${!fault_names[@]}")
else
    for wanted in "$@"; do
        found=
        for i in "${!fault_names[@]}"; do
            [[ ${fault_names[$i]} == "$wanted" ]] && found=$i
        done
        if [[ -z $found ]]; then
            echo "mutants: no fault named '$wanted' (--list shows them)" >&2
            exit 2
        fi
        selected+=("$found")
    done
fi

# Makes the scratch copy equal to the working tree: copies only the files whose contents differ
# (so that a file a fault changed is restored, with a new time stamp that rebuilds it) and
# removes files that are gone.
sync_tree() {
    mkdir -p "$tree"
    local list="$work/files.txt"
    local f
    (cd "$here" && git ls-files -co --exclude-standard) | while IFS= read -r f; do
        if [[ -f $here/$f ]]; then echo "$f"; fi # not when deleted in the working tree
    done | LC_ALL=C sort >"$list"
    while IFS= read -r f; do
        if ! cmp -s "$here/$f" "$tree/$f" 2>/dev/null; then
            mkdir -p "$(dirname "$tree/$f")"
            cp "$here/$f" "$tree/$f"
        fi
    done <"$list"
    (cd "$tree" && find . -path ./build-dev -prune -o -type f -print) | sed 's|^\./||' |
        LC_ALL=C sort | LC_ALL=C comm -23 - "$list" |
        while IFS= read -r f; do rm -f "$tree/$f"; done
}

# Applies a patch in the scratch copy, which is no git repository (git must not find the one
# around it, or it would take the paths as relative to that one).
apply_patch() {
    (cd "$tree" && GIT_CEILING_DIRECTORIES="$work" git apply "$@")
}

build_programs() { # log, programs...
    local log=$1
    shift
    cmake --build "$build" -j2 --target "$@" >"$log" 2>&1
}

# Runs one test program; 0 when it passes. Prints the names of the tests that failed.
run_program() { # log, program
    local log=$1 program=$2 status=0
    timeout "$program_timeout" "$build/bin/$program" --gtest_brief=1 >"$log" 2>&1 || status=$?
    if ((status == 124)); then
        echo "      $program: still running after ${program_timeout} s"
    elif ((status != 0)); then
        grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+' "$log" | sed 's/^\[  FAILED  \] /      failed: /' |
            sed 's/, where GetParam.*//' | sort -u | head -n 12 || true
        grep -q '^\[  FAILED  \]' "$log" || echo "      $program: ended with status $status"
    fi
    return "$status"
}

export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if [[ -n $range ]] && ((list_only)); then
    python3 "$here/scripts/mutants-generate.py" show "$here" "$range" "$judgements" \
        "${only_args[@]}" "${folders_given[@]}"
    exit 0
fi
mkdir -p "$logs"
sync_tree
if [[ ! -f $build/build.ninja ]]; then
    cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQCC_SANITIZE=ON \
        -DQCC_WERROR=ON -DQCC_BUILD_TESTS=ON >"$logs/configure.log" 2>&1 || {
        echo "mutants: configuring the copy failed, see $logs/configure.log" >&2
        exit 2
    }
fi

# ---- Faults derived from a commit range -------------------------------------------------------

# The test folders (under tests/) that test each program folder. A file belongs to the longest
# folder named here that holds it, or to its own entry where its tests live in another folder
# than its folder's; a file in none is told as untested.
declare -A tested_by=(
    [app/cli]="cli bus"
    [app/gui]="gui"
    [backends]="backends"
    [bindings]="core gui"
    [core]="core"
    [core/TerminalText.cpp]="core cli" # the terminal's escapes are tested with quivractl's
    [devicelink]="devicelink core"
    [lang]="core gui"
    [platform]="platform"
    [platform/dbus]="bus"
    [platform/desktop]="platform core gui"
    [platform/evdev]="evdev"
    [platform/hid]="hid_linux core"
    [platform/x11]="x11 gui"
    [profiles]="core gui"
    [sim]="sim devicelink"
    [ui]="gui"
    [ui/app]="gui bus"
    [view3d]="view3d"
)

test_folders_of() { # file
    local dir=$1
    while true; do
        if [[ -n ${tested_by[$dir]:-} ]]; then
            echo "${tested_by[$dir]}"
            return
        fi
        [[ $dir == */* ]] || return 0
        dir=${dir%/*}
    done
}

# The targets a test folder builds: those whose objects lie in tests/<folder>/CMakeFiles.
targets_of() { # folders...
    local folder
    for folder in "$@"; do
        grep -o "^tests/$folder/CMakeFiles/[^/]*\.dir/" "$work/ninja-targets.txt" |
            sed 's|.*/CMakeFiles/||; s|\.dir/$||'
    done | sort -u
}

# Runs a folder's tests (ctest in the folder's build directory runs those the folder registered)
# up to the first failure; 0 when they all pass. A folder without tests is an error, so that a
# fault cannot survive because nothing ran. A test that sets no time limit of its own gets
# test_timeout: a fault that makes one wait forever (a wake-up lost) is caught then, not after
# ctest's default of 25 minutes.
run_folder() { # log, folder
    ctest --test-dir "$build/tests/$2" -j2 --stop-on-failure --no-tests=error \
        --timeout "$test_timeout" --output-on-failure >"$1" 2>&1
}

run_generated() {
    local started=$SECONDS faults="$work/generated.jsonl"
    python3 "$here/scripts/mutants-generate.py" list "$here" "$range" "$judgements" \
        "${only_args[@]}" "${folders_given[@]}" >"$faults"
    # The build files first, made anew when a CMakeLists.txt changed since the last run, or
    # the targets of tests added since then would be missing from the list.
    ninja -C "$build" build.ninja >"$logs/regenerate.log" 2>&1 || {
        echo "mutants: configuring the copy failed, see $logs/regenerate.log" >&2
        exit 2
    }
    ninja -C "$build" -t targets all >"$work/ninja-targets.txt"
    local total judged=0 planted=0 caught=0 refused=0 untested=0 left=0 n=0
    total=$(wc -l <"$faults")
    declare -A folder_ready=()
    local survivors=() folders=() raw file line op changed folder
    echo "$range: $total faults on the lines it touched"
    # The faults come on descriptor 3: the builds and tests must not read them from stdin.
    while IFS= read -r raw <&3; do
        n=$((n + 1))
        if [[ $raw == *'"judged":'* ]]; then
            judged=$((judged + 1))
            continue
        fi
        # Before the fault is read: past the budget, hundreds of faults are only counted.
        if ((planted + refused + untested >= max)) ||
            ((seconds > 0 && SECONDS - started >= seconds)); then
            left=$((left + 1))
            continue
        fi
        read -r file line op < <(python3 -c 'import json, sys
f = json.loads(sys.argv[1]); print(f["file"], f["line"], f["op"])' "$raw")
        changed=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["what"])' "$raw")
        read -r -a folders <<<"$(test_folders_of "$file")"
        echo "$file:$line $op: $changed"
        if ((${#folders[@]} == 0)); then
            echo "   UNTESTED: no test folder is mapped to $file"
            untested=$((untested + 1))
            continue
        fi
        # Each folder's tests once on the unchanged copy: a failure there would make every
        # fault look caught.
        for folder in "${folders[@]}"; do
            [[ -z ${folder_ready[$folder]:-} ]] || continue
            sync_tree
            # shellcheck disable=SC2046 # one target a word
            if ! build_programs "$logs/unchanged.$folder.build.log" $(targets_of "$folder"); then
                echo "mutants: the unchanged copy does not build, see" \
                    "$logs/unchanged.$folder.build.log" >&2
                exit 2
            fi
            if ! run_folder "$logs/unchanged.$folder.log" "$folder"; then
                echo "mutants: tests/$folder fails without a fault, see" \
                    "$logs/unchanged.$folder.log" >&2
                exit 2
            fi
            folder_ready[$folder]=1
        done
        sync_tree
        local name="g$n"
        if ! python3 "$here/scripts/mutants-generate.py" apply "$tree" "$raw" \
            2>"$logs/$name.patch.log"; then
            echo "   NOT APPLIED, see $logs/$name.patch.log"
            continue
        fi
        # shellcheck disable=SC2046
        if ! build_programs "$logs/$name.build.log" $(targets_of "${folders[@]}"); then
            if grep -q '^FAILED: .*\.o $' "$logs/$name.build.log"; then
                echo "   refused by the compiler (warnings are errors), see $logs/$name.build.log"
                refused=$((refused + 1))
            else
                # A build step runs the program (the udev rule is written by quivractl).
                echo "   caught by a build step that runs the program, see $logs/$name.build.log"
                planted=$((planted + 1))
                caught=$((caught + 1))
            fi
            continue
        fi
        planted=$((planted + 1))
        local failed=''
        for folder in "${folders[@]}"; do
            if ! run_folder "$logs/$name.$folder.log" "$folder"; then
                failed=$folder
                break
            fi
        done
        if [[ -n $failed ]]; then
            echo "   caught by tests/$failed:" \
                "$(grep -m3 -oE '[0-9]+ - [^ ]+ \(Failed|Timeout|SEGFAULT|Subprocess aborted)' \
                    "$logs/$name.$failed.log" | tr '\n' ' ')"
            caught=$((caught + 1))
        else
            echo "   SURVIVED: the tests of ${folders[*]} pass with it"
            survivors+=("$file:$line $op: $changed")
            survivors+=("    judged equivalent? add to scripts/mutants-equivalent.txt:")
            survivors+=("    $file	$changed	<why it changes nothing>")
        fi
    done 3<"$faults"
    sync_tree
    echo
    echo "Planted $planted, caught $caught; $refused refused by the compiler, $untested in" \
        "untested files, $judged judged equivalent, $left left over the budget" \
        "(--max $max, --seconds $seconds)."
    if ((${#survivors[@]} > 0)); then
        echo "Survivors:"
        printf '  %s\n' "${survivors[@]}"
    fi
    ((caught == planted && untested == 0))
}

if [[ -n $range ]]; then
    run_generated
    exit
fi

# The programs of the selected faults, each once.
programs=()
for i in "${selected[@]}"; do
    for p in ${fault_programs[$i]}; do
        [[ " ${programs[*]} " == *" $p "* ]] || programs+=("$p")
    done
done

echo "Unchanged copy: building and running ${programs[*]}"
if ! build_programs "$logs/unchanged.build.log" "${programs[@]}"; then
    echo "mutants: the unchanged copy does not build, see $logs/unchanged.build.log" >&2
    exit 2
fi
for p in "${programs[@]}"; do
    if ! run_program "$logs/unchanged.$p.log" "$p"; then
        echo "mutants: $p fails without a fault, see $logs/unchanged.$p.log" >&2
        exit 2
    fi
done

caught=0
for i in "${selected[@]}"; do
    name=${fault_names[$i]}
    echo "$name: ${fault_what[$i]}"
    sync_tree
    if ! apply_patch --check <<<"${fault_patches[$i]}" 2>"$logs/$name.patch.log"; then
        echo "   NOT APPLIED: the patch no longer fits the code, see $logs/$name.patch.log"
        continue
    fi
    apply_patch <<<"${fault_patches[$i]}"
    read -r -a wanted <<<"${fault_programs[$i]}"
    if ! build_programs "$logs/$name.build.log" "${wanted[@]}"; then
        echo "   DOES NOT BUILD with the fault, see $logs/$name.build.log"
        continue
    fi
    failing=()
    for p in "${wanted[@]}"; do
        run_program "$logs/$name.$p.log" "$p" || failing+=("$p")
    done
    if ((${#failing[@]} > 0)); then
        echo "   caught by ${failing[*]}"
        caught=$((caught + 1))
    else
        echo "   NOT CAUGHT: ${wanted[*]} pass with the fault"
    fi
done

# Leave the copy as the working tree is: the next run starts from unchanged sources.
sync_tree
echo "$caught of ${#selected[@]} caught"
((caught == ${#selected[@]}))
