#!/usr/bin/env bash
# Runs check-layers.sh on tiny trees, one include each, and checks that it fails on every
# include it must refuse (naming the file and line) and passes on every include it must allow.
set -uo pipefail
checker="$(cd "$(dirname "$0")" && pwd)/check-layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# includer                     included (as written)        expected
cases='
devicelink/Link.cpp            core/Core.h                  fail
devicelink/Link.cpp            ../core/Core.h               fail
devicelink/Link.cpp            <core/Core.h>                fail
core/Core.cpp                  ui/Page.h                    fail
platform/Service.h             core/Core.h                  fail
platform/hid/Controller.h      devicelink/Link.h            fail
core/Core.cpp                  sim/Model.h                  fail
core/Core.cpp                  backends/Services.h          fail
core/Core.cpp                  platform/x11/Keys.h          fail
devicelink/Link.cpp            sim/Model.h                  fail
devicelink/Link.cpp            platform/hid/linux/Raw.h     fail
sim/Model.cpp                  core/Core.h                  fail
lang/Lang.cpp                  ui/Page.h                    fail
ui/Page.cpp                    app/gui/Main.h               fail
platform/x11/Keys.cpp          platform/hid/linux/Raw.h     fail
platform/hid/linux/Raw.cpp     platform/x11/Keys.h          fail
platform/desktop/Start.cpp     platform/x11/Keys.h          fail
unlisted/Thing.cpp             core/Core.h                  fail
core/Core.cpp                  devicelink/Link.h            pass
core/Core.cpp                  Local.h                      pass
devicelink/Link.cpp            platform/hid/Controller.h    pass
platform/hid/linux/Raw.cpp     platform/hid/Controller.h    pass
platform/hid/linux/Raw.cpp     Other.h                      pass
platform/x11/Keys.cpp          platform/Service.h           pass
sim/Model.cpp                  devicelink/Link.h            pass
backends/Services.cpp          platform/x11/Keys.h          pass
backends/Services.cpp          sim/Model.h                  pass
bindings/Input.cpp             core/Core.h                  pass
ui/Page.cpp                    core/Core.h                  pass
ui/Page.cpp                    view3d/View.h                pass
app/gui/Main.cpp               ui/Page.h                    pass
tests/core/CoreTest.cpp        ui/Page.h                    pass
tools/gen/Gen.cpp              app/gui/Main.h               pass
core/Core.cpp                  <QtCore/QString>             pass
core/Core.cpp                  moc_Core.cpp                 pass
'

failures=0
n=0
while read -r includer included expected; do
    [ -n "$includer" ] || continue
    n=$((n + 1))
    tree="$work/$n"
    mkdir -p "$tree/$(dirname "$includer")"
    # The included file exists where the include points, so the checker can resolve it.
    name=${included#<}
    name=${name%>}
    case "$name" in
        ../*) target="$(dirname "$includer")/$name" ;;
        */*) target="$name" ;;
        *) target="$(dirname "$includer")/$name" ;;
    esac
    case "$name" in QtCore/* | moc_*) target="" ;; esac
    if [ -n "$target" ]; then
        mkdir -p "$tree/$(dirname "$target")"
        printf '#pragma once\n' >"$tree/$target"
    fi
    case "$included" in
        \<*) directive="#include $included" ;;
        *) directive="#include \"$included\"" ;;
    esac
    printf '// case %d\n%s\n' "$n" "$directive" >"$tree/$includer"

    output=$(bash "$checker" "$tree" 2>&1)
    status=$?
    if [ "$expected" = fail ]; then
        if [ $status -eq 0 ]; then
            echo "FAIL: $includer including $included was accepted"
            failures=$((failures + 1))
        elif ! grep -q "^$includer:2: " <<<"$output"; then
            echo "FAIL: $includer including $included: the message does not name $includer:2"
            echo "$output"
            failures=$((failures + 1))
        fi
    elif [ $status -ne 0 ]; then
        echo "FAIL: $includer including $included was refused:"
        echo "$output"
        failures=$((failures + 1))
    fi
done <<<"$cases"

if [ $failures -ne 0 ]; then
    echo "$failures of $n cases wrong"
    exit 1
fi
echo "$n cases as expected"
