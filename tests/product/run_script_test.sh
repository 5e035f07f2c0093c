#!/usr/bin/env bash
# The README's run command as a newcomer meets it: with a display it prints the demo account and
# opens PelornOCR, and the services stop with it; without one it says so and the printed
# command-line recogniser works against the services it keeps running.
set -euo pipefail
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$(mktemp -d)
runner=
cleanup() {
  [ -n "$runner" ] && kill "$runner" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/out" ] && cat "$work/out" >&2; exit 1; }
wait_for() {  # wait_for SECONDS COMMAND...
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
server_running() { pgrep -f -- "--data $work/data" >/dev/null; }
server_gone() { ! server_running; }

# A home of its own, so no PelornOCR of the user or of another test answers for this one.
export HOME=$work/home BUILD_DIR=$build PELORN_DATA=$work/data XDG_RUNTIME_DIR=$work/run
unset XDG_DATA_HOME XDG_CONFIG_HOME PELORN_SETTINGS
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# No display: the recogniser's command is printed and works.
env -u DISPLAY -u WAYLAND_DISPLAY bash "$source/scripts/run.sh" >"$work/out" 2>&1 &
runner=$!
wait_for 600 grep -q 'run until ctrl+C' "$work/out" || fail "no word about the missing display"
grep -q '^no display: ' "$work/out" || fail "no display line"
grep -q '^demo account: mobile 1[0-9]\{10\}, password [0-9a-f]\+ ' "$work/out" || fail "no demo account"
convert -size 520x120 xc:white -fill black -pointsize 48 -annotate +20+80 'Shell reader' \
  "$work/picture.png"
command=$(sed -n '/^  PELORN_SETTINGS=/,/PICTURE|FOLDER/p' "$work/out" | tr -d '\\\n' |
  sed "s#PICTURE|FOLDER\.\.\.#'$work/picture.png'#")
line=$(eval "$command") || fail "the printed command: $command"
case "$line" in *$'\t'done$'\t'*) ;; *) fail "the printed command recognised nothing: $line" ;; esac
grep -q 'Shell reader' "$work/picture.txt" || fail "wrong text"
kill -TERM "$runner"
wait "$runner" 2>/dev/null || true
runner=
wait_for 10 server_gone || fail "the services outlived the script"

# A display: PelornOCR opens after the demo account is printed; the services end with it.
xvfb-run -a -s '-screen 0 1280x900x24 -noreset' bash -c '
  bash "$1/scripts/run.sh" >"$2/out" 2>&1 &
  runner=$!
  source "$1/tests/support/find_window.sh"
  window=$(find_window 600 "^PelornOCR文字识别$") || exit 3
  pid=$(xdotool getwindowpid "$window")
  grep -q "^demo account: " "$2/out" || exit 4
  kill -TERM "$pid"
  wait "$runner"
  exit 0' _ "$source" "$work" || fail "with a display (exit $?)"
server_running && fail "the services outlived PelornOCR"
echo "run script: pass"
