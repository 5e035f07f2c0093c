#!/usr/bin/env bash
# Installs what is missing, builds, starts the local services with their data in
# ~/.local/share/pelornocr-server (PELORN_DATA overrides), then PelornOCR pointed at them; the
# services stop when PelornOCR exits.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null
build=${BUILD_DIR:-build}
data=${PELORN_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/pelornocr-server}
mkdir -p "$data"

log="$data/server.log"
"$build/bin/pelornocr-server" --data "$data" "$@" >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
# The server writes the settings file before it says it listens.
for _ in $(seq 600); do
  grep -q '^listening on' "$log" && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
grep -q '^listening on' "$log" || { echo "pelornocr-server did not start; see $log" >&2; exit 1; }
sed -n 's/^listening on /local services: /p' "$log"

PELORN_SETTINGS="$data/PelornOCR.ini" "$build/bin/PelornOCR"
