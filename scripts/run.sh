#!/usr/bin/env bash
# Installs what is missing, builds, and starts the local services with their data in
# ~/.local/share/pelornocr-server (PELORN_DATA overrides).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null
data=${PELORN_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/pelornocr-server}
mkdir -p "$data"
exec "${BUILD_DIR:-build}/bin/pelornocr-server" --data "$data" "$@"
