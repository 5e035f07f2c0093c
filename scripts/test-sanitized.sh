#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (BUILD_DIR
# overrides) and runs the unit and integration tests on that build (ctest arguments may follow).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-asan}
BUILD_DIR=$build bash scripts/build.sh -DPELORN_SANITIZE=ON -DPELORN_BENCH=OFF
cd "$build"
ctest --output-on-failure -j2 -L 'unit|integration' "$@"
