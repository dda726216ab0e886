#!/usr/bin/env bash
# Configures and builds everything (plug-ins, standalone app, tests, benchmarks) in build/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$here/build"
