#!/usr/bin/env bash
# Builds the program alone (no tests, benchmarks or sandbox) in build-package/ (or $BUILD_DIR)
# and makes the Debian package there: build-package/brevink_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build_dir=${BUILD_DIR:-build-package}
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
    -DBREVINK_TESTS=OFF -DBREVINK_BENCH=OFF -DBREVINK_SANDBOX=OFF "$@"
cmake --build "$build_dir"
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/brevink_*.deb
