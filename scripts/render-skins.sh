#!/usr/bin/env bash
# Renders every layout of both skin packages to PNG with skinview, headless.
# usage: scripts/render-skins.sh [BUILD_DIR] [OUT_DIR]   (defaults: build, BUILD_DIR/skins)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$build/skins}
cmake --build "$build" --target skinview
mkdir -p "$out/client" "$out/updater"
for package in client updater; do
  case $package in
    client) folder=$root/client/skin ;;
    updater) folder=$root/updater/skin ;;
  esac
  for layout in "$folder"/*.xml; do
    name=$(basename "$layout" .xml)
    [ "$name" = font ] && continue  # the shared font list, not a window
    "$build/bin/skinview" --package "$package" "$name.xml" "$out/$package/$name.png"
  done
done
echo "rendered into $out"
