#!/usr/bin/env bash
# Fetches the JUCE 8 source tree from Debian's next release (source package "juce")
# into third_party/juce, with Debian's patches applied, then applies the fixes in
# scripts/juce-patches/. Idempotent: fetches nothing when a JUCE 8.0.x tree is already
# there, and applies only the fixes that are not in it yet.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dest="$here/third_party/juce"
. "$here/scripts/debian-source.sh"

apply_fixes() {
  for fix in "$here"/scripts/juce-patches/*.patch; do
    patch -d "$dest" -p1 -R --dry-run -s -f <"$fix" >/dev/null 2>&1 && continue
    patch -d "$dest" -p1 -s -f <"$fix"
    echo "applied $(basename "$fix")"
  done
}

if [ -f "$dest/CMakeLists.txt" ] && grep -q 'project(JUCE VERSION 8\.0\.' "$dest/CMakeLists.txt"; then
  apply_fixes
  exit 0
fi

work="$here/third_party/.juce-fetch"
download_debian_source juce "$work"
dsc=$(ls "$work"/src/juce_8.0.*.dsc | head -n 1)
[ -n "$dsc" ] || { echo "no JUCE 8.0.x source package found" >&2; exit 1; }
(cd "$work/src" && dpkg-source -x "$dsc" tree >/dev/null)
rm -rf "$dest"
mv "$work/src/tree" "$dest"
rm -rf "$work"
grep -m1 'project(JUCE' "$dest/CMakeLists.txt"
apply_fixes
