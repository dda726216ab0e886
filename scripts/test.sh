#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (window tests on private Xvfb servers).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
ctest --test-dir "$here/build" --output-on-failure "$@"
