#!/usr/bin/env bash
# Installs what is missing, builds what changed and starts Brevink. A build directory that is
# configured already is only brought up to date (no work at all when nothing changed), so a
# second start is immediate.
#   bash scripts/run.sh [brevink options]            e.g. --settings FILE
#   bash scripts/run.sh --sandbox [--links N] [--keep DIR]
#                                                    the offline demo (see scripts/demo.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build_dir=${BUILD_DIR:-build}
if [ -f "$build_dir/build.ninja" ]; then
    cmake --build "$build_dir" --target brevink brevink-sandbox
else
    BUILD_DIR=$build_dir TARGETS="brevink brevink-sandbox" bash scripts/build.sh
fi
if [ "${1:-}" = "--sandbox" ]; then
    shift
    BUILD_DIR=$build_dir exec bash scripts/demo.sh "$@"
fi
exec "./$build_dir/brevink" "$@"
