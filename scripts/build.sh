#!/usr/bin/env bash
# Configures and builds into build/ (BUILD_DIR overrides); extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
# Paths relative to the checkout in the compiler cache, so another clone reuses its objects.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=1
# CI builds with warnings as errors; elsewhere the build folder keeps what it was configured with,
# so running the product after the tests does not rebuild everything.
werror=()
[ -n "${CI:-}" ] && werror=(-DPELORN_WERROR=ON)
cmake -S . -B "$build" -G Ninja "${werror[@]}" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
cmake --build "$build"
