#!/usr/bin/env bash
# Installs what is missing, builds if needed, starts the local services with their data in
# ~/.local/share/pelornocr-server (PELORN_DATA overrides), prints the demo account, then runs
# PelornOCR pointed at the services; the services stop when PelornOCR exits. Without a display the
# services stay up for the command-line recogniser until ctrl+C. Arguments go to the server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
echo "building (the first time takes a while)..."
log_build=$(mktemp)
if ! bash scripts/build.sh >"$log_build" 2>&1; then
  cat "$log_build" >&2
  rm -f "$log_build"
  exit 1
fi
rm -f "$log_build"
build=$(cd "${BUILD_DIR:-build}" && pwd)
data=${PELORN_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/pelornocr-server}
mkdir -p "$data"
data=$(cd "$data" && pwd)

log="$data/server.log"
"$build/bin/pelornocr-server" --data "$data" "$@" >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
# The server writes the settings file before it says it listens.
for _ in $(seq 600); do
  grep -q '^listening on' "$log" && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
grep -q '^listening on' "$log" || { echo "pelornocr-server did not start; see $log" >&2; exit 1; }
sed -n 's/^listening on /local services: /p' "$log"
printf 'demo account: mobile %s, password %s (from %s)\n' \
  "$(jq -r .mobile "$data/demo-account.json")" "$(jq -r .password "$data/demo-account.json")" \
  "$data/demo-account.json"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "no display: PelornOCR needs a desktop session; recognise pictures from a shell instead:"
  echo "  PELORN_SETTINGS=$data/PelornOCR.ini $build/bin/pelornocr recognize \\"
  echo "    --credentials $data/cloud-account.json PICTURE|FOLDER..."
  echo "the local services run until ctrl+C"
  wait "$server"
  exit
fi
PELORN_SETTINGS="$data/PelornOCR.ini" "$build/bin/PelornOCR"
