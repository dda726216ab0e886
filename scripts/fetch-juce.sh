#!/usr/bin/env bash
# Fetches the JUCE 8 source tree from Debian's next release (source package "juce")
# into third_party/juce, with Debian's patches applied, then applies the fixes in
# scripts/juce-patches/. Idempotent: fetches nothing when a JUCE 8.0.x tree is already
# there, and applies only the fixes that are not in it yet.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dest="$here/third_party/juce"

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
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/src"

# Reuse the mirror and keyring of the system's own Debian sources; nothing is written
# to the system's apt configuration.
sources=/etc/apt/sources.list.d/debian.sources
uri=$(awk '/^URIs:/ {print $2; exit}' "$sources")
keyring=$(awk '/^Signed-By:/ {print $2; exit}' "$sources")
: "${uri:?no mirror URI in $sources}"
: "${keyring:?no keyring in $sources}"
echo "deb-src [signed-by=$keyring] $uri trixie main" > "$work/sources.list"

apt_opts=(-o "Dir::Etc::sourcelist=$work/sources.list" -o Dir::Etc::sourceparts=/dev/null
          -o "Dir::State::Lists=$work/lists" -o "Dir::Cache::Archives=$work/archives"
          -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root)
mkdir -p "$work/cache"
apt-get "${apt_opts[@]}" update -qq
(cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only juce)
dsc=$(ls "$work"/src/juce_8.0.*.dsc | head -n 1)
[ -n "$dsc" ] || { echo "no JUCE 8.0.x source package found" >&2; exit 1; }
(cd "$work/src" && dpkg-source -x "$dsc" tree >/dev/null)
rm -rf "$dest"
mv "$work/src/tree" "$dest"
rm -rf "$work"
grep -m1 'project(JUCE' "$dest/CMakeLists.txt"
apply_fixes
