#!/usr/bin/env bash
# Start-up times of Kelvorin, from a copy of the built program folder:
#   1. a first start: install the private server, start it through the wait dialog,
#      create and restore the database, up to the login window (goal under 5 s), and on
#      to the main window after the login;
#   2. a start with the private server running, up to the login window (goal under
#      300 ms) and up to the main window after the login (the password check, the
#      shop's settings, the consumption panel: what a shop waits for);
#   3. the libraries that the start loads up to the main window: none of those only
#      later windows use.
# The login is the program's own: its start-up probe (app/StartupProbe.h) presses Enter in
# the password box as a new shop's admin, whose initial password is empty.
# Usage: bench/startup.sh [build folder]   (after scripts/setup.sh)
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
work="$(mktemp -d /tmp/kv-bench-XXXXXX)"
# The runtime folder must be private, or the program keeps its lock in the user's own
# folder, which another copy running as the same user already holds.
chmod 700 "$work"
trap '"$work/Kelvorin/MSDE/VeskSQLServer" --stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
cp -a "$build/Kelvorin" "$work/"
rm -rf "$work/Kelvorin/MSDE/Data" "$work/Kelvorin/MSDE/VeskSQLServer.ini"
export QT_QPA_PLATFORM=offscreen KV_STARTUP_PROBE=main XDG_RUNTIME_DIR="$work"

ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

# One start from t0: sets login_ms and main_ms (from the probe's clock readings).
start() {
  local t0="$1" out
  if ! out=$("$work/Kelvorin/Kelvorin"); then
    echo "the start did not reach the main window: ${out}" >&2
    exit 1
  fi
  login_ms=$(( ($(echo "$out" | awk '/^login window/ {print $4}') - t0) / 1000000 ))
  main_ms=$(( ($(echo "$out" | awk '/^main window/ {print $4}') - t0) / 1000000 ))
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

t0=$(date +%s%N)
"$work/Kelvorin/MSDE/VeskSQLServer" --install >/dev/null
install_ms=$(ms "$t0")
start "$t0"
echo "first start (install ${install_ms} ms, server start, create database): ${login_ms} ms to the login window (goal < 5000), ${main_ms} ms to the main window after the login"

logins=() mains=()
for i in 1 2 3 4 5; do
  start "$(date +%s%N)"
  logins+=("$login_ms")
  mains+=("$main_ms")
done
echo "start with the server running: median $(median "${logins[@]}") ms of 5 (${logins[*]}) to the login window (goal < 300)"
echo "                               median $(median "${mains[@]}") ms of 5 (${mains[*]}) to the main window after the login"
# The libraries that only later windows use are opened on first use: the start loads none.
libs=$(LD_DEBUG=libs "$work/Kelvorin/Kelvorin" 2>&1 >/dev/null | grep "calling init:" || true)
loaded=$(echo "$libs" | grep -c "calling init:" || true)
late=$(echo "$libs" | grep -cE "freexl|xlsxwriter|pcsclite|smpp34|libcups|libcurl" || true)
echo "libraries the start loads up to the main window: ${loaded}, of them for sheets, card readers, print queues, mail, SMS: ${late}  (goal 0)"
