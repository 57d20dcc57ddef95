#!/bin/sh
# The screen walk under a real X server with a window manager: title bars as the manager
# shows them, windows as they are mapped. Usage: xwalk.sh <walk binary> <width>x<height>
set -eu
walk="$1"
size="$2"
dir=$(mktemp -d)
xvfb=""
wm=""
cleanup() {
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
# Waits (up to a minute) until the command succeeds; gives up when the process named ends.
wait_until() {
  what="$1"; pid="$2"; log="$3"; shift 3
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ] || ! kill -0 "$pid" 2>/dev/null; then
      cat "$log" >&2
      echo "$what did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
}
# The server picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
wait_until Xvfb "$xvfb" "$dir/xvfb.log" test -s "$dir/display"
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
openbox --sm-disable --config-file /dev/null >"$dir/wm.log" 2>&1 &
wm=$!
# The manager is up once it names its check window on the root.
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_until "the window manager" "$wm" "$dir/wm.log" managed
QT_QPA_PLATFORM=xcb KV_WALK_SCREEN="$size" "$walk"
