#!/usr/bin/env bash
# Pages per second for a scanned PDF through pelornocr and the server (Tesseract, the engine of
# every requested language but Chinese and English), everything on two cores (taskset -c 0,1),
# against pdftoppm and the tesseract program per page, two pages at a time, on the same cores.
# The document: PAGES pages (default 8) of a manual page rendered at 150 pixels per inch, made
# grey, skewed, noisy and JPEG-compressed, assembled with img2pdf.
#   bash bench/cli/scanned_pdf_bench.sh [BUILD_DIR] [PAGES]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
pages=${2:-8}
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cores=(taskset -c 0,1)

man -Tpdf bash >"$work/manual.pdf" 2>/dev/null
for n in $(seq "$pages"); do
  pdftoppm -r 150 -gray -f "$n" -l "$n" -singlefile "$work/manual.pdf" "$work/rendered-$n"
  convert "$work/rendered-$n.pgm" -rotate 0.3 -attenuate 0.4 +noise Gaussian -quality 75 \
    "$work/scan-$(printf %03d "$n").jpg"
done
img2pdf --imgsize 150dpi "$work"/scan-*.jpg -o "$work/scanned.pdf"

"${cores[@]}" "$build/bin/pelornocr-server" --data "$work/data" --engine tesseract \
  --recognition-timeout 600 >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 600); do
  grep -q '^listening on' "$work/server.log" && break
  sleep 0.1
done
seconds() { date +%s.%N; }

start=$(seconds)
PELORN_SETTINGS="$work/data/PelornOCR.ini" XDG_DATA_HOME="$work/xdg" "${cores[@]}" \
  "$build/bin/pelornocr" recognize --credentials "$work/data/cloud-account.json" --jobs 2 \
  --out "$work/out" "$work/scanned.pdf" >"$work/lines" 2>/dev/null || true
ours=$(echo "$(seconds) - $start" | bc)
if ! grep -q $'\tdone\t' "$work/lines"; then
  echo "the document was not recognised: $(cat "$work/lines")" >&2
  exit 1
fi

reference_page() {
  pdftoppm -r 300 -f "$1" -l "$1" -singlefile -png "$2/scanned.pdf" "$2/ref-$1"
  OMP_THREAD_LIMIT=1 tesseract "$2/ref-$1.png" "$2/ref-$1" -l chi_sim+eng >/dev/null 2>&1
}
export -f reference_page
start=$(seconds)
seq "$pages" | "${cores[@]}" xargs -P 2 -I{} bash -c 'reference_page {} "$0"' "$work"
reference=$(echo "$(seconds) - $start" | bc)

printf 'scanned PDF of %d pages on 2 cores\n' "$pages"
printf '  pelornocr + server (Tesseract)    %6.1f s  %5.2f pages/s\n' "$ours" "$(echo "$pages / $ours" | bc -l)"
printf '  pdftoppm + tesseract, per page    %6.1f s  %5.2f pages/s\n' "$reference" "$(echo "$pages / $reference" | bc -l)"
printf '  ratio (ours / reference pages/s)  %6.2f\n' "$(echo "$reference / $ours" | bc -l)"
