#!/usr/bin/env bash
# A new user's whole journey through the real programs (the journey test under Xvfb): the wall
# time of each step and of the whole, and the client's resident memory at its end (the web view's
# processes are separate and not counted). BUILD_DIR names the build (default build/).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build}
ctest --test-dir "$build" -R '^journey_test$' --output-on-failure >/dev/null
cat "$build/screenshots/journey-figures.txt"
