#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (window tests on private Xvfb servers), then
# the AddressSanitizer + UndefinedBehaviorSanitizer build's unit tests, conformance suite and
# fuzz targets (scripts/sanitize.sh asan). Arguments go to ctest and skip the sanitizer pass.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
status=0
ctest --test-dir "$here/build" --output-on-failure "$@" || status=1
if [ $# -eq 0 ]; then
  "$here/scripts/sanitize.sh" asan || status=1
fi
exit $status
