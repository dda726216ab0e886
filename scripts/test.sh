#!/usr/bin/env bash
# Sets up the machine, builds, checks the formatting and runs every test (window tests on
# private Xvfb servers), then the AddressSanitizer + UndefinedBehaviorSanitizer build's unit
# tests, conformance suite and fuzz targets (scripts/sanitize.sh asan). Arguments go to ctest
# and skip the formatting check and the sanitizer pass.
#
# ctest starts with HOME in an empty folder of its own: every test runs in a throw-away home,
# and the last test (outside-home) fails if anything was written into this one.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
status=0
if [ $# -eq 0 ]; then
  "$here/scripts/format.sh" --check || status=1
fi
outside="$here/build/outside-home"
rm -rf "$outside"
mkdir -p "$outside"
chmod 555 "$outside"
HOME="$outside" VEXILUNE_OUTSIDE_HOME="$outside" ctest --test-dir "$here/build" --output-on-failure "$@" || status=1
if [ $# -eq 0 ]; then
  "$here/scripts/sanitize.sh" asan || status=1
fi
exit $status
