#!/usr/bin/env bash
# Installs every Debian package that building, running and testing The Corvanta
# needs (skipping what is already there), then configures and builds.
#   scripts/setup.sh [BUILD_TYPE] [BUILD_DIR]
# BUILD_TYPE is Debug, Release, RelWithDebInfo or Sanitize (address + undefined).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build_type=${1:-RelWithDebInfo}
build_dir=${2:-$here/build}

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick x11-utils
  fonts-dejavu-core
  clang libclang-rt-dev
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
