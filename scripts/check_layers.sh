#!/usr/bin/env bash
# Checks the layering of a built tree from the compiler's own records of what each object
# included (ninja's deps log, filled from -MD), so a header counts however its include was
# spelled. Fails when an object of one room includes a header of a room above it or of the room
# beside it, when an object below gui/ includes a Qt header, when the sandbox includes client
# code, or when the program finds a control by its object name (controllers get typed controls
# from the window that makes them; the names are for the settings file and the tests).
#   web <- platform <- table <- {store, formats} <- runs <- gui <- app
# Usage: check_layers.sh [SOURCE_DIR [BUILD_DIR [NINJA]]]; run it after a full build with Ninja.
set -uo pipefail
source_dir=$(cd "${1:-$(dirname "$0")/..}" && pwd -P) || exit 2
build_dir=$(cd "${2:-$source_dir/build}" && pwd -P) || exit 2
ninja=${3:-ninja}
status=0

if ! deps=$("$ninja" -C "$build_dir" -t deps 2>&1); then
    echo "$build_dir: no dependency records ($deps); build it with Ninja first"
    exit 1
fi
awk -v src="$source_dir/" -v bld="$build_dir/" '
    BEGIN {
        split("web platform table store formats runs gui app", names, " ")
        rank["web"] = 0; rank["platform"] = 1; rank["table"] = 2; rank["store"] = 3
        rank["formats"] = 3; rank["runs"] = 4; rank["gui"] = 5; rank["app"] = 6
        rank["sandbox"] = -1  # stands apart: no room of the client at all
        rc = 0
    }
    # An absolute path without "." and ".." parts; relative records are relative to the build.
    function normal(path,    parts, kept, n, k, i, out) {
        if (path !~ /^\//) path = bld path
        n = split(path, parts, "/")
        k = 0
        for (i = 1; i <= n; i++) {
            if (parts[i] == "" || parts[i] == ".") continue
            if (parts[i] == "..") { if (k > 0) k--; continue }
            kept[++k] = parts[i]
        }
        out = ""
        for (i = 1; i <= k; i++) out = out "/" kept[i]
        return out
    }
    # The path inside the source tree (sources) or the build tree (generated files); "" outside.
    function inside(path) {
        if (index(path, bld) == 1) return substr(path, length(bld) + 1)
        if (index(path, src) == 1) return substr(path, length(src) + 1)
        return ""
    }
    function roomOf(rel,    slash, dir) {
        slash = index(rel, "/")
        if (slash == 0) return ""
        dir = substr(rel, 1, slash - 1)
        return (dir in rank) ? dir : ""
    }
    function fail(message) {
        if (!(message in said)) { said[message] = 1; print message }
        rc = 1
    }
    /^[^ \t].*: #deps / { first = 1; room = ""; next }
    /^[ \t]+[^ \t]/ {
        path = normal($1)
        rel = inside(path)
        if (first) {
            first = 0
            room = roomOf(rel)
            source = rel
            if (room != "") built[room]++
            next
        }
        if (room == "") next
        target = roomOf(rel)
        if (room == "sandbox" && target != "" && target != "sandbox") {
            fail(source ": includes client code " rel)
        } else if (target != "" && room != "sandbox" &&
                   (rank[target] > rank[room] || (rank[target] == rank[room] && target != room))) {
            fail(source ": includes " rel " of " target "/, which " room "/ may not use")
        } else if (rank[room] >= 0 && rank[room] < rank["gui"] && path ~ /\/(qt[56]|Qt[A-Z][A-Za-z]*)\//) {
            if (!(source in qtSeen)) fail(source ": includes the Qt header " path " below gui/")
            qtSeen[source] = 1  # the first one only: one Qt header brings in dozens
        }
    }
    END {
        for (i = 1; i in names; i++) {
            if (!(names[i] in built)) {
                print bld ": no compiled object of " names[i] "/; build the whole tree first"
                rc = 1
            }
        }
        exit rc
    }
' <<<"$deps" || status=1

if grep -rnE 'findChild(ren)?[[:space:]]*<' "$source_dir/gui" "$source_dir/app"; then
    echo "gui/, app/: a control found by name instead of handed over typed"
    status=1
fi
exit $status
