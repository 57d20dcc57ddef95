#!/usr/bin/env bash
# Start-up times of Kelvorin, from a copy of the built program folder:
#   1. a first start: install the private server, start it through the wait dialog,
#      create and restore the database, up to the first window (goal under 5 s);
#   2. a start with the private server running, up to the first window (goal under 300 ms);
#   3. the libraries that start loads: none of those only later windows use.
# Usage: bench/startup.sh [build folder]   (after scripts/setup.sh)
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
work="$(mktemp -d /tmp/kv-bench-XXXXXX)"
chmod 755 "$work"
trap '"$work/Kelvorin/MSDE/VeskSQLServer" --stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
cp -a "$build/Kelvorin" "$work/"
rm -rf "$work/Kelvorin/MSDE/Data" "$work/Kelvorin/MSDE/VeskSQLServer.ini"
export QT_QPA_PLATFORM=offscreen KV_STARTUP_PROBE=1 XDG_RUNTIME_DIR="$work"

ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

t0=$(date +%s%N)
"$work/Kelvorin/MSDE/VeskSQLServer" --install >/dev/null
install_ms=$(ms "$t0")
out=$("$work/Kelvorin/Kelvorin")
first_ms=$(ms "$t0")
echo "first start (install ${install_ms} ms, server start, create database): ${first_ms} ms to ${out}  (goal < 5000)"

runs=()
for i in 1 2 3 4 5; do
  t0=$(date +%s%N)
  out=$("$work/Kelvorin/Kelvorin")
  runs+=("$(ms "$t0")")
done
sorted=$(printf '%s\n' "${runs[@]}" | sort -n)
median=$(echo "$sorted" | sed -n 3p)
echo "start with the server running: median ${median} ms of 5 (${runs[*]}) to ${out}  (goal < 300)"
# The libraries that only later windows use are opened on first use: the start loads none.
loaded=$(LD_DEBUG=libs "$work/Kelvorin/Kelvorin" 2>&1 >/dev/null | grep -c "calling init:" || true)
late=$(LD_DEBUG=libs "$work/Kelvorin/Kelvorin" 2>&1 >/dev/null \
       | grep "calling init:" | grep -cE "freexl|xlsxwriter|pcsclite|smpp34|libcups|libcurl" || true)
echo "libraries the start loads: ${loaded}, of them for sheets, card readers, print queues, mail, SMS: ${late}  (goal 0)"
