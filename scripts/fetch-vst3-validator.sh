#!/usr/bin/env bash
# Fetches Steinberg's VST 3 SDK 3.7.x from Debian's next release (source package "vst3sdk")
# into third_party/vst3sdk and builds only its validator (no VSTGUI, no example plug-ins or
# hosts) into third_party/vst3-validator/bin/Release/validator. Idempotent: fetches nothing when
# the tree is there, and the build is a no-op when the validator is up to date.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dest="$here/third_party/vst3sdk"
build="$here/third_party/vst3-validator"
. "$here/scripts/debian-source.sh"

if ! grep -qs 'VERSION 3\.7\.' "$dest/CMakeLists.txt"; then
  work="$here/third_party/.vst3sdk-fetch"
  # The upstream tarballs only: the validator builds from them as they are, and the mirror
  # does not serve this package's .dsc. The SDK comes as one tarball per component, each
  # unpacked into the folder of its name (public-sdk into public.sdk); VSTGUI stays packed.
  download_debian_source vst3sdk "$work" --tar-only
  main=$(ls "$work"/src/vst3sdk_3.7.*.orig.tar.gz | head -n 1)
  [ -n "$main" ] || { echo "no VST 3 SDK 3.7.x source package found" >&2; exit 1; }
  tree="$work/tree"
  mkdir -p "$tree"
  tar -xzf "$main" -C "$tree" --strip-components=1
  for component in base cmake pluginterfaces public-sdk; do
    mkdir -p "$tree/${component/-/.}"
    tar -xzf "${main%.orig.tar.gz}.orig-$component.tar.gz" -C "$tree/${component/-/.}" --strip-components=1
  done
  rm -rf "$dest" "$build"
  mv "$tree" "$dest"
  rm -rf "$work"
  grep -m1 -A1 'project(vstsdk' "$dest/CMakeLists.txt" | tail -n 1
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$dest" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF \
    -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_RUN_VST_VALIDATOR=OFF -DSMTG_CREATE_PLUGIN_LINK=OFF >/dev/null
fi
cmake --build "$build" --target validator
