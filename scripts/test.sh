#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (the test database cluster is started
# and stopped by the test run itself).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
cd "${BUILD_DIR:-$here/build}"
ctest -j "$(nproc)" --output-on-failure --timeout 600
