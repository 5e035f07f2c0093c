#!/usr/bin/env bash
# Configures and builds into build/ (BUILD_DIR overrides); extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B "$build" -G Ninja -DPELORN_WERROR=$werror -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
cmake --build "$build"
