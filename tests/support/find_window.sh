# find_window SECONDS NAME: prints the first visible window whose name matches NAME, looking
# anew every tenth of a second; a single search fails with BadWindow when a window goes during it.
find_window() {
  local window
  for _ in $(seq $(($1 * 10))); do
    window=$(xdotool search --onlyvisible --name "$2" 2>/dev/null | head -n1) || true
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.1
  done
  return 1
}
