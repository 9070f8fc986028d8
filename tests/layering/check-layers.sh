#!/usr/bin/env bash
# Fails, naming file:line, on every #include of a header from a layer its file may not use.
# Usage: check-layers.sh [ROOT]    (ROOT defaults to the repository holding this script)
# In a git checkout it reads the tracked (and new, not ignored) C++ files; elsewhere every C++
# file under ROOT outside build*/ folders.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)

# The layers, lowest first: the folders each one owns, then the layers its files may include.
# A file belongs to the longest folder here that holds it. "X/*" makes each folder directly under
# X a unit of its own (a platform backend): it may include itself and what its row allows, never
# another unit of the same row. Other layers may include their own folders freely.
layers='
platform          platform platform/hid platform/hotkeys platform/joystick platform/keys platform/tray platform/windows ->
platform-backend  platform/* platform/hid/* platform/hotkeys/* platform/joystick/* platform/windows/* -> platform
devicelink        devicelink                                         -> platform
sim               sim                                                -> platform devicelink
backends          backends                                           -> platform platform-backend devicelink sim
core              core bindings lang profiles                        -> platform devicelink
gui               ui view3d                                          -> platform platform-backend devicelink sim backends core
app               app                                                -> platform platform-backend devicelink sim backends core gui
anything          tests tools                                        -> *
'

list_sources() {
    if [ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
        git -C "$root" ls-files --cached --others --exclude-standard \
            -- '*.h' '*.hpp' '*.cpp' '*.cc' '*.cxx'
    else
        (cd "$root" && find . -path './build*' -prune -o -path './.git' -prune -o -type f \
            \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.cxx' \) \
            -print | sed 's|^\./||')
    fi
}

list_sources | sort -u | awk -v root="$root" -v layers="$layers" '
# Collapses "." and ".." in a path relative to the root; "" when it leaves the root.
function normalise(path,   n, part, out, i, k, result) {
    n = split(path, part, "/")
    k = 0
    for (i = 1; i <= n; i++) {
        if (part[i] == "" || part[i] == ".") continue
        if (part[i] == "..") {
            if (k == 0) return ""
            k--
            continue
        }
        out[++k] = part[i]
    }
    result = ""
    for (i = 1; i <= k; i++) result = result (i > 1 ? "/" : "") out[i]
    return result
}

# Sets LAYER and UNIT for a path ("" when no folder of the table holds it).
function classify(path,   i, f, base, rest, j, unit, score, best) {
    LAYER = ""
    UNIT = ""
    best = -1
    for (i = 1; i <= nfolders; i++) {
        f = folder[i]
        if (f ~ /\/\*$/) {
            base = substr(f, 1, length(f) - 1)
            if (index(path, base) != 1) continue
            rest = substr(path, length(base) + 1)
            j = index(rest, "/")
            if (j == 0) continue
            unit = base substr(rest, 1, j - 1)
            score = 2 * length(unit)
        } else {
            if (index(path, f "/") != 1) continue
            unit = f
            score = 2 * length(f) + 1    # a named folder wins over a "*" of the same length
        }
        if (score > best) {
            best = score
            LAYER = folderLayer[i]
            UNIT = unit
        }
    }
}

# The name a message gives a unit: the layer, or for a per-unit layer the folder and its layer.
function label(layer, unit) {
    return perUnit[layer] ? unit " (" layer ")" : layer
}

function allowed(srcLayer, srcUnit, dstLayer, dstUnit) {
    if (srcUnit == dstUnit) return 1
    if (srcLayer == dstLayer && !perUnit[srcLayer]) return 1
    return (srcLayer SUBSEP dstLayer) in may || (srcLayer SUBSEP "*") in may
}

BEGIN {
    nrows = split(layers, row, "\n")
    for (r = 1; r <= nrows; r++) {
        n = split(row[r], word, /[ \t]+/)
        if (n == 0) continue
        name = word[1]
        seenArrow = 0
        for (w = 2; w <= n; w++) {
            if (word[w] == "->") { seenArrow = 1; continue }
            if (seenArrow) {
                may[name, word[w]] = 1
            } else {
                folder[++nfolders] = word[w]
                folderLayer[nfolders] = name
                if (word[w] ~ /\/\*$/) perUnit[name] = 1
            }
        }
    }
}

{ tracked[$0] = 1; order[++nfiles] = $0 }

END {
    bad = 0
    for (fi = 1; fi <= nfiles; fi++) {
        file = order[fi]
        dir = file
        if (!sub(/\/[^\/]*$/, "", dir)) dir = ""
        classify(file)
        srcLayer = LAYER
        srcUnit = UNIT
        lineno = 0
        path = root "/" file
        while ((getline text < path) > 0) {
            lineno++
            if (text !~ /^[ \t]*#[ \t]*include[ \t]*["<]/) continue
            quoted = (text ~ /^[ \t]*#[ \t]*include[ \t]*"/)
            inc = text
            sub(/^[ \t]*#[ \t]*include[ \t]*["<]/, "", inc)
            sub(/[">].*$/, "", inc)
            # A quoted include is looked up beside the file first, then from the root; an
            # angled one from the root only, and only when it names a file of the tree.
            target = ""
            if (quoted) {
                local = normalise((dir == "" ? "" : dir "/") inc)
                if (local in tracked) target = local
            }
            if (target == "") {
                target = normalise(inc)
                if (!quoted && !(target in tracked)) continue
            }
            if (target == "") continue
            classify(target)
            if (LAYER == "") continue    # a system or generated header
            if (srcLayer == "") {
                printf "%s:%d: includes %s, but %s is in no layer (add its folder to %s)\n",
                       file, lineno, inc, file, "tests/layering/check-layers.sh"
                bad++
                continue
            }
            if (!allowed(srcLayer, srcUnit, LAYER, UNIT)) {
                printf "%s:%d: %s must not include %s, which is in %s\n",
                       file, lineno, label(srcLayer, srcUnit), target, label(LAYER, UNIT)
                bad++
            }
        }
        close(path)
    }
    if (bad > 0) {
        printf "%d include(s) against the layers; the allowed dependencies are the table in " \
               "tests/layering/check-layers.sh\n", bad
        exit 1
    }
}'
