#!/usr/bin/env bash
# Builds the packages into a scratch folder, checks them with lintian, appstreamcli and
# desktop-file-validate, unpacks them into a private root and runs the programs from there.
set -euo pipefail
build=$(cd "$1" && pwd)
find_window=$(cd "$(dirname "$0")/../support" && pwd)/find_window.sh
work=$(mktemp -d)
server=
client=
cleanup() {
  [ -n "$client" ] && kill "$client" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/packages" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
client_deb=$(ls "$work"/packages/pelornocr_*.deb)
server_deb=$(ls "$work"/packages/pelornocr-server_*.deb)

lintian --fail-on error --suppress-tags no-manual-page "$client_deb" "$server_deb" ||
  fail "lintian found errors"
root=$work/root
dpkg-deb -x "$client_deb" "$root"
dpkg-deb -x "$server_deb" "$root"
appstreamcli validate --no-net "$root"/usr/share/metainfo/com.pelornocr.PelornOCR.metainfo.xml ||
  fail "appstream metainfo"
desktop-file-validate "$root"/usr/share/applications/com.pelornocr.PelornOCR.desktop ||
  fail "desktop file"
for program in PelornOCR PelornOCRUpdate pelornocr pelornocr-server; do
  [ -x "$root/usr/bin/$program" ] || fail "$program is not on PATH in the package"
  [ "$(readlink -f "$root/usr/bin/$program")" = "$root/usr/lib/pelornocr/$program" ] ||
    fail "$program does not lead to /usr/lib/pelornocr"
done
for size in 16 24 32 48 64 128 256 512; do
  [ -s "$root/usr/share/icons/hicolor/${size}x${size}/apps/com.pelornocr.PelornOCR.png" ] ||
    fail "no ${size}px icon"
done

"$root/usr/bin/pelornocr" --help | grep -q '^usage: pelornocr recognize' || fail "pelornocr --help"
"$root/usr/bin/pelornocr-server" --help | grep -q '^usage: pelornocr-server --data DIR' ||
  fail "pelornocr-server --help"

data=$work/data
"$root/usr/bin/pelornocr-server" --data "$data" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 300); do
  grep -q '^listening on' "$work/server.log" && break
  kill -0 "$server" 2>/dev/null || { cat "$work/server.log" >&2; fail "the server ended"; }
  sleep 0.1
done
grep -q '^listening on' "$work/server.log" || fail "the server did not start"
grep -q '^recognition engine: PP-OCR ' "$work/server.log" ||
  fail "the packaged server does not recognise with PP-OCR: $(grep '^recognition engine' "$work/server.log")"

convert -size 520x120 xc:white -fill black -pointsize 48 -annotate +20+80 'Packaged text' \
  "$work/picture.png"
line=$(PELORN_SETTINGS="$data/PelornOCR.ini" HOME="$work/home" \
  "$root/usr/bin/pelornocr" recognize --credentials "$data/cloud-account.json" \
  --out "$work/out" "$work/picture.png")
case "$line" in
  *$'\t'done$'\t'*) grep -q 'Packaged text' "$work/out/picture.txt" || fail "wrong text: $line" ;;
  *) fail "recognition over the packaged server: $line" ;;
esac

mkdir -p "$work/home"
mkdir -m 700 "$work/run"
HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PELORN_SETTINGS="$data/PelornOCR.ini" xvfb-run -a -s '-screen 0 1280x900x24 -noreset' \
  bash -c 'source "$2"
    "$1" & pid=$!
    found=$(find_window 600 "PelornOCR")
    kill "$pid"; wait "$pid" 2>/dev/null
    [ -n "$found" ]' _ "$root/usr/bin/PelornOCR" "$find_window" || fail "PelornOCR showed no window"
echo "packages: $(basename "$client_deb") $(basename "$server_deb") pass"
