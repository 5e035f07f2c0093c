#!/usr/bin/env bash
# The server (PP-OCR unless ENGINE names another) after 40 screen-sized pictures (the screen
# corpus of the accuracy tests, drawn under Xvfb, taken in turn): its resident memory (target
# under 400 MB) and the warm time per picture through pelornocr, one picture at a time; then the
# 40 again with pelornocr's default jobs (one per core): all 40 recognised, as the server's
# default queue holds one client's default jobs.
#   bash bench/services/screen_memory_bench.sh [BUILD_DIR] [ENGINE]   (ENGINE: ppocr, tesseract)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
engine=${2:-ppocr}
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

xvfb-run -a -s '-screen 0 1280x1024x24 -noreset' bash "$here/tests/services/accuracy/screen_corpus.sh" \
  "$work/screens" >/dev/null
mapfile -t screens < <(ls "$work"/screens/*.png)
for i in $(seq 0 39); do cp "${screens[i % ${#screens[@]}]}" "$work/picture$i.png"; done

"$build/bin/pelornocr-server" --data "$work/data" --engine "$engine" >"$work/server.log" 2>&1 &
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
    "$build/bin/pelornocr" recognize --out "$work/out" \
    --credentials "$work/data/cloud-account.json" "$@" 2>/dev/null || true
}
grep -E '^recognition (engine|queue):' "$work/server.log"
recognise --jobs 1 "$work/picture0.png" >/dev/null  # warm
start=$(date +%s.%N)
failed=$(recognise --jobs 1 "$work"/picture{0..39}.png | grep -vc $'\tdone' || true)
end=$(date +%s.%N)
echo "40 screens ($failed not recognised): server resident $(resident) MB (target < 400 MB)," \
  "warm $(echo "($end - $start) * 1000 / 40" | bc) ms a picture ($(cut -d' ' -f1-3 /proc/loadavg))"
start=$(date +%s.%N)
recognise "$work"/picture{0..39}.png >"$work/results"
end=$(date +%s.%N)
echo "40 screens with the default jobs ($(getconf _NPROCESSORS_ONLN) cores):" \
  "$(grep -c $'\tdone' "$work/results" || true) recognised in $(echo "($end - $start) * 1000 / 1" | bc) ms"
grep -v $'\tdone' "$work/results" | cut -f2- | sort | uniq -c || true
