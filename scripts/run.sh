#!/usr/bin/env bash
# Sets up the machine, builds, installs the private database server when it is missing,
# and starts Kelvorin from its program folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
prog="${BUILD_DIR:-$here/build}/Kelvorin"
"$prog/MSDE/VeskSQLServer" --install
exec "$prog/Kelvorin" "$@"
