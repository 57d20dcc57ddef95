#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (the test database cluster is started
# and stopped by the test run itself).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# A fresh build directory is configured for the quicker Check build. CI (which sets CI)
# builds with warnings as errors, so a new warning stops the merge; a developer's own run
# keeps them warnings, so a half-done change can still be tested.
[ -z "${CI:-}" ] || export KV_WERROR="${KV_WERROR:-ON}"
BUILD_TYPE="${BUILD_TYPE:-Check}" "$here/scripts/setup.sh"
cd "${BUILD_DIR:-$here/build}"
ctest -j "$(nproc)" --output-on-failure --timeout 600
