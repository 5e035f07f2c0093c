#!/usr/bin/env bash
# Redoes the README's pictures from the real programs: runs the journey test under Xvfb and keeps
# its screenshots of the main steps, cropped to the windows, in docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null
build=${BUILD_DIR:-build}
ctest --test-dir "$build" -R '^journey_test$' --output-on-failure >/dev/null
for shot in 02-login-page 05-picture-recognised 08-batch-done 10-capture-selected 12-capture-recognised \
    14-update-offer 16-account-pop-up; do
  convert "$build/screenshots/journey-$shot.png" -trim +repage "docs/screenshots/$shot.png"
done
echo "docs/screenshots/ redone from $build/screenshots/"
