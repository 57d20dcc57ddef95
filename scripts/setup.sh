#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with (idempotent),
# then configures and builds into build/. Works as root or through sudo.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

packages=(
  build-essential cmake ninja-build ccache pkg-config git clang-tidy-16
  qt6-base-dev qt6-base-dev-tools libqt6sql6-psql qt6-serialport-dev libgl-dev qt6-translations-l10n
  postgresql-15 postgresql-client-15 libpq-dev pgbouncer
  libsodium-dev libzxcvbn-dev zlib1g-dev libcurl4-openssl-dev libfreexl-dev libxlsxwriter-dev libcups2-dev
  cups-daemon cups-client cups
  libsmpp34-dev
  libpcsclite-dev pcscd libccid libacsccid1 vsmartcard-vpcd
  libgtest-dev libgmock-dev
  unzip poppler-utils python3-xlwt openssl
  fonts-noto-cjk
  xvfb openbox x11-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build="${BUILD_DIR:-$here/build}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Paths under the checkout are hashed relative to it, so another clone of the same sources
# (a second work tree, a CI run in a fresh folder) reuses what this one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# KV_WERROR=ON makes compiler warnings errors; an existing build folder takes it too.
options=()
[ -z "${KV_WERROR:-}" ] || options=(-DKV_WERROR="$KV_WERROR")
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" "${options[@]}"
elif [ ${#options[@]} -gt 0 ]; then
  cmake -S "$here" -B "$build" "${options[@]}"
fi
cmake --build "$build" -j "$(nproc)"
