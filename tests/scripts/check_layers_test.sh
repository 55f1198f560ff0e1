#!/usr/bin/env bash
# The layer check on a throw-away tree built with Ninja: a clean tree passes; every way of
# reaching a header of a higher room (plain, "../", <>, an include directory, a macro, through a
# header of the own room), the room beside, a Qt header below gui/ and client code in the
# sandbox is caught, each naming its source; the clean sources are never named.
# Usage: check_layers_test.sh CHECK_SCRIPT CXX NINJA QT_INCLUDE_DIRS (a CMake list)
# shellcheck disable=SC2016  # expect evaluates its condition itself
set -euo pipefail
check=$1 cxx=$2 ninja=$3
IFS=';' read -r -a qt_dirs <<<"$4"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
failures=0

put() {  # put FILE LINE...: writes a source file of the probe tree
    mkdir -p "$probe/$(dirname "$1")"
    local file=$1
    shift
    printf '%s\n' "$@" >"$probe/$file"
}

# The clean tree: each room includes only its own room and the rooms below it; gui/ may use Qt.
put web/low.h '#pragma once' 'inline int Low() { return 1; }'
put web/low.cpp '#include "web/low.h"' 'int WebUse() { return Low(); }'
put platform/plat.cpp '#include <web/low.h>' 'int PlatformUse() { return Low(); }'
put table/rows.h '#pragma once' '#include "web/low.h"' 'inline int Rows() { return Low(); }'
put table/rows.cpp '#include "table/rows.h"' 'int TableUse() { return Rows(); }'
put store/db.h '#pragma once' 'inline int Db() { return 3; }'
put store/db.cpp '#include "store/db.h"' '#include "table/rows.h"' 'int StoreUse() { return Db() + Rows(); }'
put formats/file.h '#pragma once' 'inline int File() { return 4; }'
put formats/file.cpp '#include "formats/file.h"' 'int FormatsUse() { return File(); }'
put runs/run.cpp '#include "store/db.h"' '#include "formats/file.h"' 'int RunsUse() { return Db() + File(); }'
put gui/up.h '#pragma once' 'inline int Up() { return 5; }'
put gui/window.cpp '#include <QtCore/qglobal.h>' '#include "gui/up.h"' '#include "../table/rows.h"' \
    'int GuiUse() { return Up() + Rows(); }'
put app/main.cpp '#include "gui/up.h"' 'int main() { return Up() - 5; }'
put sandbox/server.cpp '#include <string>' 'int SandboxUse() { return 6; }'
clean=(web/low.cpp platform/plat.cpp table/rows.cpp store/db.cpp formats/file.cpp runs/run.cpp
    gui/window.cpp app/main.cpp sandbox/server.cpp)

# Sources that must be caught, with the compile flags each needs.
declare -A flags=(
    [table/plain.cpp]=''
    [table/dotdot.cpp]=''
    [table/angle.cpp]=''
    [table/include_dir.cpp]="-I$probe/gui"
    [table/macro.cpp]=''
    [table/through_header.cpp]=''
    [store/beside.cpp]=''
    [formats/beside.cpp]=''
    [platform/qt.cpp]=''
    [sandbox/client.cpp]=''
)
put_faulty() {
    put table/plain.cpp '#include "gui/up.h"' 'int A() { return Up(); }'
    put table/dotdot.cpp '#include "../gui/up.h"' 'int B() { return Up(); }'
    put table/angle.cpp '#include <gui/up.h>' 'int C() { return Up(); }'
    put table/include_dir.cpp '#include "up.h"' 'int D() { return Up(); }'
    put table/macro.cpp '#define UPPER_HEADER <gui/up.h>' '#include UPPER_HEADER' 'int E() { return Up(); }'
    put table/carrier.h '#pragma once' '#include "gui/up.h"'
    put table/through_header.cpp '#include "table/carrier.h"' 'int F() { return Up(); }'
    put store/beside.cpp '#include "formats/file.h"' 'int G() { return File(); }'
    put formats/beside.cpp '#include "store/db.h"' 'int H() { return Db(); }'
    put platform/qt.cpp '#include <QtCore/qglobal.h>' 'int I() { return 0; }'
    put sandbox/client.cpp '#include "web/low.h"' 'int J() { return Low(); }'
}

# build.ninja for every .cpp of the probe, with the compiler writing its dependency records.
write_ninja() {
    local qt_flags="" dir
    for dir in "${qt_dirs[@]}"; do
        qt_flags+=" -I$dir"
    done
    {
        echo "rule cxx"
        echo "  command = $cxx -std=c++20 -fPIC -I$probe$qt_flags \$extra -MD -MF \$out.d -c \$in -o \$out"
        echo "  depfile = \$out.d"
        echo "  deps = gcc"
        local source
        while IFS= read -r source; do
            echo "build obj/$source.o: cxx $probe/$source"
            echo "  extra = ${flags[$source]:-}"
        done < <(cd "$probe" && find . -name '*.cpp' -printf '%P\n' | sort)
    } >"$probe/build/build.ninja"
}

run_check() {  # run_check: the check's output, and its status in $checked
    checked=0
    output=$(bash "$check" "$probe" "$probe/build" "$ninja" 2>&1) || checked=$?
}

expect() {
    if ! eval "$1"; then
        echo "FAILED: $2"
        failures=$((failures + 1))
    fi
}

mkdir -p "$probe/build"
write_ninja
"$ninja" -C "$probe/build" >/dev/null
run_check
expect '[ "$checked" -eq 0 ] && [ -z "$output" ]' "the clean tree passes; it said (status $checked): $output"

put_faulty
write_ninja
"$ninja" -C "$probe/build" >/dev/null
run_check
expect '[ "$checked" -ne 0 ]' "the tree with upward includes fails"
output_faulty=$output
for source in "${!flags[@]}"; do
    expect 'grep -q "^$source: " <<<"$output"' "$source is named; the check said: $output"
done
for source in "${clean[@]}"; do
    expect '! grep -q "^$source: " <<<"$output"' "the clean $source is not named; the check said: $output"
done

# A build directory that holds no records, or lacks a room, is no pass.
rm -rf "$probe/build"
mkdir -p "$probe/build"
run_check
expect '[ "$checked" -ne 0 ]' "an unbuilt tree fails; it said: $output"
printf 'rule cxx\n  command = %s -I%s -MD -MF $out.d -c $in -o $out\n  depfile = $out.d\n  deps = gcc\nbuild web.o: cxx %s\n' \
    "$cxx" "$probe" "$probe/web/low.cpp" >"$probe/build/build.ninja"
"$ninja" -C "$probe/build" >/dev/null
run_check
expect '[ "$checked" -ne 0 ] && grep -q "no compiled object of gui/" <<<"$output"' \
    "a tree built in part fails; it said: $output"

[ "$failures" -eq 0 ] && printf "all cases passed; the check said:\n%s\n" "$output_faulty"
exit $((failures > 0))
