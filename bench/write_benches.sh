#!/usr/bin/env bash
# The write benchmarks on two clusters, one after the other, and their figures side by
# side: the test cluster (fsync, synchronous_commit and full_page_writes off) and one
# with the private server's own settings (what a shop's disk really does on commit).
# Usage: bench/write_benches.sh [build folder] [members to import] [products] [movements]
#   The defaults are the goals' sizes: 10,000 members, 100,000 products, 1,000,000
#   movements. The sale, the checkouts of several desks, checkout, purchase, member import
#   and restore are run.
set -uo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
members="${2:-10000}"
products="${3:-100000}"
movements="${4:-1000000}"
out="$(mktemp -d /tmp/kv-writes-XXXXXX)"
trap 'rm -rf "$out"' EXIT

run_all() { # settings label
  local settings="$1"
  export KV_TEST_CLUSTER="$out/$settings.ini" KV_TEST_CLUSTER_SETTINGS="$settings"
  "$build/tests/support/kv_test_cluster" start >/dev/null || { echo "cluster ($settings) did not start"; return 1; }
  {
    echo "== sale (kv_bench_sale 200)"
    "$build/bench/kv_bench_sale" "$KV_TEST_CLUSTER" 200
    echo "== order numbers of several desks (kv_bench_orders 3)"
    "$build/bench/kv_bench_orders" "$KV_TEST_CLUSTER" 3
    echo "== checkout (kv_bench_members 100000 101)"
    "$build/bench/kv_bench_members" "$KV_TEST_CLUSTER" 100000 101 | grep -A3 -i 'checkout'
    echo "== purchase (kv_bench_stock $products $movements)"
    "$build/bench/kv_bench_stock" "$KV_TEST_CLUSTER" "$products" "$movements" | grep -A2 '^purchase'
    echo "== member import (kv_bench_sheets 2 $members)"
    "$build/bench/kv_bench_sheets" "$KV_TEST_CLUSTER" 2 "$members" 2>&1 | grep -A1 '^member import'
    echo "== restore (kv_bench_backup 100000 1000000)"
    "$build/bench/kv_bench_backup" "$KV_TEST_CLUSTER" 100000 1000000
  } >"$out/$settings.txt" 2>&1
  "$build/tests/support/kv_test_cluster" stop >/dev/null
}

run_all test
run_all shop
echo "######## test cluster: fsync, synchronous_commit, full_page_writes off"
cat "$out/test.txt"
echo
echo "######## the private server's own settings (durable commits)"
cat "$out/shop.txt"
