#!/usr/bin/env bash
# The server with PP-OCR after 40 screen-sized pictures (the screen corpus of the accuracy tests,
# drawn under Xvfb, taken in turn): the server's resident memory (target under 400 MB) and the
# warm time per picture through pelornocr, one picture at a time.
#   bash bench/services/screen_memory_bench.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

xvfb-run -a -s '-screen 0 1280x1024x24' bash "$here/tests/services/accuracy/screen_corpus.sh" \
  "$work/screens" >/dev/null
mapfile -t screens < <(ls "$work"/screens/*.png)
for i in $(seq 0 39); do cp "${screens[i % ${#screens[@]}]}" "$work/picture$i.png"; done

"$build/bin/pelornocr-server" --data "$work/data" --engine ppocr >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 600); do
  grep -q '^listening on' "$work/server.log" && break
  sleep 0.1
done
resident() {
  echo $(($(awk '/^VmRSS:/ { print $2 }' "/proc/$server/status") / 1024))
}
recognise() {
  PELORN_SETTINGS="$work/data/PelornOCR.ini" XDG_DATA_HOME="$work/xdg" \
    "$build/bin/pelornocr" recognize --jobs 1 --out "$work/out" \
    --credentials "$work/data/cloud-account.json" "$@" 2>/dev/null || true
}
recognise "$work/picture0.png" >/dev/null  # warm
start=$(date +%s.%N)
failed=$(recognise "$work"/picture{0..39}.png | grep -vc $'\tdone' || true)
end=$(date +%s.%N)
echo "40 screens ($failed not recognised): server resident $(resident) MB (target < 400 MB)," \
  "warm $(echo "($end - $start) * 1000 / 40" | bc) ms a picture ($(cut -d' ' -f1-3 /proc/loadavg))"
