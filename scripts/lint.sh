#!/usr/bin/env bash
# Checks the C++ sources: clang-format on every tracked file, clang-tidy (.clang-tidy at the top)
# on the files changed since a base commit, or on the whole tree with --all. Silent when all is
# well; otherwise lists every finding and exits 1 (2 for a usage or set-up error).
#
#   scripts/lint.sh [--all] [--build DIR] [--jobs N] [BASE]
#
# BASE defaults to the merge base of HEAD with origin/main (or main). clang-tidy reads the
# compile_commands.json of DIR, by default the test build (build-test/, made by scripts/test.sh).
#
# Both checks are those of clang 14, Debian 12's: clang-format 19 (Debian 13) formats some files
# of this tree otherwise, and a newer clang-tidy brings checks of its own. Where no version 14
# of a tool is installed, its check is skipped with a notice (CLANG_FORMAT, CLANG_TIDY name a
# tool to use anyway).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

all=0
build="$here/build-test"
jobs=2
base=""
usage() {
    echo "usage: scripts/lint.sh [--all] [--build DIR] [--jobs N] [BASE]" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case "$1" in
        --all) all=1 ;;
        --build) [ $# -ge 2 ] || usage; build=$2; shift ;;
        --jobs) [ $# -ge 2 ] || usage; jobs=$2; shift ;;
        -h | --help) usage ;;
        -*) echo "lint: unknown option $1" >&2; usage ;;
        *) [ -z "$base" ] || usage; base=$1 ;;
    esac
    shift
done

# NAME-14, or NAME when it is version 14; nothing when neither is installed.
pick_tool() {
    local name=$1
    if command -v "$name-14" >/dev/null; then
        echo "$name-14"
    elif command -v "$name" >/dev/null && "$name" --version 2>/dev/null | grep -q 'version 14\.'; then
        echo "$name"
    fi
}
clang_format=${CLANG_FORMAT:-$(pick_tool clang-format)}
clang_tidy=${CLANG_TIDY:-$(pick_tool clang-tidy)}
for tool in clang-format clang-tidy; do
    var=${tool/-/_}
    if [ -z "${!var}" ]; then
        echo "lint: no $tool of version 14 (the version this tree is checked with, Debian 12's);" \
             "the $tool check is skipped" >&2
    fi
done

cxx_patterns=('*.h' '*.hpp' '*.cpp' '*.cc' '*.cxx')
status=0

# Set-up errors first, before any finding is printed.
if [ ! -f "$build/compile_commands.json" ]; then
    echo "lint: no $build/compile_commands.json; build the tree first (scripts/test.sh builds" \
         "build-test/) or name a configured and built folder with --build DIR" >&2
    exit 2
fi
build=$(cd "$build" && pwd)
if [ $all -eq 0 ]; then
    if [ -z "$base" ]; then
        base=$(git merge-base HEAD origin/main 2>/dev/null ||
               git merge-base HEAD main 2>/dev/null) || {
            echo "lint: no origin/main or main to compare with; name a BASE or use --all" >&2
            exit 2
        }
    fi
    git rev-parse --verify -q "$base^{commit}" >/dev/null || {
        echo "lint: $base is not a commit" >&2
        exit 2
    }
fi

# --- Formatting: every tracked C++ file. ---
mapfile -t tracked < <(git ls-files -- "${cxx_patterns[@]}")
if [ -n "$clang_format" ] && [ ${#tracked[@]} -gt 0 ]; then
    unformatted=$("$clang_format" --dry-run -Werror "${tracked[@]}" 2>&1 |
                  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*clang-format.*/\1/p' | sort -u) || true
    if [ -n "$unformatted" ]; then
        echo "Not formatted as .clang-format says (fix with: $clang_format -i FILE):"
        sed 's/^/  /' <<<"$unformatted"
        status=1
    fi
fi

# --- clang-tidy: the changed sources (a changed header brings its .cpp), or all of them. ---
# Sources the build compiles, as paths relative to the top (generated files excluded).
mapfile -t compiled < <(grep -o '"file": *"[^"]*"' "$build/compile_commands.json" |
                        sed 's/^"file": *"\(.*\)"$/\1/' | sed -n "s|^$here/||p" |
                        grep -v '^build' | sort -u)

if [ $all -eq 1 ]; then
    candidates=("${compiled[@]}")
else
    # Committed since the base, plus what is changed or new in the working tree.
    mapfile -t changed < <({ git diff --name-only --diff-filter=ACMR "$base" -- "${cxx_patterns[@]}"
                             git ls-files --others --exclude-standard -- "${cxx_patterns[@]}"; } |
                           sed 's/\.\(h\|hpp\)$/.cpp/' | sort -u)
    mapfile -t candidates < <(comm -12 <(printf '%s\n' "${changed[@]}") \
                                       <(printf '%s\n' "${compiled[@]}"))
fi

if [ -n "$clang_tidy" ] && [ ${#candidates[@]} -gt 0 ] && [ -n "${candidates[0]}" ]; then
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
    export clang_tidy build out
    # Each file's report goes to its own file, so parallel runs do not interleave.
    printf '%s\0' "${candidates[@]}" | xargs -0 -P "$jobs" -I{} bash -c '
        report="$out/$(tr / _ <<<"$1").log"
        "$clang_tidy" -p "$build" --quiet --warnings-as-errors="*" "$1" >"$report" 2>&1 ||
            echo "$1" >>"$out/failed"' _ {}
    if [ -s "$out/failed" ]; then
        # One line per finding; a header's finding is reported once, not once per includer.
        findings=$(cat "$out"/*.log |
                   sed -n "s|^$here/||; /^[^ ].*:[0-9]*:[0-9]*: \(warning\|error\): /p" |
                   sed 's/: error: \(.*\) \[\(.*\),-warnings-as-errors\]$/: \1 [\2]/' | sort -u)
        echo "clang-tidy findings ($(wc -l <"$out/failed") of ${#candidates[@]} files):"
        if [ -n "$findings" ]; then
            sed 's/^/  /' <<<"$findings"
        else
            while read -r file; do
                echo "  $file:"
                sed 's/^/    /' "$out/$(tr / _ <<<"$file").log"
            done <"$out/failed"
        fi
        status=1
    fi
fi
exit $status
