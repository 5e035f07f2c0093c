#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (BUILD_DIR
# overrides) and runs the unit and integration tests on that build (ctest arguments may follow).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-asan}
# Only the tests it runs are built: the desktop and window tests would double the build's time.
BUILD_DIR=$build bash scripts/build.sh -DPELORN_SANITIZE=ON -DPELORN_BENCH=OFF \
  '-DPELORN_TEST_LABELS=unit;integration'
cd "$build"
ctest --output-on-failure -j2 -L 'unit|integration' "$@"
