#!/usr/bin/env bash
# Installs what dravonprog needs to build, run and test on Debian 12 (bookworm).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libelf-dev
  qt6-base-dev qt6-serialport-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool fonts-noto-cjk
  srecord
  postgresql libpq-dev
  dpkg-dev qt6-translations-l10n
  libsqlite3-dev zlib1g-dev libssl-dev
  g++-mingw-w64-x86-64 googletest wine64
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
