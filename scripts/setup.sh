#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build and test the project.
# Idempotent and quick when everything is already in place. Run as root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev patch git ca-certificates zip unzip
  libwebkit2gtk-4.1-dev libgtk-3-dev libcurl4-openssl-dev libasound2-dev
  libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev
  libxrandr-dev libxcursor-dev libxcomposite-dev libxrender-dev
  libglu1-mesa-dev mesa-common-dev libpng-dev libjpeg-dev zlib1g-dev libfftw3-dev
  libbenchmark-dev libsodium-dev python3-nacl clang libclang-rt-14-dev lld
  xvfb xauth x11-utils xserver-xorg-core xserver-xorg-video-dummy chromium python3 nodejs ccache
  lv2-dev sordi clang-format
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$here/scripts/fetch-juce.sh"
"$here/scripts/fetch-vst3-validator.sh"

if [ -f "$here/page/package-lock.json" ]; then
  if [ ! -d "$here/page/node_modules" ] || [ "$here/page/package-lock.json" -nt "$here/page/node_modules/.package-lock.json" ]; then
    (cd "$here/page" && npm ci --no-audit --no-fund)
  fi
fi
